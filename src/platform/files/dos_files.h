#pragma once
// The DOS file services on the host's file system: open existing (deny-none), create
// (truncating), exact transfers at an offset, size, time stamps, find-first, commit
// and byte-range locks. Every call answers with a DOS code (0 = success).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_paths.h"
#include "platform/files/file_system.h"
#include "platform/runtime/dos_time.h"
#include "platform/runtime/tick_waiter.h"

namespace qbx {

struct FindData {
    uint32_t Size = 0;   // low 32 bits, as DOS reports it
    uint64_t FullSize = 0;
    uint32_t Time = 0;   // packed DOS date and time of the last change
    uint8_t Attr = 0;
    std::string Name;
};

namespace attr {
inline constexpr uint8_t ReadOnly = 0x01;
inline constexpr uint8_t Hidden = 0x02;
inline constexpr uint8_t System = 0x04;
inline constexpr uint8_t Directory = 0x10;
inline constexpr uint8_t Archive = 0x20;
}  // namespace attr

// What a host path names; a link counts as what it points at.
enum class HostKind : uint8_t { Missing, Regular, Other, Link };  // Link: only where a link is not followed

// What a DOS path names, so that two names of one file can be told apart from two
// files: the file's device and inode when it exists, and always the directory it is in
// with its name in one case (a file not made yet, or made since) — of the file that
// links lead to, which is what a list written under the name replaces.
struct FileIdentity {
    bool known = false;   // the directory it is in exists
    bool exists = false;  // the file exists
    uint64_t dev = 0, ino = 0;        // the file's, when it exists
    uint64_t dirDev = 0, dirIno = 0;  // its directory's, when known
    std::string name;                 // its name in that directory, a to z upper-cased
    std::string hostPath;             // where the links lead, for messages
    // One file: the same device and inode, or the same name in the same directory.
    bool SameFileAs(const FileIdentity& other) const {
        if (!known || !other.known) return false;
        if (exists && other.exists && dev == other.dev && ino == other.ino) return true;
        return dirDev == other.dirDev && dirIno == other.dirIno && name == other.name;
    }
};

// What finishing a list did to the file it replaces.
enum class ReplaceOutcome : uint8_t {
    Replaced,   // the new list took its place (or was written in place: a device, a FIFO)
    Unchanged,  // it held the same bytes: the file was left as it was, inode, time and mode
    WouldChange,  // compared only (a dry run): the list differs, and the file was left as it was
};

// A list being written under a temporary name beside the file it replaces.
struct Replacement {
    std::string target;     // host path of the file replaced (where a link points)
    std::string temporary;  // host path of the new list; empty when written directly
    bool existed = false;   // the target exists: what the file system keeps of it is kept
    FileAttributes attributes;
    // The file replaced, open for reading while every piece written is compared with
    // its bytes at the same place; none when there is nothing to compare with. `same`
    // stays true as long as everything written so far is what it holds.
    FileHandle original;
    bool same = false;
    // Compared only: nothing is written, no temporary made; `written` counts the bytes
    // the list would hold.
    bool compareOnly = false;
    int64_t written = 0;
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
};

// The host path of the n-th name of a series of temporaries (n = 0, 1, ...).
using TemporaryNames = std::function<std::string(int n)>;

class DosFiles {
public:
    DosFiles(FileSystem& fs, DosPaths& paths) : fs_(fs), paths_(paths) {}

    // The access bits (0 read, 1 write, 2 read/write) of the program-wide open mode.
    void SetOpenMode(uint8_t mode) { openMode_ = mode; }

    // Both opens refuse what is not a regular file (a directory, a FIFO, a device)
    // with 5 and never wait on one.
    uint16_t Open(std::string_view dosPath, FileHandle& fd);
    uint16_t OpenForReading(std::string_view dosPath, FileHandle& fd);
    // Open, except that a file the program may only read (its own mode, a directory
    // or file system it may not write) is opened for reading, deny-none as well:
    // `writable` says which it got.
    uint16_t OpenShared(std::string_view dosPath, FileHandle& fd, bool& writable);
    uint16_t Create(std::string_view dosPath, FileHandle& fd);
    // A file that every write extends at its end, made when missing (for everyone, as
    // the system's defaults allow). A link is followed; a FIFO nobody reads answers at once.
    uint16_t OpenForAppending(std::string_view dosPath, FileHandle& fd);
    // A private file: a link of that name is removed first, the new file is made
    // without following links, readable and writable by the owner only.
    uint16_t CreatePrivate(std::string_view dosPath, FileHandle& fd);
    // A file of the program's own under a fixed name (a host path): made exclusively
    // and never through a link. A file of that name that no running program holds (a
    // planted link, something left by a killed run) is removed first, the link and
    // never its target; one that another run holds answers 33. The new file is held
    // (an open-file-description lock on a byte far past its data) from before it has
    // its name until it is closed, so no other run takes it for a leftover; a file
    // whose lock cannot be had is never named and answers 36.
    uint16_t CreateTemporary(const std::string& hostPath, NewFileAccess access, FileHandle& fd);
    // The same for a DOS name in a directory that exists.
    uint16_t CreateTemporaryAt(std::string_view dosPath, NewFileAccess access, FileHandle& fd);
    // The same under the first name of the series that no running program holds; a
    // name another run holds is passed over for the next. `chosen` gets its host path.
    // Leftovers of killed runs under the later names go as well.
    uint16_t CreateTemporaryInSeries(const TemporaryNames& names, NewFileAccess access, FileHandle& fd, std::string& chosen);
    // Removes what killed runs left under the names of the series from `from` on, up
    // to the first few names in a row that are free.
    void RemoveLeftovers(const TemporaryNames& names, int from);
    // The host path of a file in an existing directory: the name of an existing file
    // that matches without regard to case, else the name as given; `kind` tells what
    // is there.
    uint16_t LocateHostFile(std::string_view dosPath, std::string& hostPath, HostKind& kind);
    // Puts the temporary open on `fd` in place of a file of the same directory in one
    // step, while it is still held (the caller closes it after): only when the name
    // still is that file, so a run never moves another's. With noReplace an existing
    // target stays and the answer is 5.
    uint16_t PlaceTemporary(FileHandle fd, const std::string& temporary, const std::string& target, bool noReplace);
    // Removes the temporary open on `fd` (before it is closed), when the name still is
    // that file.
    void RemoveOwnTemporary(FileHandle fd, const std::string& temporary);

    // Replacing a list: BeginReplacement opens a new file beside the target (or, for a
    // target that is a device or FIFO, the target itself, without waiting on it);
    // CompareWritten is given every piece written to it; FinishReplacement leaves the
    // target alone when the new list holds its very bytes, else writes the new one to
    // disk, gives it the target's mode and puts it in place in one step;
    // AbandonReplacement removes it. Only a finished replacement changes the target. A
    // target that exists and may not be written, or whose directory cannot take a new
    // file, cannot be begun.
    //
    // With compareOnly (a dry run) it is begun as far as it can be without writing:
    // the same checks, but only the target is opened, for reading, and no temporary is
    // made (fd stays closed); the caller passes every piece to CompareWritten and sets
    // `written`, and FinishReplacement changes nothing and tells Unchanged or
    // WouldChange. A device or FIFO is not opened at all (an open alone may end what
    // reads it): whether it may be written is asked, and it would change.
    //
    // With regularOnly the target is the file of exactly that name, never one in
    // another case, and only a regular file or none: a link, a FIFO or a device there is
    // refused (5) and never written through (the files of a directory the program
    // keeps, such as a web site, where a user may have planted one).
    uint16_t BeginReplacement(std::string_view dosPath, Replacement& r, FileHandle& fd, bool compareOnly = false,
                              bool regularOnly = false);
    // Whether the pieces written so far are still the target's bytes: false at the
    // first difference, and from then on nothing more is read.
    bool CompareWritten(Replacement& r, const void* data, int64_t offset, std::size_t count);
    // With a waiter set (SetReplacementWaiter), a target another program holds open
    // without letting it be replaced (a node, a virus scanner, where the system has
    // sharing modes: 32) is waited for as a record file is, then given up with the old
    // list kept.
    uint16_t FinishReplacement(Replacement& r, FileHandle fd);
    void SetReplacementWaiter(TickWaiter* waiter) { replacementWaiter_ = waiter; }
    void AbandonReplacement(Replacement& r, FileHandle fd);

    // For a directory of the program's own files (a web site), whose names are host
    // names exactly as given:
    // Makes the directory a DOS path names (all of it, for a path ending in a
    // separator) and every missing directory above it.
    uint16_t MakeDirectories(std::string_view dosPath);
    // Every name in a host directory but "." and "..", as they are read.
    uint16_t ListNames(const std::string& hostDir, const NameReceiver& each);
    // What a host path names, a link at its end not followed.
    HostKind KindOfName(const std::string& hostPath);
    // The regular file of that very name, for reading, never through a link nor waiting
    // on a FIFO: 5 for anything else.
    uint16_t OpenOwnForReading(const std::string& hostPath, FileHandle& fd);
    // Removes what that very name is (a link itself, never its target).
    uint16_t RemoveName(const std::string& hostPath);

    // The host path a DOS path names, for messages: its directories resolved as far
    // as they exist; for a drive that is not mapped, what to set.
    std::string DescribeHostPath(std::string_view dosPath);
    // What keeps a path on a drive from being followed (not mapped, mapped to a
    // directory that is missing), in words; nothing when there is no such problem.
    std::optional<std::string> DriveProblem(std::string_view dosPath) { return paths_.DriveProblem(dosPath); }
    // Why an operation on the file answered `code`, in words: access denied to
    // something that is not a regular file says what it is instead.
    std::string Cause(std::string_view dosPath, uint16_t code);
    uint16_t Close(FileHandle fd);
    uint16_t Delete(std::string_view dosPath);
    // Puts a file under another name in one step. The new name reuses an existing
    // file's case; with noReplace an existing file of that name stays and the answer is 5.
    uint16_t Rename(std::string_view fromDos, std::string_view toDos, bool noReplace);

    // Exactly `count` bytes: 100 when the file ends first. Inline: a read that brings
    // all at once (nearly every read) costs one call below the caller.
    uint16_t ReadAt(FileHandle fd, void* buf, int64_t offset, std::size_t count) {
        if (!fd.Valid() || offset < 0 || count == 0) return ReadRest(fd, buf, offset, count, {}, 0);
        std::size_t done = 0;
        const FsError e = fs_.ReadAt(fd, buf, count, offset, done);
        return !e && done == count ? 0 : ReadRest(fd, buf, offset, count, e, done);
    }
    // Up to `count` bytes; `got` says how many came.
    uint16_t ReadSome(FileHandle fd, void* buf, int64_t offset, std::size_t count, std::size_t& got);
    // Exactly `count` bytes: 101 when fewer could be written (a full disk among them).
    // A file that cannot seek (a FIFO) is written in order.
    uint16_t WriteAt(FileHandle fd, const void* buf, int64_t offset, std::size_t count);
    // For a file opened for appending: the bytes go to its end in one write, which the
    // system keeps whole against other writers (only a short write, on a full disk, is
    // followed by another); 101 when fewer could be written.
    uint16_t WriteAppending(FileHandle fd, const void* buf, std::size_t count);
    uint16_t Size(FileHandle fd, int64_t& size);
    uint16_t Truncate(FileHandle fd, int64_t size);
    uint16_t GetTime(FileHandle fd, uint32_t& packed);
    uint16_t SetTime(FileHandle fd, uint32_t packed);
    // Find-first for one name (no wildcards): normal files always, read-only and
    // archive files always (every host file counts as archive), directories when the
    // mask asks for them. Inline: a list looks up every entry's file.
    // 18 (no more files) means that the directory holds no such file; any other
    // failure is a failure to look, whose system error LookupError gives.
    uint16_t FindFirst(std::string_view dosPath, uint8_t attrMask, FindData& found) {
        found = FindData{};
        DosPaths::Directory* in = nullptr;
        std::string_view leaf;
        uint16_t code = paths_.ResolveInPlace(dosPath, in, leaf);
        if (code != 0) return ResolveFailed(code);
        if (leaf.empty()) return dos::PathNotFound;
        FileInfo info;
        if (FsError r = paths_.StatFile(*in, leaf, info, found.Name); r) return FindFailed(r);
        bool dir = info.kind == FileKind::Directory;
        if (dir && (attrMask & attr::Directory) == 0) return dos::NoMoreFiles;
        if (!dir && info.kind != FileKind::Regular) return dos::NoMoreFiles;
        found.FullSize = static_cast<uint64_t>(info.size);
        found.Size = static_cast<uint32_t>(found.FullSize);
        found.Time = times_.Pack(info.modified.seconds);
        found.Attr = static_cast<uint8_t>(dir ? attr::Directory : attr::Archive);
        if (info.readOnly) found.Attr |= attr::ReadOnly;
        return 0;
    }
    // What the path names, for telling two names of one file; unknown when its
    // directory cannot be reached. Links are followed as a replacement follows them.
    FileIdentity Identify(std::string_view dosPath);
    // The system's error number of the last find-first that failed for another reason
    // than a missing file (0 when no host call failed: a drive that is not mapped), for
    // SystemErrorText.
    int LookupError() const { return lookupError_; }
    // Whether the directory a DOS path's files are in (all of it, for a path ending
    // in a separator) is there: 0, or the system's error number (a name not there, one
    // that is no directory, access denied, an I/O error; Finding::NoDevice's for a drive
    // that is not mapped).
    int CheckDirectory(std::string_view dosPath) {
        std::string host;
        return paths_.CheckDirectory(dosPath, host).system;
    }
    // Whether the program may make files in a host directory.
    bool DirectoryWritable(const std::string& hostDir) { return DirectoryWriteCode(hostDir) == 0; }
    // The same as a DOS code: 0, or why not (5 for a directory the program may not write).
    uint16_t DirectoryWriteCode(const std::string& hostDir) { return fs_.CheckWritable(hostDir).code; }
    // Flushes the file's data and directory entry; errors are ignored.
    void Commit(FileHandle fd);
    // Starts writing a range of the file to disk without waiting; a hint, so errors are
    // left to the Commit that follows.
    void StartCommit(FileHandle fd, int64_t offset, int64_t length) { fs_.StartFlush(fd, offset, length); }
    // The same, giving the error: a file that must be on disk before it is used.
    uint16_t CommitChecked(FileHandle fd);
    // Locks or unlocks a byte range for this open file; 33 when another open holds it.
    uint16_t LockRange(FileHandle fd, bool lock, int64_t offset, int64_t length);

private:
    // Removes a file of that name unless a running program holds it: 0 when none is
    // left, 33 when one is held.
    uint16_t RemoveStale(const std::string& hostPath);
    // Whether `hostPath` names the file open on `fd`: 1 it does, 0 it names another
    // file; the failure when it names none.
    int Names(FileHandle fd, const std::string& hostPath, FsError& error);
    // The target is the original the list was compared with and holds just as many bytes.
    bool UnchangedTarget(const Replacement& r, int64_t writtenSize);
    void CloseOriginal(Replacement& r);
    uint16_t OpenExisting(std::string_view dosPath, Access access, FileHandle& fd);
    // Opens a file made when missing, under the name it has on disk in any case, or as
    // given when it is new.
    uint16_t OpenMaking(std::string_view dosPath, const OpenOptions& options, FileHandle& fd);

    // Runs `op` on the exact host path and, when that does not exist, on the name
    // that matches without regard to case. Unlike a lookup (FindFirst), which may take
    // the cached listing's word that a name is missing, it always asks the file
    // system, since another node may have made the file a moment ago.
    template <typename Op>
    FsError WithHostPath(std::string_view dosPath, Op op, uint16_t& code);

    // What find-first answers for a lookup that failed so, or whose directories could
    // not be resolved.
    uint16_t FindFailed(FsError r);
    uint16_t ResolveFailed(uint16_t code);
    // ReadAt after a first read that answered `first` with `firstDone` bytes (when it
    // was made) without all.
    uint16_t ReadRest(FileHandle fd, void* buf, int64_t offset, std::size_t count, FsError first,
                      std::size_t firstDone);

    FileSystem& fs_;
    DosPaths& paths_;
    HostTimePacker times_;
    TickWaiter* replacementWaiter_ = nullptr;
    uint8_t openMode_ = 0x42;
    // The directories Identify has looked at: their device and inode.
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> directoryIds_;
    std::vector<char> compareBuffer_;  // the target's bytes being compared with a piece written
    std::string leaf_;  // the last component being looked up
    std::string path_;  // the host path tried last
    int lookupError_ = 0;
};

}  // namespace qbx
