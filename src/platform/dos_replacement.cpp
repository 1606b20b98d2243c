// Files the program makes under names of its own, and lists that replace a file only
// once they are complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace qbx {
namespace {

// A temporary is held by an open-file-description lock on one byte far past any data,
// so the lock never meets the header locks taken on the same file, and it goes away
// with the process that holds it, however that process ends.
constexpr off_t kOwnerByte = off_t{1} << 62;

// Lists replaced at once by different runs each get a temporary of their own.
constexpr int kTemporaryNames = 8;

// Links followed to the file a list replaces, as the kernel bounds them.
constexpr int kLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The owner's byte is held by a running program. A file system without these locks
// cannot tell a live run's file from a leftover; it is taken for a leftover, so that
// none is left for ever.
bool HeldElsewhere(int lockResult) {
    return lockResult < 0 && DosCodeFromErrno(-lockResult, IoKind::Lock) == dos::LockViolation;
}

}  // namespace

uint16_t DosFiles::RemoveStale(const std::string& hostPath) {
    struct stat st;
    int r = sys_.Lstat(hostPath.c_str(), &st);
    if (r == -ENOENT) return 0;
    if (r < 0) return DosCodeFromErrno(-r);
    if (S_ISREG(st.st_mode)) {
        int fd = sys_.Open(hostPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
        if (fd == -ENOENT) return 0;
        if (fd < 0) return DosCodeFromErrno(-fd);
        int held = sys_.Lock(fd, true, kOwnerByte, 1);
        sys_.Close(fd);
        if (HeldElsewhere(held)) return dos::LockViolation;
    }
    // A link or anything else planted at the name goes, never what it points at.
    r = sys_.Unlink(hostPath.c_str());
    return r < 0 && r != -ENOENT ? DosCodeFromErrno(-r) : 0;
}

uint16_t DosFiles::CreateTemporary(const std::string& hostPath, mode_t mode, int& fd) {
    fd = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (uint16_t code = RemoveStale(hostPath); code != 0) return code;
        int r = sys_.Open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, mode);
        if (r == -EEXIST) continue;  // another run made it in the meantime
        if (r < 0) return DosCodeFromErrno(-r);
        int held = sys_.Lock(r, true, kOwnerByte, 1);
        // Another run that took this file for a leftover holds it or has removed it:
        // the name is not ours.
        struct stat mine, named;
        bool ours = !HeldElsewhere(held) && sys_.Fstat(r, &mine) == 0 &&
                    sys_.Lstat(hostPath.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
                    mine.st_dev == named.st_dev;
        if (!ours) {
            sys_.Close(r);
            return dos::LockViolation;
        }
        std::string dir = DirectoryOf(hostPath);
        paths_.NoteCreated(dir, LeafOf(hostPath));
        fd = r;
        return 0;
    }
    return dos::LockViolation;
}

uint16_t DosFiles::CreateTemporaryAt(std::string_view dosPath, mode_t mode, int& fd) {
    fd = -1;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    return CreateTemporary(hp.dir + hp.leaf, mode, fd);
}

uint16_t DosFiles::LocateHostFile(std::string_view dosPath, std::string& hostPath, HostKind& kind) {
    hostPath.clear();
    kind = HostKind::Missing;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    hostPath = hp.dir + hp.leaf;
    struct stat st;
    int s = sys_.Stat(hostPath.c_str(), &st);
    if (s == -ENOENT) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, hp.leaf); other && *other != hp.leaf) {
            hostPath = hp.dir + *other;
            s = sys_.Stat(hostPath.c_str(), &st);
        }
    }
    // A link that leads nowhere counts as no file: what is put in its place replaces it.
    if (s == -ENOENT) return 0;
    if (s < 0) return DosCodeFromErrno(-s);
    kind = S_ISREG(st.st_mode) ? HostKind::Regular : HostKind::Other;
    return 0;
}

uint16_t DosFiles::PutTemporaryInPlace(const std::string& temporary, const std::string& target) {
    if (int r = sys_.Rename(temporary.c_str(), target.c_str(), false); r < 0) return DosCodeFromErrno(-r);
    paths_.NoteDeleted(DirectoryOf(temporary), LeafOf(temporary));
    paths_.NoteCreated(DirectoryOf(target), LeafOf(target));
    return 0;
}

void DosFiles::RemoveTemporary(const std::string& hostPath) {
    sys_.Unlink(hostPath.c_str());
    paths_.NoteDeleted(DirectoryOf(hostPath), LeafOf(hostPath));
}

uint16_t DosFiles::BeginReplacement(std::string_view dosPath, Replacement& r, int& fd) {
    r = Replacement{};
    fd = -1;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    // An existing file whose name differs only in case is the one replaced.
    std::string leaf = hp.leaf;
    struct stat st;
    if (sys_.Lstat((hp.dir + leaf).c_str(), &st) != 0) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, leaf)) leaf = *other;
    }
    std::string path = hp.dir + leaf;
    bool exists = false;
    for (int hop = 0;; ++hop) {
        int s = sys_.Lstat(path.c_str(), &st);
        if (s == -ENOENT) break;
        if (s < 0) return DosCodeFromErrno(-s);
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        // A link is replaced where it points, so the link itself stays.
        if (hop == kLinkHops) return dos::AccessDenied;
        std::string target;
        if (int l = sys_.Readlink(path.c_str(), target); l < 0) return DosCodeFromErrno(-l);
        path = !target.empty() && target[0] == '/' ? target : DirectoryOf(path) + target;
    }
    r.target = path;
    if (exists && S_ISDIR(st.st_mode)) return dos::AccessDenied;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or FIFO is written as it is; one that nobody reads is refused at
        // once instead of waited on.
        int d = sys_.Open(path.c_str(), O_WRONLY | O_NONBLOCK, 0);
        if (d < 0) return DosCodeFromErrno(-d);
        fd = d;
        return 0;
    }
    if (exists) {
        // A file the program may not write is not replaced either.
        int w = sys_.Open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW, 0);
        if (w < 0) return DosCodeFromErrno(-w);
        sys_.Close(w);
        r.existed = true;
        r.mode = st.st_mode & 07777;
        r.owner = st.st_uid;
        r.group = st.st_gid;
    }
    std::string dir = DirectoryOf(path);
    std::string base = dir + "." + LeafOf(path) + ".qbx";
    uint16_t code = dos::LockViolation;
    int chosen = -1;
    for (int n = 0; n < kTemporaryNames && chosen < 0; ++n) {
        code = CreateTemporary(base + std::to_string(n), exists ? 0600 : 0666, fd);
        if (code == 0) chosen = n;
        else if (code != dos::LockViolation) return code;
    }
    if (chosen < 0) return code;
    r.temporary = base + std::to_string(chosen);
    // Leftovers of killed runs under the other names go now.
    for (int n = 0; n < kTemporaryNames; ++n)
        if (n != chosen) RemoveStale(base + std::to_string(n));
    return 0;
}

uint16_t DosFiles::FinishReplacement(Replacement& r, int fd) {
    if (r.temporary.empty()) return Close(fd);
    auto fail = [&](int err) {
        AbandonReplacement(r, fd);
        return DosCodeFromErrno(err);
    };
    if (int s = sys_.Fsync(fd); s < 0) return fail(-s);
    if (r.existed) {
        // The owner is kept where the program may give it (when run as root).
        sys_.Fchown(fd, r.owner, r.group);
        if (int m = sys_.Fchmod(fd, r.mode); m < 0) return fail(-m);
    }
    int c = sys_.Close(fd);
    fd = -1;
    if (c < 0 && DosCodeFromErrno(-c, IoKind::Close) != dos::Ok) return fail(-c);
    if (int m = sys_.Rename(r.temporary.c_str(), r.target.c_str(), false); m < 0) return fail(-m);
    std::string dir = DirectoryOf(r.target);
    paths_.NoteDeleted(dir, LeafOf(r.temporary));
    if (!r.existed) paths_.NoteCreated(dir, LeafOf(r.target));
    r.temporary.clear();
    return 0;
}

void DosFiles::AbandonReplacement(Replacement& r, int fd) {
    if (fd >= 0) sys_.Close(fd);
    if (r.temporary.empty()) return;
    sys_.Unlink(r.temporary.c_str());
    paths_.NoteDeleted(DirectoryOf(r.temporary), LeafOf(r.temporary));
    r.temporary.clear();
}

std::string DosFiles::DescribeHostPath(std::string_view dosPath) { return paths_.DescribeHostPath(dosPath); }

std::string DosFiles::Cause(std::string_view dosPath, uint16_t code) {
    if (code == dos::AccessDenied) {
        HostPath hp = paths_.Resolve(dosPath);
        struct stat st;
        if (hp.code == 0 && !hp.leaf.empty() && sys_.Stat((hp.dir + hp.leaf).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return "it is a directory, not a file";
            if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
            if (!S_ISREG(st.st_mode)) return "it is not a regular file";
        }
    }
    return DosErrorText(code);
}

FileIdentity DosFiles::Identify(std::string_view dosPath) {
    FileIdentity id;
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0 || hp.leaf.empty()) {
        id.hostPath = paths_.DescribeHostPath(dosPath);
        return id;
    }
    // The name on disk in any case; through links, the file they lead to, which is
    // what a list written under the name replaces.
    std::string path = hp.dir + hp.leaf;
    struct stat st;
    int s = sys_.Lstat(path.c_str(), &st);
    if (s == -ENOENT) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, hp.leaf)) {
            path = hp.dir + *other;
            s = sys_.Lstat(path.c_str(), &st);
        }
    }
    for (int hop = 0; s == 0 && S_ISLNK(st.st_mode) && hop < kLinkHops; ++hop) {
        std::string target;
        if (sys_.Readlink(path.c_str(), target) < 0) break;
        path = !target.empty() && target[0] == '/' ? target : DirectoryOf(path) + target;
        s = sys_.Lstat(path.c_str(), &st);
    }
    id.hostPath = path;
    const std::string dir = DirectoryOf(path);
    auto known = directoryIds_.find(dir);
    if (known == directoryIds_.end()) {
        struct stat d;
        if (sys_.Stat(dir.empty() ? "." : dir.c_str(), &d) != 0 || !S_ISDIR(d.st_mode)) return id;
        known = directoryIds_.emplace(dir, std::make_pair(uint64_t{d.st_dev}, uint64_t{d.st_ino})).first;
    }
    id.known = true;
    id.dirDev = known->second.first;
    id.dirIno = known->second.second;
    id.name = DosPaths::FoldCase(LeafOf(path));
    if (s == 0 && !S_ISLNK(st.st_mode)) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

}  // namespace qbx
