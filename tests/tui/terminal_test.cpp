/*
 * Checks how the program treats its terminal: refusing a window that is too small, leaving the
 * final screen whole, and restoring the settings after Ctrl-C. Each test makes a one-area BBS and
 * walks a table of cases, with a fresh tmux pane per case. Two tests read the exit code and stty
 * settings from the report printed by the fixture's script; the other uses StartAlone, because
 * that report would itself scroll the screen.
 */
#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class TerminalTest : public test::TuiTest {};

TEST_F(TerminalTest, AnInteractiveModeRefusesATerminalSmallerThanTheScreen) {
    Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess", "", "", {}, false, 0, {}}}));
    const std::vector<std::string> start = {"Finding SearchLight Main Config.", "Initializing File Directory List.",
                                            "Logging Date to Quillbox's log file."};
    const std::string batch = "quillbox: /CA, /D and /A work in any terminal, and without one.";
    struct Case {
        int cols, rows;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> last;
    } cases[] = {
        {80, 23, {}, 1, {"quillbox: this mode needs a terminal of at least 80 x 24; this one is 80 x 23.", batch}},
        {79, 25, {"/CM"}, 1, {"quillbox: this mode needs a terminal of at least 80 x 24; this one is 79 x 25.", batch}},
        // A batch mode writes its messages as lines instead.
        {80, 23, {"/CA"}, 0, {"Creating COMMAND FIlE, please wait.", "Done creating COMMAND FIlE!!"}},
    };
    for (const Case& c : cases) {
        // The cases share one BBS home, so with the file gone first, its presence below can only
        // come from this run.
        std::filesystem::remove(bbs.home / "QBX.CF");
        auto pane = Start(c.args, c.cols, c.rows);
        Ended ended;
        ASSERT_TRUE(WaitForEnd(*pane, ended));
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.last[0];
        std::vector<std::string> lines = start;
        lines.insert(lines.end(), c.last.begin(), c.last.end());
        // These lines are joined ones, so a wrapped message would still pass here; the capture
        // below catches that.
        EXPECT_EQ(ProgramLines(ended), lines);
        // Each line fits the window: the pane shows it on one row of its own.
        const test::PaneScreen s = pane->Capture();
        for (const std::string& l : c.last) {
            // The refusal is 78 characters long, one under the 79 columns of the narrowest case.
            EXPECT_LT(l.size(), static_cast<std::size_t>(c.cols)) << l;
            bool own = false;
            for (int y = 1; y <= s.Rows(); ++y) own = own || s.Row(y) == l;
            EXPECT_TRUE(own) << l << "\n" << s.Dump();
        }
        ExpectTerminalRestored(*pane, ended);
        EXPECT_EQ(std::filesystem::exists(bbs.home / "QBX.CF"), c.exitCode == 0) << c.last[0];
    }
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
}

// The expected endRow is 26, or the window's last row when it has fewer: 26 for 27 and 30 rows, 25
// for 25, 24 for 24. A scroll would push the text of row 1 off the top.
TEST_F(TerminalTest, TheFinalScreenStaysWholeAndOnlyATallerWindowGetsTheLineBelowIt) {
    Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess", "", "", {}, false, 0, {}}}));
    struct Case {
        std::vector<std::string> args;
        int rows;
        int endRow;  // where the cursor was left
        int row;
        std::string text;  // a row of the final screen that must stay where it was
    } cases[] = {
        {{"/CA"}, 25, 25, 1, "Creating COMMAND FIlE, please wait."},
        {{"/CA"}, 30, 26, 1, "Creating COMMAND FIlE, please wait."},
        {{"/CA"}, 24, 24, 1, "Creating COMMAND FIlE, please wait."},
        {{"/D"}, 25, 25, 1, "                     SearchLight File Description Extractor"},
        {{"/D"}, 27, 26, 1, "                     SearchLight File Description Extractor"},
        // Rows 1 to 24 of the screen, the last one cleared for what comes after.
        {{"/D"}, 24, 24, 1, "                     SearchLight File Description Extractor"},
    };
    for (const Case& c : cases) {
        auto pane = StartAlone(c.args, 80, c.rows);
        ASSERT_TRUE(pane->WaitFor(Shows("== exit "), "the end"));
        const test::PaneScreen& s = pane->Last();
        EXPECT_EQ(s.Row(c.row), c.text) << c.args[0] << " on " << c.rows << " rows\n" << s.Dump();
        EXPECT_EQ(s.Row(c.endRow), "== exit 0") << c.args[0] << " on " << c.rows << " rows\n" << s.Dump();
        if (c.args[0] == "/CA") {
            EXPECT_EQ(s.Row(2), "Done creating COMMAND FIlE!!");
        }
    }
}

TEST_F(TerminalTest, AnInterruptEndsTheRunInOrderAndPutsTheTerminalBack) {
    Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess", "", "", {}, false, 0, {}}}));
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {{{}, "│ GAMES        │"}, {{"/CM"}, "(R)ewrite or (A)ppend your QBX.Cf?"}};
    // Kept for the comparison after both runs: an interrupt at the rewrite-or-append question must
    // leave the file unchanged.
    const std::string commandFile = ReadText(bbs.home / "QBX.CF");
    for (const Case& c : cases) {
        // Each round starts without a log, so the single start entry expected below belongs to
        // this run.
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        auto pane = Start(c.args);
        // Ctrl-C is sent once the screen is up; sooner, it could arrive before the program had
        // changed the terminal.
        ASSERT_TRUE(pane->WaitFor(Shows(c.shown), c.shown));
        pane->Keys({"C-c"});
        Ended ended;
        ASSERT_TRUE(WaitForEnd(*pane, ended));
        // 128 plus 2, the number of SIGINT, as shells report it.
        EXPECT_EQ(ended.exitCode, 130) << c.shown;
        ExpectTerminalRestored(*pane, ended);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{test::StartEntry()});
    }
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
    EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), commandFile);
}

}  // namespace
}  // namespace qbx
