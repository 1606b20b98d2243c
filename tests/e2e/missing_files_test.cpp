// Entries whose file is not on disk are counted in every style, through the built
// program: on the line of their directory, in the summary and in the log. The classic,
// BAR and PLAIN lists keep such an entry (the classic one with size 0 and date
// 00-00-1980), so it counts among the files written; DATED leaves it out.
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

using testkit::DemoFile;

class MissingFilesTest : public test::BbsTest {};

TEST_F(MissingFilesTest, AreCountedInEveryStyle) {
    struct Case {
        const char* style;
        std::vector<std::string> out;  // after the start lines
        std::string err;
        bool listed;  // the list has the entries whose file is missing
    };
    const std::string games = (dir / "c" / "FILES" / "GAMES" / "FILES.BBS").string();
    const std::string utils = (dir / "c" / "FILES" / "UTILS" / "FILES.BBS").string();
    const std::vector<std::string> listed = {"GAMES: 3 files written to " + games + ", 2 not on disk",
                                             "UTILS: 1 file written to " + utils,
                                             "2 of 2 directories written, 4 files, 2 not on disk."};
    const Case cases[] = {
        {"CLASSIC", listed, "", true},
        {"BAR", listed, "", true},
        {"PLAIN", listed, "", true},
        {"DATED",
         {"GAMES: 1 file written to " + games + ", 2 not on disk", "UTILS: 1 file written to " + utils,
          "2 of 2 directories written, 2 files, 2 not on disk."},
         "quillbox: 2 entries whose file is not on disk were left out of the DATED lists\n",
         false},
    };
    const DosDateTime day{1996, 7, 3, 14, 5, 36};
    testkit::DemoBbsSpec plan;
    testkit::DemoArea a, b;
    a.name = "GAMES";
    a.title = "Games";
    a.files = {{"ONE.ZIP", "on disk", "", "", {}, true, 1, day},
               {"GONE.ZIP", "not on disk", "", "", {}, false, 0, day},
               {"LOST.ZIP", "not on disk either", "", "", {}, false, 0, day}};
    b.name = "UTILS";
    b.title = "Utilities";
    b.files = {{"TOOL.EXE", "on disk", "", "", {}, true, 2, day}};
    plan.areas = {a, b};
    plan.writeCommandFile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Make(plan);
        auto r = Run({"/D", std::string("/STYLE=") + c.style});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.OutLines(), test::Join(test::kStartLines, c.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Done Processing Dir : GAMES",
                                                           "GAMES: 2 files not on disk", "Done Processing Dir : UTILS"}));
        EXPECT_EQ(FilesBbs("GAMES").find("GONE.ZIP") != std::string::npos, c.listed);
        if (std::string(c.style) == "CLASSIC") {
            EXPECT_NE(FilesBbs("GAMES").find("GONE.ZIP            0 00-00-1980 not on disk\r\n"), std::string::npos);
        }
        std::filesystem::remove_all(bbs.root);
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
    }
}

}  // namespace
}  // namespace qbx
