// Files the program makes under names of its own, and lists that replace a file only
// once they are complete.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"
#include "platform/files/host_paths.h"
#include "platform/files/retry_policy.h"

namespace qbx {
namespace {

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

// The held byte of a file of the program's own is held by a running program. A file
// system without these locks cannot tell a live run's file from a leftover; it is
// taken for a leftover, so that none is left for ever.
bool HeldElsewhere(FsError lock) { return lock.code == dos::LockViolation; }

}  // namespace

int DosFiles::Names(FileHandle fd, const std::string& hostPath, FsError& error) {
    FileInfo mine, named;
    if ((error = fs_.Info(fd, mine))) return -1;
    if ((error = fs_.Info(hostPath, Links::NoFollow, named))) return -1;
    return mine.id == named.id ? 1 : 0;
}

uint16_t DosFiles::RemoveStale(const std::string& hostPath) {
    FileInfo info;
    FsError r = fs_.Info(hostPath, Links::NoFollow, info);
    if (r.code == dos::FileNotFound) return 0;
    if (r) return r.code;
    if (info.kind != FileKind::Regular) {
        // A link or anything else planted at the name goes, never what it points at.
        r = fs_.Remove(hostPath);
        return r && r.code != dos::FileNotFound ? r.code : 0;
    }
    FileHandle fd;
    r = fs_.Open(hostPath, {.access = Access::ReadWrite, .noFollow = true}, fd);
    if (r.code == dos::FileNotFound) return 0;
    if (r) return r.code;
    // A leftover goes while this run holds it, and only when the name is still that
    // file: a file another run has made there meanwhile is that run's.
    uint16_t code = 0;
    FsError why;
    if (HeldElsewhere(fs_.Lock(fd, true, kHeldFileByte, 1))) {
        code = dos::LockViolation;
    } else if (int named = Names(fd, hostPath, why); named == 0) {
        code = dos::LockViolation;
    } else if (named == 1) {
        r = fs_.Remove(hostPath);
        if (r && r.code != dos::FileNotFound) code = r.code;
    } else if (why.code != dos::FileNotFound) {
        code = why.code;
    }
    fs_.Close(fd);
    return code;
}

uint16_t DosFiles::CreateTemporary(const std::string& hostPath, NewFileAccess access, FileHandle& fd) {
    fd = FileHandle();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (uint16_t code = RemoveStale(hostPath); code != 0) return code;
        FsError failure;
        switch (fs_.CreateHeld(hostPath, access, fd, failure)) {
            case NewFile::Made:
                paths_.NoteCreated(DirectoryOf(hostPath), LeafOf(hostPath));
                return 0;
            case NewFile::Taken:
                continue;  // another run made a file of that name in the meantime
            case NewFile::Failed:
                return failure.code;
        }
    }
    return dos::LockViolation;
}

uint16_t DosFiles::CreateTemporaryAt(std::string_view dosPath, NewFileAccess access, FileHandle& fd) {
    fd = FileHandle();
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    return CreateTemporary(hp.dir + hp.leaf, access, fd);
}

uint16_t DosFiles::CreateTemporaryInSeries(const TemporaryNames& names, NewFileAccess access, FileHandle& fd, std::string& chosen) {
    chosen.clear();
    fd = FileHandle();
    for (int n = 0; n < kSeriesLimit; ++n) {
        std::string name = names(n);
        uint16_t code = CreateTemporary(name, access, fd);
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
        FileInfo info;
        if (fs_.Info(name, Links::NoFollow, info).code == dos::FileNotFound) {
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
    FileInfo info;
    FsError s = fs_.Info(hostPath, Links::Follow, info);
    if (s.code == dos::FileNotFound) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, hp.leaf); other && *other != hp.leaf) {
            hostPath = hp.dir + *other;
            s = fs_.Info(hostPath, Links::Follow, info);
        }
    }
    // A link that leads nowhere counts as no file: what is put in its place replaces it.
    if (s.code == dos::FileNotFound) return 0;
    if (s) return s.code;
    kind = info.kind == FileKind::Regular ? HostKind::Regular : HostKind::Other;
    return 0;
}

uint16_t DosFiles::PlaceTemporary(FileHandle fd, const std::string& temporary, const std::string& target, bool noReplace) {
    // The name is held by this run, so no other run has removed it; a name that is
    // another file all the same is not this run's to move.
    FsError why;
    int named = Names(fd, temporary, why);
    if (named < 0) return why.code;
    if (named == 0) return dos::FileNotFound;
    if (FsError r = fs_.PlaceHeld(fd, temporary, target, noReplace); r) return r.code;
    paths_.NoteDeleted(DirectoryOf(temporary), LeafOf(temporary));
    paths_.NoteCreated(DirectoryOf(target), LeafOf(target));
    return 0;
}

void DosFiles::RemoveOwnTemporary(FileHandle fd, const std::string& temporary) {
    FsError why;
    if (!fd.Valid() || Names(fd, temporary, why) != 1) return;
    fs_.Remove(temporary);
    paths_.NoteDeleted(DirectoryOf(temporary), LeafOf(temporary));
}

uint16_t DosFiles::BeginReplacement(std::string_view dosPath, Replacement& r, FileHandle& fd, bool compareOnly,
                                    bool regularOnly) {
    r = Replacement{};
    r.compareOnly = compareOnly;
    fd = FileHandle();
    HostPath hp = paths_.Resolve(dosPath);
    if (hp.code != 0) return hp.code;
    if (hp.leaf.empty()) return dos::PathNotFound;
    // An existing file whose name differs only in case is the one replaced.
    std::string leaf = hp.leaf;
    FileInfo info;
    if (!regularOnly && fs_.Info(hp.dir + leaf, Links::NoFollow, info)) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, leaf)) leaf = *other;
    }
    std::string path = hp.dir + leaf;
    bool exists = false;
    for (int hop = 0;; ++hop) {
        FsError s = fs_.Info(path, Links::NoFollow, info);
        if (s.code == dos::FileNotFound) break;
        if (s) return s.code;
        if (regularOnly && info.kind != FileKind::Regular) {
            r.target = path;
            return dos::AccessDenied;
        }
        if (info.kind != FileKind::Link) {
            exists = true;
            break;
        }
        // A link is replaced where it points, so the link itself stays.
        if (hop == kLinkHops) return FindingError(Finding::LinkLoop).code;
        std::string target;
        if (FsError l = fs_.ReadLink(path, target); l) return l.code;
        path = IsRootedHostPath(target) ? target : DirectoryOf(path) + target;
    }
    r.target = path;
    if (exists && info.kind == FileKind::Directory) return dos::AccessDenied;
    if (exists && info.kind != FileKind::Regular) {
        if (compareOnly) return fs_.CheckWritable(path).code;
        // A device or FIFO is written as it is; one that nobody reads is refused at
        // once instead of waited on.
        if (FsError d = fs_.Open(path, {.access = Access::Write}, fd); d) return d.code;
        return 0;
    }
    if (exists) {
        // A file the program may not write is not replaced either. A dry run asks,
        // since even an open for writing is seen by those who watch the file.
        if (compareOnly) {
            if (FsError e = fs_.CheckWritable(path); e) return e.code;
        } else {
            FileHandle w;
            if (FsError e = fs_.Open(path, {.access = Access::Write, .noFollow = true}, w); e) return e.code;
            fs_.Close(w);
        }
        r.existed = true;
        r.attributes = info.attributes;
        // The new list is compared with the old one as it is written; one that cannot
        // be read is simply replaced.
        FileHandle o;
        r.same = !fs_.Open(path, {.access = Access::Read, .noFollow = true}, o);
        r.original = r.same ? o : FileHandle();
    }
    const std::string dir = DirectoryOf(path);
    if (compareOnly) {
        // The temporary would be made in the target's directory.
        const uint16_t code = DirectoryWriteCode(dir.empty() ? "." : dir);
        if (code != 0) CloseOriginal(r);
        return code;
    }
    const std::string target = LeafOf(path);
    TemporaryNames names = [&](int n) { return ListTemporaryName(dir, target, n); };
    const NewFileAccess access = exists ? NewFileAccess::OwnerOnly : NewFileAccess::Everyone;
    if (uint16_t code = CreateTemporaryInSeries(names, access, fd, r.temporary); code != 0) {
        CloseOriginal(r);
        return code;
    }
    return 0;
}

void DosFiles::CloseOriginal(Replacement& r) {
    if (r.original.Valid()) fs_.Close(r.original);
    r.original = FileHandle();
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

bool DosFiles::UnchangedTarget(const Replacement& r, int64_t writtenSize) {
    if (!r.same || !r.original.Valid()) return false;
    FileInfo old, named;
    // The same bytes, as many of them, and the name still that file (another run may
    // have replaced it since).
    return !fs_.Info(r.original, old) && !fs_.Info(r.target, Links::NoFollow, named) &&
           writtenSize == old.size && old.id == named.id;
}

uint16_t DosFiles::FinishReplacement(Replacement& r, FileHandle fd) {
    r.outcome = ReplaceOutcome::Replaced;
    if (r.compareOnly) {
        // Nothing was written: the comparison alone tells what a run would do.
        r.outcome = UnchangedTarget(r, r.written) ? ReplaceOutcome::Unchanged : ReplaceOutcome::WouldChange;
        AbandonReplacement(r, fd);
        return 0;
    }
    if (r.temporary.empty()) {
        CloseOriginal(r);
        return Close(fd);
    }
    FileInfo written;
    if (!fs_.Info(fd, written) && UnchangedTarget(r, written.size)) {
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
    if (FsError s = fs_.Flush(fd); s) return fail(s.code);
    if (r.existed) {
        if (FsError m = fs_.GiveAttributes(fd, r.attributes); m) return fail(m.code);
    }
    // In place while it is still held, so no other run can take it for a leftover
    // between its close and its rename.
    uint16_t placed = PlaceTemporary(fd, r.temporary, r.target, false);
    if (placed == dos::SharingViolation && replacementWaiter_ != nullptr) {
        TransferRetry retry(kSharedFileRetry, *replacementWaiter_);
        while (placed == dos::SharingViolation && retry.Again(placed))
            placed = PlaceTemporary(fd, r.temporary, r.target, false);
    }
    if (placed != 0) return fail(placed);
    r.temporary.clear();
    // Its bytes are on disk (the flush above): the close has nothing more to tell.
    fs_.Close(fd);
    return 0;
}

void DosFiles::AbandonReplacement(Replacement& r, FileHandle fd) {
    CloseOriginal(r);
    if (!r.temporary.empty()) RemoveOwnTemporary(fd, r.temporary);
    if (fd.Valid()) fs_.Close(fd);
    r.temporary.clear();
}

std::string DosFiles::DescribeHostPath(std::string_view dosPath) { return paths_.DescribeHostPath(dosPath); }

std::string DosFiles::Cause(std::string_view dosPath, uint16_t code) {
    if (code == dos::AccessDenied || code == dos::GeneralFailure) {
        HostPath hp = paths_.Resolve(dosPath);
        FileInfo info;
        const FsError s = hp.code == 0 && !hp.leaf.empty() ? fs_.Info(hp.dir + hp.leaf, Links::Follow, info)
                                                           : FindingError(Finding::NotFound);
        if (const FsError loop = FindingError(Finding::LinkLoop); s && s.system == loop.system)
            return SystemErrorText(loop.system);
        if (!s && code == dos::AccessDenied) {
            if (info.kind == FileKind::Directory) return "it is a directory, not a file";
            if (info.kind == FileKind::Fifo) return "it is a FIFO, not a regular file";
            if (info.kind != FileKind::Regular) return "it is not a regular file";
        }
        // A FIFO is written as it is, once a process reads it.
        if (!s && info.kind == FileKind::Fifo) return "no process reads the FIFO";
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
    FileInfo info;
    FsError s = fs_.Info(path, Links::NoFollow, info);
    if (s.code == dos::FileNotFound) {
        if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, hp.leaf)) {
            path = hp.dir + *other;
            s = fs_.Info(path, Links::NoFollow, info);
        }
    }
    for (int hop = 0; !s && info.kind == FileKind::Link && hop < kLinkHops; ++hop) {
        std::string target;
        if (fs_.ReadLink(path, target)) break;
        path = IsRootedHostPath(target) ? target : DirectoryOf(path) + target;
        s = fs_.Info(path, Links::NoFollow, info);
    }
    id.hostPath = path;
    const std::string dir = DirectoryOf(path);
    auto known = directoryIds_.find(dir);
    if (known == directoryIds_.end()) {
        FileInfo d;
        if (fs_.Info(dir.empty() ? "." : dir, Links::Follow, d) || d.kind != FileKind::Directory) return id;
        known = directoryIds_.emplace(dir, std::make_pair(d.id.device, d.id.node)).first;
    }
    id.known = true;
    id.dirDev = known->second.first;
    id.dirIno = known->second.second;
    id.name = DosPaths::FoldCase(LeafOf(path));
    if (!s && info.kind != FileKind::Link) {
        id.exists = true;
        id.dev = info.id.device;
        id.ino = info.id.node;
    }
    return id;
}

}  // namespace qbx
