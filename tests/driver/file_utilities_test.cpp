/*
 * Writes small files into a temporary directory and checks the line count, size and presence that
 * FileUtilities reports for them, and what it answers for names that are not there.
 */
#include <gtest/gtest.h>

#include "driver/file_utilities.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

TEST(FileUtilitiesTest, CountLinesCountsNonEmptyLines) {
    struct Case {
        std::string text;
        // CR, LF and CR LF each end a line, and 1Ah ends the text: in the last case a and b count
        // and c, after the 1Ah, does not.
        int32_t lines;
    } cases[] = {
        {"", 0},
        {"  GAMES  C:\\F\\FILES.BBS\r\nGames\r\n\r\n", 2},
        {"a\nb\n\nc", 3},
        {"a\rb\r\r", 2},
        {"   \r\n", 1},  // spaces are not empty
        {"a\r\nb\x1a\r\nc\r\n", 2},
    };
    testkit::TempDir dir;
    test::Rig rig;
    FileUtilities fu(rig.files, rig.env);
    for (const Case& c : cases) {
        dir.WriteText("QBX.CF", c.text);
        EXPECT_EQ(fu.CountLines((dir / "QBX.CF").string()), c.lines) << c.text;
    }
    // A missing file gives -2, apart from the 0 of an empty one.
    EXPECT_EQ(fu.CountLines((dir / "NONE.CF").string()), -2);
}

TEST(FileUtilitiesTest, SizesOfPresentAndMissingFiles) {
    testkit::TempDir dir;
    dir.WriteText("A.ZIP", std::string(4321, 'z'));
    test::Rig rig;
    FileUtilities fu(rig.files, rig.env);
    EXPECT_EQ(fu.FileSizeOf((dir / "A.ZIP").string()), 4321);
    EXPECT_EQ(fu.FileSizeOf((dir / "a.zip").string()), 4321);
    // Size 0 alone does not tell a missing file; FileExists and LookUp's found do.
    EXPECT_EQ(fu.FileSizeOf((dir / "B.ZIP").string()), 0);
    EXPECT_TRUE(fu.FileExists((dir / "A.ZIP").string()));
    EXPECT_FALSE(fu.FileExists((dir / "B.ZIP").string()));
    FileFacts f = fu.LookUp((dir / "B.ZIP").string());
    EXPECT_FALSE(f.found);
    EXPECT_EQ(f.time, 0u);
}

}  // namespace
}  // namespace qbx
