#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class TerminalTest : public test::TuiTest {};

TEST_F(TerminalTest, AnInteractiveModeRefusesATerminalSmallerThanTheScreen) {
    Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess", "", "", {}, false, 0, {}}}));
    const std::vector<std::string> start = {"Finding SearchLight Main Config.", "Initializing File Directory List.",
                                            "Logging Date to Quillbox's log file."};
    struct Case {
        int cols, rows;
        std::vector<std::string> args;
        int exitCode;
        std::string last;
    } cases[] = {
        {80, 24, {}, 1, "Quillbox needs a terminal of at least 80 x 25 for this mode (this one is 80 x 24)."},
        {79, 25, {"/CM"}, 1, "Quillbox needs a terminal of at least 80 x 25 for this mode (this one is 79 x 25)."},
        // A batch mode writes its messages as lines instead.
        {80, 24, {"/CA"}, 0, "Done creating COMMAND FIlE!!"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(bbs.home / "QBX.CF");
        auto pane = Start(c.args, c.cols, c.rows);
        Ended ended;
        ASSERT_TRUE(WaitForEnd(*pane, ended));
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.last;
        std::vector<std::string> lines = start;
        if (c.exitCode == 0) lines.push_back("Creating COMMAND FIlE, please wait.");
        lines.push_back(c.last);
        EXPECT_EQ(ProgramLines(ended), lines);
        ExpectTerminalRestored(*pane, ended);
        EXPECT_EQ(std::filesystem::exists(bbs.home / "QBX.CF"), c.exitCode == 0) << c.last;
    }
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
}

TEST_F(TerminalTest, AnInterruptEndsTheRunInOrderAndPutsTheTerminalBack) {
    Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess", "", "", {}, false, 0, {}}}));
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {{{}, "│ GAMES        │"}, {{"/CM"}, "(R)ewrite or (A)ppend your QBX.Cf?"}};
    const std::string commandFile = ReadText(bbs.home / "QBX.CF");
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        auto pane = Start(c.args);
        ASSERT_TRUE(pane->WaitFor(Shows(c.shown), c.shown));
        pane->Keys({"C-c"});
        Ended ended;
        ASSERT_TRUE(WaitForEnd(*pane, ended));
        EXPECT_EQ(ended.exitCode, 130) << c.shown;
        ExpectTerminalRestored(*pane, ended);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{test::StartEntry()});
    }
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("GAMES") / "FILES.BBS"));
    EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), commandFile);
}

}  // namespace
}  // namespace qbx
