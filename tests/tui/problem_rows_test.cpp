// What the screens show when a list cannot be written: the batch progress box keeps
// its frame and says on its status row what happened, and says it again on standard
// error once the screen is left; manual mode names the file and the cause on the row
// below its message, until a key is pressed or three seconds have passed.
#include <chrono>
#include <thread>

#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class ProblemRowsTest : public test::TuiTest {
protected:
    // What the program's own messages on standard error start with.
    const std::string kPrefix = "quillbox: ";

    // GAMES with one file not on disk, BROKEN without its file list, UTILS.
    void MakeBbs(const std::string& brokenDataPath = "") {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea games, broken, utils;
        games.name = "GAMES";
        games.title = "Games";
        games.files = {{"CHESS.ZIP", "Chess", "", "", {}, true, 100, {1994, 3, 2, 21, 14, 6}},
                       {"GONE.ZIP", "Not on disk", "", "", {}, false, 0, {}}};
        broken.name = "BROKEN";
        broken.title = "No file list";
        broken.writeFileList = false;
        broken.dataPath = brokenDataPath;
        utils.name = "UTILS";
        utils.title = "Utilities";
        utils.files = {{"LIST.ZIP", "Viewer", "", "", {}, true, 200, {1995, 6, 30, 9, 30, 0}}};
        plan.areas = {broken, games, utils};
        plan.writeCommandFile = true;
        Make(plan);
    }

    // The program with its standard error in a file, so that the pane shows only its
    // screen, and the exit code written where the program left the cursor.
    std::unique_ptr<test::TmuxPane> StartErrorsToFile(const std::vector<std::string>& args, int rows) {
        std::string script = bbs.driveVariable + "=" + Quote(bbs.root.string()) + " " + Quote(program);
        for (const std::string& a : args) script += " " + Quote(a);
        script += " 2>" + Quote((dir / "stderr.txt").string()) + "\nprintf '== exit %s' \"$?\"\nexec sleep 600\n";
        testkit::WriteFileBytes(dir / "batch.sh", script);
        return std::make_unique<test::TmuxPane>(dir.Path().string(), bbs.home.string(),
                                                "/bin/sh " + Quote((dir / "batch.sh").string()), 80, rows);
    }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        std::string text = ReadText(dir / "stderr.txt");
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
    static std::string Padded(std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    }
    // The box's double frame from row 3 to row 13, unbroken.
    static void ExpectFrameWhole(const test::PaneScreen& s) {
        EXPECT_EQ(s.Text(1, 3, 1) + s.Text(80, 3, 1) + s.Text(1, 13, 1) + s.Text(80, 13, 1), "╔╗╚╝") << s.Dump();
        for (int row = 4; row <= 12; ++row)
            EXPECT_EQ(s.Text(1, row, 1) + s.Text(80, row, 1), "║║") << "row " << row << "\n" << s.Dump();
    }
};

TEST_F(ProblemRowsTest, TheProgressBoxStaysWholeAndWhatHappenedIsToldAfterTheScreen) {
    struct Case {
        std::vector<std::string> args;
        int rows;
        std::vector<std::string> told;  // in this order, each a line of standard error
    } cases[] = {
        {{"/D"}, 25, {"BROKEN not written", "1 of 3 directories not written"}},
        {{"/D"}, 24, {"BROKEN not written", "1 of 3 directories not written"}},
        {{"/D", "/STYLE=DATED"}, 25, {"BROKEN not written", "not on disk", "1 of 3 directories not written"}},
    };
    for (const Case& c : cases) {
        MakeBbs();
        auto pane = StartErrorsToFile(c.args, c.rows);
        ASSERT_TRUE(pane->WaitFor(Shows("== exit "), "the end")) << c.rows;
        const test::PaneScreen& s = pane->Last();
        const std::string what = c.args.back() + " on " + std::to_string(c.rows) + " rows";
        // Nothing scrolled, nothing written outside the box, and the exit code on the
        // last row, which the end cleared.
        EXPECT_EQ(s.Find(1, "SearchLight File Description Extractor"), 22) << what << "\n" << s.Dump();
        ExpectFrameWhole(s);
        EXPECT_EQ(s.Row(c.rows), "== exit 3") << what;
        for (int row = 14; row <= std::min(24, c.rows - 1); ++row)
            for (int x = 1; x <= 80; ++x)
                if (row != 17 || x < 27 || x > 36) {
                    EXPECT_EQ(s.Text(x, row, 1), "░") << what << " (" << x << ", " << row << ")";
                }

        const std::vector<std::string> told = ErrorLines();
        ASSERT_EQ(told.size(), c.told.size()) << what << "\n" << ReadText(dir / "stderr.txt");
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_NE(told[i].find(c.told[i]), std::string::npos) << what << ": " << told[i];
        // The problem whole, as the log keeps it, as a message of the program's own;
        // the status row holds the summary, cut to the box, in its colours, the rest
        // of the row blank up to the frame.
        const std::vector<std::string> logged = LogMessages();
        for (const std::string& line : told) ASSERT_EQ(line.rfind(kPrefix, 0), 0u) << line;
        EXPECT_NE(std::find(logged.begin(), logged.end(), told[0].substr(kPrefix.size())), logged.end()) << told[0];
        EXPECT_GT(told[0].size(), kPrefix.size() + 77) << "long enough to show the cut";
        EXPECT_EQ(s.Text(3, 11, 77), Padded(told.back().substr(kPrefix.size(), 77), 77)) << what;
        EXPECT_EQ(s.AttrOf(3, 11, 77), 0x1F) << what;
        EXPECT_EQ(s.Text(1, 11, 2), "║ ") << what;
    }
}

TEST_F(ProblemRowsTest, ManualModeNamesTheFileAndTheCauseUntilAKeyOrThreeSeconds) {
    // A data path on a drive whose host directory is long enough that the file's host
    // path must be shortened.
    MakeBbs("D:\\DIRS\\");
    const std::filesystem::path driveD = dir / std::string(60, 'D');
    std::filesystem::create_directories(driveD / "DIRS");
    const std::string detail = ".../DIRS/BROKEN.SL2: file not found";
    auto pane = Start({}, 80, 25, "QUILLBOX_DRIVE_D=" + Quote(driveD.string()));
    auto pickList = [](int row) {
        return [row](const test::PaneScreen& s) {
            return s.Text(32, 3, 16) == "│ BROKEN       │" && s.AttrOf(33, row, 14) == 0x71 &&
                   s.Text(32, 24, 16) == "└──────────────┘";
        };
    };
    auto shown = [&](const test::PaneScreen& s) {
        return s.Find(11, "Error: could not open directory BROKEN") == 3 && s.Find(12, detail) == 3;
    };
    for (bool key : {true, false}) {
        ASSERT_TRUE(pane->WaitFor(pickList(3), "the pick list")) << key;
        pane->Keys({"Enter"});
        ASSERT_TRUE(pane->WaitFor(shown, "the message and its cause")) << key;
        const test::PaneScreen& s = pane->Last();
        // Both rows in the box's colours up to its frame, the frame whole.
        EXPECT_EQ(s.Text(3, 12, 77), Padded(detail, 77));
        EXPECT_EQ(s.AttrOf(3, 11, 77), 0x1F);
        EXPECT_EQ(s.AttrOf(3, 12, 77), 0x1F);
        ExpectFrameWhole(s);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_TRUE(shown(pane->Capture())) << "still there after a second and a half";
        if (key) {
            // The key ends the wait and does nothing else: the highlight stays.
            pane->Keys({"Down"});
            ASSERT_TRUE(pane->WaitFor(pickList(3), "the pick list after the key"));
        } else {
            ASSERT_TRUE(pane->WaitFor(pickList(3), "the pick list after the time"));
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
        }
    }
    pane->Keys({"Escape"});
    Ended ended;
    ASSERT_TRUE(WaitForEnd(*pane, ended));
    EXPECT_EQ(ended.exitCode, 3);
    ExpectTerminalRestored(*pane, ended);
    // The log keeps the problem whole, and standard error tells it below the screen
    // the program leaves, once for each time.
    const std::vector<std::string> logged = LogMessages();
    ASSERT_EQ(logged.size(), 3u);
    std::vector<std::string> told = ProgramLines(ended);
    while (!told.empty() && told.front().empty()) told.erase(told.begin());
    EXPECT_EQ(told, (std::vector<std::string>{kPrefix + logged[1], kPrefix + logged[2]}));
    EXPECT_EQ(logged[1], "BROKEN not written: D:\\DIRS\\BROKEN.SL2 (" + (driveD / "DIRS" / "BROKEN.SL2").string() +
                             "): file not found");
    EXPECT_EQ(logged[2], logged[1]);
}

TEST_F(ProblemRowsTest, AReportThatStopsTheRunIsToldWholeAfterTheScreen) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::vector<std::string>> keys;  // each group once the screen shows the one before
    } cases[] = {
        {{"/D"}, {}},
        {{}, {{"Enter"}, {"Enter"}}},  // GAMES picked, its default name taken
    };
    for (const Case& c : cases) {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea games, utils;
        games.name = "GAMES";
        games.title = "Games";
        for (int i = 0; i < 50; ++i)
            games.files.push_back({"F" + std::to_string(i) + ".ZIP", "f", "", "", {}, true, 1, {}});
        utils.name = "UTILS";
        utils.title = "Utilities";
        plan.areas = {games, utils};
        plan.writeCommandFile = true;
        Make(plan);
        // The list shrinks below what its tree links to.
        testkit::ResizeFile(bbs.dirsDir / "GAMES.SL2", 268 + 256 * 10);
        auto pane = StartErrorsToFile(c.args, 25);
        const std::vector<std::string> waits = {"│ GAMES        │", "C:\\FILES\\GAMES\\FILES.BBS"};
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_TRUE(pane->WaitFor(Shows(waits[i]), waits[i]));
            pane->Keys(c.keys[i]);
        }
        ASSERT_TRUE(pane->WaitFor(Shows("== exit "), "the end"));
        const test::PaneScreen& s = pane->Last();
        EXPECT_EQ(s.Find(1, "SearchLight File Description Extractor"), 22) << s.Dump();
        ExpectFrameWhole(s);
        EXPECT_EQ(s.Row(25), "== exit 2");
        // Every line of the report, the advice included, in order.
        const std::vector<std::string> told = ErrorLines();
        auto at = [&](const std::string& text) {
            for (std::size_t i = 0; i < told.size(); ++i)
                if (told[i].find(text) != std::string::npos) return static_cast<int>(i);
            return -1;
        };
        const int report = at("READ Error 100 on file C:\\BBS\\DIRS\\GAMES.SL2");
        EXPECT_GE(report, 0) << ReadText(dir / "stderr.txt");
        EXPECT_GT(at("use the CONFIG program to repair the area"), report) << ReadText(dir / "stderr.txt");
    }
}

}  // namespace
}  // namespace qbx
