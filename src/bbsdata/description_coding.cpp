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

// What one byte of a line stands for: up to three characters, stored as four bytes
// so that one store puts them in place.
struct Expansion {
    char text[3];
    uint8_t length;
};
using ExpansionTable = std::array<Expansion, 256>;

constexpr ExpansionTable SpaceTable() {
    ExpansionTable t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b >= 0x80 ? Expansion{{' ', static_cast<char>(b - 0x80), 0}, 2} : Expansion{{static_cast<char>(b), 0, 0}, 1};
    return t;
}

constexpr ExpansionTable DictionaryTable() {
    ExpansionTable t{};
    for (int b = 0; b < 256; ++b) {
        if (b >= static_cast<int>(DescriptionDictionary.size())) {
            t[b] = Expansion{{static_cast<char>(b), 0, 0}, 1};
            continue;
        }
        std::string_view s = DescriptionDictionary[static_cast<std::size_t>(b)];
        t[b].length = static_cast<uint8_t>(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) t[b].text[i] = s[i];
    }
    return t;
}

constexpr ExpansionTable kSpaces = SpaceTable();
constexpr ExpansionTable kDictionary = DictionaryTable();

// Every byte replaced by what it stands for; what would go past 255 characters is
// dropped. Each expansion is stored whole into room to spare and the length cut after,
// which leaves the same characters as stopping at the limit.
void Expand(CountedString& line, const ExpansionTable& table) {
    char out[MaxLine + sizeof(Expansion)];
    std::size_t n = 0;
    const std::size_t length = line.Length();
    for (std::size_t i = 0; i < length && n < MaxLine; ++i) {
        const Expansion& e = table[Byte(line, i)];
        std::memcpy(out + n, &e, sizeof e);
        n += e.length;
    }
    line.Assign(std::string_view(out, std::min(n, MaxLine)));
}

void ExpandSpaces(CountedString& line) { Expand(line, kSpaces); }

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

void ExpandDictionary(CountedString& line) { Expand(line, kDictionary); }

}  // namespace

void DecodeDescriptionLine(CountedString& line) {
    uint8_t mode = TakeMode(line);
    if (mode & SpaceModeBit) ExpandSpaces(line);
    ExpandRuns(line);
    if (mode & DictionaryModeBit) ExpandDictionary(line);
}

}  // namespace qbx
