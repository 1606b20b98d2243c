/*
 * Makes a uniquely named directory, resolves names against it and removes the whole tree in the
 * destructor. An empty path_ marks an object that was moved from and has nothing to remove. The
 * text functions go through the byte ones, so text is stored and read back without conversion.
 */
#include "testkit/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "testkit/file_bytes.h"

namespace qbx::testkit {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qbx-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory: " + std::string(std::strerror(errno)));
    path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Tests may take permissions away; give them back (never through a link, which
    // could lead outside) so that everything can be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // A directory is opened only by the increment after its own visit, so its permissions are back
    // before its contents are listed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Kept apart from ec, which ends the walk: trouble with one entry must not leave the
        // others locked.
        std::error_code e2;
        if (it->is_symlink(e2)) continue;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    fs::remove_all(path_, ec);
}

std::filesystem::path TempDir::Mkdir(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return path_ / name;
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    WriteFileBytes(path_ / name, bytes);
}

void TempDir::WriteText(const std::string& name, std::string_view text) const {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> TempDir::Read(const std::string& name) const {
    // A stream that failed to open is at its end at once, so a missing file and an empty one read
    // alike.
    std::ifstream f(path_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string TempDir::ReadText(const std::string& name) const {
    std::vector<uint8_t> bytes = Read(name);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace qbx::testkit
