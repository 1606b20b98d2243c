#include "bbsdata/description_coding.h"

#include <algorithm>
#include <cstring>

namespace qbx {

namespace {

constexpr std::size_t MaxLine = CountedString::Max;

// A line being rebuilt into a fixed buffer; characters past 255 are dropped.
struct LineBuilder {
    char data[MaxLine];
    std::size_t length = 0;

    void Put(char c) {
        if (length < MaxLine) data[length++] = c;
    }
    void Put(std::string_view s) {
        std::size_t n = std::min(s.size(), MaxLine - length);
        std::memcpy(data + length, s.data(), n);
        length += n;
    }
    void PutCopies(char c, std::size_t n) {
        n = std::min(n, MaxLine - length);
        std::memset(data + length, static_cast<unsigned char>(c), n);
        length += n;
    }
};

uint8_t Byte(const CountedString& s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

uint8_t TakeMode(CountedString& line) {
    if (line.Empty()) return 0;
    uint8_t first = Byte(line, 0);
    if (first < 2 || first > 6) return 0;
    line.Erase(0, 1);
    return first;
}

void ExpandSpaces(CountedString& line) {
    LineBuilder out;
    for (std::size_t i = 0; i < line.Length(); ++i) {
        uint8_t b = Byte(line, i);
        if (b >= 0x80) {
            out.Put(' ');
            out.Put(static_cast<char>(b - 0x80));
        } else {
            out.Put(static_cast<char>(b));
        }
    }
    line.Assign(std::string_view(out.data, out.length));
}

// One pass equals searching again from the start each time, because everything before
// the token just expanded is either free of markers or copies, which are not searched.
void ExpandRuns(CountedString& line) {
    const std::size_t inLength = line.Length();
    if (inLength == 0 || std::memchr(line.Data(), RunMarker, inLength) == nullptr) return;
    LineBuilder out;
    std::size_t i = 0;
    while (i < inLength) {
        uint8_t b = Byte(line, i);
        if (b != RunMarker || inLength - i < 3) {
            out.Put(static_cast<char>(b));
            ++i;
            continue;
        }
        std::size_t count = Byte(line, i + 1);
        if (count == 0) count = 13;
        // The line as it stands now: what was rebuilt, then this token and the rest.
        std::size_t current = out.length + (inLength - i);
        count = std::min(count, MaxLine - current);
        out.PutCopies(line[i + 2], count);
        i += 3;
    }
    line.Assign(std::string_view(out.data, out.length));
}

void ExpandDictionary(CountedString& line) {
    LineBuilder out;
    for (std::size_t i = 0; i < line.Length(); ++i) {
        uint8_t b = Byte(line, i);
        if (b < DescriptionDictionary.size())
            out.Put(DescriptionDictionary[b]);
        else
            out.Put(static_cast<char>(b));
    }
    line.Assign(std::string_view(out.data, out.length));
}

}  // namespace

void DecodeDescriptionLine(CountedString& line) {
    uint8_t mode = TakeMode(line);
    if (mode & SpaceModeBit) ExpandSpaces(line);
    ExpandRuns(line);
    if (mode & DictionaryModeBit) ExpandDictionary(line);
}

}  // namespace qbx
