#pragma once
// The link of each file name (/URL=TEMPLATE): the template with {area} and {name}
// replaced by the area's and the file's names, percent-encoded from their UTF-8 form.
// A template is checked whole before anything is written: an unknown field, a brace
// without its partner and a character that no link may hold are refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::web {

class UrlTemplate {
public:
    // The template, or nothing with `error` saying what is wrong with it.
    static std::optional<UrlTemplate> Parse(std::string_view text, std::string& error);

    // Appends the link of a file, ready for a double-quoted attribute value; the names
    // are code page 437.
    void AppendLink(std::string& out, std::string_view area, std::string_view name) const;

private:
    enum class Field { None, Area, Name };
    struct Piece {
        std::string literal;  // escaped for an attribute value
        Field field = Field::None;
    };
    std::vector<Piece> pieces_;
};

// Code page 437 text as a URL component: its UTF-8 bytes, each but A-Z a-z 0-9 - . _ ~
// as %XX.
void AppendPercentEncoded(std::string& out, std::string_view cp437);

}  // namespace qbx::web
