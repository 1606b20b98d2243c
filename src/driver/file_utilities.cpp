#include "driver/file_utilities.h"

#include <vector>

namespace qbx {

bool FileUtilities::FileExists(const CountedString& name) { return LookUp(name.View()).found; }

namespace {

// Counts the non-empty lines of a text given in parts; a Ctrl-Z ends the text.
struct LineCounter {
    int32_t lines = 0;
    bool inLine = false;
    bool ended = false;
    void Take(std::string_view part) {
        for (char c : part) {
            if (c == 0x1A) {
                ended = true;
                return;
            }
            if (c == '\r' || c == '\n') {
                if (inLine) ++lines;
                inLine = false;
            } else {
                inLine = true;
            }
        }
    }
    int32_t Total() const { return lines + (inLine ? 1 : 0); }
};

}  // namespace

int32_t FileUtilities::CountTextLines(std::string_view text) {
    LineCounter counter;
    counter.Take(text);
    return counter.Total();
}

int32_t FileUtilities::CountLines(const CountedString& name) {
    int fd = -1;
    if (files_.OpenForReading(name.View(), fd) != 0) return -2;
    std::vector<char> buf(65536);
    int64_t offset = 0;
    LineCounter counter;
    while (!counter.ended) {
        std::size_t got = 0;
        if (files_.ReadSome(fd, buf.data(), offset, buf.size(), got) != 0) {
            files_.Close(fd);
            return -2;
        }
        if (got == 0) break;
        offset += static_cast<int64_t>(got);
        counter.Take(std::string_view(buf.data(), got));
    }
    files_.Close(fd);
    return counter.Total();
}

}  // namespace qbx
