/*
 * Gathers output in a 1 MiB buffer and hands it to the descriptor each time it fills. Write and
 * WriteFill return with room left in the buffer, so each pass of their loops moves forward. Call
 * Close to learn whether the last flush worked, because the destructor swallows that failure.
 */
#include "testkit/stream_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qbx::testkit {

namespace {
constexpr std::size_t BufferSize = 1 << 20;

// Reads errno, so it must be called straight after the failed system call.
[[noreturn]] void Fail(const char* what, const std::filesystem::path& path) {
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}
}  // namespace

StreamFile::StreamFile(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("cannot create", path);
    buffer_.reserve(BufferSize);
}

StreamFile::~StreamFile() {
    if (fd_ < 0) return;
    try {
        Flush();
    } catch (...) {
    }
    ::close(fd_);
}

void StreamFile::Write(const void* data, std::size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // Takes what fits: 2.5 MiB into an empty buffer goes in as 1, 1 and 0.5 MiB, with two
        // flushes and the half left waiting.
        std::size_t n = std::min(size, BufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        size -= n;
        position_ += n;
        if (buffer_.size() == BufferSize) Flush();
    }
}

void StreamFile::WriteFill(uint8_t value, std::size_t count) {
    while (count > 0) {
        std::size_t n = std::min(count, BufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), n, value);
        count -= n;
        position_ += n;
        if (buffer_.size() == BufferSize) Flush();
    }
}

void StreamFile::Flush() {
    const uint8_t* p = buffer_.data();
    std::size_t n = buffer_.size();
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", path_);
        }
        // write() may take fewer bytes than asked; the rest goes in the next pass.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    buffer_.clear();
}

void StreamFile::Close() {
    if (fd_ < 0) return;
    Flush();
    int fd = fd_;
    // Given up before the close, so that when it fails the destructor does not close the same
    // number again.
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot close", path_);
}

}  // namespace qbx::testkit
