// A run whose lists would hold the bytes they already hold leaves them alone — every
// FILES.BBS, QBX.CF and the master list keep their inode and time stamp — and says so;
// a list that changes is replaced as ever.
#include <sys/stat.h>
#include <utime.h>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class UnchangedListsTest : public test::BbsTest {
protected:
    std::vector<fs::path> Outputs() const {
        return {bbs.FilesDir("GAMES") / "FILES.BBS", bbs.FilesDir("UTILS") / "FILES.BBS",
                bbs.FilesDir("UPLOADS") / "FILES.BBS", bbs.home / "QBX.CF", bbs.root / "ALL.TXT"};
    }
    struct Stamp {
        ino_t inode;
        time_t mtime;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return {st.st_ino, st.st_mtime};
    }
};

TEST_F(UnchangedListsTest, ARunThatWouldChangeNothingLeavesEveryListAsItIs) {
    Make(testkit::SampleBbs());
    const std::vector<std::string> args = {"/A", "/ALL=C:\\ALL.TXT"};
    ASSERT_EQ(Run(args).exitCode, 0);
    std::vector<Stamp> before;
    for (const fs::path& p : Outputs()) {
        struct utimbuf past = {1000000000, 1000000000};
        ASSERT_EQ(utime(p.c_str(), &past), 0) << p;
        before.push_back(StampOf(p));
    }
    auto again = Run(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    for (std::size_t i = 0; i < Outputs().size(); ++i) EXPECT_EQ(StampOf(Outputs()[i]), before[i]) << Outputs()[i];
    std::vector<std::string> lines = again.OutLines();
    // GAMES lists TETRIS.ARJ, which is not on disk.
    for (auto [line, tail] : {std::pair{"GAMES: 3 files, unchanged, ", ", 1 not on disk"},
                              std::pair{"UTILS: 2 files, unchanged, ", ""}, std::pair{"UPLOADS: 0 files, unchanged, ", ""}}) {
        const std::string area = std::string(line).substr(0, std::string(line).find(':'));
        EXPECT_NE(std::find(lines.begin(), lines.end(), line + (bbs.FilesDir(area) / "FILES.BBS").string() + tail),
                  lines.end())
            << line;
    }

    // A file of GAMES grows: its list and the master list change, nothing else does.
    testkit::WriteFileBytes(bbs.FilesDir("GAMES") / "CHESS.ZIP", std::string(50000, 'c'));
    auto changed = Run(args);
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    std::vector<bool> replaced;
    for (std::size_t i = 0; i < Outputs().size(); ++i) replaced.push_back(!(StampOf(Outputs()[i]) == before[i]));
    EXPECT_EQ(replaced, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_NE(FilesBbs("GAMES").find("CHESS.ZIP       50000"), std::string::npos);
    lines = changed.OutLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "GAMES: 3 files written to " + (bbs.FilesDir("GAMES") / "FILES.BBS").string() +
                            ", 1 not on disk"),
              lines.end());
}

}  // namespace
}  // namespace qbx
