/*
 * Checks the text helpers for comparing, upper-casing, trimming and adding a backslash, and the
 * minimum and maximum functions, mostly at their edge cases.
 */
#include <gtest/gtest.h>

#include "bbsconfig/string_helpers.h"

namespace qbx {
namespace {

// The result is 1 for less, 2 for equal and 3 for greater. Letters fold to upper case: "[" (5Bh)
// sorts after "a", taken as 41h. Bytes from 80h up sort as signed values, so 82h comes before "A"
// but also before E9h.
TEST(StringHelpersTest, CompareTextFoldsOnlyAtoZAndSortsHighBytesFirst) {
    struct Case {
        std::string a, b;
        uint8_t result;
    } cases[] = {
        {"abc", "ABD", 1}, {"ABC", "abc", 2}, {"AB", "ABC", 1}, {"", "", 2},   {"", "A", 1},
        {"B", "a", 3},     {"\x82", "A", 1},  {"[", "a", 3},    {"_", "a", 3}, {"GAMES", "GAM", 3},
        {"z", "Z", 2},     {"\xE9", "\x82", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareText(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // Only the first 127 characters take part.
    EXPECT_EQ(CompareText(std::string(127, 'a') + "X", std::string(127, 'A') + "Y"), 2);
}

TEST(StringHelpersTest, UpperCaseTrimAndBackslash) {
    CountedString s("file.bbs\x82");
    UpperCase(s);
    EXPECT_EQ(s, "FILE.BBS\x82");

    // Only spaces are trimmed; a tab stays.
    struct Trim {
        std::string in, out;
    } trims[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta ", "\ta"}};
    for (const Trim& t : trims) {
        CountedString x(t.in);
        TrimSpaces(x);
        EXPECT_EQ(x, t.out) << '[' << t.in << ']';
    }

    struct Slash {
        std::string in, out;
    } slashes[] = {{"C:\\BBS", "C:\\BBS\\"}, {"C:\\BBS\\", "C:\\BBS\\"}, {"C:", "C:"}, {"", ""}};
    for (const Slash& t : slashes) {
        CountedString x(t.in);
        AddBackslash(x);
        EXPECT_EQ(x, t.out);
    }
    // A string of 255 characters has no room left and stays as it is.
    CountedString full(std::string(255, 'x'));
    AddBackslash(full);
    EXPECT_EQ(full.Length(), 255u);
}

TEST(StringHelpersTest, MinimaCompareInTheirOwnWidth) {
    // Taken as signed, 65535 would be -1 and win.
    EXPECT_EQ(MinWord(65535, 1), 1);
    EXPECT_EQ(MinInt(-1, 1), -1);
    EXPECT_EQ(MaxInt(-1, 1), 1);
    EXPECT_EQ(MinLong(-70000, 70000), -70000);
}

}  // namespace
}  // namespace qbx
