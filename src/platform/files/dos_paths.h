#pragma once
// DOS paths to host paths. "X:" is the directory in QUILLBOX_DRIVE_X; "\" and "/" both
// separate; a path that starts with "/" is a host path. A component that does not
// exist with its exact case is looked up without regard to the case of a to z among
// its directory's entries; directory listings are cached for the run, at a few bytes a
// name, and read again only when the directory has changed; on a file system that
// ignores case itself no listing is needed. Files are looked up in a handle of their
// directory where the file system holds one, so a lookup walks one name, not the whole
// path; a few such handles are held at a time, and all are closed with the object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/file_system.h"
#include "platform/files/folded_names.h"
#include "platform/runtime/environment.h"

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
        FileHandle handle;  // the handle lookups go through, while one is held
        struct Listing {
            FileTime mtime;  // the directory's, when it was read
            FoldedNames names;
        };
        std::unique_ptr<Listing> listing;  // once a name was not found with its exact case
    };

    // Handles of directories held at once; the one used longest ago is closed first.
    static constexpr std::size_t kHeldDirectories = 8;

    DosPaths(FileSystem& fs, const Environment& env) : fs_(fs), env_(env) {}
    ~DosPaths();
    DosPaths(const DosPaths&) = delete;
    DosPaths& operator=(const DosPaths&) = delete;

    // Maps the drive and resolves every directory component; the leaf is left as given.
    HostPath Resolve(std::string_view dosPath);
    // The same without copies: `dir` stays valid for the run, and `leaf` is the last
    // component, a part of dosPath. Gives the code.
    uint16_t ResolveInPlace(std::string_view dosPath, Directory*& dir, std::string_view& leaf);
    // The file `leaf` names in `dir` (a link followed): the name as given when it
    // exists, else one that matches without regard to case. Gives the failure, and the
    // name found in `found`. Another node's new file is found however the cached
    // listing is; a name missing from a listing of an unchanged directory costs no
    // call on the name.
    // Inline, as is the look at the name as given: a list looks up every entry's file.
    FsError StatFile(Directory& dir, std::string_view leaf, FileInfo& info, std::string& found) {
        name_.assign(leaf);
        // Without a listing the name as given is tried first, and mostly found; where
        // the file system ignores case, that try is the answer.
        if (!dir.listing) {
            const FsError r = StatAt(dir, name_.c_str(), info, true);
            if (r.code != dos::FileNotFound || fs_.NamesIgnoreCase()) {
                found.assign(name_);
                return r;
            }
            return StatListed(dir, info, found, true);
        }
        return StatListed(dir, info, found, false);
    }
    // Whether the directory part of a DOS path (all of it, for a path ending in a
    // separator) names a directory that is there: nothing, or why not (a name that is
    // not there, one that is no directory, access denied, an I/O error, ...). A drive
    // that is not mapped answers Finding::NoDevice. `hostDir` is the host directory found.
    FsError CheckDirectory(std::string_view dosPath, std::string& hostDir);
    // Why the last path whose directories could not be resolved was not (nothing: a
    // drive that is not mapped).
    FsError ResolveError() const { return resolveError_; }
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
    // The handle of the directory, opened when none is held; none when it cannot be.
    FileHandle Handle(Directory& dir);
    void Release(Directory& dir);
    // A name looked at in the directory (a link followed when `follow`).
    FsError StatAt(Directory& dir, const char* name, FileInfo& info, bool follow) {
        // The directory looked in last needs nothing more than its handle.
        if (dir.handle.Valid() && held_.back() == &dir)
            return fs_.LookUp(dir.handle, name, follow ? Links::Follow : Links::NoFollow, info);
        return StatAtOther(dir, name, info, follow);
    }
    FsError StatAtOther(Directory& dir, const char* name, FileInfo& info, bool follow);
    // StatFile for name_ through the directory's listing, read first when `fresh`
    // (the name as given was not there and no listing was held).
    FsError StatListed(Directory& dir, FileInfo& info, std::string& found, bool fresh);
    // The directory's modification time, or why it cannot be had.
    FsError DirTime(Directory& dir, FileTime& t);
    // Nothing, or why the listing cannot be read (kept in listingError_ too).
    FsError LoadListing(Directory& dir);
    // The listing, read when there is none and, with refreshIfChanged, read again when
    // the directory has changed since; null when the directory cannot be read.
    Directory::Listing* GetListing(Directory& dir, bool refreshIfChanged);
    std::optional<std::string> FindIgnoringCase(Directory& dir, std::string_view leaf);
    // A directory component as it is on disk; none, with why in resolveError_, when it
    // is not there or is no directory.
    std::optional<std::string> ResolveComponent(const std::string& dir, const std::string& name);
    std::optional<std::string> Unresolved(FsError err) {
        resolveError_ = err;
        return std::nullopt;
    }

    FileSystem& fs_;
    const Environment& env_;
    std::unordered_map<std::string, std::unique_ptr<Directory>> directories_;  // by host path
    std::unordered_map<std::string, Directory*> dirCache_;  // DOS directory part -> directory
    std::vector<Directory*> held_;  // directories whose descriptor is open, least recent first
    std::string key_;   // the key of the directory being resolved
    std::string lastHead_;  // the directory part of the last path resolved, as given
    Directory* lastDirectory_ = nullptr;
    std::string name_;  // the name being looked up, NUL-terminated
    FsError resolveError_;  // why the last path could not be resolved
    FsError listingError_;  // why the last listing could not be read
    std::string path_;  // a host path being looked at
};

}  // namespace qbx
