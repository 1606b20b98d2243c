#pragma once
// Everything under a directory — each file's bytes (as their size and hash, so that a
// difference reads short), inode and modification time, each link's target, each
// directory — so that a test can tell that a run changed nothing there: no file
// written, replaced, touched, made or removed.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace qbx::test {

using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot SnapshotTree(const std::filesystem::path& top) {
    namespace fs = std::filesystem;
    TreeSnapshot shot;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        std::string facts = std::to_string(st.st_mode) + " ino " + std::to_string(st.st_ino) + " mtime " +
                            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISLNK(st.st_mode)) {
            facts += " -> " + fs::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            facts += " size " + std::to_string(bytes.size()) + " hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
        shot[fs::relative(e.path(), top).string()] = facts;
    }
    return shot;
}

}  // namespace qbx::test
