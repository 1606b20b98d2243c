#pragma once
// DOS paths to host paths. "X:" is the directory in QUILLBOX_DRIVE_X; "\" and "/" both
// separate; a path that starts with "/" is a host path. A component that does not
// exist with its exact case is looked up without regard to the case of a to z among
// its directory's entries; directory listings are cached for the run, at a few bytes a
// name, and read again only when the directory has changed. Files are looked up
// relative to a descriptor of their directory, so a lookup walks one name, not the
// whole path; a few such descriptors are held at a time, and all are closed with the
// object.
#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/environment.h"
#include "platform/files/folded_names.h"
#include "platform/files/posix/interrupt_retry.h"
#include "platform/files/posix/syscalls.h"

namespace qbx {

struct HostPath {
    uint16_t code = 0;     // 0, or the DOS code that stopped the mapping (3: path not found)
    std::string dir;       // resolved host directory, "" for the current one, else ending in "/"
    std::string leaf;      // last component as given (empty when the path ends in a separator)
    std::string Full() const { return dir + leaf; }
};

class DosPaths {
public:
    // A host directory the program has looked in.
    struct Directory {
        std::string path;  // "" for the current directory, else ending in "/"
        int fd = -1;       // the descriptor lookups go through, -1 while none is held
        struct Listing {
            struct timespec mtime {};  // the directory's, when it was read
            FoldedNames names;
        };
        std::unique_ptr<Listing> listing;  // once a name was not found with its exact case
    };

    // Descriptors of directories held at once; the one used longest ago is closed first.
    static constexpr std::size_t kHeldDirectories = 8;

    DosPaths(SysCalls& sys, const Environment& env) : sys_(sys), env_(env) {}
    ~DosPaths();
    DosPaths(const DosPaths&) = delete;
    DosPaths& operator=(const DosPaths&) = delete;

    // Maps the drive and resolves every directory component; the leaf is left as given.
    HostPath Resolve(std::string_view dosPath);
    // The same without copies: `dir` stays valid for the run, and `leaf` is the last
    // component, a part of dosPath. Gives the code.
    uint16_t ResolveInPlace(std::string_view dosPath, Directory*& dir, std::string_view& leaf);
    // The file `leaf` names in `dir` (a link followed): the name as given when it
    // exists, else one that matches without regard to case. Gives 0 or -errno, and the
    // name found in `found`. Another node's new file is found however the cached
    // listing is; a name missing from a listing of an unchanged directory costs no
    // call on the name.
    // Inline, as is the look at the name as given: a list looks up every entry's file.
    int StatFile(Directory& dir, std::string_view leaf, struct stat& st, std::string& found) {
        name_.assign(leaf);
        // Without a listing the name as given is tried first, and mostly found.
        if (!dir.listing) {
            const int r = StatAt(dir, name_.c_str(), st, true);
            if (r != -ENOENT) {
                found.assign(name_);
                return r;
            }
            return StatListed(dir, st, found, true);
        }
        return StatListed(dir, st, found, false);
    }
    // Whether the directory part of a DOS path (all of it, for a path ending in a
    // separator) names a directory that is there: 0, or -errno (-ENOENT: it does not
    // exist, -ENOTDIR: it or a component of it is not a directory, -EACCES, -EIO, ...).
    // A drive that is not mapped answers -ENXIO. `hostDir` is the host directory found.
    int CheckDirectory(std::string_view dosPath, std::string& hostDir);
    // -errno of the last path whose directories could not be resolved (0: a drive
    // that is not mapped).
    int ResolveError() const { return resolveError_; }
    // The name under which `leaf` exists in `dir` with another case, if any.
    std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& leaf);
    // A file the program created: later lookups find it without a new scan.
    void NoteCreated(const std::string& dir, const std::string& leaf);
    void NoteDeleted(const std::string& dir, const std::string& leaf);
    // For messages: the host path a DOS path maps to, its directories resolved where
    // they exist; for a drive that is not mapped, the variable to set.
    std::string DescribeHostPath(std::string_view dosPath);
    // What keeps a path on a drive from being followed at all, in words: the drive is
    // not mapped ("drive D: is not mapped; set QUILLBOX_DRIVE_D ..."), or the directory
    // it is mapped to is missing ("QUILLBOX_DRIVE_C=/x: no such directory"). Nothing
    // for a path on a drive that leads somewhere, or on none.
    std::optional<std::string> DriveProblem(std::string_view dosPath);
    // Whether a listing of this directory is held (an exact lookup then costs nothing).
    bool HasListing(const Directory& dir) const { return dir.listing != nullptr; }
    // The bytes the held listings take.
    std::size_t ListingBytes() const;

    static std::string FoldCase(std::string_view s);
    // A path as a message shows it: a host path (one that starts with "/") with "/"
    // alone between its names, whatever separators it was put together with.
    static std::string ShownPath(std::string_view path);

private:
    Directory& DirectoryAt(const std::string& path);
    Directory* Known(const std::string& path);
    // The descriptor of the directory, opened when none is held; -1 when it cannot be.
    int Descriptor(Directory& dir);
    void Release(Directory& dir);
    // A name looked at in the directory (a link followed when `follow`).
    int StatAt(Directory& dir, const char* name, struct stat& st, bool follow) {
        // The directory looked in last needs nothing more than its descriptor.
        if (dir.fd >= 0 && held_.back() == &dir)
            return direct_.Fstatat(dir.fd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
        return StatAtOther(dir, name, st, follow);
    }
    int StatAtOther(Directory& dir, const char* name, struct stat& st, bool follow);
    // StatFile for name_ through the directory's listing, read first when `fresh`
    // (the name as given was not there and no listing was held).
    int StatListed(Directory& dir, struct stat& st, std::string& found, bool fresh);
    // The directory's modification time: 0, or -errno when it cannot be had.
    int DirTime(Directory& dir, struct timespec& t);
    // 0, or -errno (kept in listingError_ too).
    int LoadListing(Directory& dir);
    // The listing, read when there is none and, with refreshIfChanged, read again when
    // the directory has changed since; null when the directory cannot be read.
    Directory::Listing* GetListing(Directory& dir, bool refreshIfChanged);
    std::optional<std::string> FindIgnoringCase(Directory& dir, std::string_view leaf);
    // A directory component as it is on disk; none, with the errno in resolveError_,
    // when it is not there or is no directory.
    std::optional<std::string> ResolveComponent(const std::string& dir, const std::string& name);
    std::optional<std::string> Unresolved(int err) {
        resolveError_ = err;
        return std::nullopt;
    }

    SysCalls& sys_;
    DirectSysCalls direct_{sys_};
    const Environment& env_;
    std::unordered_map<std::string, std::unique_ptr<Directory>> directories_;  // by host path
    std::unordered_map<std::string, Directory*> dirCache_;  // DOS directory part -> directory
    std::vector<Directory*> held_;  // directories whose descriptor is open, least recent first
    std::string key_;   // the key of the directory being resolved
    std::string lastHead_;  // the directory part of the last path resolved, as given
    Directory* lastDirectory_ = nullptr;
    std::string name_;  // the name being looked up, NUL-terminated
    int resolveError_ = 0;  // -errno of the last path that could not be resolved
    int listingError_ = 0;  // -errno of the last listing that could not be read
    std::string path_;  // a host path being looked at
};

}  // namespace qbx
