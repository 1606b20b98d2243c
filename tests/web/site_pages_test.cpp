// The index, new.html, files.json and the embedded style sheet and script.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/web/site_rig.h"
#include "web/files_json.h"
#include "web/index_page.h"
#include "web/new_files.h"
#include "web/site_assets.h"

namespace qbx::web {
namespace {

using testing::Count;
using testing::OwnEntry;

// A packed time holds the date in its upper 16 bits and the time of day in the lower, so the shift
// leaves a day that can be compared as a number.
uint16_t Day(int year, int month, int day) { return static_cast<uint16_t>(PackDosDateTime({year, month, day, 0, 0, 0}) >> 16); }

TEST(IndexPageTest, ARowPerAreaTotalsOfTheWrittenAndAMarkForTheOthers) {
    Site site;
    site.generator = "quillbox 9.9.9";
    site.generated = {2026, 12, 25, 4, 17, 0};
    site.newDays = 7;
    const uint32_t dec10 = PackDosDateTime({1993, 12, 10, 0, 0, 0});
    const uint32_t jul3 = PackDosDateTime({1996, 7, 3, 0, 0, 0});
    // After the area come its number of files, their bytes and the newest packed time, then two
    // flags: written in this run, and an earlier page still there. BROKEN and LOST differ only in
    // the second flag, which decides whether the name is a link.
    const AreaSummary areas[] = {
        {{"GAMES", "Games & fun", "games"}, {4, 2519445, jul3}, true, false},
        {{"BROKEN", "Unreadable", "broken"}, {}, false, true},
        {{"LOST", "Never written", "lost"}, {}, false, false},
        {{"EMPTY", "", "empty"}, {0, 0, 0}, true, false},
        {{"UTILS", "Tools", "utils"}, {2, 10, dec10}, true, false},
    };
    StringSink sink;
    RenderIndex(sink, site, areas);
    const std::string& t = sink.text;
    EXPECT_NE(t.find("<tr><td><a href=\"games.html\">GAMES</a></td><td>Games &amp; fun</td><td>4</td><td>2519445</td>"
                     "<td>1996-07-03</td></tr>"),
              std::string::npos);
    // An area with no files has 0 as its newest time; its date cell stays empty and does not show
    // 1980-00-00.
    EXPECT_NE(t.find("<tr><td><a href=\"empty.html\">EMPTY</a></td><td></td><td>0</td><td>0</td><td></td></tr>"),
              std::string::npos);
    // Not written: the earlier page is linked where it is kept, and the figures left empty.
    EXPECT_NE(t.find("<tr class=\"failed\"><td><a href=\"broken.html\">BROKEN</a></td><td>Unreadable <strong>not written "
                     "this run: its page is the one of an earlier run</strong></td><td></td><td></td><td></td></tr>"),
              std::string::npos);
    // With no earlier page there is nothing to link to, so the name is plain text and the note is
    // the shorter one.
    EXPECT_NE(t.find("<tr class=\"failed\"><td>LOST</td><td>Never written <strong>not written this run</strong>"),
              std::string::npos);
    // The totals come from the three written areas: 4 + 0 + 2 files, 2519445 + 0 + 10 bytes, and
    // the later of the two dates.
    EXPECT_NE(t.find("<tfoot>\n<tr><th scope=\"row\" colspan=\"2\">Total</th><td>6</td><td>2519455</td><td>1996-07-03</td>"),
              std::string::npos);
    // Of the five rows only the three written areas are counted here.
    EXPECT_NE(t.find("6 files in 3 areas, written 2026-12-25 04:17."), std::string::npos);
    EXPECT_NE(t.find("<a href=\"new.html\">The files of the last 7 days</a>"), std::string::npos);
    EXPECT_NE(t.find("<a href=\"files.json\">"), std::string::npos);
}

TEST(NewFilesTest, TheNewestAreKeptNewestFirstAndTheRestCounted) {
    struct Offer {
        const char* name;
        DosDateTime date;
        bool onDisk;
        std::size_t area;
        uint32_t page;
    };
    // Two files of one time keep the order they came in.
    const Offer offers[] = {
        {"OLD.ZIP", {2026, 12, 17, 23, 59, 58}, true, 0, 1},   // before the first day
        {"A.ZIP", {2026, 12, 20, 10, 0, 0}, true, 0, 1},
        {"GONE.ZIP", {2026, 12, 24, 0, 0, 0}, false, 0, 1},    // not on disk: no date
        {"B.ZIP", {2026, 12, 24, 8, 0, 0}, true, 1, 3},
        {"C.ZIP", {2026, 12, 18, 0, 0, 0}, true, 1, 3},        // the first day: new
        {"D.ZIP", {2026, 12, 24, 8, 0, 0}, true, 0, 2},
        {"E.ZIP", {2026, 12, 24, 9, 0, 0}, true, 1, 1},
        {"F.ZIP", {2026, 12, 19, 0, 0, 0}, true, 1, 1},
    };
    // Files dated on the 18th or later are new, and at most four of them are kept. Only the day
    // counts for the first limit: C.ZIP at midnight of the 18th is new, OLD.ZIP two seconds
    // earlier is not.
    NewFiles fresh(Day(2026, 12, 18), 4);
    std::vector<OwnEntry> entries;
    for (const Offer& o : offers) {
        // The entry lives for one turn of the loop and its view points into it, so Render can show
        // these texts only if Offer has copied them.
        OwnEntry e{o.name, o.onDisk, 1, o.date, std::string("about ") + o.name, {"more", "&more"}};
        // The result tells whether the file is new, not whether it is kept. F.ZIP arrives when
        // four newer files are held, yet gives true.
        const bool isNew = fresh.Offer(e.View(), o.area, o.page);
        // The std::string makes this a comparison of texts; two const char pointers would be
        // compared by address.
        EXPECT_EQ(isNew, o.onDisk && o.name != std::string("OLD.ZIP")) << o.name;
    }
    // The count includes C.ZIP and F.ZIP, which are new but find no place among the four.
    EXPECT_EQ(fresh.NewCount(), 6u);
    Site site;
    site.newDays = 8;
    // The area numbers given to Offer are indexes into this array, so its order must match them: 1
    // is UTILS.
    const Area areas[] = {{"GAMES", "", "games"}, {"UTILS", "", "utils"}};
    StringSink sink;
    fresh.Render(sink, site, areas);
    const std::string& t = sink.text;
    const std::string order[] = {"E.ZIP", "B.ZIP", "D.ZIP", "A.ZIP"};
    // Each search starts at the row found before, so a row out of order is not found. B.ZIP and
    // D.ZIP have the same time and must stay in the order they were offered.
    std::size_t at = 0;
    for (const std::string& name : order) {
        const std::size_t next = t.find("<tr><td>" + name, at);
        ASSERT_NE(next, std::string::npos) << name << " after position " << at;
        at = next;
    }
    EXPECT_EQ(Count(t, "<tr><td>"), 4u);
    // The link is made from the area's base and the page given to Offer, here "utils" and 3. The
    // description and its further lines share one cell, parted by line feeds, with each text
    // escaped.
    EXPECT_NE(t.find("<tr><td>B.ZIP</td><td>1</td><td>2026-12-24</td><td><a href=\"utils-3.html\">UTILS</a></td>"
                     "<td>about B.ZIP\nmore\n&amp;more</td></tr>"),
              std::string::npos);
    EXPECT_NE(t.find("<a href=\"games-2.html\">GAMES</a>"), std::string::npos);
    // Two more is the 6 new files less the 4 listed.
    EXPECT_NE(t.find("6 files dated 2026-12-18 or later, newest first. Only the newest 4 are listed here: 2 more are "
                     "on the pages of their areas."),
              std::string::npos);
    EXPECT_NE(t.find("<h1>The files of the last 8 days</h1>"), std::string::npos);
}

// With room for one file, the newer entry takes the place of the older. The older has three lines
// of description and the newer one, so lines left behind would show after "one line" in the cell.
TEST(NewFilesTest, AReusedPlaceKeepsNothingOfTheFileBefore) {
    NewFiles fresh(Day(2000, 1, 1), 1);
    OwnEntry older{"OLDER.ZIP", true, 7, {2001, 1, 1, 0, 0, 0}, "three lines", {"two", "three"}};
    OwnEntry newer{"NEW.ZIP", true, 8, {2002, 1, 1, 0, 0, 0}, "one line", {}};
    fresh.Offer(older.View(), 0, 1);
    fresh.Offer(newer.View(), 0, 1);
    const Area areas[] = {{"A", "", "a"}};
    Site site;
    site.newDays = 1;
    StringSink sink;
    fresh.Render(sink, site, areas);
    EXPECT_NE(sink.text.find("<tr><td>NEW.ZIP</td><td>8</td><td>2002-01-01</td><td><a href=\"a.html\">A</a></td>"
                             "<td>one line</td></tr>"),
              std::string::npos)
        << sink.text;
    // One row, and the sentence in the singular: 2 new files less the 1 listed.
    EXPECT_EQ(Count(sink.text, "<tr><td>"), 1u);
    EXPECT_NE(sink.text.find("Only the newest 1 are listed here: 1 more is"), std::string::npos);
}

// The entries cover the shapes an entry can take: a file not on disk has no size or date, a
// description with only empty lines becomes an empty array, and an empty line beside a filled one
// is kept.
TEST(FilesJsonTest, EveryAreaAndEntryInTheirShape) {
    Site site;
    site.generator = "quillbox 9.9.9";
    site.generated = {2026, 12, 25, 4, 17, 0};
    const Area games{"GAMES", "Games \"for\" DOS", "games"};
    const Area empty{"EMPTY", "", "empty"};
    const Area art{"ART\x90", "\xC9\xCD\xBB", "art_"};
    OwnEntry doom{"DOOM.ZIP", true, 2394112, {1993, 12, 10, 0, 1, 0}, "The shareware episode", {"", "  more"}};
    OwnEntry gone{"GONE.ZIP", false, 0, {}, "", {}};
    OwnEntry blank{"BLANK", true, 0, {2000, 1, 1, 0, 0, 0}, "", {"", ""}};
    OwnEntry odd{std::string("\x01<\0", 3), true, 5, {2001, 2, 3, 0, 0, 0}, "caf\x82 \x07", {}};

    StringSink sink;
    FilesJson json;
    // The calls nest as the JSON does: Begin, then for each area BeginArea, its entries and
    // EndArea, and End last. The writer puts out text as it goes, so a call out of order would
    // break the document.
    json.Begin(sink, site);
    json.BeginArea(sink, games);
    // Add gets only a page number; the file name takes its base from the area last begun. Page 2
    // in GAMES is "games-2.html", page 3 in the last area "art_-3.html".
    json.Add(sink, doom.View(), 1);
    json.Add(sink, gone.View(), 1);
    json.Add(sink, blank.View(), 2);
    json.EndArea(sink);
    // An area begun and ended with no entry between must still give an empty "files" array.
    json.BeginArea(sink, empty);
    json.EndArea(sink);
    json.BeginArea(sink, art);
    json.Add(sink, odd.View(), 3);
    json.EndArea(sink);
    json.End(sink);

    // Parsing throws on malformed text, which fails the test, so a missing or extra comma between
    // entries or areas shows up here.
    const auto parsed = nlohmann::ordered_json::parse(sink.text);
    const auto expected = nlohmann::ordered_json::parse(R"({
      "generator": "quillbox 9.9.9", "generated": "2026-12-25T04:17:00", "areas": [
      {"name": "GAMES", "title": "Games \"for\" DOS", "page": "games.html", "files": [
        {"name": "DOOM.ZIP", "size": 2394112, "date": "1993-12-10", "on_disk": true,
         "description": ["The shareware episode", "", "  more"], "page": "games.html"},
        {"name": "GONE.ZIP", "on_disk": false, "description": [], "page": "games.html"},
        {"name": "BLANK", "size": 0, "date": "2000-01-01", "on_disk": true, "description": [], "page": "games-2.html"}]},
      {"name": "EMPTY", "title": "", "page": "empty.html", "files": []},
      {"name": "ARTÉ", "title": "╔═╗", "page": "art_.html", "files": [
        {"name": "☺< ", "size": 5, "date": "2001-02-03", "on_disk": true, "description": ["café •"],
         "page": "art_-3.html"}]}]})");
    // Compared as ordered JSON: the keys' order counts too.
    EXPECT_EQ(parsed.dump(), expected.dump());
    // One entry a line.
    EXPECT_EQ(Count(sink.text, "\n{\"name\":\"DOOM.ZIP\""), 1u);
    // Looked for in the raw text, since parsing and dumping discard the line breaks.
    EXPECT_EQ(Count(sink.text, "\n{\"name\":\"GONE.ZIP\""), 1u);
}

// Read in binary so that line ends are compared as they stand. A file that cannot be opened gives
// an empty string.
std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(QBX_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The embedded copies must equal the source files byte for byte, so an asset edited without
// rebuilding the program fails here.
TEST(SiteAssetsTest, TheProgramCarriesTheStyleSheetAndScriptOfTheSourceTree) {
    EXPECT_EQ(StyleSheet(), SourceFile("src/web/assets/quillbox.css"));
    EXPECT_EQ(Script(), SourceFile("src/web/assets/quillbox.js"));
    EXPECT_NE(StyleSheet().find("@media print"), std::string_view::npos);
}

}  // namespace
}  // namespace qbx::web
