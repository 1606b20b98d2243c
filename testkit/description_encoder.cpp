#include "testkit/description_encoder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qbx::testkit {

namespace {

constexpr std::size_t MaxLine = 255;
constexpr uint8_t Marker = 0x01;

// The dictionary as the BBS writes it: entries of two or three letters only (codes
// that stand for nothing or for themselves are never written).
struct DictionaryEntry {
    uint8_t code;
    std::string_view text;
};
constexpr DictionaryEntry Dictionary[] = {
    {0x1C, "the"}, {0x1D, "you"}, {0x1E, "and"}, {0x1F, "ing"}, {0x03, "th"}, {0x04, "he"},
    {0x05, "in"},  {0x06, "es"},  {0x07, "re"},  {0x08, "an"},  {0x09, "te"}, {0x0A, "er"},
    {0x0B, "or"},  {0x0C, "to"},  {0x0E, "le"},  {0x0F, "CR"},  {0x10, "se"}, {0x11, "ou"},
    {0x12, "at"},  {0x13, "is"},  {0x14, "nd"},  {0x15, "il"},  {0x16, "en"}, {0x17, "co"},
    {0x18, "ed"},  {0x19, "ti"},  {0x1B, "it"},
};

const DictionaryEntry* MatchDictionary(std::string_view text, std::size_t at) {
    for (const DictionaryEntry& e : Dictionary)  // three-letter entries come first
        if (text.substr(at, e.text.size()) == e.text) return &e;
    return nullptr;
}

// One piece of a coded line, with its length after each decoding step.
struct Token {
    std::string stored;           // the bytes written
    std::size_t afterSpaces = 0;  // length once spaces are expanded
    std::size_t afterRuns = 0;    // length once runs are expanded
    bool run = false;
    bool optionalRun = false;     // a run that could also be written as single characters
};

Token Single(char c) { return {std::string(1, c), 1, 1, false, false}; }

Token Run(std::size_t count, char c, bool optional) {
    // A count of 13 is written as 00h: the byte 0Dh would end the stored line.
    std::string stored{static_cast<char>(Marker), static_cast<char>(count == 13 ? 0 : count), c};
    return {stored, 3, count, true, optional};
}

class ModeCoder {
public:
    ModeCoder(std::string_view text, uint8_t mode)
        : text_(text), mode_(mode), spaces_((mode & 2) != 0), dictionary_((mode & 4) != 0) {}

    std::optional<std::string> Code() {
        if (!Tokenize() || !FitRuns()) return std::nullopt;
        std::string out;
        if (mode_ != 0) out.push_back(static_cast<char>(mode_));
        std::size_t spaced = 0, runs = 0;
        for (const Token& t : tokens_) {
            out += t.stored;
            spaced += t.afterSpaces;
            runs += t.afterRuns;
        }
        if (out.size() > MaxLine || spaced > MaxLine || runs > MaxLine) return std::nullopt;
        return out;
    }

private:
    // Whether the mode can show this character at all.
    bool Showable(uint8_t c) const {
        if (c == 0x0D) return false;
        if (spaces_ && c >= 0x80) return false;         // every such byte is a space and a character
        if (dictionary_ && c < 0x20 && c != 0x1A) return false;  // such bytes are letter groups
        return true;
    }
    // Whether the character can stand as itself at the start (first) or further on.
    bool Literal(uint8_t c, bool first) const {
        if (!Showable(c) || c == Marker) return false;
        return !(first && mode_ == 0 && c >= 2 && c <= 6);  // would be taken as the mode
    }
    // A character that cannot stand as itself is a run of one, which the dictionary
    // step would turn into nothing for 01h.
    bool PutCharacter(char ch, bool first, std::vector<Token>& out) const {
        auto c = static_cast<uint8_t>(ch);
        if (Literal(c, first)) {
            out.push_back(Single(ch));
            return true;
        }
        if (!Showable(c) || (dictionary_ && c == Marker)) return false;
        out.push_back(Run(1, ch, false));
        return true;
    }

    bool Tokenize() {
        std::size_t i = 0;
        while (i < text_.size()) {
            const auto c = static_cast<uint8_t>(text_[i]);
            if (!Showable(c)) return false;

            std::size_t same = 1;
            while (i + same < text_.size() && text_[i + same] == text_[i]) ++same;
            if (same >= 4) {
                std::size_t n = std::min<std::size_t>(same, spaces_ ? 0x7F : 0xFF);
                tokens_.push_back(Run(n, text_[i], true));
                i += n;
                continue;
            }
            if (spaces_ && c == ' ' && i + 1 < text_.size()) {
                const DictionaryEntry* e = dictionary_ ? MatchDictionary(text_, i + 1) : nullptr;
                if (e != nullptr) {
                    tokens_.push_back({std::string(1, static_cast<char>(0x80 + e->code)), 2, 2, false, false});
                    i += 1 + e->text.size();
                    continue;
                }
                const auto next = static_cast<uint8_t>(text_[i + 1]);
                if (next < 0x80 && next != Marker && Showable(next)) {
                    tokens_.push_back({std::string(1, static_cast<char>(0x80 + next)), 2, 2, false, false});
                    i += 2;
                    continue;
                }
            }
            if (dictionary_) {
                if (const DictionaryEntry* e = MatchDictionary(text_, i)) {
                    tokens_.push_back({std::string(1, static_cast<char>(e->code)), 1, 1, false, false});
                    i += e->text.size();
                    continue;
                }
            }
            if (!PutCharacter(text_[i], tokens_.empty(), tokens_)) return false;
            ++i;
        }
        return true;
    }

    // A run is cut to the room the line has left while runs are expanded: what came
    // out before it plus what is still to come, itself included. A run that does not
    // fit is written as single characters. That lengthens only what earlier runs see,
    // so the last run that does not fit is changed first.
    bool FitRuns() {
        for (;;) {
            std::size_t before = 0;
            for (const Token& t : tokens_) before += t.afterRuns;
            std::size_t after = 0;
            std::size_t misfit = tokens_.size();
            for (std::size_t k = tokens_.size(); k-- > 0;) {
                const Token& t = tokens_[k];
                before -= t.afterRuns;
                after += t.afterSpaces;
                if (!t.run) continue;
                std::size_t current = before + after;
                if (current > MaxLine || t.afterRuns > MaxLine - current) {
                    misfit = k;
                    break;
                }
            }
            if (misfit == tokens_.size()) return true;
            Token run = tokens_[misfit];
            if (!run.optionalRun) return false;
            std::vector<Token> singles;
            for (std::size_t j = 0; j < run.afterRuns; ++j)
                if (!PutCharacter(run.stored[2], misfit == 0 && j == 0, singles)) return false;
            tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(misfit));
            tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(misfit), singles.begin(), singles.end());
        }
    }

    std::string_view text_;
    uint8_t mode_;
    bool spaces_, dictionary_;
    std::vector<Token> tokens_;
};

void CheckText(std::string_view text) {
    if (text.size() > MaxLine) throw std::invalid_argument("a description line holds at most 255 characters");
    if (text.find('\x0D') != std::string_view::npos)
        throw std::invalid_argument("a description line cannot hold a carriage return");
}

}  // namespace

std::string EncodeDescriptionLine(std::string_view text) {
    CheckText(text);
    std::optional<std::string> best;
    for (uint8_t mode : {uint8_t{0}, uint8_t{2}, uint8_t{4}, uint8_t{6}}) {
        std::optional<std::string> coded = ModeCoder(text, mode).Code();
        if (coded && (!best || coded->size() < best->size())) best = std::move(coded);
    }
    if (!best) throw std::invalid_argument("this text cannot be stored as a description line");
    return *best;
}

std::string EncodeDescriptionLine(std::string_view text, uint8_t mode) {
    CheckText(text);
    if (mode == 1 || mode > 6) throw std::invalid_argument("description line modes are 0 and 2 to 6");
    std::optional<std::string> coded = ModeCoder(text, mode).Code();
    if (!coded) throw std::invalid_argument("this text cannot be stored in that description line mode");
    return *coded;
}

}  // namespace qbx::testkit
