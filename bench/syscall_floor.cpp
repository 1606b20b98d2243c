// The system-call floor of a FILES.BBS run, to set /D against: the same file list and
// descriptions read with one pread per record, one fstatat per name relative to the
// files directory, and lines like the program's formatted into a 65,520-byte buffer,
// written with one pwrite each time it fills and made durable at the end. No tree walk,
// no decoding, no locks, no checks: what any program producing that list must pay.
// usage: syscall_floor LIST.SL2 LIST.EDF FILES_DIR OUTPUT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

int32_t I32(const unsigned char* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24); }

struct Output {
    int fd = -1;
    char buffer[65520];
    std::size_t used = 0;
    off_t written = 0;
    void Flush() {
        written += pwrite(fd, buffer, used, written);
        used = 0;
    }
    void Put(const char* text, std::size_t n) {
        if (used + n > sizeof buffer) Flush();
        std::memcpy(buffer + used, text, n);
        used += n;
    }
};

// The record size and the offset of record 1 from a record file's 12-byte header.
bool Header(int fd, int& size, off_t& start) {
    unsigned char h[12];
    if (pread(fd, h, 12, 0) != 12) return false;
    size = h[2] | h[3] << 8;
    start = I32(h + 4);
    return size > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return std::fprintf(stderr, "usage: syscall_floor LIST.SL2 LIST.EDF FILES_DIR OUTPUT\n"), 2;
    int list = open(argv[1], O_RDONLY), edf = open(argv[2], O_RDONLY), dir = open(argv[3], O_PATH | O_DIRECTORY);
    Output out;
    out.fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int size = 0, edfSize = 0;
    off_t start = 0, edfStart = 0;
    struct stat st;
    if (list < 0 || edf < 0 || dir < 0 || out.fd < 0 || !Header(list, size, start) || !Header(edf, edfSize, edfStart) ||
        fstat(list, &st) != 0 || size > 256 || edfSize > 256)
        return std::perror("syscall_floor"), 1;
    unsigned char rec[256], text[256];
    char line[160];
    for (off_t at = start; at + size <= st.st_size; at += size) {
        if (pread(list, rec, static_cast<std::size_t>(size), at) != size) return 1;
        char name[13] = {}, desc[41] = {};
        std::memcpy(name, rec + 18, rec[17] < 12 ? rec[17] : 12);
        std::memcpy(desc, rec + 31, rec[30] < 40 ? rec[30] : 40);
        struct stat f = {};
        struct tm tm = {};
        if (fstatat(dir, name, &f, 0) == 0) localtime_r(&f.st_mtime, &tm);
        int n = std::snprintf(line, sizeof line, "%-12s %8lld %02d-%02d-%04d %s\r\n", name,
                              static_cast<long long>(f.st_size), tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, desc);
        out.Put(line, static_cast<std::size_t>(n));
        for (int32_t r = I32(rec + 215), hops = 0; r >= 1 && hops < 64; ++hops) {
            if (pread(edf, text, static_cast<std::size_t>(edfSize), edfStart + off_t{r - 1} * edfSize) != edfSize) break;
            std::size_t len = text[1] < 250 ? text[1] : 250;
            for (std::size_t i = 0, from = 0; i <= len; ++i) {
                if (i < len && text[2 + i] != '\r') continue;
                out.Put("                                 ", 33);
                out.Put(reinterpret_cast<const char*>(text + 2 + from), i - from);
                out.Put("\r\n", 2);
                from = i + 1;
            }
            r = I32(text + 252);
        }
    }
    out.Flush();
    return fsync(out.fd) == 0 && close(out.fd) == 0 ? 0 : 1;
}
