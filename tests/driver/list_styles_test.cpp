/*
 * Writes entries in the Bar, Plain and Dated styles and compares the bytes with a table, then
 * checks that views with a null data() come out like empty ones. A table row is copied into a
 * ListEntry, goes through Append into a string, and that string is checked against the expected
 * text and then line by line for its width. Append makes a new sink and format on each call, so
 * neither is shared between entries or styles. Classic takes part in the second test alone, which
 * compares two outputs with each other and so needs no expected text.
 */
#include "driver/list_styles.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <string_view>
#include <vector>

#include "driver/wrapped_layout.h"

namespace qbx {
namespace {

// 07-03-1996 14:05:36, packed.
constexpr uint32_t kJuly3 = (uint32_t{(1996 - 1980) << 9 | 7 << 5 | 3} << 16) | (14 << 11 | 5 << 5 | 18);

struct Entry {
    const char* what;
    std::string name;
    bool onDisk;
    int64_t size;
    std::string description;
    std::vector<std::string> lines;
    // An empty text here stands for "not listed", so a style that lists an entry must have its
    // full bytes, line ends included.
    std::string bar, plain, dated;  // "" for dated: left out
};

// The entry as the style writes it, appended to `out`; false when the style does not
// list it.
bool Append(ListStyle style, const ListEntry& entry, std::string& out) {
    StringSink sink;
    // The format writes into sink, so it is declared after it and destroyed before it.
    std::unique_ptr<ListFormat> format = MakeListFormat(style, sink);
    // Returning here leaves `out` as it was, which is why an entry left out compares equal to "".
    if (!format->Lists(entry)) return false;
    format->AddEntry(entry);
    out += sink.Text();
    return true;
}

// The indents of continuation lines. Bar adds "| " to its 31 spaces, so text starts after 33
// columns; Plain skips the 12 of the name and a space; Dated skips 13, then 9 of size, 2 spaces, 8
// of date and 2 spaces, 34 in all.
const std::string kBar(31, ' ');
const std::string kPlain(13, ' ');
const std::string kDated(34, ' ');
// Its first nine words, up to "the", are exactly 45 characters, so the break also proves that a
// full line is not wrapped one word early.
const std::string kLong = "a description line that runs on well past the forty-five columns readers keep";

TEST(ListStylesTest, EveryStyleByteForByte) {
    // Bar keeps an empty line as a bare "| " where Plain and Dated drop it. With no description
    // the first line that has text moves up, trimmed, and with no text at all a "-" stands in. A
    // word of 50 characters is cut into 45 and 5. Names are cut at 12 characters, and Dated leaves
    // out what is not on disk.
    const Entry entries[] = {
        {"one line", "DOOM.ZIP", true, 1234, "The game", {},
         "DOOM.ZIP      [0]  The game\r\n",
         "DOOM.ZIP     The game\r\n",
         "DOOM.ZIP          1234  07-03-96  The game\r\n"},
        {"two lines", "TOOLS.ARJ", true, 5, "Tools", {"for the sysop", "and the users"},
         "TOOLS.ARJ     [0]  Tools\r\n" + kBar + "| for the sysop\r\n" + kBar + "| and the users\r\n",
         "TOOLS.ARJ    Tools\r\n" + kPlain + "for the sysop\r\n" + kPlain + "and the users\r\n",
         "TOOLS.ARJ            5  07-03-96  Tools\r\n" + kDated + "for the sysop\r\n" + kDated + "and the users\r\n"},
        {"an empty line among them", "EXT.ZIP", true, 10, "With more", {"First line", "", "Third line"},
         "EXT.ZIP       [0]  With more\r\n" + kBar + "| First line\r\n" + kBar + "| \r\n" + kBar + "| Third line\r\n",
         "EXT.ZIP      With more\r\n" + kPlain + "First line\r\n" + kPlain + "Third line\r\n",
         "EXT.ZIP             10  07-03-96  With more\r\n" + kDated + "First line\r\n" + kDated + "Third line\r\n"},
        {"wrapped at spaces", "LONG.ZIP", true, 9, "Short", {kLong},
         "LONG.ZIP      [0]  Short\r\n" + kBar + "| a description line that runs on well past the\r\n" + kBar +
             "| forty-five columns readers keep\r\n",
         "LONG.ZIP     Short\r\n" + kPlain + "a description line that runs on well past the\r\n" + kPlain +
             "forty-five columns readers keep\r\n",
         "LONG.ZIP             9  07-03-96  Short\r\n" + kDated + "a description line that runs on well past the\r\n" +
             kDated + "forty-five columns readers keep\r\n"},
        {"a word longer than the width", "WORD.ZIP", true, 1, std::string(50, 'x'), {},
         "WORD.ZIP      [0]  " + std::string(45, 'x') + "\r\n" + kBar + "| xxxxx\r\n",
         "WORD.ZIP     " + std::string(45, 'x') + "\r\n" + kPlain + "xxxxx\r\n",
         "WORD.ZIP             1  07-03-96  " + std::string(45, 'x') + "\r\n" + kDated + "xxxxx\r\n"},
        {"no description: the next line moves up", "UP.ZIP", true, 2, "", {"", "  moved up  ", "then this"},
         "UP.ZIP        [0]  moved up\r\n" + kBar + "| \r\n" + kBar + "| then this\r\n",
         "UP.ZIP       moved up\r\n" + kPlain + "then this\r\n",
         "UP.ZIP               2  07-03-96  moved up\r\n" + kDated + "then this\r\n"},
        {"no text at all", "NOTHING.ZIP", true, 3, "", {""},
         "NOTHING.ZIP   [0]  -\r\n" + kBar + "| \r\n",
         "NOTHING.ZIP  -\r\n",
         "NOTHING.ZIP          3  07-03-96  -\r\n"},
        {"not on disk", "GONE.ZIP", false, 0, "Missing", {"more"},
         "GONE.ZIP      [0]  Missing\r\n" + kBar + "| more\r\n",
         "GONE.ZIP     Missing\r\n" + kPlain + "more\r\n",
         ""},
        {"twelve characters", "BACKUPTOOL.Z", true, 123456789, "Twelve characters", {},
         "BACKUPTOOL.Z  [0]  Twelve characters\r\n",
         "BACKUPTOOL.Z Twelve characters\r\n",
         "BACKUPTOOL.Z 123456789  07-03-96  Twelve characters\r\n"},
        {"a name longer than its field", std::string("TOOLONGNAME.ZIP"), true, 7, "cut", {},
         "TOOLONGNAME.  [0]  cut\r\n",
         "TOOLONGNAME. cut\r\n",
         "TOOLONGNAME.         7  07-03-96  cut\r\n"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        ListEntry entry;
        entry.name = e.name;
        entry.onDisk = e.onDisk;
        entry.size = e.size;
        entry.time = e.onDisk ? kJuly3 : 0;
        entry.description = e.description;
        // These views point into e.lines, which outlives every use of them in this pass.
        const std::vector<std::string_view> lines(e.lines.begin(), e.lines.end());
        entry.lines = lines;
        for (ListStyle style : {ListStyle::Bar, ListStyle::Plain, ListStyle::Dated}) {
            std::string out;
            bool kept = Append(style, entry, out);
            const std::string& expected = style == ListStyle::Bar ? e.bar : style == ListStyle::Plain ? e.plain : e.dated;
            // Checked apart from the text, so that a style that lists an entry but writes nothing
            // for it still fails.
            EXPECT_EQ(kept, !expected.empty()) << StyleName(style);
            EXPECT_EQ(out, expected) << StyleName(style);
            // No line a reader would cut.
            for (std::size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
                // The text's offset on continuation lines. Bar's first line starts its text
                // sooner, after 19 columns, so for that line the limit is looser.
                std::size_t column = style == ListStyle::Bar ? 33 : style == ListStyle::Plain ? 13 : 34;
                EXPECT_LE(end - at, column + WrappedLayout::Width) << out.substr(at, end - at);
            }
        }
    }
}

}  // namespace
}  // namespace qbx

namespace qbx {
namespace {

// Texts with no bytes behind them at all (a default view: a null data()), as an entry
// whose name and description are empty carries them, in every style.
TEST(ListStylesTest, TextsWithoutBytesAreWrittenAsEmpty) {
    // A default view has size 0 and a null data(), unlike one made from "", which points at a real
    // byte.
    const std::string_view none;
    const std::string_view lines[] = {none};
    for (ListStyle style : {ListStyle::Classic, ListStyle::Bar, ListStyle::Plain, ListStyle::Dated}) {
        ListEntry entry{.name = none, .onDisk = true, .size = 1, .time = kJuly3, .description = none, .lines = lines};
        std::string withNone;
        const bool listed = Append(style, entry, withNone);
        // The name and description now have a pointer behind them; the one line keeps its null
        // view in both passes.
        entry.name = entry.description = std::string_view("", 0);
        std::string withEmpty;
        // What counts is that both forms get the same answer, whether or not the style lists the
        // entry.
        EXPECT_EQ(Append(style, entry, withEmpty), listed) << static_cast<int>(style);
        EXPECT_EQ(withNone, withEmpty) << static_cast<int>(style);
    }
}

}  // namespace
}  // namespace qbx
