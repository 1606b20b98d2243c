#include "platform/runtime/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qbx::win32 {
namespace {

std::string Units(std::u16string_view s) {
    std::string out;
    for (char16_t u : s) out += std::to_string(static_cast<unsigned>(u)) + " ";
    return out;
}

TEST(WideTextTest, DosNamesAndTheirUtf16FormsMapOneToOne) {
    struct Case {
        std::string cp437;
        std::u16string utf16;
    } cases[] = {
        {"FILES.BBS", u"FILES.BBS"},
        {"", u""},
        {"\x81" "BER.TXT", u"\u00FC" "BER.TXT"},
        {"\x9E", u"\u20A7"},                  // peseta sign
        {"\xB0\xDB\xC9", u"\u2591\u2588\u2554"},  // shade, block, a double corner
        {"\xE1\xE3", u"\u00DF\u03C0"},
        {"\xFF", u"\u00A0"},                  // the no-break space
        // Control bytes stay control codes; Windows refuses them in a name, as DOS did.
        {"\x01\x1F\x7F", u"\x01\x1F\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp437);
        EXPECT_EQ(Cp437ToUtf16(c.cp437), c.utf16);
        EXPECT_EQ(Utf16ToCp437(c.utf16), c.cp437);
    }
}

TEST(WideTextTest, EveryByteButNulComesBackFromUtf16AsItself) {
    // A wrong or doubled entry in the reverse table shows here as another byte.
    for (int b = 1; b < 256; ++b) {
        const std::string name(1, static_cast<char>(b));
        std::optional<std::u16string> wide = Cp437ToUtf16(name);
        ASSERT_TRUE(wide.has_value()) << b;
        ASSERT_EQ(wide->size(), 1u);
        EXPECT_EQ(Cp437ByteOf((*wide)[0]), static_cast<uint8_t>(b)) << b;
        EXPECT_EQ(Utf16ToCp437(*wide), name) << b;
    }
}

TEST(WideTextTest, NamesWithoutACodePage437FormAreRefused) {
    const std::u16string cases[] = {
        u"\u20AC.TXT",          // the euro sign is not in code page 437
        u"\u6587\u66F8",        // CJK
        u"\u263A.TXT",          // the screen glyph of 01h is another name than 01h
        u"\u2302",              // the glyph of 7Fh
        u"\U0001F600.TXT",      // a surrogate pair
        u"A\xD800",             // a lone surrogate
        std::u16string(u"A\0B", 3),
    };
    for (const std::u16string& name : cases) {
        SCOPED_TRACE(Units(name));
        EXPECT_EQ(Utf16ToCp437(name), std::nullopt);
    }
    // A NUL would end the name early in the system call.
    EXPECT_EQ(Cp437ToUtf16(std::string("A\0B", 3)), std::nullopt);
    EXPECT_EQ(Cp437ByteOf(0), std::nullopt);
}

TEST(WideTextTest, Utf8PathsBecomeUtf16AndBack) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"C:\\BBS\\FILES", u"C:\\BBS\\FILES"},
        {"", u""},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xDF\xBF", u"\u07FF"},                // the last two-byte form
        {"\xE0\xA0\x80", u"\u0800"},            // the first three-byte form
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEE\x80\x80\xEF\xBF\xBF", u"\uE000\uFFFF"},  // around the surrogates
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x98\x80/x", u"\U0001F600/x"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(WideTextTest, BytesThatAreNotUtf8AreRefusedNotReplaced) {
    const std::string cases[] = {
        "\x80",                   // a continuation byte alone
        "A\xBF",
        "\xC0\xAF",               // an overlong '/', a path separator in disguise
        "\xC1\xBF",
        "\xE0\x80\xAF",           // overlong in three bytes
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\xAF",       // and in four
        "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80",           // a surrogate written out
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",       // past U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFE", "\xFF",
        "\xC3",                   // cut short at the end
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xE2\x28\xA1",           // a sequence broken by an ASCII byte
        "\xC3(",
        std::string("A\0B", 3),   // a NUL would end the path early
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(Utf8ToUtf16(bytes), std::nullopt);
    }
}

TEST(WideTextTest, Utf16WithALoneSurrogateIsRefused) {
    const std::u16string cases[] = {
        u"\xD800", u"\xDBFF", u"\xDC00", u"\xDFFF",
        u"A\xD800" "B",           // a high surrogate not followed by a low one
        u"\xDC00\xD800",          // a pair the wrong way round
        u"\xD83D\xD83D\xDE00",
        std::u16string(u"A\0B", 3),
    };
    for (const std::u16string& s : cases) {
        SCOPED_TRACE(Units(s));
        EXPECT_EQ(Utf16ToUtf8(s), std::nullopt);
    }
}

}  // namespace
}  // namespace qbx::win32
