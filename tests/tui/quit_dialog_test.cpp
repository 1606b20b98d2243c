#include "tui/tui_fixture.h"

// The sanitizer build walks several times slower, so it needs fewer entries for a walk
// that lasts seconds.
#if defined(__SANITIZE_ADDRESS__)
#define QBX_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QBX_SLOW_BUILD 1
#endif
#endif

namespace qbx {
namespace {

using testkit::DemoFile;

#ifdef QBX_SLOW_BUILD
constexpr std::size_t kEntries = 100000;
#else
constexpr std::size_t kEntries = 400000;
#endif

// A walk long enough that Esc, typed once the walk is seen, comes during it.
class QuitDialogTest : public test::TuiTest {
protected:
    void SetUp() override {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea area;
        area.name = "BIG";
        area.title = "Many files";
        area.generatedCount = kEntries;
        area.generate = Numbered;
        plan.areas = {area};
        Make(plan);
    }

    static DemoFile Numbered(std::size_t i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%07zu.ZIP", i);
        return {name, "entry " + std::to_string(i), "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}};
    }
    static std::string Header() { return "This is a FILES.BBS of the directory BIG\r\n\r\n"; }
    static std::string Entries(std::size_t count) {
        std::string s;
        s.reserve(count * 44);
        for (std::size_t i = 0; i < count; ++i) s += First(Numbered(i).name, 0, "00-00-1980", Numbered(i).description);
        return s;
    }

    // Picks the area and takes the default name; the walk is under way on return.
    std::unique_ptr<test::TmuxPane> StartTheWalk() {
        auto pane = Start({});
        EXPECT_TRUE(pane->WaitFor(PickList(), "the pick list"));
        pane->Keys({"Enter"});
        EXPECT_TRUE(pane->WaitFor(Shows("C:\\FILES\\BIG\\FILES.BBS"), "the default name"));
        pane->Keys({"Enter"});
        EXPECT_TRUE(pane->WaitFor(Shows("Status : Processing file description"), "the walk"));
        return pane;
    }
    static std::function<bool(const test::PaneScreen&)> PickList() {
        return [](const test::PaneScreen& s) { return s.Text(32, 3, 16) == "│ BIG          │"; };
    }
    static std::string WholeList() {
        return Header() + Entries(kEntries) + std::to_string(kEntries) + " files processed.\r\n";
    }

    // Types Esc once the walk shows; the dialog is on the screen on return.
    std::unique_ptr<test::TmuxPane> EscapeDuringTheWalk() {
        auto pane = StartTheWalk();
        pane->Keys({"Escape"});
        EXPECT_TRUE(pane->WaitFor(
            [](const test::PaneScreen& s) { return s.Find(11, "Quit, Save and quit or Continue ?") == 1; },
            "the quit dialog"));
        // The cursor shows while it waits, at the start of the row below the question.
        EXPECT_EQ(pane->Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 0 11");
        // The walk's screen stays around it.
        const test::PaneScreen& s = pane->Last();
        EXPECT_EQ(s.Find(5, "Time :   "), 3);
        EXPECT_EQ(s.Find(7, "Directories done : 0 of 1  Present Dir : BIG"), 3);
        EXPECT_EQ(s.Find(9, "Done : "), 3);
        return pane;
    }

    void ExpectEndedWithoutTrailer(test::TmuxPane& pane) {
        ASSERT_TRUE(EndsWith(pane, 0));
        EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Processing Dir : BIG"}));
    }
};

TEST_F(QuitDialogTest, EnterClearsTheDialogAndTheWalkGoesOn) {
    auto pane = EscapeDuringTheWalk();
    ASSERT_FALSE(HasFailure());
    pane->Keys({"Enter"});
    // Row 11 was cleared to its end, frame included, before the status came back.
    ASSERT_TRUE(pane->WaitFor(
        [](const test::PaneScreen& s) {
            return s.Find(11, "Quit") == 0 && s.Find(11, "Status : Processing file description") == 3 &&
                   s.Text(1, 11, 2) == "  " && s.Text(80, 11, 1) == " " && s.Text(80, 10, 1) == "║";
        },
        "the walk again"));
    EXPECT_EQ(pane->Format("#{cursor_flag}"), "0") << "hidden again for the walk";
    const test::PaneScreen& walk = pane->Last();
    EXPECT_EQ(walk.AttrOf(3, 11, 9), 0x14);
    EXPECT_EQ(walk.AttrOf(12, 11, 27), 0x1F);
    EXPECT_EQ(walk.AttrOf(3, 7, 19), 0x1B);
    EXPECT_EQ(walk.AttrOf(3, 9, 7), 0x15);

    ASSERT_TRUE(pane->WaitFor(PickList(), "the pick list after the walk"));
    pane->Keys({"Escape"});
    ASSERT_TRUE(EndsWith(*pane, 0));
    EXPECT_TRUE(FilesBbs("BIG") == WholeList());
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{test::StartEntry(), "Processing Dir : BIG", "Done Processing Dir : BIG",
                                        "BIG: " + std::to_string(kEntries) + " files not on disk"}));
}

TEST_F(QuitDialogTest, AltKeysDuringTheWalkOpenNoDialog) {
    auto pane = StartTheWalk();
    ASSERT_FALSE(HasFailure());
    // Alt-Q taken for Esc and Q would quit at once; Alt-] has the scan code 1Bh, which
    // taken for a key of its own would open the dialog and stop the walk there.
    pane->Keys({"M-q", "M-]"});
    ASSERT_TRUE(pane->WaitFor(PickList(), "the pick list after the walk"));
    pane->Keys({"Escape"});
    Ended ended;
    ASSERT_TRUE(WaitForEnd(*pane, ended));
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(FilesBbs("BIG") == WholeList());
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{test::StartEntry(), "Processing Dir : BIG", "Done Processing Dir : BIG",
                                        "BIG: " + std::to_string(kEntries) + " files not on disk"}));
}

TEST_F(QuitDialogTest, SaveClosesTheFileWithoutItsTrailer) {
    auto pane = EscapeDuringTheWalk();
    ASSERT_FALSE(HasFailure());
    // C and other keys are passed over: had one of them gone back to the walk, the s
    // would have been taken by the walk and the list finished. Alt-Q is not Esc and
    // Q, and PgDn's scan code (51h) is not Q: either would quit without saving.
    pane->Keys({"c", "x", "M-q", "NPage", "s"});
    ExpectEndedWithoutTrailer(*pane);
    std::string list = FilesBbs("BIG");
    ASSERT_GT(list.size(), Header().size());
    ASSERT_EQ(list.substr(list.size() - 2), "\r\n");
    std::size_t lines = 0;
    for (std::size_t at = Header().size(); (at = list.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_LT(lines, kEntries);
    EXPECT_TRUE(list == Header() + Entries(lines)) << lines;
}

TEST_F(QuitDialogTest, QuitLeavesThePreviousListAsItWas) {
    // Whatever was written of the new list goes; the old one stays byte for byte.
    const std::string old = "an older list\r\n";
    testkit::WriteFileBytes(bbs.FilesDir("BIG") / "FILES.BBS", old);
    auto pane = EscapeDuringTheWalk();
    ASSERT_FALSE(HasFailure());
    pane->Keys({"Q"});
    ExpectEndedWithoutTrailer(*pane);
    EXPECT_EQ(FilesBbs("BIG"), old);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(bbs.FilesDir("BIG")))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    EXPECT_TRUE(names.empty()) << names.front();
}

}  // namespace
}  // namespace qbx
