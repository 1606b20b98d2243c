// Files the program makes under names of its own, and lists that replace a file only
// once they are complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"

namespace qbx {
namespace {

// A temporary is held by an open-file-description lock on one byte far past any data,
// so the lock never meets the header locks taken on the same file, and it goes away
// with the process that holds it, however that process ends.
constexpr off_t kOwnerByte = off_t{1} << 62;

// A name of a series that another run holds is passed over for the next, so runs at
// once need no count agreed on. The bound only ends the search on a file system that
// refuses every lock.
constexpr int kSeriesLimit = 4096;

// Past the name taken, leftovers are looked for until this many names in a row are free.
constexpr int kFreeNamesEnd = 8;

// Links followed to the file a list replaces, as the kernel bounds them.
constexpr int kLinkHops = 40;

// The part of a list's name its temporary's name keeps: whatever the name, the
// temporary's stays short enough for any file system that took the name itself.
constexpr std::size_t kLeafKept = 32;
constexpr std::size_t kLeafKeptBeforeHash = 24;

// Pieces of the file replaced are read this much at a time to be compared.
constexpr std::size_t kCompareChunk = 65536;

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint32_t NameHash(std::string_view s) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// ".FILES.BBS.qbx0" beside FILES.BBS; a long name keeps its start and a hash of the whole.
std::string ListTemporaryName(const std::string& dir, const std::string& leaf, int n) {
    std::string name = dir + ".";
    if (leaf.size() <= kLeafKept) {
        name += leaf;
    } else {
        char hash[16];
        std::snprintf(hash, sizeof hash, "~%08x", NameHash(leaf));
        name.append(leaf, 0, kLeafKeptBeforeHash).append(hash);
    }
    return name + ".qbx" + std::to_string(n);
}

// The owner's byte is held by a running program. A file system without these locks
// cannot tell a live run's file from a leftover; it is taken for a leftover, so that
// none is left for ever.
bool HeldElsewhere(int lockResult) {
    return lockResult < 0 && DosCodeFromErrno(-lockResult, IoKind::Lock) == dos::LockViolation;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int DosFiles::Names(int fd, const std::string& hostPath) {
    struct stat mine, named;
    if (int r = sys_.Fstat(fd, &mine); r < 0) return r;
    if (int r = sys_.Lstat(hostPath.c_str(), &named); r < 0) return r;
    return SameFile(mine, named) ? 1 : 0;
}

uint16_t DosFiles::RemoveStale(const std::string& hostPath) {
    struct stat st;
    int r = sys_.Lstat(hostPath.c_str(), &st);
    if (r == -ENOENT) return 0;
    if (r < 0) return DosCodeFromErrno(-r);
    if (!S_ISREG(st.st_mode)) {
        // A link or anything else planted at the name goes, never what it points at.
        r = sys_.Unlink(hostPath.c_str());
        return r < 0 && r != -ENOENT ? DosCodeFromErrno(-r) : 0;
    }
    int fd = sys_.Open(hostPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd == -ENOENT) return 0;
    if (fd < 0) return DosCodeFromErrno(-fd);
    // A leftover goes while this run holds it, and only when the name is still that
    // file: a file another run has made there meanwhile is that run's.
    uint16_t code = 0;
    if (HeldElsewhere(sys_.Lock(fd, true, kOwnerByte, 1))) {
        code = dos::LockViolation;
    } else if (int named = Names(fd, hostPath); named == 0) {
        code = dos::LockViolation;
    } else if (named == 1) {
        r = sys_.Unlink(hostPath.c_str());
        if (r < 0 && r != -ENOENT) code = DosCodeFromErrno(-r);
    } else if (named != -ENOENT) {
        code = DosCodeFromErrno(-named);
    }
    sys_.Close(fd);
    return code;
}

DosFiles::NewFile DosFiles::TryNewHeld(const std::string& hostPath, mode_t mode, int& fd, uint16_t& code) {
    fd = -1;
    code = 0;
    // Made unnamed, held, and only then named: at no moment is the name a file of this
    // run's that another run could take for a leftover. A lock refused on a file that
    // nobody else can see is a lock that cannot be had, and nothing is left.
    const std::string dir = DirectoryOf(hostPath);
    int u = sys_.Open(dir.empty() ? "." : dir.c_str(), O_RDWR | O_TMPFILE, mode);
    if (u >= 0) {
        if (HeldElsewhere(sys_.Lock(u, true, kOwnerByte, 1))) {
            sys_.Close(u);
            code = dos::SharingBufferExceeded;
            return NewFile::Failed;
        }
        int linked = sys_.LinkOpenFile(u, hostPath.c_str());
        if (linked == 0) {
            fd = u;
            return NewFile::Made;
        }
        sys_.Close(u);
        if (linked == -EEXIST) return NewFile::Taken;
        // Linking by descriptor refused (no /proc): made by its name below.
        if (linked != -ENOENT) {
            code = DosCodeFromErrno(-linked);
            return NewFile::Failed;
        }
    } else if (u != -EOPNOTSUPP && u != -EISDIR && u != -EINVAL) {
        code = DosCodeFromErrno(-u);
        return NewFile::Failed;
    }
    // Where no unnamed file can be made: exclusively under its name, then held.
    int r = sys_.Open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, mode);
    if (r == -EEXIST) return NewFile::Taken;
    if (r < 0) {
        code = DosCodeFromErrno(-r);
        return NewFile::Failed;
    }
    // Another run that took the new file for a leftover in the moment before it was
    // held removes it (or has): the name is not this run's.
    if (HeldElsewhere(sys_.Lock(r, true, kOwnerByte, 1)) || Names(r, hostPath) != 1) {
        sys_.Close(r);
        return NewFile::Taken;
    }
    fd = r;
    return NewFile::Made;
}

uint16_t DosFiles::CreateTemporary(const std::string& hostPath, mode_t mode, int& fd) {
    fd = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (uint16_t code = RemoveStale(hostPath); code != 0) return code;
        uint16_t code = 0;
        switch (TryNewHeld(hostPath, mode, fd, code)) {
            case NewFile::Made:
                paths_.NoteCreated(DirectoryOf(hostPath), LeafOf(hostPath));
                return 0;
            case NewFile::Taken:
                continue;  // another run made a file of that name in the meantime
            case NewFile::Failed:
                return code;
        }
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

uint16_t DosFiles::CreateTemporaryInSeries(const TemporaryNames& names, mode_t mode, int& fd, std::string& chosen) {
    chosen.clear();
    fd = -1;
    for (int n = 0; n < kSeriesLimit; ++n) {
        std::string name = names(n);
        uint16_t code = CreateTemporary(name, mode, fd);
        if (code == dos::LockViolation) continue;  // another run's
        if (code != 0) return code;
        chosen = std::move(name);
        RemoveLeftovers(names, n + 1);
        return 0;
    }
    return dos::LockViolation;
}

void DosFiles::RemoveLeftovers(const TemporaryNames& names, int from) {
    for (int n = from, free = 0; n < kSeriesLimit && free < kFreeNamesEnd; ++n) {
        std::string name = names(n);
        struct stat st;
        if (sys_.Lstat(name.c_str(), &st) == -ENOENT) {
            ++free;
            continue;
        }
        free = 0;
        RemoveStale(name);
    }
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

uint16_t DosFiles::PlaceTemporary(int fd, const std::string& temporary, const std::string& target, bool noReplace) {
    // The name is held by this run, so no other run has removed it; a name that is
    // another file all the same is not this run's to move.
    int named = Names(fd, temporary);
    if (named < 0) return DosCodeFromErrno(-named);
    if (named == 0) return dos::FileNotFound;
    if (int r = sys_.Rename(temporary.c_str(), target.c_str(), noReplace); r < 0) return DosCodeFromErrno(-r);
    paths_.NoteDeleted(DirectoryOf(temporary), LeafOf(temporary));
    paths_.NoteCreated(DirectoryOf(target), LeafOf(target));
    return 0;
}

void DosFiles::RemoveOwnTemporary(int fd, const std::string& temporary) {
    if (fd < 0 || Names(fd, temporary) != 1) return;
    sys_.Unlink(temporary.c_str());
    paths_.NoteDeleted(DirectoryOf(temporary), LeafOf(temporary));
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
        if (hop == kLinkHops) return DosCodeFromErrno(ELOOP);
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
        // The new list is compared with the old one as it is written; one that cannot
        // be read is simply replaced.
        int o = sys_.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0);
        r.original = o >= 0 ? o : -1;
        r.same = o >= 0;
    }
    const std::string dir = DirectoryOf(path);
    const std::string target = LeafOf(path);
    TemporaryNames names = [&](int n) { return ListTemporaryName(dir, target, n); };
    if (uint16_t code = CreateTemporaryInSeries(names, exists ? 0600 : 0666, fd, r.temporary); code != 0) {
        CloseOriginal(r);
        return code;
    }
    return 0;
}

void DosFiles::CloseOriginal(Replacement& r) {
    if (r.original >= 0) sys_.Close(r.original);
    r.original = -1;
    r.same = false;
}

bool DosFiles::CompareWritten(Replacement& r, const void* data, int64_t offset, std::size_t count) {
    if (!r.same) return false;
    if (compareBuffer_.size() < kCompareChunk) compareBuffer_.resize(kCompareChunk);
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const std::size_t n = std::min(count, compareBuffer_.size());
        std::size_t got = 0;
        if (ReadSome(r.original, compareBuffer_.data(), offset, n, got) != 0 || got != n ||
            std::memcmp(compareBuffer_.data(), p, n) != 0) {
            // Different: the rest is written without being compared.
            CloseOriginal(r);
            return false;
        }
        p += n;
        offset += static_cast<int64_t>(n);
        count -= n;
    }
    return true;
}

bool DosFiles::UnchangedTarget(const Replacement& r, int fd) {
    if (!r.same || r.original < 0) return false;
    struct stat written, old, named;
    // The same bytes, as many of them, and the name still that file (another run may
    // have replaced it since).
    return sys_.Fstat(fd, &written) == 0 && sys_.Fstat(r.original, &old) == 0 &&
           sys_.Lstat(r.target.c_str(), &named) == 0 && written.st_size == old.st_size && SameFile(old, named);
}

uint16_t DosFiles::FinishReplacement(Replacement& r, int fd) {
    r.outcome = ReplaceOutcome::Replaced;
    if (r.temporary.empty()) {
        CloseOriginal(r);
        return Close(fd);
    }
    if (UnchangedTarget(r, fd)) {
        // The file already holds these very bytes: it stays as it is (its inode, time
        // stamp and mode), and the new list goes.
        r.outcome = ReplaceOutcome::Unchanged;
        AbandonReplacement(r, fd);
        return 0;
    }
    CloseOriginal(r);
    auto fail = [&](uint16_t code) {
        AbandonReplacement(r, fd);
        return code;
    };
    if (int s = sys_.Fsync(fd); s < 0) return fail(DosCodeFromErrno(-s));
    if (r.existed) {
        // The owner is kept where the program may give it (when run as root).
        sys_.Fchown(fd, r.owner, r.group);
        if (int m = sys_.Fchmod(fd, r.mode); m < 0) return fail(DosCodeFromErrno(-m));
    }
    // In place while it is still held, so no other run can take it for a leftover
    // between its close and its rename.
    if (uint16_t code = PlaceTemporary(fd, r.temporary, r.target, false); code != 0) return fail(code);
    r.temporary.clear();
    // Its bytes are on disk (the fsync above): the close has nothing more to tell.
    sys_.Close(fd);
    return 0;
}

void DosFiles::AbandonReplacement(Replacement& r, int fd) {
    CloseOriginal(r);
    if (!r.temporary.empty()) RemoveOwnTemporary(fd, r.temporary);
    if (fd >= 0) sys_.Close(fd);
    r.temporary.clear();
}

std::string DosFiles::DescribeHostPath(std::string_view dosPath) { return paths_.DescribeHostPath(dosPath); }

std::string DosFiles::Cause(std::string_view dosPath, uint16_t code) {
    if (code == dos::AccessDenied || code == dos::GeneralFailure) {
        HostPath hp = paths_.Resolve(dosPath);
        struct stat st;
        const int s = hp.code == 0 && !hp.leaf.empty() ? sys_.Stat((hp.dir + hp.leaf).c_str(), &st) : -ENOENT;
        if (s == -ELOOP) return "too many levels of symbolic links";
        if (s == 0 && code == dos::AccessDenied) {
            if (S_ISDIR(st.st_mode)) return "it is a directory, not a file";
            if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
            if (!S_ISREG(st.st_mode)) return "it is not a regular file";
        }
        // A FIFO is written as it is, once a process reads it.
        if (s == 0 && S_ISFIFO(st.st_mode)) return "no process reads the FIFO";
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
