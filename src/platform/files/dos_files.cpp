#include "platform/files/dos_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/dos_errors.h"
#include "platform/runtime/dos_time.h"

namespace qbx {

template <typename Op>
int DosFiles::WithHostPath(std::string_view dosPath, Op op, uint16_t& code) {
    DosPaths::Directory* dir = nullptr;
    std::string_view leafView;
    code = paths_.ResolveInPlace(dosPath, dir, leafView);
    if (code != 0) return -1;
    if (leafView.empty()) {
        code = dos::PathNotFound;
        return -1;
    }
    // The buffers are the object's own, so a lookup of a file allocates nothing.
    leaf_.assign(leafView);
    std::optional<std::string> other;
    // With a listing in hand, the name on disk is known without a failed try.
    if (paths_.HasListing(*dir)) other = paths_.FindIgnoringCase(dir->path, leaf_);
    path_.assign(dir->path).append(other ? *other : leaf_);
    int r = op(path_);
    if (r == -ENOENT && !other) {
        other = paths_.FindIgnoringCase(dir->path, leaf_);
        if (other && *other != leaf_) {
            path_.assign(dir->path).append(*other);
            r = op(path_);
        }
    }
    code = r < 0 ? DosCodeFromErrno(-r) : 0;
    return r;
}

uint16_t DosFiles::OpenExisting(std::string_view dosPath, int access, int& fd) {
    uint16_t code = 0;
    // Without O_NONBLOCK an open of a FIFO would wait for a writer for ever.
    int r = WithHostPath(dosPath, [&](const std::string& p) { return sys_.Open(p.c_str(), access | O_NONBLOCK, 0); },
                         code);
    fd = -1;
    if (r < 0) return code;
    struct stat st;
    int s = sys_.Fstat(r, &st);
    if (s < 0 || !S_ISREG(st.st_mode)) {
        sys_.Close(r);
        return s < 0 ? DosCodeFromErrno(-s) : dos::AccessDenied;
    }
    fd = r;
    return 0;
}

uint16_t DosFiles::Open(std::string_view dosPath, int& fd) {
    int access = (openMode_ & 7) == 0 ? O_RDONLY : (openMode_ & 7) == 1 ? O_WRONLY : O_RDWR;
    return OpenExisting(dosPath, access, fd);
}

uint16_t DosFiles::OpenForReading(std::string_view dosPath, int& fd) { return OpenExisting(dosPath, O_RDONLY, fd); }

uint16_t DosFiles::OpenShared(std::string_view dosPath, int& fd, bool& writable) {
    writable = (openMode_ & 7) != 0;
    uint16_t code = Open(dosPath, fd);
    if (code != dos::AccessDenied || (openMode_ & 7) != 2) return code;
    code = OpenExisting(dosPath, O_RDONLY, fd);
    if (code == 0) writable = false;
    return code;
}


uint16_t DosFiles::OpenMaking(std::string_view dosPath, int flags, int& fd) {
    fd = -1;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    // An existing file of that very name is reused without reading the directory; one
    // that matches without regard to case is found in its listing.
    std::optional<std::string> other;
    struct stat st;
    if (sys_.Stat((hp.dir + hp.leaf).c_str(), &st) == 0)
        other = hp.leaf;
    else
        other = paths_.FindIgnoringCase(hp.dir, hp.leaf);
    std::string leaf = other ? *other : hp.leaf;
    int r = sys_.Open((hp.dir + leaf).c_str(), flags | O_CREAT, 0666);
    if (r < 0) return DosCodeFromErrno(-r);
    if (!other) paths_.NoteCreated(hp.dir, leaf);
    fd = r;
    return 0;
}

uint16_t DosFiles::Create(std::string_view dosPath, int& fd) { return OpenMaking(dosPath, O_RDWR | O_TRUNC, fd); }

uint16_t DosFiles::OpenForAppending(std::string_view dosPath, int& fd) {
    // O_NONBLOCK: a FIFO that nobody reads is refused at once instead of waited on.
    return OpenMaking(dosPath, O_WRONLY | O_APPEND | O_NONBLOCK, fd);
}

uint16_t DosFiles::CreatePrivate(std::string_view dosPath, int& fd) {
    fd = -1;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    std::string path = hp.dir + hp.leaf;
    int u = sys_.Unlink(path.c_str());
    if (u < 0 && u != -ENOENT) return DosCodeFromErrno(-u);
    int r = sys_.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (r < 0) return DosCodeFromErrno(-r);
    paths_.NoteCreated(hp.dir, hp.leaf);
    fd = r;
    return 0;
}

uint16_t DosFiles::Close(int fd) {
    if (fd < 0) return dos::InvalidHandle;
    int r = sys_.Close(fd);
    return r < 0 ? DosCodeFromErrno(-r, IoKind::Close) : 0;
}

uint16_t DosFiles::Delete(std::string_view dosPath) {
    uint16_t code = 0;
    HostPath hp = paths_.Resolve(dosPath);
    std::string deleted;
    WithHostPath(dosPath, [&](const std::string& p) {
        int r = sys_.Unlink(p.c_str());
        if (r == 0) deleted = p.substr(hp.dir.size());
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
    std::optional<std::string> existing = paths_.FindIgnoringCase(to.dir, to.leaf);
    std::string leaf = existing ? *existing : to.leaf;
    int r = sys_.Rename((from.dir + from.leaf).c_str(), (to.dir + leaf).c_str(), noReplace);
    if (r < 0) return DosCodeFromErrno(-r);
    paths_.NoteDeleted(from.dir, from.leaf);
    if (!existing) paths_.NoteCreated(to.dir, leaf);
    return 0;
}

uint16_t DosFiles::ReadSome(int fd, void* buf, int64_t offset, std::size_t count, std::size_t& got) {
    got = 0;
    if (fd < 0) return dos::InvalidHandle;
    if (offset < 0) return dos::GeneralFailure;
    auto* p = static_cast<uint8_t*>(buf);
    while (got < count) {
        long r = sys_.Pread(fd, p + got, count - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
        if (r < 0) return DosCodeFromErrno(static_cast<int>(-r), IoKind::Read);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

uint16_t DosFiles::ReadRest(int fd, void* buf, int64_t offset, std::size_t count, long first) {
    std::size_t got = 0;
    uint16_t code = 0;
    if (fd < 0 || offset < 0 || count == 0) {
        code = ReadSome(fd, buf, offset, count, got);
    } else if (first < 0) {
        return DosCodeFromErrno(static_cast<int>(-first), IoKind::Read);
    } else if (first > 0) {
        // The first read brought part: the rest as ReadSome would have gone on.
        got = static_cast<std::size_t>(first);
        std::size_t more = 0;
        code = ReadSome(fd, static_cast<uint8_t*>(buf) + got, offset + static_cast<int64_t>(got), count - got, more);
        got += more;
    }
    if (code != 0) return code;
    return got == count ? 0 : dos::ReadPastEnd;
}

uint16_t DosFiles::WriteAt(int fd, const void* buf, int64_t offset, std::size_t count) {
    if (fd < 0) return dos::InvalidHandle;
    if (offset < 0) return dos::GeneralFailure;
    const auto* p = static_cast<const uint8_t*>(buf);
    std::size_t done = 0;
    while (done < count) {
        long r = sys_.Pwrite(fd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (r == -ESPIPE) r = sys_.Write(fd, p + done, count - done);
        if (r < 0) return DosCodeFromErrno(static_cast<int>(-r), IoKind::Write);
        if (r == 0) return dos::WritePastEnd;
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

uint16_t DosFiles::WriteAppending(int fd, const void* buf, std::size_t count) {
    if (fd < 0) return dos::InvalidHandle;
    const auto* p = static_cast<const uint8_t*>(buf);
    std::size_t done = 0;
    while (done < count) {
        long r = sys_.Write(fd, p + done, count - done);
        if (r < 0) return DosCodeFromErrno(static_cast<int>(-r), IoKind::Write);
        if (r == 0) return dos::WritePastEnd;
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

uint16_t DosFiles::Size(int fd, int64_t& size) {
    size = 0;
    struct stat st;
    int r = sys_.Fstat(fd, &st);
    if (r < 0) return DosCodeFromErrno(-r);
    size = static_cast<int64_t>(st.st_size);
    return 0;
}

uint16_t DosFiles::Truncate(int fd, int64_t size) {
    int r = sys_.Ftruncate(fd, static_cast<off_t>(size));
    return r < 0 ? DosCodeFromErrno(-r) : 0;
}

uint16_t DosFiles::GetTime(int fd, uint32_t& packed) {
    packed = 0;
    struct stat st;
    int r = sys_.Fstat(fd, &st);
    if (r < 0) return DosCodeFromErrno(-r);
    packed = PackHostTime(st.st_mtim.tv_sec);
    return 0;
}

uint16_t DosFiles::SetTime(int fd, uint32_t packed) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = HostTimeFromPacked(packed);
    times[1].tv_nsec = 0;
    int r = sys_.Futimens(fd, times);
    return r < 0 ? DosCodeFromErrno(-r) : 0;
}

uint16_t DosFiles::FindFailed(int r) {
    lookupError_ = -r;
    uint16_t code = DosCodeFromErrno(-r);
    return code == dos::FileNotFound ? dos::NoMoreFiles : code;
}

uint16_t DosFiles::ResolveFailed(uint16_t code) {
    lookupError_ = -paths_.ResolveError();
    return code;
}

void DosFiles::Commit(int fd) {
    if (fd >= 0) sys_.Fsync(fd);
}

uint16_t DosFiles::CommitChecked(int fd) {
    if (fd < 0) return dos::InvalidHandle;
    int r = sys_.Fsync(fd);
    return r < 0 ? DosCodeFromErrno(-r) : 0;
}

uint16_t DosFiles::LockRange(int fd, bool lock, int64_t offset, int64_t length) {
    if (fd < 0) return dos::InvalidHandle;
    int r = sys_.Lock(fd, lock, static_cast<off_t>(offset), static_cast<off_t>(length));
    return r < 0 ? DosCodeFromErrno(-r, IoKind::Lock) : 0;
}

}  // namespace qbx
