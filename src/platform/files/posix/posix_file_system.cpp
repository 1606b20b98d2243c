#include "platform/files/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/posix/errno_codes.h"

namespace qbx {
namespace {

// A call's answer (-errno) as the file system answers it.
FsError Failure(long r, IoKind kind = IoKind::Other) {
    if (r >= 0) return {};
    const int err = static_cast<int>(-r);
    return {DosCodeFromErrno(err, kind), err};
}

int Fd(FileHandle h) { return PosixFileSystem::Descriptor(h); }

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISLNK(mode)) return FileKind::Link;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    return FileKind::Other;
}

void Describe(const struct stat& st, FileInfo& info) {
    info.kind = KindOf(st.st_mode);
    info.size = static_cast<int64_t>(st.st_size);
    info.modified = {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int32_t>(st.st_mtim.tv_nsec)};
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    info.removed = st.st_nlink == 0;
    info.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    info.attributes = {static_cast<uint32_t>(st.st_mode & 07777), static_cast<uint32_t>(st.st_uid),
                       static_cast<uint32_t>(st.st_gid)};
}

mode_t ModeOf(NewFileAccess access) { return access == NewFileAccess::OwnerOnly ? 0600 : 0666; }

// The owner's byte is held by a running program. A file system without these locks
// cannot tell a live run's file from a leftover; it is taken for a leftover, so that
// none is left for ever.
bool HeldElsewhere(int lockResult) {
    return lockResult < 0 && DosCodeFromErrno(-lockResult, IoKind::Lock) == dos::LockViolation;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

FsError FindingError(Finding finding) {
    int err = EIO;
    switch (finding) {
        case Finding::NotFound: err = ENOENT; break;
        case Finding::NotDirectory: err = ENOTDIR; break;
        case Finding::NoDevice: err = ENXIO; break;
        case Finding::BrokenPipe: err = EPIPE; break;
        case Finding::LinkLoop: err = ELOOP; break;
        case Finding::IoError: err = EIO; break;
    }
    return {DosCodeFromErrno(err), err};
}

PosixFileSystem::PosixFileSystem() : own_(std::make_unique<PosixSysCalls>()), sys_(*own_) {}

PosixFileSystem::PosixFileSystem(SysCalls& calls) : sys_(calls) {}

FsError PosixFileSystem::Open(const std::string& path, const OpenOptions& options, FileHandle& handle) {
    handle = FileHandle();
    int flags = options.access == Access::Read ? O_RDONLY : options.access == Access::Write ? O_WRONLY : O_RDWR;
    mode_t mode = ModeOf(options.newAccess);
    switch (options.creation) {
        // Without O_NONBLOCK an open of a FIFO would wait for the other end for ever.
        case Creation::Existing:
            flags |= O_NONBLOCK;
            mode = 0;
            break;
        case Creation::OpenOrCreate: flags |= O_CREAT | O_NONBLOCK; break;
        // Reading and writing: an open that never waits on a FIFO.
        case Creation::Truncate: flags |= O_CREAT | O_TRUNC; break;
        case Creation::Exclusive: flags |= O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    if (options.append) flags |= O_APPEND;
    if (options.noFollow) flags |= O_NOFOLLOW;
    const int r = sys_.Open(path.c_str(), flags, mode);
    if (r < 0) return Failure(r);
    handle = FileHandle(r);
    return {};
}

int PosixFileSystem::Names(int fd, const std::string& path) {
    struct stat mine, named;
    if (int r = sys_.Fstat(fd, &mine); r < 0) return r;
    if (int r = sys_.Lstat(path.c_str(), &named); r < 0) return r;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino ? 1 : 0;
}

NewFile PosixFileSystem::CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle,
                                    FsError& error) {
    handle = FileHandle();
    error = {};
    const mode_t mode = ModeOf(access);
    // Made unnamed, held, and only then named: at no moment is the name a file of this
    // run's that another run could take for a leftover. A lock refused on a file that
    // nobody else can see is a lock that cannot be had, and nothing is left.
    const std::string dir = DirectoryOf(path);
    int u = sys_.Open(dir.empty() ? "." : dir.c_str(), O_RDWR | O_TMPFILE, mode);
    if (u >= 0) {
        if (HeldElsewhere(sys_.Lock(u, true, kHeldFileByte, 1))) {
            sys_.Close(u);
            error = {dos::SharingBufferExceeded, 0};
            return NewFile::Failed;
        }
        int linked = sys_.LinkOpenFile(u, path.c_str());
        if (linked == 0) {
            handle = FileHandle(u);
            return NewFile::Made;
        }
        sys_.Close(u);
        if (linked == -EEXIST) return NewFile::Taken;
        // Linking by descriptor refused (no /proc): made by its name below.
        if (linked != -ENOENT) {
            error = Failure(linked);
            return NewFile::Failed;
        }
    } else if (u != -EOPNOTSUPP && u != -EISDIR && u != -EINVAL) {
        error = Failure(u);
        return NewFile::Failed;
    }
    // Where no unnamed file can be made: exclusively under its name, then held.
    int r = sys_.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, mode);
    if (r == -EEXIST) return NewFile::Taken;
    if (r < 0) {
        error = Failure(r);
        return NewFile::Failed;
    }
    // Another run that took the new file for a leftover in the moment before it was
    // held removes it (or has): the name is not this run's.
    if (HeldElsewhere(sys_.Lock(r, true, kHeldFileByte, 1)) || Names(r, path) != 1) {
        sys_.Close(r);
        return NewFile::Taken;
    }
    handle = FileHandle(r);
    return NewFile::Made;
}

FsError PosixFileSystem::Close(FileHandle handle) { return Failure(sys_.Close(Fd(handle)), IoKind::Close); }

FsError PosixFileSystem::ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset,
                                std::size_t& done) {
    const long r = sys_.Pread(Fd(handle), buf, count, static_cast<off_t>(offset));
    done = r > 0 ? static_cast<std::size_t>(r) : 0;
    return r < 0 ? Failure(r, IoKind::Read) : FsError{};
}

FsError PosixFileSystem::WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                                 std::size_t& done) {
    long r = sys_.Pwrite(Fd(handle), buf, count, static_cast<off_t>(offset));
    if (r == -ESPIPE) r = sys_.Write(Fd(handle), buf, count);
    done = r > 0 ? static_cast<std::size_t>(r) : 0;
    return r < 0 ? Failure(r, IoKind::Write) : FsError{};
}

FsError PosixFileSystem::Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) {
    const long r = sys_.Write(Fd(handle), buf, count);
    done = r > 0 ? static_cast<std::size_t>(r) : 0;
    return r < 0 ? Failure(r, IoKind::Write) : FsError{};
}

FsError PosixFileSystem::SetSize(FileHandle handle, int64_t size) {
    return Failure(sys_.Ftruncate(Fd(handle), static_cast<off_t>(size)));
}

FsError PosixFileSystem::Flush(FileHandle handle) { return Failure(sys_.Fsync(Fd(handle))); }

void PosixFileSystem::StartFlush(FileHandle handle, int64_t offset, int64_t length) {
    sys_.StartWriteback(Fd(handle), static_cast<off_t>(offset), static_cast<off_t>(length));
}

FsError PosixFileSystem::Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) {
    return Failure(sys_.Lock(Fd(handle), lock, static_cast<off_t>(offset), static_cast<off_t>(length)), IoKind::Lock);
}

FsError PosixFileSystem::Info(FileHandle handle, FileInfo& info) {
    struct stat st;
    const int r = sys_.Fstat(Fd(handle), &st);
    if (r < 0) return Failure(r);
    Describe(st, info);
    return {};
}

FsError PosixFileSystem::Info(const std::string& path, Links links, FileInfo& info) {
    struct stat st;
    const int r = links == Links::Follow ? sys_.Stat(path.c_str(), &st) : sys_.Lstat(path.c_str(), &st);
    if (r < 0) return Failure(r);
    Describe(st, info);
    return {};
}

FsError PosixFileSystem::SetModified(FileHandle handle, FileTime modified) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(modified.seconds);
    times[1].tv_nsec = modified.nanos;
    return Failure(sys_.Futimens(Fd(handle), times));
}

FsError PosixFileSystem::ReadLink(const std::string& path, std::string& target) {
    return Failure(sys_.Readlink(path.c_str(), target));
}

FsError PosixFileSystem::CheckWritable(const std::string& path) {
    if (FsError e = Failure(sys_.Access(path.c_str(), W_OK)); e) return e;
    // Files are made in a directory only when it may be searched as well.
    struct stat st;
    if (sys_.Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Failure(sys_.Access(path.c_str(), X_OK));
    return {};
}

FsError PosixFileSystem::OpenDirectory(const std::string& path, FileHandle& handle) {
    // O_PATH: the descriptor only names the directory; it reads nothing and needs no
    // read permission.
    const int fd = sys_.Openat(AT_FDCWD, path.c_str(), O_PATH | O_DIRECTORY, 0);
    handle = Handle(fd);
    return Failure(fd);
}

FsError PosixFileSystem::LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) {
    struct stat st;
    const int r = sys_.Fstatat(Fd(directory), name, &st, links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (r < 0) return Failure(r);
    Describe(st, info);
    return {};
}

FsError PosixFileSystem::List(const std::string& directory, const NameReceiver& each) {
    return Failure(sys_.ListDirectory(directory.c_str(), each));
}

FsError PosixFileSystem::MakeDirectory(const std::string& path) { return Failure(sys_.Mkdir(path.c_str(), 0777)); }

FsError PosixFileSystem::Remove(const std::string& path) { return Failure(sys_.Unlink(path.c_str())); }

FsError PosixFileSystem::Rename(const std::string& from, const std::string& to, bool noReplace) {
    return Failure(sys_.Rename(from.c_str(), to.c_str(), noReplace));
}

FsError PosixFileSystem::PlaceHeld(FileHandle, const std::string& from, const std::string& to, bool noReplace) {
    // The name moves; the descriptor, still open, goes with the file.
    return Rename(from, to, noReplace);
}

FsError PosixFileSystem::GiveAttributes(FileHandle handle, const FileAttributes& attributes) {
    // The owner is kept where the program may give it (when run as root).
    sys_.Fchown(Fd(handle), static_cast<uid_t>(attributes.owner), static_cast<gid_t>(attributes.group));
    return Failure(sys_.Fchmod(Fd(handle), static_cast<mode_t>(attributes.bits)));
}

}  // namespace qbx
