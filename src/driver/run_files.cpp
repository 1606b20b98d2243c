#include "driver/run_files.h"

#include "platform/files/host_paths.h"

namespace qbx {

FileIdentity RunFiles::Identify(std::string_view dosName) {
    FileIdentity id = files_.Identify(dosName);
    if (!IsRootedHostPath(id.hostPath)) {
        std::string here = env_.CurrentDirectory();
        if (here.empty() || here.back() != '/') here += '/';
        id.hostPath = here + id.hostPath;
    }
    return id;
}

void RunFiles::Add(std::string what, const FileIdentity& id, std::string area) {
    // A file whose directory cannot be reached is no other file of the run.
    if (!id.known) return;
    const std::size_t at = added_.size();
    added_.push_back({std::move(what), id, std::move(area)});
    if (id.exists) byInode_.emplace(ByInode{id.dev, id.ino}, at);
    byName_.emplace(ByName{id.dirDev, id.dirIno, id.name}, at);
}

const RunFiles::File* RunFiles::Find(const FileIdentity& id) {
    if (!id.known) return nullptr;
    std::size_t found = added_.size();
    if (id.exists) {
        // An inode is only that file's while the file is there: one another run has
        // replaced since (a list, the index) may have given its number to a new file.
        if (auto i = byInode_.find(ByInode{id.dev, id.ino}); i != byInode_.end()) {
            const FileIdentity now = files_.Identify(added_[i->second].id.hostPath);
            if (now.exists && now.dev == id.dev && now.ino == id.ino) found = i->second;
        }
    }
    if (auto n = byName_.find(ByName{id.dirDev, id.dirIno, id.name}); n != byName_.end() && n->second < found)
        found = n->second;
    if (found < added_.size()) return &added_[found];
    for (Family* family : families_) {
        matched_ = family->Match(id);
        if (matched_) return &*matched_;
    }
    return nullptr;
}

}  // namespace qbx
