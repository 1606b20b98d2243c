// A list whose bytes are those of the file it would replace leaves that file alone:
// its inode, time stamp and mode stay, nothing is sent to the disk and no temporary is
// left. Any other list replaces it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/files/text_file.h"
#include "support/descriptor_path.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 100) % 26);
    return s;
}

TEST(UnchangedListTest, OnlyTheVeryBytesLeaveTheFileAlone) {
    // Larger than the buffer and than a piece compared at a time.
    const std::string old = Pattern(200000);
    std::string lastOther = old, firstOther = old;
    lastOther.back() = '#';
    firstOther.front() = '#';
    struct Case {
        const char* what;
        std::string before, written;
        std::function<void(testkit::TempDir&, test::Rig&)> meanwhile;
        ReplaceOutcome outcome;
    } cases[] = {
        {"the same bytes", old, old, {}, ReplaceOutcome::Unchanged},
        {"both empty", "", "", {}, ReplaceOutcome::Unchanged},
        {"the last byte other", old, lastOther, {}, ReplaceOutcome::Replaced},
        {"the first byte other", old, firstOther, {}, ReplaceOutcome::Replaced},
        {"one byte shorter", old, old.substr(0, old.size() - 1), {}, ReplaceOutcome::Replaced},
        {"one byte longer", old, old + "x", {}, ReplaceOutcome::Replaced},
        {"another run's list put in place meanwhile", old, old,
         [](testkit::TempDir& d, test::Rig&) {
             d.WriteText("other", "another run's list");
             fs::rename(d / "other", d / "FILES.BBS");
         },
         ReplaceOutcome::Replaced},
        // The old list that cannot be read is simply replaced.
        {"the old list unreadable", old, old,
         [](testkit::TempDir&, test::Rig& rig) {
             rig.sys.Fail(Sys::Pread, EIO, 1, 0, [](int fd, const char*) { return test::DescriptorOn(fd, "/FILES.BBS"); });
         },
         ReplaceOutcome::Replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        dir.WriteText("FILES.BBS", c.before);
        const fs::path list = dir / "FILES.BBS";
        ASSERT_EQ(chmod(list.c_str(), 0640), 0);
        struct utimbuf past = {1000000000, 1000000000};
        ASSERT_EQ(utime(list.c_str(), &past), 0);
        struct stat before;
        ASSERT_EQ(stat(list.c_str(), &before), 0);

        test::Rig rig;
        TextFile f(rig.files);
        f.Assign(list.string());
        f.SetTextBuf(65520);
        ASSERT_EQ(f.Replace(), 0);
        if (c.meanwhile) c.meanwhile(dir, rig);
        f.Write(c.written);
        ASSERT_EQ(f.Close(), 0);
        EXPECT_EQ(f.Outcome(), c.outcome);
        EXPECT_EQ(dir.ReadText("FILES.BBS"), c.written);
        struct stat after;
        ASSERT_EQ(stat(list.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        if (c.outcome == ReplaceOutcome::Unchanged) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtime, before.st_mtime);
            EXPECT_EQ(rig.sys.Calls(Sys::Fsync), 0);  // nothing was sent to the disk
        } else {
            EXPECT_NE(after.st_ino, before.st_ino);
        }
        for (const auto& e : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find(".qbx"), std::string::npos) << e.path();
    }
}

// A command file appended to, with nothing appended, is its present text again.
TEST(UnchangedListTest, AppendingNothingLeavesTheFileAlone) {
    testkit::TempDir dir;
    dir.WriteText("QBX.CF", "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\nGames\r\n\r\n");
    struct stat before, after;
    ASSERT_EQ(stat((dir / "QBX.CF").c_str(), &before), 0);
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "QBX.CF").string());
    ASSERT_EQ(f.ReplaceAppending(), 0);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Outcome(), ReplaceOutcome::Unchanged);
    ASSERT_EQ(stat((dir / "QBX.CF").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
}  // namespace qbx
