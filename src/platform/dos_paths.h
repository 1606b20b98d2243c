#pragma once
// DOS paths to host paths. "X:" is the directory in QUILLBOX_DRIVE_X; "\" and "/" both
// separate; a path that starts with "/" is a host path. A component that does not
// exist with its exact case is looked up without regard to the case of a to z among
// its directory's entries; directory listings are cached for the run and read again
// only when the directory has changed.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/environment.h"
#include "platform/syscalls.h"

namespace qbx {

struct HostPath {
    uint16_t code = 0;     // 0, or the DOS code that stopped the mapping (3: path not found)
    std::string dir;       // resolved host directory, "" for the current one, else ending in "/"
    std::string leaf;      // last component as given (empty when the path ends in a separator)
    std::string Full() const { return dir + leaf; }
};

class DosPaths {
public:
    DosPaths(SysCalls& sys, const Environment& env) : sys_(sys), env_(env) {}

    // Maps the drive and resolves every directory component; the leaf is left as given.
    HostPath Resolve(std::string_view dosPath);
    // The same without copies: `dir` points at the resolved directory, which stays valid
    // for the run, and `leaf` is the last component, a part of dosPath. Gives the code.
    uint16_t ResolveInPlace(std::string_view dosPath, const std::string*& dir, std::string_view& leaf);
    // The name under which `leaf` exists in `dir` with another case, if any.
    std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& leaf);
    // Whether the cached listing already knows that no file of this name exists (with
    // any case) and the directory has not changed since it was read.
    bool KnownMissing(const std::string& dir, const std::string& leaf);
    // A file the program created: later lookups find it without a new scan.
    void NoteCreated(const std::string& dir, const std::string& leaf);
    void NoteDeleted(const std::string& dir, const std::string& leaf);
    // For messages: the host path a DOS path maps to, its directories resolved where
    // they exist; for a drive that is not mapped, the variable to set.
    std::string DescribeHostPath(std::string_view dosPath);
    // Whether a listing of this directory is held (an exact lookup then costs nothing).
    bool HasListing(const std::string& dir) const { return listings_.count(dir) != 0; }

    static std::string FoldCase(std::string_view s);

private:
    struct Listing {
        struct timespec mtime {};
        std::unordered_map<std::string, std::string> byFolded;  // folded name -> first name
    };
    Listing* GetListing(const std::string& dir, bool refreshIfChanged);
    bool LoadListing(const std::string& dir, Listing& listing);
    // The directory's modification time, or false when it cannot be had.
    bool DirTime(const std::string& dir, struct timespec& t);
    std::optional<std::string> ResolveComponent(const std::string& dir, const std::string& name);

    SysCalls& sys_;
    const Environment& env_;
    std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;
    std::unordered_map<std::string, std::string> dirCache_;  // DOS directory part -> host dir
    std::string key_;  // the key of the directory being resolved
};

}  // namespace qbx
