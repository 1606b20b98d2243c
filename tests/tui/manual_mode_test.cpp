#include "tui/tui_fixture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace qbx {
namespace {

using testkit::DemoFile;

// The bytes typed at a terminal that its program has not read yet; -1 when the
// terminal cannot be asked.
int UnreadInput(const std::string& tty) {
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int n = -1;
    if (::ioctl(fd, FIONREAD, &n) != 0) n = -1;
    ::close(fd);
    return n;
}

class ManualModeTest : public test::TuiTest {
protected:
    void SetUp() override {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea games, uploads, utils;
        games.name = "GAMES";
        games.title = "Games for DOS";
        games.files = {
            {"CHESS.ZIP", "Chess with a strong opponent", "Plays at club level.", "", {}, true, 48213,
             {1994, 3, 2, 21, 14, 6}},
            {"DOOM.ZIP", "The shareware episode", "", "", {"Rip and tear.", "0", "Needs a 386."}, true, 2394112,
             {1993, 12, 10, 0, 1, 0}},
            {"TETRIS.ARJ", "Falling blocks", "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}},
        };
        uploads.name = "UPLOADS";
        uploads.title = "New uploads";
        utils.name = "UTILS";
        utils.title = "Utilities";
        utils.files = {{"LIST77.ZIP", "The file viewer", "Version 7.7", "with hex mode", {}, true, 93001,
                        {1995, 6, 30, 9, 30, 0}}};
        plan.areas = {games, uploads, utils};
        Make(plan);
    }

    static std::string GamesList() {
        return List("GAMES",
                    First("CHESS.ZIP", 48213, "03-02-1994", "Chess with a strong opponent") +
                        More("Plays at club level.") +
                        First("DOOM.ZIP", 2394112, "12-10-1993", "The shareware episode") + More("Rip and tear.") +
                        More("Needs a 386.") + "\r\n" + First("TETRIS.ARJ", 0, "00-00-1980", "Falling blocks"),
                    3);
    }
    static std::string UtilsList() {
        return List("UTILS",
                    First("LIST77.ZIP", 93001, "06-30-1995", "The file viewer") + More("Version 7.7") +
                        More("with hex mode"),
                    1);
    }

    // The pick list in its pop-up, with the highlight on the area of that row (3 is
    // the first area), drawn down to the bottom row: a busy machine may show a
    // screen half sent.
    static std::function<bool(const test::PaneScreen&)> PickListOn(int row) {
        return [row](const test::PaneScreen& s) {
            return s.Text(32, 3, 16) == "│ GAMES        │" && s.Text(32, 6, 16) == "│ Quit         │" &&
                   s.AttrOf(33, row, 14) == 0x71 && s.Text(32, 24, 16) == "└──────────────┘" &&
                   s.Find(25, "For the latest version") != 0;
        };
    }
    // The " Save as " pop-up holding that name.
    static std::function<bool(const test::PaneScreen&)> SaveAs(const std::string& name) {
        return [name](const test::PaneScreen& s) {
            return s.Find(13, " Save as ") != 0 && s.Text(4, 14, static_cast<int>(name.size()) + 1) == name + " ";
        };
    }
};

TEST_F(ManualModeTest, QuitAtTheFirstPickWritesNothingAndClearsTheScreen) {
    // The Quit item, and Esc, which is Quit too.
    for (const std::vector<std::string>& quit : {std::vector<std::string>{"End", "Enter"}, {"Escape"}}) {
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        auto pane = Start({});
        ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list"));
        const test::PaneScreen& s = pane->Last();

        // The title screen behind the pop-ups.
        EXPECT_EQ(s.Find(1, "SearchLight File Description Extractor"), 22);
        EXPECT_EQ(s.AttrOf(22, 1, 11), 0x74);
        EXPECT_EQ(s.AttrOf(33, 1, 27), 0x71);
        EXPECT_EQ(s.Text(1, 2, 3), "░░░");
        EXPECT_EQ(s.AttrOf(1, 2, 3), 0x71);
        EXPECT_EQ(s.Find(25, "For the latest version of this program, freq QUILLBOX from "), 7);
        EXPECT_EQ(s.AttrOf(7, 25, 20), 0x70);
        // The titled pop-up: a double frame, white on blue, from row 3 to row 13.
        EXPECT_EQ(s.Text(1, 3, 2) + s.Text(80, 3, 1) + s.Text(1, 13, 1) + s.Text(80, 13, 1), "╔═╗╚╝");
        EXPECT_EQ(s.AttrOf(1, 3, 20), 0x1F);
        EXPECT_EQ(s.Text(1, 8, 1) + s.Text(80, 8, 1), "║║");
        // The pick list's own pop-up, a single frame from (32, 2) to (47, 24) with
        // its shadow, the areas in index order and Quit after them.
        EXPECT_EQ(s.Text(32, 2, 16), "┌──────────────┐");
        EXPECT_EQ(s.Text(32, 24, 16), "└──────────────┘");
        for (int row = 3; row <= 23; ++row) EXPECT_EQ(s.Text(32, row, 1) + s.Text(47, row, 1), "││") << row;
        EXPECT_EQ(s.AttrOf(48, 3, 2), 0x08);
        EXPECT_EQ(s.Text(33, 4, 14), " UPLOADS      ");
        EXPECT_EQ(s.Text(33, 5, 14), " UTILS        ");
        EXPECT_EQ(s.Text(33, 7, 14), std::string(14, ' '));
        EXPECT_EQ(s.AttrOf(33, 4, 14), 0x1F);

        pane->Keys(quit);
        Ended ended;
        ASSERT_TRUE(WaitForEnd(*pane, ended));
        EXPECT_EQ(ended.exitCode, 0);
        for (const std::string& line : ProgramLines(ended)) EXPECT_EQ(line, "");
        ExpectTerminalRestored(*pane, ended);
        for (const char* area : {"GAMES", "UPLOADS", "UTILS"})
            EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir(area) / "FILES.BBS")) << area;
        EXPECT_EQ(LogMessages(), std::vector<std::string>{test::StartEntry()});
    }
}

TEST_F(ManualModeTest, TheDefaultNameGivesTheAreaItsFilesBbs) {
    // On a terminal larger than the screen the program uses its top left 80 x 25.
    struct Size {
        int cols, rows;
    } sizes[] = {{80, 25}, {120, 40}};
    for (const Size& size : sizes) {
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        std::filesystem::remove(bbs.FilesDir("GAMES") / "FILES.BBS");
        auto pane = Start({}, size.cols, size.rows);
        ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list")) << size.cols;
        pane->Keys({"Enter"});
        ASSERT_TRUE(pane->WaitFor(SaveAs("C:\\FILES\\GAMES\\FILES.BBS"), "the default name"));
        const test::PaneScreen& s = pane->Last();
        // With the pick list gone the titled pop-up shows its title.
        EXPECT_NE(s.Find(3, "SL File Decription Manual-Extraction"), 0);
        EXPECT_EQ(s.Find(17, "By Orvanex"), 27);
        EXPECT_EQ(s.Text(2, 13, 1) + s.Text(78, 13, 1) + s.Text(2, 15, 1) + s.Text(78, 15, 1), "┌┐└┘");
        EXPECT_EQ(s.AttrOf(4, 14, 74), 0x1F);
        // The cursor stands after the name, shown.
        EXPECT_EQ(pane->Format("#{cursor_x} #{cursor_y} #{cursor_flag}"), "27 13 1");
        if (size.cols > 80) {
            for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.LastUsedColumn(row), 80) << row;
            for (int row = 26; row <= size.rows; ++row) EXPECT_EQ(s.LastUsedColumn(row), 0) << row;
        }

        pane->Keys({"Enter"});
        // The next cycle's pick list comes once the list is written and closed.
        ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list again"));
        pane->Keys({"Escape"});
        ASSERT_TRUE(EndsWith(*pane, 0));
        EXPECT_EQ(FilesBbs("GAMES"), GamesList());
        EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Processing Dir : GAMES",
                                                           "Done Processing Dir : GAMES", "GAMES: 1 file not on disk"}));
    }
}

TEST_F(ManualModeTest, AnInvalidNameIsRefusedAndAnotherOneAskedFor) {
    auto pane = Start({});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->WaitFor(SaveAs("C:\\FILES\\GAMES\\FILES.BBS"), "the default name"));
    // A directory that does not exist, put in before the file name.
    pane->Repeat("Left", 9);
    pane->Type("NOSUCH\\");
    ASSERT_TRUE(pane->WaitFor(SaveAs("C:\\FILES\\GAMES\\NOSUCH\\FILES.BBS"), "the edited name"));
    pane->Keys({"Enter"});
    // The message stands on the status row, where the pop-up that asks again with the
    // default name does not cover it.
    ASSERT_TRUE(pane->WaitFor(
        [](const test::PaneScreen& s) {
            return s.Find(11, "Invalid file name or path") == 3 && SaveAs("C:\\FILES\\GAMES\\FILES.BBS")(s);
        },
        "the message and the default name again"));

    // The drive letter in lower case, FILES made LIST, BBS overwritten with TXT.
    pane->Keys({"Home", "DC"});
    pane->Type("c");
    pane->Keys({"End"});
    pane->Repeat("Left", 4);
    pane->Repeat("BSpace", 5);
    pane->Type("LIST");
    pane->Keys({"Right", "IC"});
    pane->Type("TXT");
    ASSERT_TRUE(pane->WaitFor(SaveAs("c:\\FILES\\GAMES\\LIST.TXT"), "the second name"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list again"));
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    EXPECT_EQ(ReadText(bbs.FilesDir("GAMES") / "LIST.TXT"), GamesList());
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "NOSUCH"));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Processing Dir : GAMES",
                                                       "Done Processing Dir : GAMES", "GAMES: 1 file not on disk"}));
}

TEST_F(ManualModeTest, EscEscInTheNameFieldKeepsTheAreasListAndGoesBackToThePickList) {
    // A list from before, in bytes no run of the program would write.
    const std::string before = "An older list\r\n\x82\xE1\x7F no trailer";
    testkit::WriteFileBytes(bbs.FilesDir("GAMES") / "FILES.BBS", before);
    auto pane = Start({});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->WaitFor(SaveAs("C:\\FILES\\GAMES\\FILES.BBS"), "the default name"));
    // Alt-b is neither taken for Esc and b nor typed in.
    pane->Keys({"M-b"});
    pane->Type("X");
    ASSERT_TRUE(pane->WaitFor(SaveAs("C:\\FILES\\GAMES\\FILES.BBSX"), "the edited name"));
    // Both in one write: the first puts the default back, the second leaves the field.
    pane->Keys({"Escape", "Escape"});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list again"));
    EXPECT_EQ(pane->Last().Find(13, " Save as "), 0);
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    EXPECT_EQ(ReadText(bbs.FilesDir("GAMES") / "FILES.BBS"), before);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{test::StartEntry()});
}

TEST_F(ManualModeTest, AnAreaWhoseListCannotBeOpenedIsReportedAndTheNextPickFollows) {
    std::filesystem::remove(bbs.dirsDir / "GAMES.SL2");
    std::filesystem::remove(bbs.dirsDir / "GAMES.EDF");
    auto pane = Start({});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list"));
    pane->Keys({"Enter"});
    // Shown on the status row, the screen standing still around it. What kept it
    // closed stands on the row below: the file's host path and the cause.
    const std::string problem = "GAMES not written: C:\\BBS\\DIRS\\GAMES.SL2 (" +
                                (bbs.dirsDir / "GAMES.SL2").string() + "): file not found";
    const std::string detail = (bbs.dirsDir / "GAMES.SL2").string() + ": file not found";
    ASSERT_LE(detail.size(), 77u) << "a test directory this long makes the path shortened";
    ASSERT_TRUE(pane->WaitFor(
        [&](const test::PaneScreen& s) {
            return s.Find(11, "Error: could not open directory GAMES") == 3 && s.Find(12, detail) == 3;
        },
        "the message"));
    EXPECT_EQ(pane->Last().Find(1, "SearchLight File Description Extractor"), 22);
    EXPECT_EQ(pane->Last().Text(1, 13, 1), "╚");
    // In the box's colours, white on blue, both of them.
    EXPECT_EQ(pane->Last().AttrOf(3, 11, 37), 0x1F);
    EXPECT_EQ(pane->Last().AttrOf(3, 12, 70), 0x1F);
    pane->Keys({"Escape"});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list again"));
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 3));
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), problem}));
}

TEST_F(ManualModeTest, AResizedWindowIsDrawnAnewAndATooSmallOneWaitsWithTheKeysTyped) {
    auto pane = Start({});
    ASSERT_TRUE(pane->WaitFor(PickListOn(3), "the pick list"));
    const std::string request = "Please make the window at least 80 x 24 (it is 70 x 20)";
    pane->Resize(70, 20);
    ASSERT_TRUE(pane->WaitFor(
        [&](const test::PaneScreen& s) {
            bool rest = true;
            for (int y = 2; y <= s.Rows(); ++y) rest = rest && s.Row(y).empty();
            return s.Row(1) == request && rest;
        },
        "the request alone"));
    // Typed while the window is too small: kept for the pick list. Once the window is
    // smaller still and the request for that size is drawn alone, the program has been
    // round its wait with the keys typed, which stay unread in the terminal.
    pane->Keys({"Down", "Down"});
    const std::string smaller = "Please make the window at least 80 x 24 (it is 72 x 21)";
    pane->Resize(72, 21);
    ASSERT_TRUE(pane->WaitFor(
        [&](const test::PaneScreen& s) {
            bool rest = true;
            for (int y = 2; y <= s.Rows(); ++y) rest = rest && s.Row(y).empty();
            return s.Row(1) == smaller && rest;
        },
        "the request alone, for the smaller window"));
    EXPECT_EQ(UnreadInput(pane->Format("#{pane_tty}")), 6) << "both keys (ESC [ B) wait unread";
    EXPECT_EQ(pane->Capture().Row(1), smaller) << "nothing drawn until the window is large enough";

    for (auto [cols, rows] : {std::pair{100, 30}, std::pair{90, 26}}) {
        pane->Resize(cols, rows);
        ASSERT_TRUE(pane->WaitFor(
            [&](const test::PaneScreen& s) {
                if (!PickListOn(5)(s) || s.Find(1, "SearchLight File Description Extractor") != 22) return false;
                // Every row once, where it belongs, and nothing beside or below the screen.
                int games = 0;
                for (int y = 1; y <= s.Rows(); ++y) {
                    if (s.Find(y, "GAMES") != 0) ++games;
                    if (s.LastUsedColumn(y) > 80 || (y > 25 && s.LastUsedColumn(y) != 0)) return false;
                }
                return games == 1 && s.Row(25).find("For the latest version") != std::string::npos;
            },
            "the whole screen at " + std::to_string(cols) + " x " + std::to_string(rows)));
    }
    pane->Keys({"Escape"});
    Ended ended;
    ASSERT_TRUE(WaitForEnd(*pane, ended));
    EXPECT_EQ(ended.exitCode, 0);
    ExpectTerminalRestored(*pane, ended);
}

TEST_F(ManualModeTest, SeveralAreasInOneRunEachCountFromZero) {
    auto pane = Start({});
    // GAMES; then UTILS, two rows down from where the highlight stayed; then the
    // empty UPLOADS, found by its letter from UTILS round the list, whose name is
    // edited, put back with Esc and taken.
    struct Pick {
        std::vector<std::string> keys;
        int row;
        std::string name;
        std::string typed;
    } picks[] = {{{}, 3, "GAMES", ""}, {{"Down", "Down"}, 5, "UTILS", ""}, {{"u"}, 4, "UPLOADS", "X"}};
    int at = 3;
    for (const Pick& p : picks) {
        ASSERT_TRUE(pane->WaitFor(PickListOn(at), "the pick list")) << p.name;
        if (!p.keys.empty()) pane->Keys(p.keys);
        ASSERT_TRUE(pane->WaitFor(PickListOn(p.row), "the highlight on " + p.name));
        at = p.row;
        pane->Keys({"Enter"});
        const std::string name = "C:\\FILES\\" + p.name + "\\FILES.BBS";
        ASSERT_TRUE(pane->WaitFor(SaveAs(name), "the default name"));
        if (p.typed.empty()) {
            pane->Keys({"Enter"});
        } else {
            pane->Keys({"Left", "BSpace"});
            pane->Type(p.typed);
            ASSERT_TRUE(pane->WaitFor(SaveAs(name.substr(0, name.size() - 2) + p.typed + "S"), "the edited name"));
            // Esc puts the default name back and stays in the field; Enter takes it.
            pane->Keys({"Escape"});
            ASSERT_TRUE(pane->WaitFor(SaveAs(name + " "), "the default name put back"));
            pane->Keys({"Enter"});
        }
    }
    ASSERT_TRUE(pane->WaitFor(PickListOn(4), "the pick list at the end"));
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    EXPECT_EQ(FilesBbs("GAMES"), GamesList());
    EXPECT_EQ(FilesBbs("UTILS"), UtilsList());
    EXPECT_EQ(FilesBbs("UPLOADS"), List("UPLOADS", "", 0));
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{test::StartEntry(), "Processing Dir : GAMES", "Done Processing Dir : GAMES",
                                        "GAMES: 1 file not on disk", "Processing Dir : UTILS", "Done Processing Dir : UTILS",
                                        "Processing Dir : UPLOADS", "Done Processing Dir : UPLOADS"}));
}

}  // namespace
}  // namespace qbx
