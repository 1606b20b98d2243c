/*
 * Turns area names into page file names and recognises such names again. Assign reduces a name to
 * a-z, 0-9 and '_' and remembers it in taken_, which the constructor has already filled with the
 * reserved names. AppendPageFileName puts the page number behind a '-', which no base contains,
 * and IsPageFileName relies on this when it splits a name at its first '-'.
 */
#include "web/page_names.h"

#include "web/html_text.h"

namespace qbx::web {
namespace {

// Long enough for any area name the BBS holds, short enough for every file system.
constexpr std::size_t kLongestBase = 64;

bool BaseCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

PageNames::PageNames() {
    // The site's own pages, and the device names that Windows keeps in every folder
    // whatever the extension.
    taken_ = {"index", "new", "con", "prn", "aux", "nul"};
    for (char n = '1'; n <= '9'; ++n) {
        taken_.insert(std::string("com") + n);
        taken_.insert(std::string("lpt") + n);
    }
}

std::string PageNames::Assign(std::string_view areaName) {
    std::string base;
    for (char c : areaName.substr(0, kLongestBase)) {
        // Bytes beyond ASCII and punctuation become '_' one for one, so different names can meet
        // in one base: "C++" and "C--" both give c__.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        base += BaseCharacter(c) ? c : '_';
    }
    if (base.empty()) base = "_";
    std::string name = base;
    // With "games" taken, n = 2 tries games_2, then games_3. The suffix comes after the cut, so a
    // result can exceed kLongestBase.
    for (uint32_t n = 2; taken_.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
    taken_.insert(name);
    return name;
}

void AppendPageFileName(std::string& out, std::string_view base, uint32_t page) {
    out += base;
    if (page > 1) {
        out += '-';
        AppendDecimal(out, page);
    }
    out += ".html";
}

std::string PageFileName(std::string_view base, uint32_t page) {
    std::string s;
    AppendPageFileName(s, base, page);
    return s;
}

bool IsPageFileName(std::string_view name) {
    constexpr std::string_view kHtml = ".html";
    if (name.size() <= kHtml.size() || name.substr(name.size() - kHtml.size()) != kHtml) return false;
    std::string_view stem = name.substr(0, name.size() - kHtml.size());
    if (std::size_t dash = stem.find('-'); dash != std::string_view::npos) {
        std::string_view number = stem.substr(dash + 1);
        // Page 1 carries no number, so games-1.html is refused, as are games-.html and
        // games-02.html.
        if (number.empty() || number[0] == '0' || number == "1") return false;
        for (char c : number)
            if (c < '0' || c > '9') return false;
        stem = stem.substr(0, dash);
    }
    if (stem.empty()) return false;
    for (char c : stem)
        if (!BaseCharacter(c)) return false;
    return true;
}

bool CarriesGeneratorMark(std::string_view start) {
    return start.find("<meta name=\"generator\" content=\"quillbox ") != std::string_view::npos;
}

}  // namespace qbx::web
