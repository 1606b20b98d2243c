#include "platform/files/win32/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files/win32/error_codes.h"
#include "platform/runtime/win32/wide_text.h"

namespace qbx {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Between 1601 and 1970, in the 100-nanosecond units of a FILETIME.
constexpr int64_t kUnixEpoch = 116444736000000000;
// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// What the attributes of a replaced file give the new one: not read-only, which would
// keep the program from writing its next list.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD kBrokenPipe = ERROR_BROKEN_PIPE;

FsError Failure(DWORD error, IoKind kind = IoKind::Other) {
    // A pipe whose reader has gone answers either; the program knows it by one number.
    if (error == ERROR_NO_DATA) error = kBrokenPipe;
    return {win32::DosCodeFromWin32(error, kind), static_cast<int>(error)};
}

FsError LastFailure(IoKind kind = IoKind::Other) { return Failure(GetLastError(), kind); }

HANDLE Win(FileHandle h) { return reinterpret_cast<HANDLE>(h.Value()); }
FileHandle Handle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE || h == nullptr ? FileHandle() : FileHandle(reinterpret_cast<intptr_t>(h));
}
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A path in the program's bytes as the system takes it. What Windows would read as
// more than a name is refused: a wildcard of the listing calls, and a colon anywhere
// but after a drive's letter (it would name a stream inside a file).
bool AppendWide(std::string_view path, std::u16string& out) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '*' || c == '?' || c == '<' || c == '>' || c == '"' || c == '|') return false;
        if (c == ':' && !(i == 1 && IsLetter(path[0]))) return false;
    }
    std::optional<std::u16string> wide = win32::Cp437ToUtf16(path);
    if (!wide) return false;
    for (char16_t& u : *wide)
        if (u == u'/') u = u'\\';
    out += *wide;
    return true;
}

FsError InvalidName() { return Failure(ERROR_INVALID_NAME); }

FileTime FromFileTime(const FILETIME& ft) {
    const int64_t t = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
                      kUnixEpoch;
    int64_t seconds = t / 10'000'000;
    int64_t rest = t % 10'000'000;
    if (rest < 0) {
        rest += 10'000'000;
        --seconds;
    }
    return {seconds, static_cast<int32_t>(rest * 100)};
}

FILETIME ToFileTime(FileTime t) {
    const uint64_t v = static_cast<uint64_t>(t.seconds * 10'000'000 + t.nanos / 100 + kUnixEpoch);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

int64_t Size(DWORD high, DWORD low) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }

// Whether the reparse point the handle is open on is a link (a symbolic link or a
// junction), not a file some program keeps its own way (a cloud file, a deduplicated one).
bool IsLink(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

void DescribeAttributes(DWORD attributes, FileInfo& info) {
    info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0 && info.kind != FileKind::Directory;
    info.attributes = {static_cast<uint32_t>(attributes), 0, 0};
}

// What a handle is open on; a link itself when it was opened so.
FsError Describe(HANDLE h, bool linkItself, FileInfo& info) {
    info = FileInfo{};
    BY_HANDLE_FILE_INFORMATION bh;
    if (!GetFileInformationByHandle(h, &bh)) {
        const DWORD err = GetLastError();
        // A pipe, a console or a device has no file information.
        const DWORD type = GetFileType(h);
        if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
            info.kind = type == FILE_TYPE_PIPE ? FileKind::Fifo : FileKind::Other;
            return {};
        }
        return Failure(err);
    }
    DescribeAttributes(bh.dwFileAttributes, info);
    if (linkItself && (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLink(h)) info.kind = FileKind::Link;
    info.size = info.kind == FileKind::Directory ? 0 : Size(bh.nFileSizeHigh, bh.nFileSizeLow);
    info.modified = FromFileTime(bh.ftLastWriteTime);
    info.removed = bh.nNumberOfLinks == 0;
    info.id = {bh.dwVolumeSerialNumber, (static_cast<uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow};
    return {};
}

// Opens a name only to look at it: that conflicts with no program's sharing.
HANDLE OpenToLook(const std::u16string& path, bool linkItself) {
    return CreateFileW(W(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (linkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
}

FsError InfoOf(const std::u16string& path, bool linkItself, FileInfo& info) {
    HANDLE h = OpenToLook(path, linkItself);
    if (h == INVALID_HANDLE_VALUE) return LastFailure();
    const FsError r = Describe(h, linkItself, info);
    CloseHandle(h);
    return r;
}

OVERLAPPED At(int64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return ov;
}

DWORD Portion(std::size_t count) { return static_cast<DWORD>(std::min(count, kMostPerCall)); }

// The taken name of a rename that may not replace is access denied, as DOS answers.
FsError RenameFailure(DWORD error, bool noReplace) {
    if (noReplace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return {dos::AccessDenied, static_cast<int>(error)};
    return Failure(error);
}

// Whether another program has the file open without letting it be deleted, which a
// replacement of it is.
bool HeldWithoutDeleteSharing(const std::u16string& path) {
    HANDLE h = CreateFileW(W(path), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem() { return std::make_unique<Win32FileSystem>(); }

FsError FindingError(Finding finding) {
    DWORD err = ERROR_IO_DEVICE;
    switch (finding) {
        case Finding::NotFound: err = ERROR_FILE_NOT_FOUND; break;
        case Finding::NotDirectory: err = ERROR_DIRECTORY; break;
        case Finding::NoDevice: err = ERROR_INVALID_DRIVE; break;
        case Finding::BrokenPipe: err = kBrokenPipe; break;
        case Finding::LinkLoop: err = ERROR_CANT_RESOLVE_FILENAME; break;
        case Finding::IoError: err = ERROR_IO_DEVICE; break;
    }
    return Failure(err);
}

std::string SystemErrorText(int system) { return win32::Win32ErrorText(static_cast<uint32_t>(system)); }

FileHandle Win32FileSystem::StandardStream(int n) {
    const DWORD which = n == 0 ? STD_INPUT_HANDLE : n == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    return Handle(GetStdHandle(which));
}

std::string Win32FileSystem::DriveRoot(char letter) const {
    if (!IsLetter(letter)) return {};
    return std::string(1, static_cast<char>(letter & ~0x20)) + ":/";
}

FsError Win32FileSystem::Open(const std::string& path, const OpenOptions& options, FileHandle& handle) {
    Changed();
    handle = FileHandle();
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    DWORD access = 0;
    if (options.access != Access::Write) access |= GENERIC_READ;
    if (options.access != Access::Read) {
        // Every write of a file opened to append goes to its end, whoever else writes.
        access |= options.append ? FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE : GENERIC_WRITE;
    }
    DWORD disposition = OPEN_EXISTING;
    switch (options.creation) {
        case Creation::Existing: disposition = OPEN_EXISTING; break;
        case Creation::OpenOrCreate: disposition = OPEN_ALWAYS; break;
        case Creation::Truncate: disposition = CREATE_ALWAYS; break;
        case Creation::Exclusive: disposition = CREATE_NEW; break;
    }
    const bool linkItself = options.noFollow || options.creation == Creation::Exclusive;
    HANDLE h = CreateFileW(W(wide), access, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | (linkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // A name that is taken is access denied to an exclusive creation, as DOS answers.
        if (options.creation == Creation::Exclusive && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS))
            return {dos::AccessDenied, static_cast<int>(err)};
        return Failure(err);
    }
    if (options.noFollow) {
        FileInfo info;
        if (!Describe(h, true, info) && info.kind == FileKind::Link) {
            CloseHandle(h);
            return Failure(ERROR_CANT_RESOLVE_FILENAME);
        }
    }
    handle = Handle(h);
    return {};
}

NewFile Win32FileSystem::CreateHeld(const std::string& path, NewFileAccess, FileHandle& handle, FsError& error) {
    Changed();
    handle = FileHandle();
    error = {};
    std::u16string wide;
    if (!AppendWide(path, wide)) {
        error = InvalidName();
        return NewFile::Failed;
    }
    // DELETE: the file is put in its place by its handle. Its name can be taken by no
    // other creation from here on, but another run may open it as a leftover until it
    // is held, and then it is that run's.
    HANDLE h = CreateFileW(W(wide), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return NewFile::Taken;
        error = Failure(err);
        return NewFile::Failed;
    }
    const FileHandle made = Handle(h);
    const FsError held = Lock(made, true, kHeldFileByte, 1);
    FileInfo mine, named;
    if (held.code == dos::LockViolation || Describe(h, false, mine) || InfoOf(wide, true, named) ||
        mine.id != named.id) {
        CloseHandle(h);
        return NewFile::Taken;
    }
    handle = made;
    return NewFile::Made;
}

void Win32FileSystem::Changed() {
    for (auto& [handle, dir] : directories_) {
        dir.lookups = 0;
        if (!dir.listed) continue;
        dir.listed = false;
        dir.listing.Clear();
    }
}

FsError Win32FileSystem::Close(FileHandle handle) {
    directories_.erase(handle.Value());
    Changed();
    if (!CloseHandle(Win(handle))) return LastFailure(IoKind::Close);
    return {};
}

// The position is set before a plain read or write rather than given in an OVERLAPPED:
// a handle is used by one thread at a time, and under wine an OVERLAPPED costs a request
// to its server per call (a completion is queued for it), which a seek does not.
FsError Win32FileSystem::ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset, std::size_t& done) {
    done = 0;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    // A pipe or device takes no position: it is read in order.
    if (!SetFilePointerEx(Win(handle), at, nullptr, FILE_BEGIN)) {
        const DWORD err = GetLastError();
        if (GetFileType(Win(handle)) == FILE_TYPE_DISK) return Failure(err, IoKind::Read);
    }
    DWORD got = 0;
    if (!ReadFile(Win(handle), buf, Portion(count), &got, nullptr)) {
        const DWORD err = GetLastError();
        // At or past the end, or a pipe whose writer has gone: nothing more to read.
        if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return {};
        return Failure(err, IoKind::Read);
    }
    done = got;
    return {};
}

FsError Win32FileSystem::WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                                 std::size_t& done) {
    done = 0;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(Win(handle), at, nullptr, FILE_BEGIN)) {
        const DWORD err = GetLastError();
        // A console or device takes no offset: it is written in order.
        if (GetFileType(Win(handle)) != FILE_TYPE_DISK) return Write(handle, buf, count, done);
        return Failure(err, IoKind::Write);
    }
    DWORD put = 0;
    if (!WriteFile(Win(handle), buf, Portion(count), &put, nullptr)) return LastFailure(IoKind::Write);
    done = put;
    return {};
}

FsError Win32FileSystem::Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) {
    done = 0;
    DWORD put = 0;
    if (!WriteFile(Win(handle), buf, Portion(count), &put, nullptr)) return LastFailure(IoKind::Write);
    done = put;
    return {};
}

FsError Win32FileSystem::SetSize(FileHandle handle, int64_t size) {
    Changed();
    FILE_END_OF_FILE_INFO eof{};
    eof.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(Win(handle), FileEndOfFileInfo, &eof, sizeof eof)) return LastFailure();
    return {};
}

FsError Win32FileSystem::Flush(FileHandle handle) {
    if (FlushFileBuffers(Win(handle))) return {};
    const DWORD err = GetLastError();
    // A console or pipe keeps nothing to be written to a disk.
    if (GetFileType(Win(handle)) != FILE_TYPE_DISK) return {};
    return Failure(err);
}

FsError Win32FileSystem::Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) {
    OVERLAPPED ov = At(offset);
    const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(length) & 0xFFFFFFFFu);
    const DWORD high = static_cast<DWORD>(static_cast<uint64_t>(length) >> 32);
    const BOOL ok = lock ? LockFileEx(Win(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &ov)
                         : UnlockFileEx(Win(handle), 0, low, high, &ov);
    if (!ok) {
        const DWORD err = GetLastError();
        // A range this open does not hold is left unlocked, which is what an unlock
        // asks (wine answers 33 where Windows answers 158).
        if (!lock && err == ERROR_LOCK_VIOLATION) return {};
        return Failure(err, IoKind::Lock);
    }
    return {};
}

FsError Win32FileSystem::Info(FileHandle handle, FileInfo& info) {
    if (FsError r = Describe(Win(handle), false, info); r) return r;
    // A file or directory deleted while open keeps its links until the last close.
    FILE_STANDARD_INFO standard{};
    if (info.kind != FileKind::Fifo && info.kind != FileKind::Other &&
        GetFileInformationByHandleEx(Win(handle), FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
        info.removed = true;
    return {};
}

FsError Win32FileSystem::Info(const std::string& path, Links links, FileInfo& info) {
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    return InfoOf(wide, links == Links::NoFollow, info);
}

FsError Win32FileSystem::SetModified(FileHandle handle, FileTime modified) {
    Changed();
    const FILETIME ft = ToFileTime(modified);
    if (!SetFileTime(Win(handle), nullptr, nullptr, &ft)) return LastFailure();
    return {};
}

FsError Win32FileSystem::ReadLink(const std::string& path, std::string& target) {
    // The path the link leads to in the end, from a root: Windows keeps a link's
    // target in a form of its own, and this is the file the program would reach.
    target.clear();
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    HANDLE h = OpenToLook(wide, false);
    if (h == INVALID_HANDLE_VALUE) return LastFailure();
    std::vector<wchar_t> buf(MAX_PATH);
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    }
    const DWORD err = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= buf.size()) return Failure(err);
    std::u16string final(reinterpret_cast<const char16_t*>(buf.data()), n);
    if (final.rfind(u"\\\\?\\UNC\\", 0) == 0)
        final = u"\\\\" + final.substr(8);
    else if (final.rfind(u"\\\\?\\", 0) == 0)
        final = final.substr(4);
    std::optional<std::string> bytes = win32::Utf16ToCp437(final);
    if (!bytes) return InvalidName();
    std::replace(bytes->begin(), bytes->end(), '\\', '/');
    target = std::move(*bytes);
    return {};
}

FsError Win32FileSystem::CheckWritable(const std::string& path) {
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    const DWORD attributes = GetFileAttributesW(W(wide));
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure();
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!directory && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return Failure(ERROR_ACCESS_DENIED);
    // Opened for the right asked for, which the system checks, and closed: nothing is
    // written, and a directory's right to have files added is its own.
    HANDLE h = CreateFileW(W(wide), directory ? FILE_ADD_FILE : FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                           directory ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastFailure();
    CloseHandle(h);
    return {};
}

FsError Win32FileSystem::OpenDirectory(const std::string& path, FileHandle& handle) {
    handle = FileHandle();
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    HANDLE h = OpenToLook(wide, false);
    if (h == INVALID_HANDLE_VALUE) return LastFailure();
    FileInfo info;
    if (FsError r = Describe(h, false, info); r || info.kind != FileKind::Directory) {
        CloseHandle(h);
        return r ? r : FindingError(Finding::NotDirectory);
    }
    if (wide.back() != u'\\') wide += u'\\';
    handle = Handle(h);
    HeldDirectory& held = directories_[handle.Value()];
    held = HeldDirectory{};
    held.path = std::move(wide);
    return {};
}

FsError Win32FileSystem::LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) {
    auto found = directories_.find(directory.Value());
    if (found == directories_.end()) return Failure(ERROR_INVALID_HANDLE);
    HeldDirectory& dir = found->second;
    name_ = dir.path;
    const std::string_view leaf(name);
    if (leaf.find_first_of("/\\") != std::string_view::npos || !AppendWide(leaf, name_)) return InvalidName();
    if (!dir.listed && ++dir.lookups > std::max<std::size_t>(kLookupsBeforeListing, dir.lastListed / kNamesPerLookup)) {
        // One that cannot be listed is looked in by path until the next change.
        dir.listed = true;
        if (dir.listing.Read(dir.path)) dir.lastListed = dir.listing.Size();
    }
    if (dir.listed) {
        const std::u16string_view wide = std::u16string_view(name_).substr(dir.path.size());
        if (const win32::DirectoryListing::Entry* e = dir.listing.Find(wide)) {
            // A reparse point may be a link: it is looked at as the other calls do.
            if ((e->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return InfoOf(name_, links == Links::NoFollow, info);
            info = FileInfo{};
            DescribeAttributes(e->attributes, info);
            info.size = info.kind == FileKind::Directory ? 0 : e->size;
            info.modified = FromFileTime(e->modified);
            return {};
        }
    }
    // Not listed: a file made since, a short name, or no listing held.
    return LookUpByPath(name_, links, info);
}

FsError Win32FileSystem::LookUpByPath(const std::u16string& path, Links links, FileInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return LastFailure();
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return InfoOf(path, links == Links::NoFollow, info);
    // One call a name, which is what a list costs per entry: the identity is left out.
    info = FileInfo{};
    DescribeAttributes(data.dwFileAttributes, info);
    info.size = info.kind == FileKind::Directory ? 0 : Size(data.nFileSizeHigh, data.nFileSizeLow);
    info.modified = FromFileTime(data.ftLastWriteTime);
    return {};
}

FsError Win32FileSystem::List(const std::string& directory, const NameReceiver& each) {
    std::u16string pattern;
    if (!AppendWide(directory, pattern)) return InvalidName();
    if (!pattern.empty() && pattern.back() != u'\\') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(W(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // The root of an empty drive has no entries at all, not even "." and "..".
        return err == ERROR_FILE_NOT_FOUND ? FsError{} : Failure(err);
    }
    DWORD err = ERROR_NO_MORE_FILES;
    do {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
        if (name == u"." || name == u"..") continue;
        // A name with a character code page 437 does not have is no DOS name: passed over.
        if (std::optional<std::string> bytes = win32::Utf16ToCp437(name)) each(bytes->c_str());
    } while (FindNextFileW(h, &found) || (err = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(h);
    return err == ERROR_NO_MORE_FILES ? FsError{} : Failure(err);
}

FsError Win32FileSystem::MakeDirectory(const std::string& path) {
    Changed();
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    if (CreateDirectoryW(W(wide), nullptr)) return {};
    const DWORD err = GetLastError();
    // A name that is taken is access denied, as DOS answers.
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return {dos::AccessDenied, static_cast<int>(err)};
    return Failure(err);
}

FsError Win32FileSystem::Remove(const std::string& path) {
    Changed();
    std::u16string wide;
    if (!AppendWide(path, wide)) return InvalidName();
    if (!DeleteFileW(W(wide))) return LastFailure();
    return {};
}

FsError Win32FileSystem::Rename(const std::string& from, const std::string& to, bool noReplace) {
    Changed();
    std::u16string a, b;
    if (!AppendWide(from, a) || !AppendWide(to, b)) return InvalidName();
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!MoveFileExW(W(a), W(b), flags)) return RenameFailure(GetLastError(), noReplace);
    return {};
}

FsError Win32FileSystem::PlaceHeld(FileHandle held, const std::string& from, const std::string& to, bool noReplace) {
    Changed();
    std::u16string target;
    if (!AppendWide(to, target)) return InvalidName();
    // Renamed by its handle, as it is held: the system's own path of the target, from
    // its root, as the rename by handle takes it.
    std::vector<wchar_t> full(MAX_PATH);
    DWORD n = GetFullPathNameW(W(target), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n + 1);
        n = GetFullPathNameW(W(target), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n > 0 && n < full.size()) {
        std::u16string nt = u"\\??\\";
        nt.append(reinterpret_cast<const char16_t*>(full.data()), n);
        const std::size_t bytes = nt.size() * sizeof(char16_t);
        std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + bytes);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
        rename->ReplaceIfExists = noReplace ? FALSE : TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(bytes);
        std::memcpy(rename->FileName, nt.data(), bytes);
        if (SetFileInformationByHandle(Win(held), FileRenameInfo, rename, static_cast<DWORD>(block.size()))) return {};
        const DWORD err = GetLastError();
        if (noReplace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) return RenameFailure(err, true);
    }
    // Where the system renames no file by its handle: by name, while it is still held
    // (it was opened letting others delete it, which a rename is).
    const FsError r = Rename(from, to, noReplace);
    // A target another program holds open without letting it go (a node, a virus
    // scanner) is in use, which passes, not a right the program lacks.
    if ((r.code == dos::AccessDenied || r.code == dos::SharingViolation) && HeldWithoutDeleteSharing(target))
        return Failure(ERROR_SHARING_VIOLATION);
    return r;
}

FsError Win32FileSystem::GiveAttributes(FileHandle handle, const FileAttributes& attributes) {
    Changed();
    FILE_BASIC_INFO basic{};
    const DWORD kept = static_cast<DWORD>(attributes.bits) & kKeptAttributes;
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(Win(handle), FileBasicInfo, &basic, sizeof basic)) return LastFailure();
    return {};
}

}  // namespace qbx
