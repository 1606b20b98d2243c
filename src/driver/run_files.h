#pragma once
// Files of a run, each with what it is to the user ("the command file QBX.CF", "the
// file list of area GAMES, C:\BBS\DIRS\GAMES.SL2"), so that an output of the run is
// never another of its files: a name of one of them, in any case, through a link or
// another directory's link, is found.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/files/dos_files.h"
#include "platform/runtime/environment.h"

namespace qbx {

// A file by its DOS name, with what it is to the user.
struct NamedFile {
    std::string what;
    std::string dosName;
};

class RunFiles {
public:
    struct File {
        std::string what;
        FileIdentity id;
        std::string area;  // the area whose list it is, if it is one
    };
    // Files of the run known by how their names are made (every area's file list and
    // description file), so that they need not be looked at one by one: asked about a
    // file, the family says whether it is one of them.
    class Family {
    public:
        virtual ~Family() = default;
        virtual std::optional<File> Match(const FileIdentity& id) = 0;
    };

    RunFiles(DosFiles& files, const Environment& env) : files_(files), env_(env) {}

    // What the name is, with its host path in full.
    FileIdentity Identify(std::string_view dosName);
    void Add(std::string what, std::string_view dosName) { Add(std::move(what), Identify(dosName)); }
    void Add(std::string what, const FileIdentity& id, std::string area = {});
    void AddFamily(Family& family) { families_.push_back(&family); }
    // The first file added that is `id`, else one of a family; null when none is. The
    // answer stays valid until the next call.
    const File* Find(const FileIdentity& id);
    const Environment& Env() const { return env_; }
    DosFiles& Files() { return files_; }

private:
    using ByInode = std::pair<uint64_t, uint64_t>;
    using ByName = std::tuple<uint64_t, uint64_t, std::string>;

    DosFiles& files_;
    const Environment& env_;
    std::vector<File> added_;
    std::map<ByInode, std::size_t> byInode_;
    std::map<ByName, std::size_t> byName_;
    std::vector<Family*> families_;
    std::optional<File> matched_;
};

}  // namespace qbx
