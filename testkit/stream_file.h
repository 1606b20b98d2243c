#pragma once
// A file written front to back through one buffer, so a file of any size costs only
// the buffer's memory. Failures throw std::runtime_error naming the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qbx::testkit {

class StreamFile {
public:
    // Creates the file, truncating one of that name.
    explicit StreamFile(const std::filesystem::path& path);
    ~StreamFile();  // closes; a failure there is only reported by Close()
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteFill(uint8_t value, std::size_t count);
    uint64_t Position() const { return position_; }
    // Writes what is buffered and closes the file.
    void Close();

private:
    void Flush();

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    uint64_t position_ = 0;
};

}  // namespace qbx::testkit
