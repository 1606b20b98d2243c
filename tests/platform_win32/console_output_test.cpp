/*
 * Checks how ConsoleOutput turns UTF-8 into UTF-16, first on whole strings and then on writes that
 * cut a character in two. Bytes that cannot be decoded become U+FFFD, while an unfinished
 * character at the end is kept for the next write.
 */
#include "platform/terminal/win32/console_output.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace qbx::win32 {
namespace {

TEST(ConsoleOutput, TheScreensUtf8GoesOutAsUtf16) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string wide;
        std::string left;
    };
    for (const Case& k : {
             Case{"ASCII and a sequence", "\x1b[1;1HA", u"\x1b[1;1HA", ""},
             Case{"glyphs of two and three bytes", "\xc3\xa9\xe2\x94\x80\xe2\x96\x91", u"\u00e9\u2500\u2591", ""},
             Case{"past U+FFFF: a surrogate pair", "\xf0\x9f\x98\x80", u"\U0001F600", ""},
             Case{"a character cut off is kept", "ab\xe2\x94", u"ab", "\xe2\x94"},
             Case{"a stray byte", "a\x80" "b", u"a\ufffdb", ""},
             Case{"a lead byte without its rest", "\xe2" "a", u"\ufffd" "a", ""},
             Case{"overlong", "\xc0\xaf\xe0\x80\xaf", u"\ufffd\ufffd\ufffd", ""},
             Case{"an encoded surrogate", "\xed\xa0\x80", u"\ufffd", ""},
         }) {
        // Starts empty for each case, since bytes left by one would be read as the start of the
        // next.
        std::string pending;
        EXPECT_EQ(ConsoleOutput::Utf16Of(pending, k.bytes), k.wide) << k.what;
        EXPECT_EQ(pending, k.left) << k.what;
    }
}

TEST(ConsoleOutput, ACharacterSplitBetweenWritesArrivesWhole) {
    FakeConsole c;
    ConsoleOutput out(c);
    out.Write("\x1b[m\xe2");
    // E2 94 still lacks its third byte, so only the sequence is out; 80 then completes U+2500.
    out.Write("\x94");
    EXPECT_EQ(c.written, "\x1b[m");
    out.Write("\x80x");
    EXPECT_EQ(c.written, "\x1b[m\xe2\x94\x80x");
}

}  // namespace
}  // namespace qbx::win32
