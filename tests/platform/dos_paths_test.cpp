/*
 * Checks how DOS path names find files on a host whose names are case-sensitive. The fixture maps
 * drive C to a temporary directory through an environment variable, and the tests open or create
 * files through the rig's file layer. The later tests count ListDirectory calls to see when a
 * directory listing is read and when a cached one serves, and what happens when the cache is out
 * of date.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos_errors.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

class DosPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Mkdir("drive_c/bbs/Data");
        dir.WriteText("drive_c/bbs/Data/config.sl2", "cfg");
        dir.WriteText("drive_c/bbs/Data/Exact.TXT", "exact");
        // The mapped root holds mixed-case names on purpose, so that an upper-case DOS path has to
        // be matched by listing directories.
        rig.env.variables["QUILLBOX_DRIVE_C"] = dir / "drive_c";
    }
    // Reads the whole file through the DOS file layer, or returns the DOS code.
    std::string ReadOrCode(const std::string& dosPath) {
        int fd = -1;
        uint16_t code = rig.files.Open(dosPath, fd);
        if (code != 0) return "code " + std::to_string(code);
        // The files read here are all shorter than 64 bytes, so one read takes the whole content.
        char buf[64];
        std::size_t got = 0;
        rig.files.ReadSome(fd, buf, 0, sizeof buf, got);
        rig.files.Close(fd);
        return std::string(buf, got);
    }
    testkit::TempDir dir;
    test::Rig rig;
};

// Code 2 means the directory exists but the file does not; code 3 means the directory or the drive
// is not there. The last path is built with an explicit length because a plain literal would stop
// at the NUL after 22 characters and leave nothing to cut off.
TEST_F(DosPathsTest, MapsDrivesSeparatorsAndCase) {
    struct Case {
        std::string path;
        std::string expect;
    } cases[] = {
        {"C:\\BBS\\DATA\\CONFIG.SL2", "cfg"},
        {"c:\\bbs\\data\\config.sl2", "cfg"},
        {"C:/BBS/DATA/CONFIG.SL2", "cfg"},
        {"C:\\BBS/Data\\Config.Sl2", "cfg"},
        {"C:\\BBS\\DATA\\Exact.TXT", "exact"},
        {"C:\\BBS\\DATA\\EXACT.TXT", "exact"},
        {"C:\\BBS\\DATA\\MISSING.TXT", "code 2"},
        {"C:\\NOWHERE\\CONFIG.SL2", "code 3"},
        {"D:\\BBS\\DATA\\CONFIG.SL2", "code 3"},  // drive not mapped
        {dir / "drive_c/bbs/Data/config.sl2", "cfg"},
        {dir / "DRIVE_C/BBS/DATA/CONFIG.SL2", "cfg"},  // host paths find other case too
        {std::string("C:\\BBS\\DATA\\CONFIG.SL2\0/../x", 27), "cfg"},  // ASCIIZ: NUL ends the path
    };
    for (const Case& c : cases) EXPECT_EQ(ReadOrCode(c.path), c.expect) << c.path;
}

TEST_F(DosPathsTest, LowerCaseDriveVariableAndDriveRelativeNames) {
    // With the upper-case variable gone, the lower-case one alone can map the drive.
    rig.env.variables.erase("QUILLBOX_DRIVE_C");
    rig.env.variables["QUILLBOX_DRIVE_c"] = dir / "drive_c/bbs/Data";
    // The variable points straight at Data, so a name without a backslash after the colon and one
    // with it must both end up there.
    EXPECT_EQ(ReadOrCode("C:CONFIG.SL2"), "cfg");
    EXPECT_EQ(ReadOrCode("C:\\config.sl2"), "cfg");
}

TEST_F(DosPathsTest, NewFilesKeepTheirCaseAndExistingOnesAreReused) {
    int fd = -1;
    ASSERT_EQ(rig.files.Create("C:\\BBS\\DATA\\FILES.BBS", fd), 0);
    rig.files.Close(fd);
    EXPECT_TRUE(dir.Exists("drive_c/bbs/Data/FILES.BBS"));
    ASSERT_EQ(rig.files.Create("C:\\BBS\\DATA\\CONFIG.SL2", fd), 0);  // truncates config.sl2
    rig.files.Close(fd);
    EXPECT_FALSE(dir.Exists("drive_c/bbs/Data/CONFIG.SL2"));
    EXPECT_EQ(dir.ReadText("drive_c/bbs/Data/config.sl2"), "");
    // The file just made is found in other case without a new directory scan.
    int scans = rig.sys.Calls(Sys::ListDirectory);
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\files.bbs"), "");
    // The count is compared with the one taken just before, because the calls above may have
    // scanned already.
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), scans);
}

TEST_F(DosPathsTest, AFileOfTheVeryNameIsReusedWithoutAScanAndBeforeOneOfAnotherCase) {
    dir.Mkdir("lists");
    dir.WriteText("lists/FILES.BBS", "exact");
    dir.WriteText("lists/files.bbs", "other");
    int fd = -1;
    // Both spellings exist side by side. Taking the exact one needs no listing, hence the count of
    // zero, and the other file must keep its text.
    ASSERT_EQ(rig.files.Create((dir / "lists/FILES.BBS").string(), fd), 0);
    rig.files.Close(fd);
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 0);
    EXPECT_EQ(dir.ReadText("lists/FILES.BBS"), "");
    EXPECT_EQ(dir.ReadText("lists/files.bbs"), "other");
}

TEST_F(DosPathsTest, ADirectoryIsScannedOnceForManyLookups) {
    dir.Mkdir("many");
    for (int i = 0; i < 300; ++i) dir.WriteText("many/f" + std::to_string(i) + ".zip", std::to_string(i));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ReadOrCode(dir / ("many/F" + std::to_string(i) + ".ZIP")), std::to_string(i));
    // Every name asked for differs in case from the one on disk, so none could be opened as
    // spelled; one scan has to serve all 300 lookups.
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 1);
    // Names that are missing cost no scan either while the directory is unchanged.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ReadOrCode(dir / ("many/GONE" + std::to_string(i))), "code 2");
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 1);
}

TEST_F(DosPathsTest, AListingIsReadAgainWhenTheDirectoryChanged) {
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\LATE.TXT"), "code 2");
    dir.WriteText("drive_c/bbs/Data/late.txt", "late");  // another program adds it
    // The file on disk is in lower case, so opening the name as given cannot find it. It turns up
    // only if the changed directory is listed again.
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\LATE.TXT"), "late");
}

TEST_F(DosPathsTest, AnOpenNeverTakesTheCachedListingsWordForAMissingFile) {
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\NEW.EDF"), "code 2");  // the listing is read now
    // Another node makes the file within the directory's time-stamp granularity: the
    // directory looks unchanged to the cache.
    struct stat before;
    ASSERT_EQ(stat((dir / "drive_c/bbs/Data").c_str(), &before), 0);
    dir.WriteText("drive_c/bbs/Data/NEW.EDF", "node");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Putting the old time stamps back hides the new file from a cache that goes by them. The open
    // must still find it, which it can because the file has exactly the name asked for.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "drive_c/bbs/Data").c_str(), times, 0), 0);
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\NEW.EDF"), "node");
}

}  // namespace
}  // namespace qbx
