#include "tui/tui_fixture.h"

namespace qbx {
namespace {

class CommandFileBuilderTest : public test::TuiTest {
protected:
    void SetUp() override {
        testkit::DemoBbsSpec plan;
        for (const char* name : {"GAMES", "UPLOADS", "UTILS"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("All about ") + name;
            if (a.name != "UPLOADS")
                a.files = {{a.name + ".ZIP", "one file of " + a.name, "", "", {}, true, a.name.size() * 100,
                            {2001, 2, 3, 4, 5, 6}},
                           {"README", "read me", "second line", "", {}, false, 0, {}}};
            plan.areas.push_back(a);
        }
        Make(plan);
    }

    std::string Entry(std::size_t area) const { return testkit::FormatCommandEntry(bbs.commandEntries[area]); }
    std::string CommandFile() const { return ReadText(bbs.home / "QBX.CF"); }
    void RemoveLists() const {
        for (const char* area : {"GAMES", "UPLOADS", "UTILS"})
            std::filesystem::remove(bbs.FilesDir(area) / "FILES.BBS");
    }

    // The builder's screen: its texts, the last pick, and the highlight on the item of
    // that row (2 is "All areas", 3 the first area).
    static std::function<bool(const test::PaneScreen&)> PickScreen(const std::string& last, int row) {
        return [last, row](const test::PaneScreen& s) {
            return s.Find(7, "Select the directories which you want processed.") == 18 &&
                   s.Find(15, "Last dir picked: ") == 18 &&
                   s.Text(35, 15, static_cast<int>(last.size()) + 1) == last + " " && s.AttrOf(2, row, 14) == 0x1F;
        };
    }

    // Runs /CM with those keys after the pick screen shows, each group once the screen
    // shows that last pick with the highlight on that row.
    struct Step {
        std::vector<std::string> keys;
        std::string last;  // after the keys
        int row;
    };
    void Build(const std::vector<Step>& steps, const std::vector<std::string>& quit = {"Escape"},
               const std::string& answer = "") {
        auto pane = Start({"/CM"});
        if (!answer.empty()) {
            ASSERT_TRUE(pane->WaitFor(Shows("(R)ewrite or (A)ppend your QBX.Cf?"), "the question"));
            pane->Type(answer);
        }
        ASSERT_TRUE(pane->WaitFor(PickScreen("None", 2), "the first pick screen"));
        for (const Step& step : steps) {
            pane->Keys(step.keys);
            ASSERT_TRUE(pane->WaitFor(PickScreen(step.last, step.row), "the pick of " + step.last));
        }
        pane->Keys(quit);
        ASSERT_TRUE(EndsWith(*pane, 0));
    }
};

TEST_F(CommandFileBuilderTest, PicksMakeACommandFileThatProcessesLikeTheGeneratedOne) {
    // What /CA and /D make is the reference.
    ASSERT_EQ(Run({"/CA"}).exitCode, 0);
    ASSERT_EQ(Run({"/D"}).exitCode, 0);
    const std::string generated = CommandFile();
    ASSERT_EQ(generated, Entry(0) + Entry(1) + Entry(2));
    std::map<std::string, std::string> lists;
    for (const char* area : {"GAMES", "UPLOADS", "UTILS"}) lists[area] = FilesBbs(area);
    ASSERT_NE(lists["GAMES"], "");

    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> quit;
        std::string commandFile;
        std::vector<std::string> processed;
    } cases[] = {
        // All areas, then the Quit item.
        {{{{"Enter"}, "All", 2}}, {"End", "Enter"}, generated, {"GAMES", "UPLOADS", "UTILS"}},
        // Two single picks, then Esc.
        {{{{"Down", "Enter"}, "GAMES", 3}, {{"Down", "Down", "Enter"}, "UTILS", 5}},
         {"Escape"},
         Entry(0) + Entry(2),
         {"GAMES", "UTILS"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(bbs.home / "QBX.CF");
        RemoveLists();
        Build(c.steps, c.quit);
        if (HasFatalFailure()) return;
        EXPECT_EQ(CommandFile(), c.commandFile);
        ASSERT_EQ(Run({"/D"}).exitCode, 0);
        for (const char* area : {"GAMES", "UPLOADS", "UTILS"}) {
            bool wanted = std::find(c.processed.begin(), c.processed.end(), area) != c.processed.end();
            if (wanted)
                EXPECT_EQ(FilesBbs(area), lists[area]) << area;
            else
                EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir(area) / "FILES.BBS")) << area;
        }
    }
}

TEST_F(CommandFileBuilderTest, TheFirstPickScreen) {
    auto pane = Start({"/CM"});
    ASSERT_TRUE(pane->WaitFor(PickScreen("None", 2), "the first pick screen"));
    const test::PaneScreen& s = pane->Last();
    EXPECT_EQ(s.AttrOf(18, 7, 48), 0x03);
    EXPECT_EQ(s.Find(9, "Select Quit when finished adding dirs."), 18);
    EXPECT_EQ(s.AttrOf(18, 9, 7), 0x03);
    EXPECT_EQ(s.AttrOf(25, 9, 4), 0x0B);
    EXPECT_EQ(s.AttrOf(29, 9, 27), 0x03);
    EXPECT_EQ(s.AttrOf(18, 15, 17), 0x0E);
    EXPECT_EQ(s.AttrOf(35, 15, 4), 0x0B);
    // The list from the top left corner: All areas, the areas, Quit.
    const char* items[] = {" All areas    ", " GAMES        ", " UPLOADS      ", " UTILS        ", " Quit         "};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.Text(2, 2 + i, 14), items[i]);
        EXPECT_EQ(s.AttrOf(2, 2 + i, 14), i == 0 ? 0x1F : 0x0F) << i;
    }
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    // Nothing picked: an empty command file.
    EXPECT_EQ(CommandFile(), "");
}

TEST_F(CommandFileBuilderTest, AnExistingCommandFileIsAppendedToOrRewritten) {
    testkit::WriteFileBytes(bbs.home / "QBX.CF", Entry(0));
    {
        // Another key asks again, on the next line; Enter is not echoed as a glyph.
        auto pane = Start({"/CM"});
        ASSERT_TRUE(pane->WaitFor(Shows("(R)ewrite or (A)ppend your QBX.Cf?"), "the question"));
        pane->Keys({"Enter"});
        pane->Type("x");
        ASSERT_TRUE(pane->WaitFor(
            [](const test::PaneScreen& s) {
                return s.Row(4) == "(R)ewrite or (A)ppend your QBX.Cf?" &&
                       s.Row(5) == "(R)ewrite or (A)ppend your QBX.Cf?X" &&
                       s.Row(6) == "(R)ewrite or (A)ppend your QBX.Cf?";
            },
            "the question again"));
        // The start-up messages stand above as plain lines; the question and the key
        // typed are red on black.
        const test::PaneScreen& s = pane->Last();
        EXPECT_EQ(s.Row(3), "Logging Date to Quillbox's log file.");
        EXPECT_EQ(s.AttrOf(1, 3, 36), -1);
        EXPECT_EQ(s.AttrOf(1, 4, 34), 0x04);
        EXPECT_EQ(s.AttrOf(1, 5, 35), 0x04);
        EXPECT_EQ(s.AttrOf(1, 6, 34), 0x04);
        pane->Type("a");
        ASSERT_TRUE(pane->WaitFor(PickScreen("None", 2), "the first pick screen"));
        pane->Keys({"Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(pane->WaitFor(PickScreen("UTILS", 5), "the pick of UTILS"));
        pane->Keys({"Escape"});
        ASSERT_TRUE(EndsWith(*pane, 0));
    }
    EXPECT_EQ(CommandFile(), Entry(0) + Entry(2));

    Build({{{"Down", "Down", "Enter"}, "UPLOADS", 4}}, {"Escape"}, "r");
    EXPECT_EQ(CommandFile(), Entry(1));
}

TEST_F(CommandFileBuilderTest, AnAreaIsListedOnce) {
    // Appended to, QBX.CF keeps its entry for GAMES (named in another case, as a
    // person may write it): picking GAMES again, or all areas, or an area picked
    // before adds nothing twice, and the screen says so.
    testkit::WriteFileBytes(bbs.home / "QBX.CF", "\r\n  games         C:\\FILES\\GAMES\\FILES.BBS\r\nGames\r\n");
    Build({{{"Down", "Enter"}, "GAMES (already listed)", 3},
           {{"Up", "Enter"}, "All (1 already listed)", 2},
           {{"Down", "Down", "Down", "Enter"}, "UTILS (already listed)", 5}},
          {"Escape"}, "a");
    if (HasFatalFailure()) return;
    EXPECT_EQ(CommandFile(), "\r\n  games         C:\\FILES\\GAMES\\FILES.BBS\r\nGames\r\n" + Entry(1) + Entry(2));
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.OutLines().back(), "3 of 3 directories written, 4 files, 2 not on disk.");
}

TEST_F(CommandFileBuilderTest, ACommandFileThatCannotBeCreatedEndsTheRun) {
    std::filesystem::create_directory(bbs.home / "QBX.CF");
    auto pane = Start({"/CM"});
    Ended ended;
    ASSERT_TRUE(WaitForEnd(*pane, ended));
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ProgramLines(ended),
              (std::vector<std::string>{"Finding SearchLight Main Config.", "Initializing File Directory List.",
                                        "Logging Date to Quillbox's log file.", "Please try again!",
                                        "quillbox: QBX.CF: it is a directory, not a file"}));
    ExpectTerminalRestored(*pane, ended);
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{test::StartEntry(), "QBX.CF not created. Please try again!"}));
}

}  // namespace
}  // namespace qbx
