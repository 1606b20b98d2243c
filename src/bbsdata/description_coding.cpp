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

// The mode byte that starts the line, or 0 when it starts with none.
uint8_t ModeOf(const CountedString& line) {
    if (line.Empty()) return 0;
    uint8_t first = Byte(line, 0);
    return first < 2 || first > 6 ? 0 : first;
}

// What one byte of a line stands for: up to four characters, stored as eight bytes
// so that one store puts them in place.
struct Expansion {
    char text[7];
    uint8_t length;
};
using ExpansionTable = std::array<Expansion, 256>;

constexpr Expansion Plain(int b) { return Expansion{{static_cast<char>(b), 0, 0, 0, 0, 0, 0}, 1}; }

constexpr Expansion Entry(int b) {
    if (b >= static_cast<int>(DescriptionDictionary.size())) return Plain(b);
    std::string_view s = DescriptionDictionary[static_cast<std::size_t>(b)];
    Expansion e{{0, 0, 0, 0, 0, 0, 0}, static_cast<uint8_t>(s.size())};
    for (std::size_t i = 0; i < s.size(); ++i) e.text[i] = s[i];
    return e;
}

constexpr Expansion Spaced(const Expansion& after) {
    Expansion e{{' ', 0, 0, 0, 0, 0, 0}, static_cast<uint8_t>(after.length + 1)};
    for (std::size_t i = 0; i < after.length; ++i) e.text[i + 1] = after.text[i];
    return e;
}

constexpr ExpansionTable SpaceTable() {
    ExpansionTable t{};
    for (int b = 0; b < 256; ++b) t[b] = b >= 0x80 ? Spaced(Plain(b - 0x80)) : Plain(b);
    return t;
}

constexpr ExpansionTable DictionaryTable() {
    ExpansionTable t{};
    for (int b = 0; b < 256; ++b) t[b] = Entry(b);
    return t;
}

// Both steps in one: a space folded into a byte, then that byte's dictionary entry.
constexpr ExpansionTable BothTable() {
    ExpansionTable t{};
    for (int b = 0; b < 256; ++b) t[b] = b >= 0x80 ? Spaced(Entry(b - 0x80)) : Entry(b);
    return t;
}

constexpr ExpansionTable kSpaces = SpaceTable();
constexpr ExpansionTable kDictionary = DictionaryTable();
constexpr ExpansionTable kBoth = BothTable();

// Every byte replaced by what it stands for; what would go past 255 characters is
// dropped. Each expansion is stored whole into room to spare and the length cut after,
// which leaves the same characters as stopping at the limit.
void Expand(CountedString& line, std::string_view text, const ExpansionTable& table) {
    char out[MaxLine + sizeof(Expansion)];
    std::size_t n = 0;
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    auto put = [&](std::size_t i) {
        const Expansion& e = table[in[i]];
        std::memcpy(out + n, &e, sizeof e);
        n += e.length;
    };
    // A line short enough that no expansion can reach the limit needs no check on the way.
    std::size_t i = 0;
    if (length * 4 <= MaxLine) {
        for (; i < length; ++i) put(i);
    } else {
        for (; i < length && n < MaxLine; ++i) put(i);
    }
    line.Assign(std::string_view(out, std::min(n, MaxLine)));
}

// Whether the space and dictionary steps may be taken in one pass: the space step
// cuts nothing and makes no run marker, so the run step between them has nothing to do.
// Eight bytes are looked at in one step: their top bits are the folded spaces, and a
// byte that is a marker once its top bit is off becomes zero under the mask and the
// exclusive or, which the borrow test finds (a borrow runs only from a zero byte up).
bool BothAtOnce(std::string_view text) {
    constexpr uint64_t kTops = 0x8080808080808080u, kLows = 0x7F7F7F7F7F7F7F7Fu, kOnes = 0x0101010101010101u;
    static_assert(RunMarker == 0x01);
    const char* in = text.data();
    const std::size_t length = text.size();
    std::size_t spaces = 0, i = 0;
    uint64_t markers = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        const uint64_t cleared = (word & kLows) ^ kOnes;
        markers |= (cleared - kOnes) & ~cleared & kTops;
        // The top bits as ones in their bytes, summed into the highest byte.
        spaces += static_cast<std::size_t>((((word & kTops) >> 7) * kOnes) >> 56);
    }
    for (; i < length; ++i) {
        const auto b = static_cast<uint8_t>(in[i]);
        spaces += b >> 7;
        markers |= (b & 0x7F) == RunMarker ? 1u : 0u;
    }
    return markers == 0 && length + spaces <= MaxLine;
}

void ExpandSpaces(CountedString& line) { Expand(line, line.View(), kSpaces); }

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

void ExpandDictionary(CountedString& line) { Expand(line, line.View(), kDictionary); }

}  // namespace

void DecodeDescriptionLine(CountedString& line) {
    const uint8_t mode = ModeOf(line);
    if ((mode & SpaceModeBit) && (mode & DictionaryModeBit)) {
        const std::string_view text = line.View().substr(1);
        if (BothAtOnce(text)) {
            Expand(line, text, kBoth);
            return;
        }
    }
    if (mode != 0) line.Erase(0, 1);
    if (mode & SpaceModeBit) ExpandSpaces(line);
    ExpandRuns(line);
    if (mode & DictionaryModeBit) ExpandDictionary(line);
}

}  // namespace qbx
