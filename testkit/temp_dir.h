#pragma once
// A fresh directory under the system's temporary directory, removed with everything
// in it when the object goes; and the files in it, by their names inside.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempDir& operator=(TempDir&&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // The path with a "/" at the end, ready to be used as a prefix.
    std::string Prefix() const { return path_.string() + "/"; }

    // A directory inside, made with those above it.
    std::filesystem::path Mkdir(const std::string& name) const;
    // The file's directories are made as needed.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void WriteText(const std::string& name, std::string_view text) const;
    // Nothing when there is no such file.
    std::vector<uint8_t> Read(const std::string& name) const;
    std::string ReadText(const std::string& name) const;
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace qbx::testkit
