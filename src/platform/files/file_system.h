#pragma once
// What the program asks of the host's file system, in its own terms. One backend per
// system implements it (posix/ here, win32/ beside it), chosen when the program is
// built; DOS files and paths, list replacement and text files stand on it and on
// nothing else of the system. Paths are host paths; names inside the program are bytes
// (code page 437), which a backend gives the system in its own form.
//
// Files are opened shared: other programs (the BBS's nodes) may read, write and lock
// them at the same time (deny-none). Byte-range locks are the system's own, per open
// file: two opens of one file in one process conflict like two nodes do, and a range
// held elsewhere answers 33 at once (the retries are the callers'); where the system
// enforces them, a read or write in such a range answers 33 too.
//
// Every call answers with an FsError: success, or the failure's DOS code with the
// system's own number for it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/system_error_text.h"

namespace qbx {

// An open file or directory of the host: a descriptor on POSIX, a HANDLE on Windows.
// Nothing outside the backend looks inside.
class FileHandle {
public:
    constexpr FileHandle() = default;
    constexpr explicit FileHandle(intptr_t value) : value_(value) {}
    constexpr bool Valid() const { return value_ != kNone; }
    constexpr intptr_t Value() const { return value_; }
    friend constexpr bool operator==(FileHandle, FileHandle) = default;

private:
    static constexpr intptr_t kNone = -1;
    intptr_t value_ = kNone;
};

// What a failed call answered: the DOS code the program works with (2 file not found,
// 5 access denied, 32 in use by another program, 33 a range locked elsewhere, 101 a
// full disk, ...), as the call's kind makes it, and the system's own error number
// (errno, a Win32 error code), which gives the system's words for a message. Both 0
// for success.
struct FsError {
    uint16_t code = 0;
    int system = 0;
    explicit operator bool() const { return code != 0; }
};

// What the program finds out itself, as the system would have answered a call: a name
// that is not there, a path through something that is no directory, a drive that is
// not mapped, a reader that has gone (a closed pipe), links that lead round in a
// circle, a failure without words of its own.
enum class Finding : uint8_t { NotFound, NotDirectory, NoDevice, BrokenPipe, LinkLoop, IoError };
// Given by the backend, as SystemErrorText is.
FsError FindingError(Finding finding);

enum class FileKind : uint8_t { Regular, Directory, Link, Fifo, Other };  // Other: a device, a socket

// Seconds and nanoseconds since 1 January 1970, UTC.
struct FileTime {
    int64_t seconds = 0;
    int32_t nanos = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Which file a name leads to: two names of one file have the same identity.
struct FileId {
    uint64_t device = 0;
    uint64_t node = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What a replacement gives the new file of the one it replaces, as the backend keeps
// it: on POSIX the permission bits, owner and group; on Windows the attributes.
struct FileAttributes {
    uint32_t bits = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

struct FileInfo {
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    FileTime modified;
    bool readOnly = false;  // its owner may not write it
    bool removed = false;   // no name leads to it any more (a directory removed while open)
    FileId id;
    FileAttributes attributes;
};

enum class Access : uint8_t { Read, Write, ReadWrite };

enum class Creation : uint8_t {
    Existing,      // only a file that is there
    OpenOrCreate,  // made when missing, kept as it is when there
    Truncate,      // made when missing, emptied when there
    Exclusive,     // made, never through a link; 5 when the name is taken, as DOS answers
};

// Who may use a file the program makes: everyone the system's defaults allow (the
// umask), or its owner alone.
enum class NewFileAccess : uint8_t { Everyone, OwnerOnly };

struct OpenOptions {
    Access access = Access::Read;
    Creation creation = Creation::Existing;
    bool append = false;    // every write goes to the end, kept whole against other writers
    bool noFollow = false;  // a link at the end of the path is not followed (and is refused)
    NewFileAccess newAccess = NewFileAccess::Everyone;
};

// Whether a link at the end of a path is followed.
enum class Links : uint8_t { Follow, NoFollow };

// A file of the program's own is held by a lock on this byte, far past any data (so
// it never meets the header locks taken on the same file), for as long as the run that
// made it has it open: a file under such a name that no lock holds was left by a run
// that has ended.
inline constexpr int64_t kHeldFileByte = int64_t{1} << 62;

// The answer of CreateHeld.
enum class NewFile : uint8_t {
    Made,    // the new file, held
    Taken,   // a file of that name came first, or another run took the new one for a leftover
    Failed,  // the FsError says why
};

using NameReceiver = std::function<void(const char* name)>;

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Whether names are looked up without regard to case by the system itself (the
    // program then needs no listing to find one in another case).
    virtual bool NamesIgnoreCase() const = 0;
    // Standard input (0), output (1) and error (2).
    virtual FileHandle StandardStream(int n) = 0;
    // Where a system has drives of its own (Windows), the root of drive `letter`
    // ("C:/"): a DOS path on a drive no variable maps is used as it stands there.
    // Nothing where it has none.
    virtual std::string DriveRoot(char letter) const {
        (void)letter;
        return {};
    }

    // Opens a file shared (deny-none). An open of an existing file never waits on a
    // FIFO or device nobody serves.
    virtual FsError Open(const std::string& path, const OpenOptions& options, FileHandle& handle) = 0;
    // A new file under `path`, made exclusively and never through a link, open for
    // reading and writing, and held (a lock on kHeldFileByte) from before any other run
    // can find it under that name. A lock refused on a file nobody else can see yet
    // fails with 36 and leaves nothing.
    virtual NewFile CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle, FsError& error) = 0;
    // The handle is released whatever the answer; an interrupted close is success.
    virtual FsError Close(FileHandle handle) = 0;

    // Up to `count` bytes at `offset`; `done` says how many were moved (0 at the end).
    virtual FsError ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset, std::size_t& done) = 0;
    // A handle that cannot seek (a FIFO, a device) is written in order.
    virtual FsError WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                            std::size_t& done) = 0;
    // In order: at the end for a file opened to append, else where the handle stands.
    virtual FsError Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) = 0;
    virtual FsError SetSize(FileHandle handle, int64_t size) = 0;
    // The file's data and what names it on the disk.
    virtual FsError Flush(FileHandle handle) = 0;
    // Starts writing a range to the disk and does not wait: a hint for a later Flush.
    virtual void StartFlush(FileHandle handle, int64_t offset, int64_t length) = 0;
    // Locks (or unlocks) exactly that range for this open file; 33 at once when another
    // open holds part of it.
    virtual FsError Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) = 0;

    virtual FsError Info(FileHandle handle, FileInfo& info) = 0;
    virtual FsError Info(const std::string& path, Links links, FileInfo& info) = 0;
    virtual FsError SetModified(FileHandle handle, FileTime modified) = 0;
    // Where a symbolic link points, as it says.
    virtual FsError ReadLink(const std::string& path, std::string& target) = 0;
    // Whether the program may write a file, or make files in a directory.
    virtual FsError CheckWritable(const std::string& directory) = 0;

    // A directory held open for looking names up in it; it reads nothing and needs no
    // permission to read. A backend that cannot hold one fails, and the caller looks
    // names up by their paths.
    virtual FsError OpenDirectory(const std::string& path, FileHandle& handle) = 0;
    // A backend where the file's identity costs more than its size and time may leave
    // `id` out (0) here: a lookup in a directory serves a list's entries.
    virtual FsError LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) = 0;
    // Gives `each` the name of every entry but "." and "..", as they are read.
    virtual FsError List(const std::string& directory, const NameReceiver& each) = 0;

    // Makes a directory, with what the system's defaults allow; a name that is taken
    // answers 5.
    virtual FsError MakeDirectory(const std::string& path) = 0;
    virtual FsError Remove(const std::string& path) = 0;
    // Puts a file under another name in one step; with noReplace a file of that name
    // stays and the answer is 5, as DOS answers a rename to a name that is taken.
    virtual FsError Rename(const std::string& from, const std::string& to, bool noReplace) = 0;
    // The same for the file open on `held`, which `from` names, while it is held, so that
    // it is live until it has its new name; written to disk first (Flush) by the caller.
    virtual FsError PlaceHeld(FileHandle held, const std::string& from, const std::string& to, bool noReplace) = 0;
    // Gives a new file what a replacement keeps of the one it replaces; what only a
    // privileged user may give (an owner) is given where the program may.
    virtual FsError GiveAttributes(FileHandle handle, const FileAttributes& attributes) = 0;
};

// The host's file system, the backend this program was built with.
std::unique_ptr<FileSystem> MakeHostFileSystem();

}  // namespace qbx
