/*
 * Builds one generated area, BIG, in a chosen tree shape, runs /D on it and checks the FILES.BBS
 * that results. Numbered supplies the entries and Line the text expected for each, so the two must
 * change together.
 */
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

using testkit::DemoFile;
using testkit::TreeShape;

class LargeTreeTest : public test::BbsTest {
protected:
    static DemoFile Numbered(std::size_t i) {
        char name[16];
        // Zero padding makes name order equal number order, so the expected list can be built by
        // counting up.
        std::snprintf(name, sizeof name, "F%07zu.ZIP", i);
        return {name, "entry " + std::to_string(i), "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}};
    }
    static std::string Line(std::size_t i) {
        DemoFile f = Numbered(i);
        // Size 0 and 00-00-1980 are expected although Numbered gives a 1990 date.
        return f.name + " " + "       0 00-00-1980 " + f.description + "\r\n";
    }
    void MakeGenerated(std::size_t count, TreeShape shape) {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea area;
        area.name = "BIG";
        area.generatedCount = count;
        area.generate = Numbered;
        area.shape = shape;
        plan.areas = {area};
        plan.writeCommandFile = true;
        Make(plan);
    }
};

TEST_F(LargeTreeTest, ALongLeftChainIsWrittenInOrderAndTheCountGoesPast65535) {
    struct Case {
        std::size_t count;
        // A 16-bit count would wrap here: 70000 would show as 4464.
        TreeShape shape;
    } cases[] = {{100000, TreeShape::LeftChain}, {70000, TreeShape::Balanced}, {70000, TreeShape::RightChain}};
    for (const Case& c : cases) {
        MakeGenerated(c.count, c.shape);
        auto r = Run({"/D"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::string expect;
        expect.reserve(c.count * 45);
        for (std::size_t i = 0; i < c.count; ++i) expect += Line(i);
        // EXPECT_TRUE over == keeps a failure from printing megabytes of list.
        EXPECT_TRUE(FilesBbs("BIG") == List("BIG", expect, static_cast<unsigned>(c.count))) << c.count;
    }
}

TEST_F(LargeTreeTest, ATreeWithACycleEndsAndWritesEachEntryOnce) {
    MakeGenerated(500, TreeShape::Cycle);
    auto r = Run({"/D"});
    ASSERT_EQ(r.exitCode, 0);
    std::string out = FilesBbs("BIG");
    for (std::size_t i = 0; i < 500; ++i) {
        std::string line = Line(i);
        std::size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << i;
        if (at != std::string::npos) {
            // Searching again from at + 1 catches an entry written twice.
            EXPECT_EQ(out.find(line, at + 1), std::string::npos) << i;
        }
    }
    EXPECT_NE(out.find("\r\n500 files processed.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qbx
