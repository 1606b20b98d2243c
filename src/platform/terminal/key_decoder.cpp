#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/runtime/cp437.h"

namespace qbx {
namespace {

constexpr Key Extended(uint8_t s) { return Key{0, s}; }
constexpr Key Plain(uint8_t c) { return Key{c, 0}; }

bool IsParameter(uint8_t c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(uint8_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// Cursor keys and the keys that share their finals in CSI and SS3 forms; rxvt sends
// a to d with Shift (CSI) or Ctrl (SS3).
std::optional<Key> CursorFinal(uint8_t final) {
    switch (final) {
        case 'A': case 'a': return Extended(scan::Up);
        case 'B': case 'b': return Extended(scan::Down);
        case 'C': case 'c': return Extended(scan::Right);
        case 'D': case 'd': return Extended(scan::Left);
        case 'H': return Extended(scan::Home);
        case 'F': return Extended(scan::End);
        case 'P': case 'Q': case 'R': case 'S': return Extended(static_cast<uint8_t>(scan::F1 + (final - 'P')));
        default: return std::nullopt;
    }
}

// The number before "~" (or rxvt's "$", "^", "@" for Shift, Ctrl, both).
std::optional<Key> TildeKey(int n) {
    switch (n) {
        case 1: case 7: return Extended(scan::Home);
        case 2: return Extended(scan::Ins);
        case 3: return Extended(scan::Del);
        case 4: case 8: return Extended(scan::End);
        case 5: return Extended(scan::PgUp);
        case 6: return Extended(scan::PgDn);
        case 11: case 12: case 13: case 14: case 15:
            return Extended(static_cast<uint8_t>(scan::F1 + (n - 11)));
        case 17: case 18: case 19: case 20: case 21:
            return Extended(static_cast<uint8_t>(scan::F1 + 5 + (n - 17)));
        case 23: return Extended(scan::F11);
        case 24: return Extended(scan::F12);
        default: return std::nullopt;
    }
}

// The first parameter (1 when left out); modifiers after it are not told apart, so
// Ctrl-Left is Left. -1 for a private form (a parameter string starting with < = > ?).
int FirstParameter(const std::vector<uint8_t>& params) {
    if (!params.empty() && params[0] >= 0x3C) return -1;
    int n = 0;
    bool any = false;
    for (uint8_t c : params) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        any = true;
        if (n > 9999) return -1;
    }
    return any ? n : 1;
}

// Keypad keys in application mode: ESC O M is Enter, ESC O j to y are * + , - . / 0-9.
std::optional<Key> KeypadFinal(uint8_t final) {
    if (final == 'M') return Plain(key::Enter);
    if (final == 'X') return Plain('=');
    if (final >= 'j' && final <= 'y') return Plain(static_cast<uint8_t>('*' + (final - 'j')));
    return std::nullopt;
}

// Code point to code page 437 for the bytes 80h-FFh, the only ones typed as more than
// one UTF-8 byte that have a key of their own.
std::optional<uint8_t> Cp437Byte(uint32_t cp) {
    static const std::array<uint16_t, 128> high = [] {
        std::array<uint16_t, 128> t{};
        for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = Cp437CodePoint(static_cast<uint8_t>(0x80 + i));
        return t;
    }();
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

bool IsIntroducer(uint8_t c) { return c == '[' || c == 'O'; }

}  // namespace

uint8_t PlainKey(uint8_t b) {
    if (b == '\n') return key::Enter;
    if (b == 0x7F) return key::Backspace;
    return b;
}

uint8_t AltScan(uint8_t b) {
    // The PC's three letter rows have consecutive scan codes from their first key.
    static constexpr std::array<std::string_view, 3> rows{"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static constexpr std::array<uint8_t, 3> firsts{0x10, 0x1E, 0x2B};
    static constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static constexpr std::string_view unshifted = "`1234567890-=[]\\;',./";
    switch (PlainKey(b)) {
        case key::Enter: return scan::AltEnter;
        case key::Backspace: return scan::AltBackspace;
        case '\t': return scan::AltTab;
        default: break;
    }
    char c = static_cast<char>(b);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (std::size_t at = shifted.find(c); at != std::string_view::npos) c = unshifted[at];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::Alt1 + (c - '1'));
    if (c == '0') return scan::Alt0;
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (std::size_t at = rows[r].find(c); at != std::string_view::npos)
            return static_cast<uint8_t>(firsts[r] + at);
    return scan::AltOther;
}

int64_t KeyDecoder::Now() {
    return time_.Elapsed();
}

std::optional<uint8_t> KeyDecoder::Following() {
    const int64_t start = Now();
    for (;;) {
        if (auto b = source_.Take()) return b;
        if (source_.Ended()) return std::nullopt;
        int64_t gone = Now() - start;
        // A clock set back counts as the time gone by.
        if (gone < 0 || gone >= EscapeTimeoutNanos) return std::nullopt;
        source_.Wait(EscapeTimeoutNanos - gone);
    }
}

Key KeyDecoder::GiveBack(const std::vector<uint8_t>& taken) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) source_.Unget(*it);
    return Plain(key::Esc);
}

std::optional<Key> KeyDecoder::Decode() {
    if (pending_) {
        Key k = *pending_;
        pending_.reset();
        return k;
    }
    for (;;) {
        std::optional<uint8_t> b = source_.Take();
        if (!b) return std::nullopt;
        if (!sequences_) return Plain(PlainKey(*b));
        if (*b == 0) return Extended(scan::CtrlAt);
        if (*b == key::Esc) {
            if (auto k = Escape()) return k;
            continue;  // a whole sequence without a key
        }
        if (utf8_ && *b >= 0x80) {
            bool ignored = false;
            if (auto k = Utf8(*b, ignored)) return k;
            if (ignored) continue;
        }
        return Plain(PlainKey(*b));
    }
}

std::optional<Key> KeyDecoder::Escape() {
    std::optional<uint8_t> c = Following();
    if (!c) return Plain(key::Esc);
    if (*c == key::Esc) return DoubleEscape();
    std::vector<uint8_t> taken{*c};
    if (IsIntroducer(*c)) {
        // With nothing after it the introducer is a key typed with Alt.
        std::optional<uint8_t> next = Following();
        if (!next) return Extended(AltScan(*c));
        source_.Unget(*next);
        return *c == '[' ? Csi(taken) : Ss3(taken);
    }
    if (utf8_ && *c >= 0x80) {
        // The whole character goes with the Alt; a broken one gives back its rest.
        bool ignored = false;
        (void)Utf8(*c, ignored);
    }
    return Extended(AltScan(*c));
}

std::optional<Key> KeyDecoder::DoubleEscape() {
    std::optional<uint8_t> c = Following();
    if (c && IsIntroducer(*c)) {
        // A sequence that does not finish gives back the second Esc with it.
        std::vector<uint8_t> taken{key::Esc, *c};
        return *c == '[' ? Csi(taken) : Ss3(taken);
    }
    if (c) {
        source_.Unget(*c);
        source_.Unget(key::Esc);
    } else {
        // The second Esc has had its wait: it is alone too.
        pending_ = Plain(key::Esc);
    }
    return Plain(key::Esc);
}

std::optional<Key> KeyDecoder::Csi(std::vector<uint8_t>& taken) {
    std::optional<uint8_t> c = Following();
    if (!c) return GiveBack(taken);
    if (*c == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        taken.push_back(*c);
        c = Following();
        if (!c) return GiveBack(taken);
        taken.push_back(*c);
        if (*c >= 'A' && *c <= 'E') return Extended(static_cast<uint8_t>(scan::F1 + (*c - 'A')));
        return GiveBack(taken);
    }
    std::vector<uint8_t> params;
    bool intermediates = false;
    for (;;) {
        taken.push_back(*c);
        if (taken.size() >= MaxSequence) return GiveBack(taken);
        // rxvt ends Shift forms with "$", which is an intermediate byte elsewhere.
        if (IsFinal(*c) || (*c == '$' && !params.empty() && !intermediates)) break;
        if (IsParameter(*c) && !intermediates) {
            params.push_back(*c);
        } else if (IsIntermediate(*c)) {
            intermediates = true;
        } else {
            return GiveBack(taken);
        }
        c = Following();
        if (!c) return GiveBack(taken);
    }
    const uint8_t final = *c;
    const int n = FirstParameter(params);
    if (intermediates || n < 0) return std::nullopt;
    if (final == '~' || final == '$' || final == '^' || final == '@') return TildeKey(n);
    if (final == 'Z') return Extended(scan::ShiftTab);
    return CursorFinal(final);
}

std::optional<Key> KeyDecoder::Ss3(std::vector<uint8_t>& taken) {
    // Old xterms put a modifier between ESC O and the final: ESC O 5 A.
    for (;;) {
        std::optional<uint8_t> c = Following();
        if (!c) return GiveBack(taken);
        taken.push_back(*c);
        if (taken.size() >= MaxSequence) return GiveBack(taken);
        if (IsFinal(*c)) {
            if (auto k = CursorFinal(*c)) return k;
            return KeypadFinal(*c);
        }
        if (*c < '0' || *c > ';') return GiveBack(taken);
    }
}

std::optional<Key> KeyDecoder::Utf8(uint8_t lead, bool& ignored) {
    int more = 0;
    uint32_t cp = 0;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range, narrower where forms are overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;  // not a lead byte: the byte as it is
    }
    std::vector<uint8_t> taken;
    for (int i = 0; i < more; ++i) {
        std::optional<uint8_t> c = Following();
        bool fits = c && (i == 0 ? (*c >= low && *c <= high) : (*c >= 0x80 && *c <= 0xBF));
        if (!fits) {
            if (c) taken.push_back(*c);
            for (auto it = taken.rbegin(); it != taken.rend(); ++it) source_.Unget(*it);
            return std::nullopt;
        }
        taken.push_back(*c);
        cp = (cp << 6) | (*c & 0x3Fu);
    }
    if (auto byte = Cp437Byte(cp)) return Plain(*byte);
    ignored = true;
    return std::nullopt;
}

}  // namespace qbx
