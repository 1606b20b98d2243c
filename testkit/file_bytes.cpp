/*
 * Reads, writes and patches files through POSIX calls, and converts their modification times to
 * and from packed DOS time. The byte functions open a descriptor that closes itself, and all
 * writing goes through one loop that takes explicit offsets. The time functions work by path on
 * the stored stamp. Since writing changes that stamp, set a file's time after its bytes are final.
 */
#include "testkit/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/runtime/dos_time.h"

namespace qbx::testkit {

namespace {

// Reports errno, so it has to be called straight after the failed call.
[[noreturn]] void Fail(const char* what, const std::filesystem::path& path) {
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// Owns one descriptor. Copying is deleted because two owners would close the same number twice.
class Fd {
public:
    Fd(const std::filesystem::path& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
        if (fd_ < 0) Fail("cannot open", path);
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A single pwrite may store fewer bytes than asked: if 4 of 10 bytes go out at offset 100, the
// next pass writes 6 at 104. An interrupted call is simply repeated.
void WriteAll(int fd, const uint8_t* p, std::size_t n, uint64_t offset, const std::filesystem::path& path) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", path);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += static_cast<uint64_t>(w);
    }
}

struct timespec ModTime(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail("cannot stat", path);
    return st.st_mtim;
}

void SetModTime(const std::filesystem::path& path, struct timespec t) {
    // The first element is the access time and the second the modification time; both get the same
    // value.
    struct timespec times[2] = {t, t};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail("cannot set the time of", path);
}

}  // namespace

Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes ReadFileBytes(const std::filesystem::path& path) {
    Fd fd(path, O_RDONLY);
    Bytes out;
    uint8_t buf[65536];
    for (;;) {
        ssize_t r = ::read(fd.get(), buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", path);
        }
        if (r == 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    Fd fd(path, O_WRONLY | O_CREAT | O_TRUNC);
    WriteAll(fd.get(), bytes.data(), bytes.size(), 0, path);
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    WriteFileBytes(path, BytesOf(bytes));
}

void PatchFileBytes(const std::filesystem::path& path, uint64_t offset, const Bytes& bytes) {
    // Without O_CREAT a missing file is an error, and without O_TRUNC the bytes outside the patch
    // survive.
    Fd fd(path, O_WRONLY);
    WriteAll(fd.get(), bytes.data(), bytes.size(), offset, path);
}

void AppendFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    Fd fd(path, O_WRONLY);
    off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) Fail("cannot seek in", path);
    WriteAll(fd.get(), bytes.data(), bytes.size(), static_cast<uint64_t>(end), path);
}

void ResizeFile(const std::filesystem::path& path, uint64_t size) {
    // Growing a file this way fills the new part with zero bytes.
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) Fail("cannot resize", path);
}

uint32_t FileDosTime(const std::filesystem::path& path) { return PackHostTime(ModTime(path).tv_sec); }

void SetFileDosTime(const std::filesystem::path& path, uint32_t packed) {
    SetModTime(path, {static_cast<time_t>(HostTimeFromPacked(packed)), 0});
}

void ShiftFileTime(const std::filesystem::path& path, int64_t seconds) {
    struct timespec t = ModTime(path);
    // Only whole seconds move; the nanoseconds carry over unchanged.
    t.tv_sec += static_cast<time_t>(seconds);
    SetModTime(path, t);
}

void CopyFileTime(const std::filesystem::path& source, const std::filesystem::path& target, int64_t seconds) {
    struct timespec t = ModTime(source);
    t.tv_sec += static_cast<time_t>(seconds);
    SetModTime(target, t);
}

void RoundFileTimeToDos(const std::filesystem::path& path) {
    struct timespec t = ModTime(path);
    // The second remainder keeps the subtracted amount at 0 or 1 for times before 1970 too: -3 % 2
    // is -1, which becomes 1 and gives -4. The nanoseconds are cleared.
    SetModTime(path, {t.tv_sec - (t.tv_sec % 2 + 2) % 2, 0});
}

}  // namespace qbx::testkit
