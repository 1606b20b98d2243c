#include "driver/run_files.h"

namespace qbx {

std::string RunFiles::ByInode(const FileIdentity& id) { return std::to_string(id.dev) + ':' + std::to_string(id.ino); }

std::string RunFiles::ByName(const FileIdentity& id) {
    return std::to_string(id.dirDev) + ':' + std::to_string(id.dirIno) + '/' + id.name;
}

FileIdentity RunFiles::Identify(std::string_view dosName) {
    FileIdentity id = files_.Identify(dosName);
    if (id.hostPath.empty() || id.hostPath[0] != '/') {
        std::string here = env_.CurrentDirectory();
        if (here.empty() || here.back() != '/') here += '/';
        id.hostPath = here + id.hostPath;
    }
    return id;
}

void RunFiles::Add(std::string what, const FileIdentity& id, std::string area) {
    // A file whose directory cannot be reached is no other file of the run.
    if (!id.known) return;
    const std::size_t at = files_added_.size();
    files_added_.push_back({std::move(what), id, std::move(area)});
    if (id.exists) byInode_.emplace(ByInode(id), at);
    byName_.emplace(ByName(id), at);
}

const RunFiles::File* RunFiles::Find(const FileIdentity& id) const {
    if (!id.known) return nullptr;
    std::size_t found = files_added_.size();
    if (id.exists) {
        if (auto i = byInode_.find(ByInode(id)); i != byInode_.end()) found = i->second;
    }
    if (auto n = byName_.find(ByName(id)); n != byName_.end() && n->second < found) found = n->second;
    return found < files_added_.size() ? &files_added_[found] : nullptr;
}

}  // namespace qbx
