#include "platform/terminal/terminal_caps.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qbx {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return s;
}

// Types that move no cursor or know no ANSI sequences, and the placeholders that
// getty and remote logins set when they know nothing of the terminal.
constexpr std::array<std::string_view, 12> kUndrivable = {
    "dumb", "unknown", "network", "dialup", "glasstty", "lpr", "printer", "vt52", "adm3a", "tty33", "tty37", "tty43"};

}  // namespace

bool LocaleIsUtf8(const std::string& locale) {
    std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return false;
    std::string codeset = Lower(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
    return codeset == "utf-8" || codeset == "utf8";
}

bool TerminalTypeIsDrivable(const std::string& type) {
    const std::string t = Lower(type);
    // "dumb-emacs-ansi" and the like take colours but still no cursor moves.
    if (t.rfind("dumb", 0) == 0) return false;
    return std::find(kUndrivable.begin(), kUndrivable.end(), t) == kUndrivable.end();
}

TerminalCaps ReadTerminalCaps(const Environment& env) {
    TerminalCaps caps;
    std::optional<std::string> noColour = env.Get("NO_COLOR");
    caps.colour = !noColour || noColour->empty();
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        std::optional<std::string> v = env.Get(name);
        if (v && !v->empty()) {
            locale = *v;
            break;
        }
    }
    caps.glyphs = LocaleIsUtf8(locale) ? GlyphSet::Utf8 : GlyphSet::Ascii;
    caps.type = env.Get("TERM").value_or("");
    caps.cursorControl = caps.type.empty() || TerminalTypeIsDrivable(caps.type);
    return caps;
}

}  // namespace qbx
