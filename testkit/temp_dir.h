#pragma once
// A fresh directory under the system's temporary directory, removed with everything
// in it when the object goes.
#include <filesystem>
#include <string>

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

private:
    std::filesystem::path path_;
};

}  // namespace qbx::testkit
