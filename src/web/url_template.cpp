/*
 * Turns a link template into pieces once and expands them for each file name. Parse gathers
 * literal text until a field completes a piece, and the first error ends it with a message and no
 * template. AppendLink then just joins the literals and the encoded names. Literals are
 * HTML-escaped while parsing; the names need no such step, because percent-encoding leaves no
 * character that is special in HTML.
 */
#include "web/url_template.h"

#include <cctype>

#include "platform/runtime/cp437.h"
#include "web/html_text.h"

namespace qbx::web {
namespace {

bool Unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool HexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// What a link may hold as it is: printable ASCII but the space and the characters a
// URL never carries unencoded.
bool LinkCharacter(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string Shown(unsigned char c) {
    if (c == ' ') return "a space";
    if (c < 0x20 || c == 0x7F) return "a control character";
    if (c >= 0x80) return "a character beyond ASCII";
    return std::string("'") + static_cast<char>(c) + "'";
}

}  // namespace

void AppendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        // One character can become several UTF-8 bytes, each encoded by itself: byte 0x81 (u with
        // diaeresis) is C3 BC in UTF-8 and comes out as %C3%BC.
        const std::string& utf8 = GlyphText(static_cast<uint8_t>(c), GlyphSet::Utf8);
        for (char b : utf8) {
            const auto u = static_cast<unsigned char>(b);
            if (Unreserved(u)) {
                out += b;
            } else {
                out += '%';
                out += kHex[u >> 4];
                out += kHex[u & 0x0F];
            }
        }
    }
}

std::optional<UrlTemplate> UrlTemplate::Parse(std::string_view text, std::string& error) {
    if (text.empty()) {
        error = "the link template is empty";
        return std::nullopt;
    }
    UrlTemplate t;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '{') {
            const std::size_t close = text.find('}', i);
            const std::size_t nextOpen = text.find('{', i + 1);
            // In "{area{name}" the second '{' comes before the first '}', so the first brace
            // counts as unclosed. Without a further '{', nextOpen is npos and cannot be less than
            // close.
            if (close == std::string_view::npos || nextOpen < close) {
                error = "a '{' without its '}' at character " + std::to_string(i + 1);
                return std::nullopt;
            }
            const std::string_view name = text.substr(i + 1, close - i - 1);
            Field field = name == "area" ? Field::Area : name == "name" ? Field::Name : Field::None;
            if (field == Field::None) {
                error = "unknown field {" + std::string(name) + "}: a link template knows {area} and {name}";
                return std::nullopt;
            }
            // A piece is the text before a field plus that field, so "{area}/{name}" gives an
            // empty literal with Area and then "/" with Name.
            t.pieces_.push_back({literal, field});
            literal.clear();
            i = close;
            continue;
        }
        if (c == '}') {
            error = "a '}' without its '{' at character " + std::to_string(i + 1);
            return std::nullopt;
        }
        // Both digits must lie inside the text, so a template ending in "%4" is refused. A valid
        // '%' goes on to the literal unchanged and its digits follow as ordinary characters.
        if (c == '%' && !(i + 2 < text.size() && HexDigit(text[i + 1]) && HexDigit(text[i + 2]))) {
            error = "a '%' not followed by two hexadecimal digits at character " + std::to_string(i + 1) +
                    " (write a '%' itself as %25)";
            return std::nullopt;
        }
        if (!LinkCharacter(c)) {
            error = Shown(c) + " at character " + std::to_string(i + 1) +
                    ", which a link cannot hold (write it percent-encoded, a space as %20)";
            return std::nullopt;
        }
        // LinkCharacter lets '&' through, as between query parameters, so it still has to be
        // escaped for the attribute.
        AppendHtml(literal, text.substr(i, 1));
    }
    if (!literal.empty()) t.pieces_.push_back({literal, Field::None});
    return t;
}

void UrlTemplate::AppendLink(std::string& out, std::string_view area, std::string_view name) const {
    for (const Piece& p : pieces_) {
        out += p.literal;
        if (p.field == Field::Area) AppendPercentEncoded(out, area);
        if (p.field == Field::Name) AppendPercentEncoded(out, name);
    }
}

}  // namespace qbx::web
