// DecodeDescriptionLine on arbitrary stored lines (the input, cut to 255 bytes), with
// two checks of the result:
// - it equals a slow decoder written straight from the description of the code, which
//   searches the line again from its start after every run token;
// - a plain text (the input, when the BBS's encoder can store it) comes back unchanged
//   through the test kit's encoder and the decoder.
// A difference is a finding like a crash: the harness aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bbsdata/description_coding.h"
#include "testkit/description_encoder.h"

namespace {

using namespace qbx;

// Characters past 255 are dropped at the end of each step, as the stored line can
// hold no more.
std::string Cut(std::string s) {
    if (s.size() > CountedString::Max) s.resize(CountedString::Max);
    return s;
}

std::string SlowDecode(std::string line) {
    uint8_t mode = 0;
    if (!line.empty() && static_cast<uint8_t>(line[0]) >= 2 && static_cast<uint8_t>(line[0]) <= 6) {
        mode = static_cast<uint8_t>(line[0]);
        line.erase(0, 1);
    }
    if (mode & SpaceModeBit) {
        std::string out;
        for (char c : line) {
            auto b = static_cast<uint8_t>(c);
            if (b >= 0x80) {
                out += ' ';
                out += static_cast<char>(b - 0x80);
            } else {
                out += c;
            }
        }
        line = Cut(out);
    }
    // Run tokens: the first 01h that is not a copy made by an earlier token, followed
    // by two more bytes; copies are never searched again.
    std::vector<bool> copy(line.size(), false);
    for (;;) {
        std::size_t at = 0;
        while (at < line.size() && (line[at] != '\x01' || copy[at])) ++at;
        if (at + 2 >= line.size()) break;
        std::size_t n = static_cast<uint8_t>(line[at + 1]);
        if (n == 0) n = 13;
        n = std::min(n, CountedString::Max - line.size());
        char c = line[at + 2];
        line.replace(at, 3, n, c);
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at), copy.begin() + static_cast<std::ptrdiff_t>(at) + 3);
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), n, true);
    }
    if (mode & DictionaryModeBit) {
        std::string out;
        for (char c : line) {
            auto b = static_cast<uint8_t>(c);
            if (b < DescriptionDictionary.size())
                out += DescriptionDictionary[b];
            else
                out += c;
        }
        line = Cut(out);
    }
    return line;
}

[[noreturn]] void Differs(const char* what, const std::string& expected, const std::string& got) {
    std::fprintf(stderr, "%s: expected %zu bytes, got %zu:\n", what, expected.size(), got.size());
    for (const std::string* s : {&expected, &got}) {
        for (char c : *s) std::fprintf(stderr, "%02X ", static_cast<uint8_t>(c));
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string stored(reinterpret_cast<const char*>(data), std::min(size, CountedString::Max));

    CountedString line(stored);
    DecodeDescriptionLine(line);
    std::string expected = SlowDecode(stored);
    if (line.View() != expected) Differs("decoded line", expected, line.Str());

    std::string coded;
    try {
        coded = testkit::EncodeDescriptionLine(stored);
    } catch (const std::invalid_argument&) {
        return 0;  // a text the BBS cannot store
    }
    CountedString back(coded);
    if (coded.size() > CountedString::Max) Differs("coded length", std::string(255, '.'), coded);
    DecodeDescriptionLine(back);
    if (back.View() != stored) Differs("round trip", stored, back.Str());
    return 0;
}
