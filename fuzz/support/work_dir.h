#pragma once
// The directory a harness runs in: one per process, in /dev/shm when there is one (a
// run is mostly file calls), emptied before every input and removed at exit.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::fuzz {

class WorkDir {
public:
    explicit WorkDir(const std::string& harness);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // Removes every file in the tree and keeps its directories (the program makes
    // none), so a current directory inside stays valid.
    void ClearFiles() const;
    void Write(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// The files of a directory tree as bytes, taken once and laid down again before every
// input, so that what one input's run changed (an index rewritten, a table extended)
// never reaches the next.
class TreeImage {
public:
    // Files larger than `bigFile` bytes are kept by size only and come back as holes
    // (the files on disk that a list names; only their sizes and dates are read).
    static TreeImage Take(const std::filesystem::path& root, uint64_t bigFile = 65536);
    void Lay(const std::filesystem::path& root) const;

private:
    struct File {
        std::filesystem::path relative;
        std::string bytes;
        uint64_t size = 0;
        bool hole = false;
        uint32_t dosTime = 0;
    };
    std::vector<std::filesystem::path> dirs_;
    std::vector<File> files_;
};

}  // namespace qbx::fuzz
