// Both interactive modes on a terminal of 80 x 24, the size xterm and most SSH clients
// start with: rows 1 to 24 of the screen, the pick lists ending at row 24.
#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class SmallTerminalTest : public test::TuiTest {
protected:
    // Areas AREA01 to AREA30, more than either pick list shows at once.
    void MakeAreas() {
        testkit::DemoBbsSpec plan;
        for (int i = 1; i <= 30; ++i) {
            testkit::DemoArea a;
            a.name = std::string("AREA") + (i < 10 ? "0" : "") + std::to_string(i);
            a.title = "Area number " + std::to_string(i);
            a.files = {{"F" + std::to_string(i) + ".ZIP", "file " + std::to_string(i), "", "", {}, false, 0, {}}};
            plan.areas.push_back(a);
        }
        Make(plan);
    }
    static std::string Item(int area) {
        std::string s = std::string(" AREA") + (area < 10 ? "0" : "") + std::to_string(area);
        s.resize(14, ' ');
        return s;
    }
};

TEST_F(SmallTerminalTest, ManualModeShowsRowsOneTo24AndWritesTheListUnderAnEditedName) {
    MakeAreas();
    auto pane = Start({}, 80, 24);
    // The pick list's pop-up ends on the last row; its shadow and the notice line, on
    // row 25 alone, are not shown.
    auto pickList = [](int row) {
        return [row](const test::PaneScreen& s) {
            return s.Rows() == 24 && s.Find(1, "SearchLight File Description Extractor") == 22 &&
                   s.Text(32, 24, 16) == "└──────────────┘" && s.AttrOf(33, row, 14) == 0x71;
        };
    };
    ASSERT_TRUE(pane->WaitFor(pickList(3), "the pick list"));
    const test::PaneScreen& s = pane->Last();
    EXPECT_EQ(s.Text(33, 3, 14), Item(1));
    EXPECT_EQ(s.Text(33, 23, 14), Item(21)) << "21 areas in view, as on 25 rows";
    EXPECT_EQ(s.Text(1, 13, 1) + s.Text(80, 13, 1), "╚╝");
    EXPECT_EQ(s.Find(24, "For the latest version"), 0);
    // Past the last area in view the list scrolls.
    pane->Repeat("Down", 22);
    ASSERT_TRUE(pane->WaitFor(pickList(23), "the highlight on AREA23"));
    EXPECT_EQ(pane->Last().Text(33, 23, 14), Item(23));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->WaitFor(Shows("C:\\FILES\\AREA23\\FILES.BBS"), "the default name"));
    // The terminal's Ctrl-W reaches the field: the file name goes, the directory stays.
    pane->Keys({"C-w"});
    pane->Type("NEW.LST");
    ASSERT_TRUE(pane->WaitFor(Shows("C:\\FILES\\AREA23\\NEW.LST "), "the edited name"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->WaitFor(pickList(23), "the pick list again"));
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    EXPECT_EQ(ReadText(bbs.FilesDir("AREA23") / "NEW.LST"),
              List("AREA23", First("F23.ZIP", 0, "00-00-1980", "file 23"), 1));
}

TEST_F(SmallTerminalTest, TheBuildersPickListEndsAtTheLastRowShownAndScrollsAsBefore) {
    MakeAreas();
    struct Case {
        int rows;
        int areaRow;           // where AREA22 stands once highlighted
        std::string second;    // row 2 then
        std::string last;      // the screen's last row then
    } cases[] = {
        // 23 items in view: AREA22 is the 23rd, no scrolling yet.
        {25, 24, " All areas    ", Item(22)},
        // One fewer: the list has scrolled by one, and row 24 is the list's end.
        {24, 23, Item(1), std::string(14, ' ')},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(bbs.home / "QBX.CF");
        auto pane = Start({"/CM"}, 80, c.rows);
        ASSERT_TRUE(pane->WaitFor(Shows("Last dir picked: None"), "the pick screen")) << c.rows;
        pane->Repeat("Down", 22);
        ASSERT_TRUE(pane->WaitFor([&](const test::PaneScreen& s) { return s.AttrOf(2, c.areaRow, 14) == 0x1F; },
                                  "the highlight on AREA22"))
            << c.rows;
        const test::PaneScreen& s = pane->Last();
        EXPECT_EQ(s.Rows(), c.rows);
        EXPECT_EQ(s.Text(2, c.areaRow, 14), Item(22)) << c.rows;
        EXPECT_EQ(s.Text(2, 2, 14), c.second) << c.rows;
        EXPECT_EQ(s.Text(2, 24, 14), c.last) << c.rows;
        pane->Keys({"Enter"});
        ASSERT_TRUE(pane->WaitFor(Shows("Last dir picked: AREA22"), "the pick")) << c.rows;
        pane->Keys({"Escape"});
        ASSERT_TRUE(EndsWith(*pane, 0));
        EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), testkit::FormatCommandEntry(bbs.commandEntries[21])) << c.rows;
    }
}

}  // namespace
}  // namespace qbx
