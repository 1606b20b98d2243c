// A dry run on a terminal tells its lines there, which the progress screen would not
// show, and leaves the terminal as it found it.
#include <algorithm>

#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class DryRunTerminalTest : public test::TuiTest {};

TEST_F(DryRunTerminalTest, TellsEachDirectoryOnTheTerminalInsteadOfTheProgressScreen) {
    Make(testkit::SampleBbs());
    auto pane = Start({"/D", "-n"});
    Ended ended;
    ASSERT_TRUE(WaitForEnd(*pane, ended));
    EXPECT_EQ(ended.exitCode, 0);
    ExpectTerminalRestored(*pane, ended);
    const std::string games =
        "GAMES: 3 files, would change, " + (bbs.FilesDir("GAMES") / "FILES.BBS").string() + ", 1 not on disk";
    EXPECT_NE(std::find(ended.lines.begin(), ended.lines.end(), games), ended.lines.end()) << pane->Capture().Dump();
}

}  // namespace
}  // namespace qbx
