#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// Descriptors of directories this process holds (the listing's own one not counted).
int HeldDirectories() {
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (struct dirent* e = readdir(d)) {
        struct stat st;
        if (e->d_name[0] != '.' && fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) ++n;
    }
    closedir(d);
    return n - 1;
}

class DosPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Mkdir("drive_c/bbs/Data");
        dir.WriteText("drive_c/bbs/Data/config.sl2", "cfg");
        dir.WriteText("drive_c/bbs/Data/Exact.TXT", "exact");
        rig.env.variables["QUILLBOX_DRIVE_C"] = dir / "drive_c";
    }
    // Reads the whole file through the DOS file layer, or returns the DOS code.
    std::string ReadOrCode(const std::string& dosPath) {
        FileHandle fd;
        uint16_t code = rig.files.Open(dosPath, fd);
        if (code != 0) return "code " + std::to_string(code);
        char buf[64];
        std::size_t got = 0;
        rig.files.ReadSome(fd, buf, 0, sizeof buf, got);
        rig.files.Close(fd);
        return std::string(buf, got);
    }
    // The name FindFirst gives, or its DOS code.
    std::string FoundOrCode(const std::string& dosPath) {
        FindData found;
        uint16_t code = rig.files.FindFirst(dosPath, attr::Archive, found);
        return code != 0 ? "code " + std::to_string(code) : found.Name;
    }
    // Records the paths the calls of one kind are given, failing none.
    void Record(Sys kind, std::vector<std::string>& paths) {
        rig.sys.Fail(kind, EIO, 1, 1, [&paths](int, const char* p) {
            paths.emplace_back(p);
            return false;
        });
    }
    testkit::TempDir dir;
    test::Rig rig;
};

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

// As on DOS, ".." at a drive's root stays there: no path leads above the drive's
// directory. Within the path it goes up as written.
TEST_F(DosPathsTest, DotDotAtADrivesRootStaysAtTheRoot) {
    dir.WriteText("outside.txt", "outside");
    dir.WriteText("drive_c/top.txt", "top");
    struct Case {
        std::string path;
        std::string expect;
    } cases[] = {
        {"C:\\..\\..\\TOP.TXT", "top"},
        {"C:\\..\\OUTSIDE.TXT", "code 2"},
        {"C:..\\TOP.TXT", "top"},
        {"C:\\BBS\\..\\..\\..\\TOP.TXT", "top"},
        {"C:\\BBS\\DATA\\..\\DATA\\.\\CONFIG.SL2", "cfg"},
        {"C:\\NOWHERE\\..\\TOP.TXT", "code 3"},  // what it goes up from must be there
    };
    for (const Case& c : cases) EXPECT_EQ(ReadOrCode(c.path), c.expect) << c.path;
    EXPECT_EQ(rig.files.DescribeHostPath("C:\\..\\..\\FILES.BBS"), dir / "drive_c/FILES.BBS");
}

TEST_F(DosPathsTest, FindFirstGivesTheNameOnDisk) {
    struct Case {
        std::string path;
        std::string expect;
    } cases[] = {
        {"C:\\BBS\\DATA\\CONFIG.SL2", "config.sl2"},
        {"C:\\BBS\\DATA\\Exact.TXT", "Exact.TXT"},
        {"C:\\BBS\\DATA\\EXACT.txt", "Exact.TXT"},
        {"C:\\BBS\\DATA\\MISSING.TXT", "code 18"},
        {"C:\\BBS\\DATA\\", "code 3"},
        {"C:\\NOWHERE\\CONFIG.SL2", "code 3"},
        {"C:\\BBS\\DATA\\CONFIG.SL2\\X", "code 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(FoundOrCode(c.path), c.expect) << c.path;
}

// A lookup walks one name: the directory is opened once and each name is looked at
// relative to it, not from the root along the whole path.
TEST_F(DosPathsTest, NamesAreLookedUpRelativeToOneDescriptorOfTheirDirectory) {
    dir.Mkdir("drive_c/bbs/Files");
    for (int i = 0; i < 20; ++i) dir.WriteText("drive_c/bbs/Files/F" + std::to_string(i) + ".ZIP", "");
    ASSERT_EQ(FoundOrCode("C:\\BBS\\FILES\\F0.ZIP"), "F0.ZIP");
    int opened = rig.sys.Calls(Sys::Openat), stats = rig.sys.Calls(Sys::Stat), lstats = rig.sys.Calls(Sys::Lstat);
    std::vector<std::string> looked;
    Record(Sys::Fstatat, looked);
    for (int i = 1; i < 20; ++i) ASSERT_EQ(FoundOrCode("C:\\BBS\\FILES\\F" + std::to_string(i) + ".ZIP"), "F" + std::to_string(i) + ".ZIP");
    EXPECT_EQ(rig.sys.Calls(Sys::Openat), opened);
    EXPECT_EQ(rig.sys.Calls(Sys::Stat), stats);
    EXPECT_EQ(rig.sys.Calls(Sys::Lstat), lstats);
    ASSERT_EQ(looked.size(), 19u);
    EXPECT_EQ(looked.front(), "F1.ZIP");
    EXPECT_EQ(looked.back(), "F19.ZIP");
}

// Descriptors are held for a few directories at a time, the one used longest ago
// given back first, and none is left when the paths go.
TEST_F(DosPathsTest, AFewDirectoriesAreHeldAndNoneOutlivesThePaths) {
    const int dirs = 3 * static_cast<int>(DosPaths::kHeldDirectories);
    for (int d = 0; d < dirs; ++d) dir.WriteText("areas/A" + std::to_string(d) + "/FILE.ZIP", std::to_string(d));
    int before = HeldDirectories();
    {
        test::Rig own;
        for (int round = 0; round < 2; ++round) {
            for (int d = 0; d < dirs; ++d) {
                FindData found;
                ASSERT_EQ(own.files.FindFirst((dir / ("areas/A" + std::to_string(d) + "/file.zip")).string(), attr::Archive, found), 0);
                EXPECT_EQ(found.Size, std::to_string(d).size());
                EXPECT_LE(HeldDirectories(), before + static_cast<int>(DosPaths::kHeldDirectories));
            }
        }
    }
    EXPECT_EQ(HeldDirectories(), before);
}

// An area directory the operator removes and makes again during a run is looked in
// again, not through the descriptor of the one that went.
TEST_F(DosPathsTest, ADirectoryMadeAgainDuringTheRunIsLookedInAgain) {
    struct Case {
        const char* what;
        const char* firstLookup;  // upper case: no listing; lower case: a listing is read
    } cases[] = {{"without a listing", "A.TXT"}, {"with a listing", "a.txt"}};
    for (const Case& c : cases) {
        test::Rig own;
        own.env.variables["QUILLBOX_DRIVE_C"] = dir / "drive_c";
        dir.WriteText("drive_c/area/A.TXT", "a");
        FindData found;
        ASSERT_EQ(own.files.FindFirst(std::string("C:\\AREA\\") + c.firstLookup, attr::Archive, found), 0) << c.what;
        std::filesystem::remove_all(dir / "drive_c/area");
        dir.WriteText("drive_c/area/A.TXT", "again");
        dir.WriteText("drive_c/area/B.TXT", "b");
        ASSERT_EQ(own.files.FindFirst("C:\\AREA\\B.TXT", attr::Archive, found), 0) << c.what;
        EXPECT_EQ(found.Size, 1u);
        ASSERT_EQ(own.files.FindFirst("C:\\AREA\\A.TXT", attr::Archive, found), 0) << c.what;
        EXPECT_EQ(found.Size, 5u) << c.what;
        std::filesystem::remove_all(dir / "drive_c/area");
    }
}

TEST_F(DosPathsTest, LowerCaseDriveVariableAndDriveRelativeNames) {
    rig.env.variables.erase("QUILLBOX_DRIVE_C");
    rig.env.variables["QUILLBOX_DRIVE_c"] = dir / "drive_c/bbs/Data";
    EXPECT_EQ(ReadOrCode("C:CONFIG.SL2"), "cfg");
    EXPECT_EQ(ReadOrCode("C:Exact.TXT"), "exact");
    EXPECT_EQ(ReadOrCode("C:\\config.sl2"), "cfg");
}

// Paths in a row that share the last one's directory part: only a plain name after it
// is looked up in that directory; one that goes on into a subdirectory is resolved.
TEST_F(DosPathsTest, APathAfterTheLastDirectoryPartIsResolvedUnlessItIsAName) {
    dir.WriteText("drive_c/bbs/top.txt", "top");
    const std::pair<std::string, std::string> steps[] = {
        {"C:\\BBS\\TOP.TXT", "top"},
        {"C:\\BBS\\DATA/EXACT.TXT", "exact"},
        {"C:\\BBS\\DATA\\EXACT.TXT", "exact"},
        {"C:\\BBS\\DATA\\CONFIG.SL2", "cfg"},
        {"C:\\BBS\\DATA\\..\\TOP.TXT", "top"},
        {"C:\\BBS\\DATA\\", "code 3"},
    };
    for (const auto& [path, expect] : steps) EXPECT_EQ(ReadOrCode(path), expect) << path;
}

TEST_F(DosPathsTest, NewFilesKeepTheirCaseAndExistingOnesAreReused) {
    FileHandle fd;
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
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), scans);
}

TEST_F(DosPathsTest, AFileOfTheVeryNameIsReusedWithoutAScanAndBeforeOneOfAnotherCase) {
    dir.Mkdir("lists");
    dir.WriteText("lists/FILES.BBS", "exact");
    dir.WriteText("lists/files.bbs", "other");
    FileHandle fd;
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
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 1);
    // Names that are missing cost no scan either while the directory is unchanged.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ReadOrCode(dir / ("many/GONE" + std::to_string(i))), "code 2");
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 1);
    // A lookup takes the listing's word for it: no call on the name.
    int looked = rig.sys.Calls(Sys::Fstatat);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(FoundOrCode(dir / ("many/GONE" + std::to_string(i))), "code 18");
    EXPECT_EQ(rig.sys.Calls(Sys::Fstatat), looked);
    EXPECT_EQ(rig.sys.Calls(Sys::ListDirectory), 1);
    // The listing costs a few bytes a name (these have lower-case letters).
    EXPECT_LE(rig.paths.ListingBytes(), 300u * 16);
}

TEST_F(DosPathsTest, AListingIsReadAgainWhenTheDirectoryChanged) {
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\LATE.TXT"), "code 2");
    dir.WriteText("drive_c/bbs/Data/late.txt", "late");  // another program adds it
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\LATE.TXT"), "late");
    // The same for a lookup, of a name in either case.
    EXPECT_EQ(FoundOrCode("C:\\BBS\\DATA\\LATER.TXT"), "code 18");
    dir.WriteText("drive_c/bbs/Data/later.txt", "later");
    dir.WriteText("drive_c/bbs/Data/LAST.TXT", "last");
    EXPECT_EQ(FoundOrCode("C:\\BBS\\DATA\\LATER.TXT"), "later.txt");
    EXPECT_EQ(FoundOrCode("C:\\BBS\\DATA\\LAST.TXT"), "LAST.TXT");
}

TEST_F(DosPathsTest, AnOpenNeverTakesTheCachedListingsWordForAMissingFile) {
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\NEW.EDF"), "code 2");  // the listing is read now
    // Another node makes the file within the directory's time-stamp granularity: the
    // directory looks unchanged to the cache.
    struct stat before;
    ASSERT_EQ(stat((dir / "drive_c/bbs/Data").c_str(), &before), 0);
    dir.WriteText("drive_c/bbs/Data/NEW.EDF", "node");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "drive_c/bbs/Data").c_str(), times, 0), 0);
    EXPECT_EQ(ReadOrCode("C:\\BBS\\DATA\\NEW.EDF"), "node");
}

}  // namespace
}  // namespace qbx
