/*
 * Tells whether a file is on disk and counts the non-empty lines of a text file, reading it in 64
 * KB blocks up to its end or the first 1Ah byte.
 */
#include "driver/file_utilities.h"

#include <vector>

namespace qbx {

bool FileUtilities::FileExists(const CountedString& name) { return LookUp(name.View()).found; }

int32_t FileUtilities::CountLines(const CountedString& name) {
    FileHandle fd;
    if (files_.OpenForReading(name.View(), fd) != 0) return -2;
    std::vector<char> buf(65536);
    int64_t offset = 0;
    int32_t lines = 0;
    bool inLine = false;
    for (;;) {
        std::size_t got = 0;
        if (files_.ReadSome(fd, buf.data(), offset, buf.size(), got) != 0) {
            files_.Close(fd);
            return -2;
        }
        if (got == 0) break;
        offset += static_cast<int64_t>(got);
        bool ended = false;
        for (std::size_t i = 0; i < got; ++i) {
            char c = buf[i];
            if (c == 0x1A) {
                ended = true;
                break;
            }
            // Only the first line end after some text counts, so CR LF ends one line and "a", CR,
            // LF, CR, LF, "b" gives 2.
            if (c == '\r' || c == '\n') {
                if (inLine) ++lines;
                inLine = false;
            } else {
                inLine = true;
            }
        }
        if (ended) break;
    }
    if (inLine) ++lines;
    files_.Close(fd);
    return lines;
}

}  // namespace qbx
