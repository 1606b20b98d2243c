// Areas whose names have lower-case letters, through the built program: /CA writes
// each name as the area has it and /D finds each area by that name, exact case first,
// so that two areas differing only in case are told apart, and writes it from the
// area's own record (its own files path, data files and name). A name written in
// another case finds the area; one that matches none is named.
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class MixedCaseAreasTest : public test::BbsTest {
protected:
    void SetUp() override {
        testkit::DemoBbsSpec plan;
        // In name order: names equal but for case sort together.
        for (auto [name, file, size] : {std::tuple{"AU", "UPPER.ZIP", 11}, std::tuple{"Au", "MIXED.ZIP", 22},
                                        std::tuple{"GAMES", "DOOM.ZIP", 33}, std::tuple{"Kbu", "KBU.ZIP", 44}}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("Area ") + name;
            a.files = {{file, std::string("In ") + name, "", "", {}, true, static_cast<uint64_t>(size),
                        {1996, 7, 3, 14, 5, 36}}};
            plan.areas.push_back(a);
        }
        Make(plan);
    }
    std::string Entry(const std::string& name) const {
        return testkit::FormatCommandEntry({name, "C:\\FILES\\" + name + "\\FILES.BBS", "Area " + name});
    }
    static std::string ListOf(const std::string& name, const std::string& file, int size) {
        char line[80];
        std::snprintf(line, sizeof line, "%-12s %8d 07-03-1996 In %s\r\n", file.c_str(), size, name.c_str());
        return List(name, line, 1);
    }
};

TEST_F(MixedCaseAreasTest, CommandFileEntriesFindTheirOwnAreas) {
    auto r = Run({"/CA"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), Entry("AU") + Entry("Au") + Entry("GAMES") + Entry("Kbu"));
    r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FilesBbs("AU"), ListOf("AU", "UPPER.ZIP", 11));
    EXPECT_EQ(FilesBbs("Au"), ListOf("Au", "MIXED.ZIP", 22));
    EXPECT_EQ(FilesBbs("Kbu"), ListOf("Kbu", "KBU.ZIP", 44));
    const std::string files = (bbs.root / "FILES").string();
    EXPECT_EQ(r.OutLines(), test::Join(test::kStartLines,
                                       {"AU: 1 file written to " + files + "/AU/FILES.BBS",
                                        "Au: 1 file written to " + files + "/Au/FILES.BBS",
                                        "GAMES: 1 file written to " + files + "/GAMES/FILES.BBS",
                                        "Kbu: 1 file written to " + files + "/Kbu/FILES.BBS",
                                        "4 of 4 directories written, 4 files."}));
}

TEST_F(MixedCaseAreasTest, ANameInAnotherCaseFindsTheAreaAndOneOfNoAreaIsNamed) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    testkit::WriteCommandFile(bbs.home / "QBX.CF", {{"kbu", (out / "k.bbs").string(), "t"},
                                                    {"games", (out / "g.bbs").string(), "t"},
                                                    {"Kbux", (out / "x.bbs").string(), "t"}});
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(ReadText(out / "k.bbs"), ListOf("Kbu", "KBU.ZIP", 44));
    EXPECT_EQ(ReadText(out / "g.bbs"), ListOf("GAMES", "DOOM.ZIP", 33));
    EXPECT_FALSE(fs::exists(out / "x.bbs"));
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: Kbux not written: QBX.CF line 7 names no file area",
                                                      "quillbox: 1 of 3 directories not written; see " +
                                                          (dir / "bin" / "Quillbox.Log").string()}));
}

}  // namespace
}  // namespace qbx
