// The file directory database: the names it opens, the extended description file it
// creates (and never truncates), one directory at a time, and the header attributes
// it feeds back into the area's index entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/little_endian.h"
#include "support/data_layer_fixture.h"
#include "support/descriptor_path.h"

namespace qbx::test {
namespace {

using testkit::Bytes;

std::vector<testkit::FileSpec> Files(const std::vector<std::string>& names) {
    std::vector<testkit::FileSpec> files;
    for (const std::string& n : names) {
        testkit::FileSpec f;
        f.name = n;
        f.description = "About " + n;
        files.push_back(f);
    }
    return files;
}

// GAMES's directory header.
testkit::FileListOptions WithHeader(uint8_t attribute, uint32_t flags) {
    testkit::FileListOptions o;
    o.header.attribute = attribute;
    o.header.flags = flags;
    o.header.directoryPath = "C:\\FILES\\GAMES\\";
    return o;
}

class FileDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        auto areas = DataLayer::Areas({"ANIME", "GAMES", "UTILS"});
        areas[1].attribute = 0x12;
        areas[1].flags = 0x00C0FFEE;
        bbs.WriteAreas(areas);
    }
    void Start() {
        bbs.Start();
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    }
    DataLayer bbs;
};

TEST_F(FileDirectoryTest, AMissingDescriptionFileIsCreatedEmpty) {
    testkit::FileListOptions o = WithHeader(0x12, 0x00C0FFEE);
    o.writeEdf = false;
    bbs.WriteDirectory("GAMES", Files({"DOOM.ZIP", "KEEN.ZIP"}), o);
    Start();
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    EXPECT_TRUE(bbs.directory.DescriptionFile.IsOpen());
    EXPECT_EQ(bbs.directory.DescriptionFile.RecordSize(), 256);
    EXPECT_EQ(bbs.directory.DescriptionFile.DataStart(), 140);
    EXPECT_EQ(bbs.directory.DescriptionFile.File.Name, "C:\\DIRS\\GAMES.EDF");
    EXPECT_EQ(bbs.descriptions.LoadDescription(1), nullptr);  // it holds no records
    bbs.directory.CloseFileDirectory();
    Bytes edf = testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF"));
    Bytes expected(140, 0);
    PutU16(&expected[0], 10);
    PutU16(&expected[2], 256);
    PutI32(&expected[4], 140);
    EXPECT_EQ(edf, expected);
    EXPECT_TRUE(bbs.End().normal);
}

TEST_F(FileDirectoryTest, AnExistingDescriptionFileIsNeverTruncated) {
    struct Case {
        const char* what;
        // Makes the description file's open fail, or nothing.
        std::function<void(DataLayer&)> fault;
        bool open;
    } cases[] = {
        {"opened as it is", [](DataLayer&) {}, true},
        {"denied", [](DataLayer& b) {
             b.rig.sys.Fail(Sys::Open, EACCES, 1, 0, [](int, const char* p) { return std::strstr(p, ".EDF") != nullptr; });
         }, false},
        {"held by too many files", [](DataLayer& b) {
             b.rig.sys.Fail(Sys::Open, EMFILE, 1, 1, [](int, const char* p) { return std::strstr(p, ".EDF") != nullptr; });
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLayer fresh;
        fresh.WriteAreas(DataLayer::Areas({"GAMES"}));
        testkit::FileSpec f = Files({"DOOM.ZIP"})[0];
        f.extended.lines = {"A long description", "of two lines"};
        fresh.WriteDirectory("GAMES", {f});
        Bytes before = testkit::ReadFileBytes(fresh.Dirs("GAMES.EDF"));
        fresh.Start();
        ASSERT_TRUE(fresh.areas.LoadAreaList(FileAreas, ""));
        c.fault(fresh);
        // A description file that cannot be opened keeps the directory closed.
        ASSERT_EQ(fresh.directory.OpenFileDirectory("GAMES"), c.open);
        EXPECT_EQ(fresh.directory.DescriptionFile.IsOpen(), c.open);
        if (c.open) {
            DescriptionText* text = fresh.descriptions.LoadDescription(1);
            EXPECT_NE(text, nullptr);
            fresh.descriptions.ReleaseDescription(text);
        } else {
            EXPECT_EQ(fresh.directory.Problem().File, "C:\\DIRS\\GAMES.EDF");
            EXPECT_NE(fresh.directory.Problem().Code, 0);
        }
        fresh.rig.sys.ClearFaults();
        EXPECT_TRUE(fresh.End().normal);
        EXPECT_EQ(testkit::ReadFileBytes(fresh.Dirs("GAMES.EDF")), before);
    }
}

TEST_F(FileDirectoryTest, ADescriptionFileThatCannotBeMadeKeepsTheDirectoryClosed) {
    struct Case {
        const char* what;
        std::function<void(DataLayer&)> plant;
        int exitCode = -1;  // the write report ends the program; -1: the directory is refused
    } cases[] = {
        // A link into a directory that is not there: the open finds no file, and the
        // new file never takes the link's name, nor is it made where the link points.
        {"dangling link", [](DataLayer& b) {
             fs::create_symlink(b.root / "GONE" / "GAMES.EDF", b.Dirs("GAMES.EDF"));
         }},
        // A full disk is a problem of the area, not the end of the run.
        {"no room", [](DataLayer& b) {
             b.rig.sys.Fail(Sys::Pwrite, ENOSPC, 1, 0, [](int fd, const char*) { return DescriptorOn(fd, "GAMES.ED$"); });
         }},
        {"not on disk", [](DataLayer& b) {
             b.rig.sys.Fail(Sys::Fsync, EIO, 1, 0, [](int fd, const char*) { return DescriptorOn(fd, "GAMES.ED$"); });
         }},
        // On a multi-node system its header is written only under the header lock;
        // held elsewhere for good, the file is not made this run.
        {"header lock held", [](DataLayer& b) {
             b.records.LockingEnabled = true;
             b.rig.sys.Fail(Sys::Lock, EAGAIN, 1, 0, [](int fd, const char*) { return DescriptorOn(fd, "GAMES.ED$"); });
         }},
        // The run's own hold of the new file, taken before it has a name, cannot be had.
        {"own hold refused", [](DataLayer& b) {
             b.rig.sys.Fail(Sys::Lock, EAGAIN, 1, 0, [](int fd, const char*) { return DescriptorOn(fd, "DIRS/#"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLayer fresh;
        fresh.WriteAreas(DataLayer::Areas({"GAMES"}));
        testkit::FileListOptions o;
        o.writeEdf = false;
        fresh.WriteDirectory("GAMES", Files({"DOOM.ZIP"}), o);
        fresh.Start();
        ASSERT_TRUE(fresh.areas.LoadAreaList(FileAreas, ""));
        c.plant(fresh);
        bool opened = true;
        Ending ending = EndingOf([&] { opened = fresh.directory.OpenFileDirectory("GAMES"); });
        if (c.exitCode < 0) {
            EXPECT_TRUE(ending.normal);
            EXPECT_FALSE(opened);
            EXPECT_EQ(fresh.directory.Problem().File, "C:\\DIRS\\GAMES.EDF");
            // A report names the file being made, not the name it is made under.
            for (const std::string& line : fresh.rig.Lines()) EXPECT_EQ(line.find("ED$"), std::string::npos) << line;
            EXPECT_FALSE(fresh.directory.FileList.IsOpen());
        } else {
            EXPECT_EQ(ending.code, c.exitCode);
        }
        EXPECT_FALSE(fs::exists(fresh.Dirs("GAMES.EDF")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(fresh.Dirs("GAMES.ED$"))));
        EXPECT_FALSE(fs::exists(fresh.root / "GONE"));
        fresh.rig.sys.ClearFaults();
        fresh.End();
    }
}

TEST_F(FileDirectoryTest, OpeningAnotherDirectoryClosesTheFirst) {
    bbs.WriteDirectory("GAMES", Files({"DOOM.ZIP"}));
    bbs.WriteDirectory("UTILS", Files({"PKZIP.EXE", "LIST.COM"}));
    Start();
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    FileHandle gamesList = bbs.directory.FileList.File.Handle;
    FileHandle gamesEdf = bbs.directory.DescriptionFile.File.Handle;
    int closes = bbs.rig.sys.Calls(Sys::Close);
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("UTILS"));
    EXPECT_EQ(bbs.rig.sys.Calls(Sys::Close) - closes, 2);
    EXPECT_EQ(bbs.directory.FileList.File.Name, "C:\\DIRS\\UTILS.SL2");
    EXPECT_EQ(bbs.directory.DirectoryName, "UTILS");
    EXPECT_EQ(bbs.directory.FileListRecordCount(), 2);
    // The descriptors of the first went back and were taken again by the second.
    EXPECT_EQ(bbs.directory.FileList.File.Handle, gamesList);
    EXPECT_EQ(bbs.directory.DescriptionFile.File.Handle, gamesEdf);

    // A failed open closes what was open too, and leaves both closed.
    closes = bbs.rig.sys.Calls(Sys::Close);
    EXPECT_FALSE(bbs.directory.OpenFileDirectory("NOSUCH"));
    EXPECT_EQ(bbs.rig.sys.Calls(Sys::Close) - closes, 2);
    EXPECT_FALSE(bbs.directory.FileList.IsOpen());
    EXPECT_FALSE(bbs.directory.DescriptionFile.IsOpen());
    bbs.directory.CloseFileDirectory();  // harmless when closed
    EXPECT_EQ(bbs.rig.sys.Calls(Sys::Close) - closes, 2);
    EXPECT_TRUE(bbs.End().normal);
}

TEST_F(FileDirectoryTest, TheEndOfTheRunClosesAnOpenDirectory) {
    bbs.WriteDirectory("GAMES", Files({"DOOM.ZIP"}));
    Start();
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    int closes = bbs.rig.sys.Calls(Sys::Close);
    EXPECT_TRUE(bbs.End().normal);
    EXPECT_FALSE(bbs.directory.FileList.IsOpen());
    EXPECT_FALSE(bbs.directory.DescriptionFile.IsOpen());
    // The directory's two files and the area list.
    EXPECT_GE(bbs.rig.sys.Calls(Sys::Close) - closes, 3);
}

TEST_F(FileDirectoryTest, TheCallersNameNamesTheFiles) {
    struct Case {
        const char* name;
        const char* onDisk;  // the file list present in the data path, or ""
        bool opens;
        const char* listName;
    } cases[] = {
        {"GAMES", "GAMES", true, "C:\\DIRS\\GAMES.SL2"},
        {"games", "GAMES", true, "C:\\DIRS\\games.SL2"},  // found without regard to case, on disk too
        {"GAM", "GAMES", false, ""},                      // the area by prefix, but GAM.SL2 is not there
        {"GAM", "GAM", true, "C:\\DIRS\\GAM.SL2"},
        {"AME", "AME", true, "C:\\DIRS\\AME.SL2"},        // GAMES, by substring
        {"GAMESWORLD", "GAMESWORLD", false, ""},         // longer than any area name: never found
        {"NOSUCH", "NOSUCH", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLayer fresh;
        fresh.WriteAreas(DataLayer::Areas({"ANIME", "GAMES", "UTILS"}));
        if (*c.onDisk != '\0') fresh.WriteDirectory(c.onDisk, Files({"ONE.ZIP"}));
        fresh.Start();
        ASSERT_TRUE(fresh.areas.LoadAreaList(FileAreas, ""));
        EXPECT_EQ(fresh.directory.OpenFileDirectory(c.name), c.opens);
        if (c.opens) {
            EXPECT_EQ(fresh.directory.FileList.File.Name, c.listName);
            EXPECT_EQ(fresh.directory.DirectoryName, c.name);
            EXPECT_EQ(fresh.directory.FileListRecordCount(), 1);
        } else {
            EXPECT_FALSE(fresh.directory.FileList.IsOpen());
            // Nothing is created for a directory that did not open.
            if (std::string(c.onDisk) != c.name) {
                EXPECT_FALSE(fs::exists(fresh.Dirs(std::string(c.name) + ".EDF")));
            }
        }
        EXPECT_TRUE(fresh.End().normal);
    }
}

TEST_F(FileDirectoryTest, TheDirectoryNameHoldsAtMostEightCharacters) {
    // An area name holds eight characters, so no longer name finds an area; eight
    // are kept whole.
    DataLayer fresh;
    fresh.WriteAreas(DataLayer::Areas({"ABCDEFGH"}));
    fresh.WriteDirectory("ABCDEFGH", Files({"ONE.ZIP"}));
    fresh.WriteDirectory("ABCDEFGHI", Files({"ONE.ZIP"}));
    fresh.Start();
    ASSERT_TRUE(fresh.areas.LoadAreaList(FileAreas, ""));
    ASSERT_TRUE(fresh.directory.OpenFileDirectory("abcdefgh"));
    EXPECT_EQ(fresh.directory.DirectoryName, "abcdefgh");
    EXPECT_FALSE(fresh.directory.OpenFileDirectory("ABCDEFGHI"));
    EXPECT_TRUE(fresh.End().normal);
}

// An area's index entry takes the attribute and flags a caller gives it by name (in
// any case), or those of the area's directory header when the directory opens. The
// index is written back at the close, and only when that changed the entry; the next
// load takes the written index as it is.
TEST(AreaIndexRefresh, AChangedEntryIsWrittenBackAtTheClose) {
    enum class From { Caller, Header };
    struct Case {
        const char* what;
        From from;
        uint8_t attribute;
        uint32_t flags;
        bool written;
    } cases[] = {
        {"caller: attribute differs", From::Caller, 0x13, 0x00C0FFEE, true},
        {"caller: the top flag bit differs", From::Caller, 0x12, 0x80C0FFEE, true},
        {"caller: both equal", From::Caller, 0x12, 0x00C0FFEE, false},
        {"header: both equal", From::Header, 0x12, 0x00C0FFEE, false},
        {"header: attribute differs", From::Header, 0x13, 0x00C0FFEE, true},
        {"header: the lowest flag bit differs", From::Header, 0x12, 0x00C0FFEF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLayer bbs;
        auto areas = DataLayer::Areas({"ANIME", "GAMES", "UTILS"});
        areas[1].attribute = 0x12;
        areas[1].flags = 0x00C0FFEE;
        bbs.WriteAreas(areas);
        Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
        if (c.from == From::Header) bbs.WriteDirectory("GAMES", Files({"DOOM.ZIP"}), WithHeader(c.attribute, c.flags));
        bbs.Start();
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        int& indexesNamed = bbs.CountCalls(Sys::LinkOpenFile, "FILEDIR.SQ");  // a new index named
        if (c.from == From::Caller) {
            bbs.areas.RefreshIndexEntry("games", c.attribute, c.flags);
        } else {
            ASSERT_TRUE(bbs.directory.OpenFileDirectory("games"));
            EXPECT_EQ(bbs.directory.Header.Attribute(), c.attribute);
            EXPECT_EQ(bbs.directory.Header.DirectoryPath(), "C:\\FILES\\GAMES\\");
            ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));  // again: nothing further
        }
        EXPECT_EQ(indexesNamed, 0);  // nothing is written before the close
        bbs.areas.CloseAreaList(FileAreas);
        EXPECT_EQ(indexesNamed, c.written ? 1 : 0);
        Bytes expected = before;
        expected[16 + 11] = c.attribute;
        PutU32(&expected[16 + 12], c.flags);
        EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), expected);
        // The written index is as new as the list, so the next load takes it.
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        bbs.rig.console.FinishMessages();
        EXPECT_EQ(bbs.rig.out.text, "");
        EXPECT_TRUE(bbs.End().normal);
    }
}

TEST_F(FileDirectoryTest, TheRootIsReadFromTheFileEveryTime) {
    bbs.WriteDirectory("GAMES", Files({"A.ZIP", "B.ZIP", "C.ZIP"}));
    bbs.WriteDirectory("UTILS", {});
    Start();
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("UTILS"));
    EXPECT_EQ(bbs.directory.FileListRoot(), 0);
    EXPECT_EQ(bbs.directory.FileListRecordCount(), 0);
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    EXPECT_EQ(bbs.directory.FileListRoot(), 2);
    Bytes root(4);
    PutI32(root.data(), 3);
    testkit::PatchFileBytes(bbs.Dirs("GAMES.SL2"), 12, root);  // a node changed the tree meanwhile
    EXPECT_EQ(bbs.directory.FileListRoot(), 3);
    FileEntry entry;
    bbs.directory.ReadFileEntry(3, entry);
    EXPECT_EQ(entry.FileName(), "C.ZIP");
    EXPECT_EQ(entry.Description(), "About C.ZIP");
    EXPECT_EQ(entry.Left(), 0);
    EXPECT_TRUE(bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test

namespace qbx::test {
namespace {

TEST(FileDirectoryRace, ADescriptionFileMadeByAnotherNodeMeanwhileIsOpenedNotTruncated) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas({"GAMES"}));
    testkit::FileSpec doom;
    doom.name = "DOOM.ZIP";
    doom.description = "doom";
    doom.extended.lines = {"The first episode"};
    bbs.WriteDirectory("GAMES", {doom}, {});
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF"));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    // The open sees no file yet; by the create, the other node's file is there.
    bbs.rig.sys.Fail(Sys::Open, ENOENT, 1, 1,
                     [](int, const char* path) { return std::strstr(path, "GAMES.EDF") != nullptr; });
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    EXPECT_EQ(bbs.rig.sys.Injected(), 1);
    EXPECT_TRUE(bbs.directory.DescriptionsUsable());
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF")), before);
    DescriptionText* text = bbs.descriptions.LoadDescription(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bbs.descriptions.DescriptionLine(*text, 1), "The first episode");
    bbs.descriptions.ReleaseDescription(text);
    EXPECT_TRUE(bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test
