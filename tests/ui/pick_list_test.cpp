/*
 * Drives a pick list of file areas with scripted keys and checks the area name it returns, its
 * three result flags and the screens recorded when keys are read. The list is used in two layouts:
 * inside a pop-up, with the areas followed by Quit, and at the left of the whole screen, with "All
 * areas" on top as well. The highlight belongs to the list object and outlasts a pick, so later
 * picks in a test go on from where the last one ended. A recorded screen shows the effect of the
 * keys before it, not of the key being read.
 */
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "area_fixture.h"

namespace qbx::test {
namespace {

// In name order and with five different first letters, so a letter jump has one possible target.
const std::vector<std::string> kFive{"ALPHA", "BETA", "DELTA", "GAMMA", "OMEGA"};

struct PickListTest : AreaFixture {
    // Manual mode: inside the pop-up (32, 2)-(47, 24).
    static void Manual(PickList& l) {
        // Both attributes are equal, so the list has to derive a highlight that can be told apart;
        // for 0x1F the tests expect 0x71.
        l.FirstAttribute = 0x1F;
        l.SecondAttribute = 0x1F;
        // These bounds are the frame around the list, which the list must not draw on. The items
        // get columns 33 to 46 and rows 3 to 23: 21 rows of 14 columns.
        l.LeftColumn = 32;
        l.TopRow = 2;
        l.BottomRow = 24;
        l.OfferAll = false;
    }
    void Manual() { Manual(list); }
    // The command-file builder: the whole screen.
    static void Builder(PickList& l) {
        l.FirstAttribute = 0x0F;
        // Differs from the first attribute and is therefore used as the highlight unchanged.
        l.SecondAttribute = 0x1F;
        l.LeftColumn = 1;
        l.TopRow = 1;
        l.BottomRow = 25;
        l.OfferAll = true;
    }
    void Builder() { Builder(list); }
    std::string Pick(const KeyScript& script) {
        keys.Play(script);
        return list.PickArea().Str();
    }
    // One letter for each flag that is set, so a comparison with "Q" also proves that the other
    // two flags are off.
    std::string Flags() const {
        return std::string(list.QuitChosen ? "Q" : "") + (list.AllChosen ? "A" : "") + (list.ItemChosen ? "I" : "");
    }
    // The item text of a row (14 columns) on the screen seen at key read i.
    std::string Item(std::size_t i, int row) const {
        return RowText(keys.screens.at(i), row, list.LeftColumn + 1, list.LeftColumn + PickList::ItemWidth);
    }
    // An item is drawn with one blank before it and filled with blanks to the full width, so
    // comparing a whole row also finds remains of what was there before.
    static std::string Padded(const std::string& label) {
        std::string s = " " + label;
        s.resize(PickList::ItemWidth, ' ');
        return s;
    }

    PickList list{direct, areas, keys};
};

TEST_F(PickListTest, ManualModeDrawsTheAreasAndQuitInsideThePopUp) {
    LoadAreas(kFive);
    Manual();
    ASSERT_TRUE(list.PickListReady());
    // Filled before the pick, so that a write outside the list's rectangle, on the pop-up's frame
    // for instance, changes a known cell.
    FillPattern();
    const Cells before = rig.video.Cells();
    EXPECT_EQ(Pick(KeyScript().Ext(scan::Down).Enter()), "BETA");
    EXPECT_EQ(Flags(), "I");

    ASSERT_EQ(keys.screens.size(), 2u);
    const Cells& first = keys.screens[0];
    for (int row = 3; row <= 23; ++row) {
        // The five areas take rows 3 to 7 and Quit follows on row 8. The rows down to 23 have to
        // be blanked and must not keep the fill pattern.
        std::string want = row - 3 < 5 ? Padded(kFive[static_cast<std::size_t>(row - 3)]) : row == 8 ? Padded("Quit") : Padded("");
        EXPECT_EQ(Item(0, row), want) << "row " << row;
        for (int x = 33; x <= 46; ++x)
            ASSERT_EQ(AttrAt(first, x, row), row == 3 ? 0x71 : 0x1F) << x << ", " << row;
    }
    EXPECT_TRUE(SameOutside(before, first, 33, 3, 46, 23));
    EXPECT_EQ(AttrAt(keys.screens[1], 33, 3), 0x1F);
    EXPECT_EQ(AttrAt(keys.screens[1], 46, 4), 0x71) << "the highlight moved with Down";
    EXPECT_TRUE(SameOutside(before, rig.video.Cells(), 33, 3, 46, 23));
}

TEST_F(PickListTest, KeysAndTheResultsTheyGive) {
    LoadAreas(kFive);
    struct Case {
        const char* what;
        bool builder;
        KeyScript keys;
        std::string result;
        std::string flags;
    };
    // "All areas" shifts the builder's list by one: a single Down reaches ALPHA there, but BETA in
    // manual mode. Moves stop at both ends and do not wrap, so PgDn on this short list lands on
    // Quit and further Downs stay there.
    const Case cases[] = {
        {"Enter on the first area", false, KeyScript().Enter(), "ALPHA", "I"},
        {"Down twice", false, KeyScript().Ext(scan::Down).Ext(scan::Down).Enter(), "DELTA", "I"},
        {"Up at the top stays", false, KeyScript().Ext(scan::Up).Enter(), "ALPHA", "I"},
        {"End is Quit", false, KeyScript().Ext(scan::End).Enter(), "", "Q"},
        {"End, Up: the last area", false, KeyScript().Ext(scan::End).Ext(scan::Up).Enter(), "OMEGA", "I"},
        {"Down past the end stays on Quit", false,
         KeyScript().Ext(scan::PgDn).Ext(scan::Down).Ext(scan::Down).Enter(), "", "Q"},
        {"PgDn, then Home", false, KeyScript().Ext(scan::PgDn).Ext(scan::Home).Enter(), "ALPHA", "I"},
        {"PgUp at the top", false, KeyScript().Ext(scan::Down).Ext(scan::PgUp).Enter(), "ALPHA", "I"},
        {"Esc is Quit", false, KeyScript().Ext(scan::Down).Esc(), "", "Q"},
        {"a letter jumps", false, KeyScript().Text("g").Enter(), "GAMMA", "I"},
        {"in either case", false, KeyScript().Text("O").Enter(), "OMEGA", "I"},
        {"no area with it: no move", false, KeyScript().Ext(scan::Down).Text("z").Enter(), "BETA", "I"},
        {"other keys do nothing", false, KeyScript().Ext(scan::F1).Ext(scan::Del).Text(" ").Byte(9).Enter(), "ALPHA", "I"},
        // Alt+]'s scan code is Esc's code.
        {"Alt keys do nothing", false,
         KeyScript().Ext(AltScan('q')).Ext(AltScan(']')).Ext(AltScan('\r')).Ext(scan::AltOther).Enter(), "ALPHA", "I"},
        {"builder: Alt keys do nothing", true, KeyScript().Ext(AltScan('q')).Ext(AltScan('a')).Ext(scan::Down).Enter(),
         "ALPHA", "I"},
        {"builder: Enter is All", true, KeyScript().Enter(), "", "A"},
        {"builder: Down is the first area", true, KeyScript().Ext(scan::Down).Enter(), "ALPHA", "I"},
        {"builder: End is Quit", true, KeyScript().Ext(scan::End).Enter(), "", "Q"},
        {"builder: a letter from All", true, KeyScript().Text("d").Enter(), "DELTA", "I"},
        {"builder: Home is All again", true, KeyScript().Text("b").Ext(scan::Home).Enter(), "", "A"},
        {"builder: Esc", true, KeyScript().Esc(), "", "Q"},
    };
    for (const Case& c : cases) {
        PickList one{direct, areas, keys};  // each case from the top of the list
        c.builder ? Builder(one) : Manual(one);
        keys.Play(c.keys);
        EXPECT_EQ(one.PickArea().Str(), c.result) << c.what;
        std::string flags = std::string(one.QuitChosen ? "Q" : "") + (one.AllChosen ? "A" : "") + (one.ItemChosen ? "I" : "");
        EXPECT_EQ(flags, c.flags) << c.what;
        // Name and flags could be right by chance although a key that should be ignored ended the
        // pick. Unread keys give that away.
        EXPECT_TRUE(keys.keys.empty()) << c.what << ": the pick ended before its last key";
    }
}

TEST_F(PickListTest, LetterJumpsGoToTheNextMatchAndRoundAgain) {
    LoadAreas({"CAT1", "CAT2", "CAT3", "DOG", "cow"});
    Manual();
    EXPECT_EQ(Pick(KeyScript().Text("c").Enter()), "CAT2") << "from CAT1 the next C";
    // The search starts after the highlighted item and ignores case: from CAT2 the first c goes to
    // CAT3, the second to cow.
    EXPECT_EQ(Pick(KeyScript().Text("cc").Enter()), "cow") << "the highlight stays from the last pick";
    // From cow, the last area, the search passes over Quit and starts again at the top.
    EXPECT_EQ(Pick(KeyScript().Text("c").Enter()), "CAT1") << "round to the start";
    EXPECT_EQ(Pick(KeyScript().Text("d").Text("d").Enter()), "DOG") << "the only match is itself";
    EXPECT_EQ(Pick(KeyScript().Ext(scan::End).Text("C").Enter()), "CAT1") << "from Quit: the first match";
}

TEST_F(PickListTest, TheBuilderUsesTheWholeScreenAndAVisibleHighlight) {
    LoadAreas(kFive);
    Builder();
    FillPattern();
    const Cells before = rig.video.Cells();
    EXPECT_EQ(Pick(KeyScript().Ext(scan::End).Esc()), "");
    const Cells& first = keys.screens[0];
    // The frame bounds 1 and 25 leave rows 2 to 24. All takes row 2, the areas rows 3 to 7, and
    // Quit comes right after them on row 8.
    EXPECT_EQ(Item(0, 2), Padded("All areas"));
    EXPECT_EQ(Item(0, 3), Padded("ALPHA"));
    EXPECT_EQ(Item(0, 8), Padded("Quit"));
    EXPECT_EQ(Item(0, 24), Padded(""));
    EXPECT_EQ(AttrAt(first, 2, 2), 0x1F);
    EXPECT_EQ(AttrAt(first, 15, 3), 0x0F);
    EXPECT_EQ(AttrAt(keys.screens[1], 2, 8), 0x1F);
    EXPECT_TRUE(SameOutside(before, rig.video.Cells(), 2, 2, 15, 24)) << "column 18 on is the builder's";
}

TEST_F(PickListTest, TheHighlightIsVisibleWhateverTheAttributes) {
    struct Case {
        // With two equal attributes the highlight has the colour halves exchanged and the blink
        // bit cleared: 0x4E becomes 0xE4, then 0x64. The exchange would leave 0x00 and 0x77 as
        // they are, with text and background alike, so 0x70 and 0x07 are expected for them.
        uint8_t first, second, highlight;
    } cases[] = {{0x1F, 0x1F, 0x71}, {0x0F, 0x1F, 0x1F}, {0x07, 0x07, 0x70}, {0x4E, 0x4E, 0x64},
                 {0x00, 0x00, 0x70}, {0x77, 0x77, 0x07}, {0x9F, 0x9F, 0x79}};
    for (const Case& c : cases) {
        list.FirstAttribute = c.first;
        list.SecondAttribute = c.second;
        EXPECT_EQ(list.HighlightAttribute(), c.highlight) << std::hex << int(c.first);
        EXPECT_EQ(list.HighlightAttribute() & 0x80, 0) << "never blinking";
    }
}

TEST_F(PickListTest, AnEmptyListIsNotReadyAndOffersOnlyQuitAndAll) {
    LoadAreas({});
    Manual();
    EXPECT_FALSE(list.PickListReady());
    // Quit is the only item, so neither the letter nor Down has anywhere to move to.
    EXPECT_EQ(Pick(KeyScript().Text("a").Ext(scan::Down).Enter()), "");
    EXPECT_EQ(Flags(), "Q");
    EXPECT_EQ(Item(0, 3), Padded("Quit"));
    Builder();
    EXPECT_EQ(Pick(KeyScript().Enter()), "");
    // The same list ended the pick before with Q, so a lone A also shows that each pick clears the
    // old flags.
    EXPECT_EQ(Flags(), "A");
}

TEST_F(PickListTest, AnIndexEntryWhoseRecordCannotBeReadIsBlankAndCannotBeChosen) {
    LoadAreas(kFive, 3);
    Manual();
    // Two Downs reach the blank row of DELTA. The first Enter there does nothing, so the pick goes
    // on, and the next Down and Enter take GAMMA.
    EXPECT_EQ(Pick(KeyScript().Ext(scan::Down).Ext(scan::Down).Enter().Ext(scan::Down).Enter()), "GAMMA");
    EXPECT_EQ(Flags(), "I");
    EXPECT_EQ(Item(0, 5), Padded(""));
    EXPECT_EQ(Item(0, 6), Padded("GAMMA"));
    EXPECT_EQ(Pick(KeyScript().Ext(scan::Home).Text("d").Enter()), "ALPHA") << "no jump to it";
}

TEST_F(PickListTest, ALargeListScrollsAndReadsOnlyWhatComesIntoView) {
    // 30,000 areas: A0000 to Z..., in name order; the first letter changes every 1,200.
    std::vector<std::string> names;
    // 25 letters, A to Y, with 1,200 areas each. The zero-filled number makes name order the same
    // as number order, so names[i] is item i of the list.
    for (int i = 0; i < 30000; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "%c%05d", 'A' + i / 1200, i);
        names.push_back(name);
    }
    LoadAreas(names);
    Manual();

    // Kept so that only the reads made during the pick are counted, not those from before it.
    const int readsBefore = rig.sys.Calls(Sys::Pread);
    // The highlight goes 0, 21, 22, 43. The view follows just far enough to keep it on the last of
    // the 21 rows, so it starts at item 1, then 2, then 43 - 20 = 23.
    EXPECT_EQ(Pick(KeyScript().Ext(scan::PgDn).Ext(scan::Down).Ext(scan::PgDn).Enter()), names[43]);
    const int reads = rig.sys.Calls(Sys::Pread) - readsBefore;
    EXPECT_LT(reads, 200) << "a screenful and the rows scrolled in, not the whole list";
    // PgDn moves a page of 21 rows: the 22nd area on the last row; Down scrolls by one.
    EXPECT_EQ(Item(1, 3), Padded(names[1]));
    EXPECT_EQ(Item(1, 23), Padded(names[21]));
    EXPECT_EQ(AttrAt(keys.screens[1], 33, 23), 0x71);
    EXPECT_EQ(AttrAt(keys.screens[1], 33, 22), 0x1F);
    EXPECT_EQ(Item(2, 3), Padded(names[2]));
    EXPECT_EQ(Item(2, 23), Padded(names[22]));
    EXPECT_EQ(Item(3, 3), Padded(names[23]));
    EXPECT_EQ(Item(3, 23), Padded(names[43]));

    EXPECT_EQ(Pick(KeyScript().Ext(scan::End).Ext(scan::Up).Enter()), names.back());
    EXPECT_EQ(Item(1, 23), Padded("Quit"));
    EXPECT_EQ(Item(1, 22), Padded(names.back()));
    // With Quit on the last row, 20 rows are left for areas, so the top one is item 30000 - 20 =
    // 29980.
    EXPECT_EQ(Item(1, 3), Padded(names[30000 - 20]));

    // The last pick left the highlight on the final area, so the search goes round to the top. M
    // comes 12 letters after A, which makes its first area item 12 * 1200 = 14400 counted from
    // zero.
    EXPECT_EQ(Pick(KeyScript().Text("m").Enter()), names[12 * 1200]) << "M, the letter of area 14,401";
    EXPECT_EQ(Item(1, 3), Padded(names[12 * 1200])) << "scrolled back so the match is in view";
    EXPECT_EQ(AttrAt(keys.screens[1], 40, 3), 0x71);
    EXPECT_EQ(Pick(KeyScript().Text("b").Enter()), names[1200]) << "round past the end";
    EXPECT_EQ(Pick(KeyScript().Ext(scan::Home).Ext(scan::PgUp).Enter()), names[0]);
}

}  // namespace
}  // namespace qbx::test
