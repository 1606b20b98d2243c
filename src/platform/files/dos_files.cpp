/*
 * Carries out file operations on DOS paths and open handles: paths_ maps the names, fs_ does the
 * work, and the outcome is 0 or a DOS code. Opening an existing file and deleting go through
 * WithHostPath, which also finds a name in another case. Operations that may add or remove a name
 * tell paths_ afterwards, so that its listings stay right. leaf_ and path_ are buffers that each
 * WithHostPath call overwrites, so an op must not start another such call on the same object.
 */
#include "platform/files/dos_files.h"

#include "platform/files/dos_errors.h"
#include "platform/runtime/dos_time.h"

namespace qbx {

// Runs op on the mapped path, and once more when the first try gives FileNotFound and the
// directory holds the name in another case. An op must therefore bear being run twice. On every
// return, code equals the code in the result.
template <typename Op>
FsError DosFiles::WithHostPath(std::string_view dosPath, Op op, uint16_t& code) {
    DosPaths::Directory* dir = nullptr;
    std::string_view leafView;
    code = paths_.ResolveInPlace(dosPath, dir, leafView);
    if (code != 0) return {code, 0};
    if (leafView.empty()) {
        code = dos::PathNotFound;
        return {code, 0};
    }
    // The buffers are the object's own, so a lookup of a file allocates nothing.
    leaf_.assign(leafView);
    std::optional<std::string> other;
    // With a listing in hand, the name on disk is known without a failed try.
    if (paths_.HasListing(*dir)) other = paths_.FindIgnoringCase(dir->path, leaf_);
    path_.assign(dir->path).append(other ? *other : leaf_);
    FsError r = op(path_);
    // When the listing already supplied the name, a second lookup is skipped and the failure
    // stands.
    if (r.code == dos::FileNotFound && !other) {
        other = paths_.FindIgnoringCase(dir->path, leaf_);
        // An equal name would only repeat the try that has just failed.
        if (other && *other != leaf_) {
            path_.assign(dir->path).append(*other);
            r = op(path_);
        }
    }
    code = r.code;
    return r;
}

uint16_t DosFiles::OpenExisting(std::string_view dosPath, Access access, FileHandle& fd) {
    uint16_t code = 0;
    FileHandle h;
    const OpenOptions options{.access = access};
    FsError r = WithHostPath(dosPath, [&](const std::string& p) { return fs_.Open(p, options, h); }, code);
    // Cleared ahead of every failure return, so the caller is never left with the handle that is
    // closed below.
    fd = FileHandle();
    if (r) return code;
    FileInfo info;
    FsError s = fs_.Info(h, info);
    // Something that opens but is not a regular file is closed again and reported as AccessDenied;
    // a failed Info keeps its own code.
    if (s || info.kind != FileKind::Regular) {
        fs_.Close(h);
        return s ? s.code : dos::AccessDenied;
    }
    fd = h;
    return 0;
}

uint16_t DosFiles::Open(std::string_view dosPath, FileHandle& fd) {
    // Only the low three bits choose the access: 0 reads, 1 writes, anything else does both. A
    // mode of 0x42 gives 2, so read and write.
    const Access access = (openMode_ & 7) == 0 ? Access::Read : (openMode_ & 7) == 1 ? Access::Write : Access::ReadWrite;
    return OpenExisting(dosPath, access, fd);
}

uint16_t DosFiles::OpenForReading(std::string_view dosPath, FileHandle& fd) {
    return OpenExisting(dosPath, Access::Read, fd);
}

// Falls back to reading alone when a read-write open is denied. If that fails as well, writable
// stays true, so it means something only when the code is 0.
uint16_t DosFiles::OpenShared(std::string_view dosPath, FileHandle& fd, bool& writable) {
    writable = (openMode_ & 7) != 0;
    uint16_t code = Open(dosPath, fd);
    // Only mode 2 is tried again: a write-only caller has no use for a handle that can just read.
    if (code != dos::AccessDenied || (openMode_ & 7) != 2) return code;
    code = OpenExisting(dosPath, Access::Read, fd);
    if (code == 0) writable = false;
    return code;
}


uint16_t DosFiles::OpenMaking(std::string_view dosPath, const OpenOptions& options, FileHandle& fd) {
    fd = FileHandle();
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    // An existing file of that very name is reused without reading the directory; one
    // that matches without regard to case is found in its listing.
    std::optional<std::string> other;
    FileInfo info;
    // An FsError tests true on failure, so this branch is the one where the file was found.
    if (!fs_.Info(hp.dir + hp.leaf, Links::Follow, info))
        other = hp.leaf;
    else
        other = paths_.FindIgnoringCase(hp.dir, hp.leaf);
    std::string leaf = other ? *other : hp.leaf;
    FileHandle h;
    if (FsError r = fs_.Open(hp.dir + leaf, options, h); r) return r.code;
    // Only a name new to the directory is noted; a reused file keeps the spelling it has on disk.
    if (!other) paths_.NoteCreated(hp.dir, leaf);
    fd = h;
    return 0;
}

uint16_t DosFiles::Create(std::string_view dosPath, FileHandle& fd) {
    return OpenMaking(dosPath, {.access = Access::ReadWrite, .creation = Creation::Truncate}, fd);
}

uint16_t DosFiles::OpenForAppending(std::string_view dosPath, FileHandle& fd) {
    // A FIFO that nobody reads is refused at once instead of waited on.
    return OpenMaking(dosPath, {.access = Access::Write, .creation = Creation::OpenOrCreate, .append = true}, fd);
}

uint16_t DosFiles::CreatePrivate(std::string_view dosPath, FileHandle& fd) {
    fd = FileHandle();
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    std::string path = hp.dir + hp.leaf;
    // The name has to be free for the exclusive creation below, so what stands there goes first;
    // finding nothing is no error. The leaf is used as given, without a lookup in other cases.
    if (FsError u = fs_.Remove(path); u && u.code != dos::FileNotFound) return u.code;
    FileHandle h;
    const OpenOptions options{.access = Access::ReadWrite, .creation = Creation::Exclusive,
                              .newAccess = NewFileAccess::OwnerOnly};
    if (FsError r = fs_.Open(path, options, h); r) return r.code;
    paths_.NoteCreated(hp.dir, hp.leaf);
    fd = h;
    return 0;
}

uint16_t DosFiles::Close(FileHandle fd) {
    if (!fd.Valid()) return dos::InvalidHandle;
    return fs_.Close(fd).code;
}

uint16_t DosFiles::Delete(std::string_view dosPath) {
    uint16_t code = 0;
    // The code in hp is not tested here, because WithHostPath resolves the same path again and
    // reports the failure.
    HostPath hp = paths_.Resolve(dosPath);
    std::string deleted;
    WithHostPath(dosPath, [&](const std::string& p) {
        FsError r = fs_.Remove(p);
        // Keeps the spelling that was really removed, which may differ from the one asked for:
        // with the directory "data/", the path "data/Foo.TXT" leaves "Foo.TXT" to be noted.
        if (!r) deleted = p.substr(hp.dir.size());
        return r;
    }, code);
    if (code == 0) paths_.NoteDeleted(hp.dir, deleted);
    return code;
}

uint16_t DosFiles::Rename(std::string_view fromDos, std::string_view toDos, bool noReplace) {
    HostPath from = paths_.Resolve(fromDos);
    HostPath to = paths_.Resolve(toDos);
    if (from.code != 0) return from.code;
    if (to.code != 0) return to.code;
    if (from.leaf.empty() || to.leaf.empty()) return dos::PathNotFound;
    // A target that exists in another case is named by its spelling on disk, so the rename meets
    // that file instead of making a second one beside it.
    std::optional<std::string> existing = paths_.FindIgnoringCase(to.dir, to.leaf);
    std::string leaf = existing ? *existing : to.leaf;
    if (FsError r = fs_.Rename(from.dir + from.leaf, to.dir + leaf, noReplace); r) return r.code;
    paths_.NoteDeleted(from.dir, from.leaf);
    if (!existing) paths_.NoteCreated(to.dir, leaf);
    return 0;
}

// Reads until count is reached or the file ends. The end is not an error: 100 bytes asked for at
// offset 950 of a 1000-byte file give 0 with got = 50. After a failure, got still tells how much
// arrived before it.
uint16_t DosFiles::ReadSome(FileHandle fd, void* buf, int64_t offset, std::size_t count, std::size_t& got) {
    got = 0;
    if (!fd.Valid()) return dos::InvalidHandle;
    if (offset < 0) return dos::GeneralFailure;
    auto* p = static_cast<uint8_t*>(buf);
    while (got < count) {
        std::size_t n = 0;
        if (FsError r = fs_.ReadAt(fd, p + got, count - got, offset + static_cast<int64_t>(got), n); r) return r.code;
        if (n == 0) break;
        got += n;
    }
    return 0;
}

// Completes a read whose first part the caller has already done, and demands the full count. With
// count 512 and firstDone 200 it reads 312 bytes at offset + 200. No error and firstDone = 0 means
// the file had ended, so no branch runs and the result is ReadPastEnd.
uint16_t DosFiles::ReadRest(FileHandle fd, void* buf, int64_t offset, std::size_t count, FsError first,
                            std::size_t firstDone) {
    std::size_t got = 0;
    uint16_t code = 0;
    // These cases come before first is looked at, so ReadSome's checks decide the code; a count of
    // 0 on a valid handle and offset succeeds.
    if (!fd.Valid() || offset < 0 || count == 0) {
        code = ReadSome(fd, buf, offset, count, got);
    } else if (first) {
        return first.code;
    } else if (firstDone > 0) {
        // The first read brought part: the rest as ReadSome would have gone on.
        got = firstDone;
        std::size_t more = 0;
        code = ReadSome(fd, static_cast<uint8_t*>(buf) + got, offset + static_cast<int64_t>(got), count - got, more);
        got += more;
    }
    if (code != 0) return code;
    return got == count ? 0 : dos::ReadPastEnd;
}

uint16_t DosFiles::WriteAt(FileHandle fd, const void* buf, int64_t offset, std::size_t count) {
    if (!fd.Valid()) return dos::InvalidHandle;
    if (offset < 0) return dos::GeneralFailure;
    const auto* p = static_cast<const uint8_t*>(buf);
    std::size_t done = 0;
    while (done < count) {
        std::size_t n = 0;
        if (FsError r = fs_.WriteAt(fd, p + done, count - done, offset + static_cast<int64_t>(done), n); r)
            return r.code;
        // No progress without an error would repeat for ever, so it is taken as a full disk.
        if (n == 0) return dos::WritePastEnd;
        done += n;
    }
    return 0;
}

// Takes no offset: each piece goes where the backend's Write puts it, so the handle should be one
// opened for appending.
uint16_t DosFiles::WriteAppending(FileHandle fd, const void* buf, std::size_t count) {
    if (!fd.Valid()) return dos::InvalidHandle;
    const auto* p = static_cast<const uint8_t*>(buf);
    std::size_t done = 0;
    while (done < count) {
        std::size_t n = 0;
        if (FsError r = fs_.Write(fd, p + done, count - done, n); r) return r.code;
        if (n == 0) return dos::WritePastEnd;
        done += n;
    }
    return 0;
}

uint16_t DosFiles::Size(FileHandle fd, int64_t& size) {
    size = 0;
    FileInfo info;
    if (FsError r = fs_.Info(fd, info); r) return r.code;
    size = info.size;
    return 0;
}

uint16_t DosFiles::Truncate(FileHandle fd, int64_t size) { return fs_.SetSize(fd, size).code; }

uint16_t DosFiles::GetTime(FileHandle fd, uint32_t& packed) {
    packed = 0;
    FileInfo info;
    if (FsError r = fs_.Info(fd, info); r) return r.code;
    packed = PackHostTime(info.modified.seconds);
    return 0;
}

uint16_t DosFiles::SetTime(FileHandle fd, uint32_t packed) {
    // The packed form holds no fraction of a second, hence the 0; an odd second was already lost
    // in packing.
    return fs_.SetModified(fd, {HostTimeFromPacked(packed), 0}).code;
}

// Keeps the system's error in lookupError_ and turns FileNotFound into NoMoreFiles, so a search
// that matches nothing ends like one that has run out. Other codes pass unchanged.
uint16_t DosFiles::FindFailed(FsError r) {
    lookupError_ = r.system;
    return r.code == dos::FileNotFound ? dos::NoMoreFiles : r.code;
}

// The system error comes from paths_ here, so this belongs directly after the resolve that gave
// the code.
uint16_t DosFiles::ResolveFailed(uint16_t code) {
    lookupError_ = paths_.ResolveError().system;
    return code;
}

// The result of the flush is dropped; a caller that must know whether it worked uses
// CommitChecked.
void DosFiles::Commit(FileHandle fd) {
    if (fd.Valid()) fs_.Flush(fd);
}

uint16_t DosFiles::CommitChecked(FileHandle fd) {
    if (!fd.Valid()) return dos::InvalidHandle;
    return fs_.Flush(fd).code;
}

uint16_t DosFiles::LockRange(FileHandle fd, bool lock, int64_t offset, int64_t length) {
    if (!fd.Valid()) return dos::InvalidHandle;
    return fs_.Lock(fd, lock, offset, length).code;
}

}  // namespace qbx
