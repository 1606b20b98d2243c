/*
 * Runs the four appending functions of the HTML text module over tables of inputs and expected
 * strings: code page 437 text, UTF-8 text, framing files and packed dates. Each case appends to a
 * fresh, empty string, so the comparison is with the whole output. One test goes through all 256
 * byte values instead of a table and checks properties of the output, not its exact text.
 */
#include "web/html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/dos_time.h"

namespace qbx::web {
namespace {

std::string Html(std::string_view cp437) {
    std::string out;
    AppendHtml(out, cp437);
    return out;
}

// The input with a NUL is built with its length, as a plain literal would end at the NUL; that
// byte becomes a space. Input is taken as plain text, so "&amp;" has its ampersand escaped once
// more.
TEST(HtmlTextTest, Cp437BecomesEscapedUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"PKZ204G.EXE The archiver", "PKZ204G.EXE The archiver"},
        {"<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
        {"Tom & Jerry's", "Tom &amp; Jerry&#39;s"},
        {"&amp;", "&amp;amp;"},
        {"Caf\x82 M\x81sli \x90", "Café Müsli É"},
        {"\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
        {std::string("a\0b", 3), "a b"},
        {"\x01\x07\x09\x0A\x0D\x1B\x1F\x7F", "☺•○◙♪←▼⌂"},
        {"\xFF", "\u00A0"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Html(c.in), c.out) << c.in;
}

TEST(HtmlTextTest, NoByteGivesAControlCharacterOrMarkup) {
    // Every byte on its own: no C0 control, DEL or C1 control in the UTF-8, and none of
    // the characters markup is made of.
    for (int b = 0; b < 256; ++b) {
        const std::string out = Html(std::string(1, static_cast<char>(b)));
        // An empty output has to stop the test here, since out[0] and out.back() are read next.
        ASSERT_FALSE(out.empty()) << b;
        // An output that starts with '&' must be a closed entity, so an ampersand passed through
        // unescaped fails here.
        if (out[0] == '&') {
            EXPECT_EQ(out.back(), ';') << b;
            continue;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Without the cast, the bytes of a multi-byte character would be negative where char
            // is signed and would fail the test against 0x20.
            const auto u = static_cast<unsigned char>(out[i]);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b;
            EXPECT_EQ(std::string("<>\"'").find(out[i]), std::string::npos) << "byte " << b;
            // U+0080 to U+009F are C2 80 to C2 9F in UTF-8. Byte FF becomes U+00A0, which is C2
            // A0, and so passes just above the range.
            if (u == 0xC2 && i + 1 < out.size()) {
                const auto next = static_cast<unsigned char>(out[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next < 0xA0) << "a C1 control for byte " << b;
            }
        }
    }
}

TEST(HtmlTextTest, Utf8TextIsEscapedAndMended) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Dateibereiche f\xC3\xBCr DOS", "Dateibereiche für DOS"},
        {"A & <B>", "A &amp; &lt;B&gt;"},
        {"\xF0\x9F\x93\x81 files", "\xF0\x9F\x93\x81 files"},
        {"caf\xE9", "caf\uFFFD"},                   // Latin-1, not UTF-8
        {"\xC0\xAF", "\uFFFD\uFFFD"},               // an overlong '/'
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},     // a surrogate
        {"\xE2\x82", "\uFFFD\uFFFD"},               // cut short
        {"tab\there\x1B", "tab\uFFFDhere\uFFFD"},   // control characters
        {"\xC2\x85", "\uFFFD"},                     // a C1 control
        {"\xEF\xBF\xBE", "\uFFFD"},                 // a noncharacter
    };
    // In the malformed cases each bad byte gives its own U+FFFD: ED A0 80 gives three. A
    // well-formed character that is not allowed gives one for the whole: EF BF BE gives one.
    for (const Case& c : cases) {
        std::string out;
        AppendHtmlUtf8(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(HtmlTextTest, AFramingFileKeepsItsLines) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"CR LF lines", "one\r\ntwo\r\n", "one\ntwo"},
        {"LF lines", "one\ntwo", "one\ntwo"},
        {"empty lines between kept, around dropped", "\r\n\r\none\r\n\r\ntwo\r\n\r\n\r\n", "one\n\ntwo"},
        {"tabs to every eighth column", "a\tb\tc\r\n\td", "a       b       c\n        d"},
        {"nothing from the end-of-file mark on", "text\r\n\x1Agarbage", "text"},
        {"escaped, glyphs", "<\xC9\xCD>\x07", "&lt;╔═&gt;•"},
        {"a lone CR shows as its glyph", "a\rb", "a♪b"},
        {"empty", "", ""},
    };
    // Columns count from 0 and start again on each line: after "a" a tab adds seven spaces, at the
    // start of a line eight.
    for (const Case& c : cases) {
        std::string out;
        AppendHtmlLines(out, c.in);
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST(HtmlTextTest, DatesAsPacked) {
    struct Case {
        uint32_t packed;
        const char* out;
    } cases[] = {
        {PackDosDateTime({1993, 12, 10, 0, 1, 0}), "1993-12-10"},
        {PackDosDateTime({2107, 1, 2, 23, 59, 58}), "2107-01-02"},
        {0, "1980-00-00"},  // as the classic list's 00-00-1980
    };
    // The packed year counts from 1980 in seven bits, so 2107 is the last one. A packed 0 has
    // month and day 0, which are printed as they are.
    for (const Case& c : cases) {
        std::string out;
        AppendIsoDate(out, c.packed);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
}  // namespace qbx::web
