/*
 * Gives a harness a new directory of its own and keeps a file tree in memory to lay down there
 * again and again. Take reads the tree once; before each input ClearFiles removes the files and
 * Lay writes them back. Lay deletes nothing, so it relies on that clearing.
 */
#include "support/work_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "testkit/file_bytes.h"

namespace qbx::fuzz {

namespace fs = std::filesystem;

WorkDir::WorkDir(const std::string& harness) {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                         : fs::temp_directory_path();
    std::string tmpl = (base / ("qbx-fuzz-" + harness + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a directory like " + tmpl);
    path_ = tmpl;
}

WorkDir::~WorkDir() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void WorkDir::ClearFiles() const {
    // Collected first, so that nothing is deleted under the running iterator.
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path_))
        if (!e.is_directory()) files.push_back(e.path());
    for (const fs::path& f : files) fs::remove(f);
}

void WorkDir::Write(const fs::path& relative, std::string_view bytes) const {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    testkit::WriteFileBytes(p, bytes);
}

TreeImage TreeImage::Take(const fs::path& root, uint64_t bigFile) {
    TreeImage image;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        fs::path relative = fs::relative(e.path(), root);
        if (e.is_directory()) {
            image.dirs_.push_back(relative);
            continue;
        }
        File f;
        f.relative = relative;
        f.size = e.file_size();
        // A file above the limit is kept as its size alone, without its bytes.
        f.hole = f.size > bigFile;
        if (!f.hole) {
            testkit::Bytes b = testkit::ReadFileBytes(e.path());
            f.bytes.assign(b.begin(), b.end());
        }
        f.dosTime = testkit::FileDosTime(e.path());
        image.files_.push_back(std::move(f));
    }
    return image;
}

void TreeImage::Lay(const fs::path& root) const {
    for (const fs::path& d : dirs_) fs::create_directories(root / d);
    for (const File& f : files_) {
        fs::path p = root / f.relative;
        testkit::WriteFileBytes(p, f.hole ? std::string_view() : std::string_view(f.bytes));
        if (f.hole) testkit::ResizeFile(p, f.size);
        // Set last, since writing and resizing change the file's time.
        testkit::SetFileDosTime(p, f.dosTime);
    }
}

}  // namespace qbx::fuzz
