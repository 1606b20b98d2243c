#pragma once
// Files of a run, each with what it is to the user ("the command file QBX.CF", "the
// file list of area GAMES, C:\BBS\DIRS\GAMES.SL2"), so that an output of the run is
// never another of its files: a name of one of them, in any case, through a link or
// another directory's link, is found.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/environment.h"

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

    RunFiles(DosFiles& files, const Environment& env) : files_(files), env_(env) {}

    // What the name is, with its host path in full.
    FileIdentity Identify(std::string_view dosName);
    void Add(std::string what, std::string_view dosName) { Add(std::move(what), Identify(dosName)); }
    void Add(std::string what, const FileIdentity& id, std::string area = {});
    // The first file added that is `id`, or null.
    const File* Find(const FileIdentity& id) const;
    const Environment& Env() const { return env_; }

private:
    static std::string ByInode(const FileIdentity& id);
    static std::string ByName(const FileIdentity& id);

    DosFiles& files_;
    const Environment& env_;
    std::vector<File> files_added_;
    std::unordered_map<std::string, std::size_t> byInode_, byName_;
};

}  // namespace qbx
