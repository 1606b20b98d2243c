/*
 * Renders the web pages of one file area into memory and checks their HTML: the split into pages,
 * the links between them, the escaping and the frame around the table. Entries are added one by
 * one, so the number of pages is certain only once the writer finishes. Until then a page shows a
 * count based on an expected number of entries, and the places where it stands are recorded with
 * the page. If the final count differs, the render helper writes it over those places.
 */
#include "web/area_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/web/site_rig.h"
#include "web/page_names.h"
#include "web/url_template.h"

namespace qbx::web {
namespace {

using testing::Count;
using testing::MemoryPages;
using testing::OwnEntry;

// Links, header and footer keep their defaults. A test that needs them sets them on its own copy.
Site TestSite() {
    Site s;
    s.generator = "quillbox 9.9.9";
    s.title = "File areas";
    s.generated = {2026, 12, 25, 4, 17, 0};
    return s;
}

// The area's pages for `count` entries named F0000 ... begun with `expected`.
MemoryPages Render(const Site& site, std::size_t count, uint64_t expected, uint32_t* pagesOut = nullptr) {
    MemoryPages pages;
    const Area area{"GAMES", "Games for DOS", "games"};
    AreaPages writer(site, area, pages, expected);
    for (std::size_t i = 0; i < count; ++i) {
        // Cutting the leading 1 off 10000 + i leaves four digits: i = 7 gives 10007 and so F0007.
        // This holds for i up to 9999.
        OwnEntry e{"F" + std::to_string(10000 + i).substr(1), true, static_cast<int64_t>(i), {2000, 1, 2, 3, 4, 6},
                   "file " + std::to_string(i)};
        // Asked before Add, this must already name the page the entry is going to be on: with i =
        // 499 it is page 1, with i = 500 page 2.
        EXPECT_EQ(writer.NextEntryPage(), i / kEntriesPerPage + 1);
        writer.Add(e.View());
    }
    const uint32_t n = writer.Finish();
    if (pagesOut) *pagesOut = n;
    // The count field has a fixed width, so writing over it moves no other text and the second
    // recorded place in a page stays right after the first is patched.
    if (n != writer.PagesShown())
        for (auto& p : pages.pages) PatchPageCount(p.sink.text, p.countPlaces, n);
    return pages;
}

TEST(AreaPagesTest, AtMost500EntriesAPageWithItsPlaceAmongThePages) {
    struct Case {
        std::size_t entries;
        std::vector<std::string> names;
        std::vector<std::size_t> rows;
    } cases[] = {
        {0, {"games.html"}, {0}},
        {1, {"games.html"}, {1}},
        {500, {"games.html"}, {500}},
        {501, {"games.html", "games-2.html"}, {500, 1}},
        {1200, {"games.html", "games-2.html", "games-3.html"}, {500, 500, 200}},
    };
    const Site site = TestSite();
    for (const Case& c : cases) {
        uint32_t count = 0;
        MemoryPages pages = Render(site, c.entries, c.entries, &count);
        ASSERT_EQ(pages.pages.size(), c.names.size()) << c.entries;
        EXPECT_EQ(count, c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const std::string& text = pages.pages[i].sink.text;
            const std::string where = std::to_string(c.entries) + " entries, " + c.names[i];
            EXPECT_EQ(pages.pages[i].name, c.names[i]);
            EXPECT_TRUE(pages.pages[i].closed);
            // The heading row is made of th cells, so this string counts entries only.
            EXPECT_EQ(Count(text, "<tr><td>"), c.rows[i]) << where;
            const std::string of = "page " + std::to_string(i + 1) + " of " + PageCountField(static_cast<uint32_t>(c.names.size()));
            // The navigation stands on a page twice, so the count, the index link and each
            // neighbour link are expected two times.
            EXPECT_EQ(Count(text, of), 2u) << where;
            EXPECT_EQ(Count(text, "rel=\"prev\""), i > 0 ? 2u : 0u) << where;
            if (i > 0) {
                // The check before shows that there are two such links, this one that both lead to
                // the right neighbour.
                EXPECT_EQ(Count(text, "href=\"" + c.names[i - 1] + "\" rel=\"prev\""), 2u) << where;
            }
            EXPECT_EQ(Count(text, "rel=\"next\""), i + 1 < c.names.size() ? 2u : 0u) << where;
            if (i + 1 < c.names.size()) {
                EXPECT_EQ(Count(text, "href=\"" + c.names[i + 1] + "\" rel=\"next\""), 2u) << where;
            }
            EXPECT_EQ(Count(text, "<a href=\"index.html\">index</a>"), 2u) << where;
            // An area without entries still gets its one page, with a sentence in place of the
            // table.
            EXPECT_EQ(Count(text, "<table"), c.entries == 0 ? 0u : 1u) << where;
        }
        if (c.entries == 0) {
            EXPECT_NE(pages.pages[0].sink.text.find("This area has no files."), std::string::npos);
        }
    }
}

TEST(AreaPagesTest, APageCountPutRightEqualsOneKnownFromTheStart) {
    const Site site = TestSite();
    const MemoryPages exact = Render(site, 1200, 1200);
    // 1200 entries make 3 pages at 500 a page. By the same sum 600 would make 2 and 100000 would
    // make 200, so the estimate is tried both too low and too high, while 1500 also makes 3.
    for (uint64_t expected : {0u, 1u, 600u, 1500u, 100000u}) {
        const MemoryPages patched = Render(site, 1200, expected);
        ASSERT_EQ(patched.pages.size(), exact.pages.size());
        for (std::size_t i = 0; i < exact.pages.size(); ++i)
            EXPECT_EQ(patched.pages[i].sink.text, exact.pages[i].sink.text) << "expected " << expected << ", page " << i + 1;
    }
    for (const auto& p : exact.pages) {
        ASSERT_EQ(p.countPlaces.size(), 2u);
        // A recorded place is the offset of the count field's first character. If it were off by
        // one, patching would damage the text beside the field.
        for (uint64_t at : p.countPlaces) EXPECT_EQ(p.sink.text.substr(at, kPageCountWidth), PageCountField(3));
    }
}

TEST(AreaPagesTest, EntriesShowEscapedWithTheirLinesAndWithoutSizeOrDateWhenNotOnDisk) {
    std::string error;
    const auto links = UrlTemplate::Parse("/files/{area}/{name}", error);
    ASSERT_TRUE(links) << error;
    Site site = TestSite();
    // The site holds only a pointer, so the template has to outlive it and the writer. Declaring
    // it first ensures that.
    site.links = &*links;
    MemoryPages pages;
    const Area area{"A&B", "<Art>", "a_b"};
    AreaPages writer(site, area, pages, 3);
    // Names and text come in as code page 437 bytes and go out as UTF-8: 0x90 is É, which is
    // percent-encoded as %C3%89 in the link but stands as the letter in the cell. The further
    // lines keep their indent, and the empty one stays as an empty line.
    OwnEntry onDisk{"CAF\x90.ZIP", true, 2394112, {1993, 12, 10, 0, 1, 0}, "<b>bold</b> & \"q\"",
                    {"  indented  line", "", "\xC9\xCD\xBB \x07"}};
    OwnEntry missing{"GONE.ZIP", false, 99, {2020, 1, 1, 0, 0, 0}, "Gone", {}};
    // This entry is on disk and so shows size and date, but a browser would resolve a link ending
    // in "/.." to the folder above.
    OwnEntry dots{"..", true, 5, {2020, 1, 1, 0, 0, 0}, "", {}};
    writer.Add(onDisk.View());
    writer.Add(missing.View());
    writer.Add(dots.View());
    writer.Finish();
    const std::string& text = pages.pages.at(0).sink.text;
    EXPECT_NE(text.find("<tr><td><a href=\"/files/A%26B/CAF%C3%89.ZIP\">CAFÉ.ZIP</a></td><td>2394112</td>"
                        "<td>1993-12-10</td><td>&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot;\n  indented  line\n\n╔═╗ •"
                        "</td></tr>\n"),
              std::string::npos)
        << text;
    // No link for a file that is not there, nor for a name that would name a folder.
    EXPECT_NE(text.find("<tr><td>GONE.ZIP</td><td colspan=\"2\" class=\"none\">not on disk</td><td>Gone</td></tr>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<tr><td>..</td><td>5</td><td>2020-01-01</td><td></td></tr>\n"), std::string::npos);
    EXPECT_NE(text.find("<h1>A&amp;B: &lt;Art&gt;</h1>"), std::string::npos);
    // A file that is not on disk still counts as an entry, although its 99 bytes are left out of
    // the sum below.
    EXPECT_EQ(writer.Tally().files, 3u);
    EXPECT_EQ(writer.Tally().bytes, 2394112u + 5u);  // the missing file's size does not count
    EXPECT_EQ(writer.Tally().newest, PackDosDateTime({2020, 1, 1, 0, 0, 0}));
}

TEST(AreaPagesTest, EveryPageHasItsFrameAndNothingThatChangesFromRunToRun) {
    Site site = TestSite();
    site.header = "<Welcome>\r\n";
    site.footer = "Bye & thanks\r\n";
    // 501 entries make two pages, so the checks below cover a following page as well as the first.
    const MemoryPages first = Render(site, 501, 501);
    // Nothing but the time of generation changes between the two renders, so a difference in the
    // pages could only come from it.
    site.generated = {2027, 3, 4, 5, 6, 7};
    const MemoryPages later = Render(site, 501, 501);
    for (std::size_t i = 0; i < first.pages.size(); ++i) {
        const std::string& text = first.pages[i].sink.text;
        // A page of the same entries is the same bytes, so it is left alone.
        EXPECT_EQ(text, later.pages[i].sink.text);
        for (const char* part : {"<!DOCTYPE html>\n<html lang=\"en\">", "<meta charset=\"utf-8\">",
                                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                                 "<meta name=\"generator\" content=\"quillbox 9.9.9\">",
                                 "<link rel=\"stylesheet\" href=\"quillbox.css\">",
                                 "<script src=\"quillbox.js\" defer></script>",
                                 "<label for=\"filter\">", "<th scope=\"col\" data-filter>Name</th>",
                                 "<th scope=\"col\" data-sort=\"number\">Size</th>",
                                 "<th scope=\"col\" data-sort=\"date\">Date</th>"})
            EXPECT_EQ(Count(text, part), 1u) << part;
        // The header's own line end is dropped and its angle brackets are escaped, so it shows as
        // text and is not taken for a tag.
        const std::size_t header = text.find("<pre class=\"frame\">&lt;Welcome&gt;</pre>");
        const std::size_t footer = text.find("<pre class=\"frame\">Bye &amp; thanks</pre>");
        ASSERT_NE(header, std::string::npos);
        ASSERT_NE(footer, std::string::npos);
        EXPECT_LT(header, text.find("<h1>"));
        EXPECT_GT(footer, text.find("</table>"));
        // The page names its style sheet and script relative to itself, so no absolute web address
        // may turn up in it.
        EXPECT_EQ(Count(text, "http"), 0u) << "nothing from elsewhere";
    }
    EXPECT_NE(first.pages[1].sink.text.find("<title>GAMES: Games for DOS, page 2 \u2013 File areas</title>"),
              std::string::npos);
}

}  // namespace
}  // namespace qbx::web
