/*
 * Gives a test a uniquely named directory and helpers that read and write files by names relative
 * to it. The text helpers go through the byte ones, so nothing is translated on the way. An
 * InDirectory declared after the ScratchDir is destroyed first, which restores the working
 * directory before the tree is removed.
 */
#pragma once
// A fresh directory for one test, removed with everything in it at the end.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qbx::test {

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer.
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbx-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        path_ = made != nullptr ? std::string(made) : tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // A test may have taken away its own rights to the top directory, which would block the
        // removal. The error_code forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of a name inside, with a trailing "/" for directories the caller adds.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    std::string Mkdir(const std::string& name) const {
        std::filesystem::create_directories(path_ + "/" + name);
        return path_ + "/" + name;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Writing "a/b.txt" creates "a" first; an existing file is replaced.
        std::filesystem::create_directories(std::filesystem::path(path_ + "/" + name).parent_path());
        std::ofstream f(path_ + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) const {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A missing file reads as empty, just like a file of no bytes; Exists tells them apart.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream f(path_ + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::string ReadText(const std::string& name) const {
        auto b = Read(name);
        return std::string(b.begin(), b.end());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

private:
    std::string path_;
};

// Changes the working directory for the life of the object.
class InDirectory {
public:
    // The old directory is saved before the change, and a relative `dir` is resolved against it.
    explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

}  // namespace qbx::test
