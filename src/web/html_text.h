#pragma once
// Text for the web pages. Code page 437 becomes UTF-8 with every byte shown as its
// screen glyph (00h-1Fh and 7Fh too: no page ever holds a control character), and the
// characters that HTML gives a meaning (& < > " ') become references, so the result is
// safe both as element text and inside a double-quoted attribute value.
#include <cstdint>
#include <string>
#include <string_view>

namespace qbx::web {

// Code page 437 text, escaped.
void AppendHtml(std::string& out, std::string_view cp437);
// Text that is already UTF-8 (the site's title from the command line), escaped the
// same way; a byte sequence that is not UTF-8, a noncharacter and a control
// character each become U+FFFD.
void AppendHtmlUtf8(std::string& out, std::string_view utf8);
// Whether UTF-8 text (a title from the command line) shows as it is: valid UTF-8
// without a control character or a noncharacter, which AppendHtmlUtf8 would replace.
bool IsShowableUtf8(std::string_view utf8);
// A text file of code page 437 (the page header or footer) for a <pre>: its lines
// (CR LF or LF) kept as lines, tabs expanded to every eighth column, nothing from a
// DOS end-of-file mark (1Ah) on, no empty lines at its end.
void AppendHtmlLines(std::string& out, std::string_view cp437);
// Code page 437 as plain UTF-8, unescaped (for JSON): every byte as its glyph.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// The date of a packed DOS date and time as YYYY-MM-DD, the fields as packed (a
// packed 0 is 1980-00-00, as the classic list shows it).
void AppendIsoDate(std::string& out, uint32_t packed);
void AppendDecimal(std::string& out, uint64_t value);

}  // namespace qbx::web
