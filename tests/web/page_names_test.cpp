/*
 * Checks how area names become file names that differ from each other and from the site's own
 * files. PageNames remembers the bases it has given out, so the order of the Assign calls decides
 * which area gets the plain name and which a number. PageFileName then adds the page number to a
 * base, and IsPageFileName tells such names from others.
 */
#include "web/page_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qbx::web {
namespace {

TEST(PageNamesTest, AreaNamesBecomeUniqueBases) {
    struct Case {
        const char* what;
        std::vector<std::string> areas, bases;
    } cases[] = {
        {"lower case", {"GAMES", "Utils", "dos_6"}, {"games", "utils", "dos_6"}},
        {"other characters as _", {"ANSI-ART", "C&C", "A.B", "CAF\x90", "A B"}, {"ansi_art", "c_c", "a_b", "caf_", "a_b_2"}},
        {"clashes in the run's order", {"GAMES", "games", "GAMES_2", "Games"}, {"games", "games_2", "games_2_2", "games_3"}},
        {"the site's own pages", {"INDEX", "NEW", "index_2"}, {"index_2", "new_2", "index_2_2"}},
        {"names a system keeps for devices", {"CON", "NUL", "COM1", "LPT9", "COM0"}, {"con_2", "nul_2", "com1_2", "lpt9_2", "com0"}},
        {"an empty name", {"", ""}, {"_", "__2"}},
    };
    // Each case needs its own PageNames, as bases from an earlier case would count as taken. In
    // the third case GAMES_2 finds "games_2" already given to the second area and gets
    // "games_2_2"; Games then finds both "games" and "games_2" taken and gets "games_3".
    for (const Case& c : cases) {
        PageNames names;
        std::vector<std::string> bases;
        for (const std::string& a : c.areas) bases.push_back(names.Assign(a));
        EXPECT_EQ(bases, c.bases) << c.what;
    }
}

TEST(PageNamesTest, NoPageNameCollidesWithAnotherOrWithTheSitesFiles) {
    // Names chosen to collide: a dash (which a page number uses), a trailing number,
    // the names of the site's own files.
    const std::vector<std::string> areas = {"GAMES", "GAMES-2", "GAMES_2", "GAMES2", "GAMES-", "INDEX", "NEW", "FILES",
                                            "QUILLBOX", "GAMES_2_2", "-2", "2", "GAMES.HTML", "NEW-2"};
    PageNames names;
    // The set starts with the site's own files, so a page that takes one of their names fails in
    // the same way as two equal pages.
    std::set<std::string> files = {std::string(kIndexPage), std::string(kNewFilesPage), std::string(kFilesJson),
                                   std::string(kStyleSheet), std::string(kScript)};
    const std::size_t own = files.size();
    for (const std::string& a : areas) {
        const std::string base = names.Assign(a);
        // Page 1 has no number in its name, so both forms are tried. A dash in an area's name
        // becomes '_', which leaves "games-2.html" to page 2 of GAMES, while GAMES-2 starts at
        // "games_2.html".
        for (uint32_t page : {1u, 2u, 3u, 10u, 123u}) {
            const std::string file = PageFileName(base, page);
            EXPECT_TRUE(files.insert(file).second) << a << " page " << page << ": " << file;
            EXPECT_TRUE(IsPageFileName(file)) << file;
        }
    }
    // The factor 5 is the number of pages tried for each area above, so the two must change
    // together: 14 areas add 70 names.
    EXPECT_EQ(files.size(), own + areas.size() * 5);
}

// The last number is beyond a signed 32-bit integer, so it would come out negative if it were
// formatted as one.
TEST(PageNamesTest, PageFileNames) {
    EXPECT_EQ(PageFileName("games", 1), "games.html");
    EXPECT_EQ(PageFileName("games", 2), "games-2.html");
    EXPECT_EQ(PageFileName("games", 4000000000u), "games-4000000000.html");
}

// A number after the dash must be one that PageFileName would write: 2 or more, with no leading
// zero. "games-1.html" is refused because page 1 is "games.html".
TEST(PageNamesTest, WhatCountsAsAPageOfThisProgram) {
    struct Case {
        const char* name;
        bool page;
    } cases[] = {
        {"games.html", true}, {"games-2.html", true}, {"games_2-31.html", true}, {"index.html", true},
        {"new.html", true},   {"games-1.html", false}, {"games-02.html", false}, {"games-.html", false},
        {"Games.html", false}, {"games.htm", false},   {".html", false},        {"-2.html", false},
        {"my page.html", false}, {"files.json", false}, {"quillbox.css", false}, {"games-2-3.html", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPageFileName(c.name), c.page) << c.name;
}

// Neither half is enough alone: the second text has the generator element with another name, the
// third the program's name outside such an element.
TEST(PageNamesTest, TheGeneratorMark) {
    EXPECT_TRUE(CarriesGeneratorMark("<head>\n<meta name=\"generator\" content=\"quillbox 1.1.0\">\n"));
    EXPECT_FALSE(CarriesGeneratorMark("<meta name=\"generator\" content=\"another 2.0\">"));
    EXPECT_FALSE(CarriesGeneratorMark("<p>quillbox wrote the lists</p>"));
}

}  // namespace
}  // namespace qbx::web
