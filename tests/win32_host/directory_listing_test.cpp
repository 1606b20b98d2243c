// A run of lookups in one directory (a list's walk) answered from one listing of it:
// the same answers as the system's own lookups, names in any case, a file made after
// the listing found by its own lookup, and the listing dropped once the program
// changes a file. Packed times from the kept time-zone rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/files/win32/win32_file_system.h"
#include "platform/runtime/dos_time.h"
#include "platform/runtime/environment.h"
#include "win32_host/host_dir.h"

namespace qbx {
namespace {

class DirectoryListingTest : public ::testing::Test {
protected:
    // A file as another program (a node) makes it: not through the backend.
    void Make(const std::wstring& name, std::size_t bytes) {
        HANDLE h = CreateFileW(dir.Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const std::string data(bytes, 'x');
        DWORD put = 0;
        if (bytes != 0) {
            ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(bytes), &put, nullptr));
        }
        CloseHandle(h);
    }
    // Enough lookups in the directory that the next one is answered from its listing.
    void StartRun(FileHandle d) {
        for (uint32_t i = 0; i <= Win32FileSystem::kLookupsBeforeListing; ++i) {
            FileInfo info;
            fs.LookUp(d, "NONE.XXX", Links::Follow, info);
        }
    }

    Win32FileSystem fs;
    test::HostDir dir;
};

TEST_F(DirectoryListingTest, ARunOfLookupsIsAnsweredAsTheSystemAnswersEachName) {
    Make(L"MixedCase.Zip", 5);
    Make(L"CAF\u00C9.TXT", 1);  // É
    Make(L"EMPTY.DAT", 0);
    std::filesystem::create_directory(dir.Root() / "SUB");
    FileHandle d;
    ASSERT_FALSE(fs.OpenDirectory(dir / "", d));
    StartRun(d);
    // Made after the listing, by another program: found by its own lookup.
    Make(L"NEWER.ZIP", 7);
    struct Case {
        const char* name;
        uint16_t code;
        FileKind kind;
        int64_t size;
    } cases[] = {
        {"MixedCase.Zip", 0, FileKind::Regular, 5},
        {"MIXEDCASE.ZIP", 0, FileKind::Regular, 5},
        {"mixedcase.zip", 0, FileKind::Regular, 5},
        {"CAF\x90.TXT", 0, FileKind::Regular, 1},
        {"caf\x82.txt", 0, FileKind::Regular, 1},  // é: the other case in code page 437
        {"EMPTY.DAT", 0, FileKind::Regular, 0},
        {"sub", 0, FileKind::Directory, 0},
        {"NEWER.ZIP", 0, FileKind::Regular, 7},
        {"newer.zip", 0, FileKind::Regular, 7},
        {"NOSUCH.ZIP", dos::FileNotFound, FileKind::Other, 0},
        {"MIXEDCASE", dos::FileNotFound, FileKind::Other, 0},
        {"A:B", dos::FileNotFound, FileKind::Other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileInfo listed, byPath;
        EXPECT_EQ(fs.LookUp(d, c.name, Links::Follow, listed).code, c.code);
        EXPECT_EQ(fs.Info(dir / c.name, Links::Follow, byPath).code, c.code);
        if (c.code != 0) continue;
        EXPECT_EQ(listed.kind, c.kind);
        EXPECT_EQ(listed.size, c.size);
        EXPECT_EQ(listed.modified, byPath.modified);
        EXPECT_EQ(listed.readOnly, byPath.readOnly);
        EXPECT_EQ(listed.attributes.bits, byPath.attributes.bits);
    }
    fs.Close(d);
}

TEST_F(DirectoryListingTest, TheListingServesTheRunUntilTheProgramChangesAFile) {
    Make(L"GONE.ZIP", 3);
    FileHandle d;
    ASSERT_FALSE(fs.OpenDirectory(dir / "", d));
    StartRun(d);
    FileInfo info;
    ASSERT_FALSE(fs.LookUp(d, "GONE.ZIP", Links::Follow, info));
    // Removed by another program within the run: the run keeps the listing's word.
    ASSERT_TRUE(DeleteFileW(dir.Wide(L"GONE.ZIP").c_str()));
    EXPECT_FALSE(fs.LookUp(d, "gone.zip", Links::Follow, info));
    EXPECT_EQ(info.size, 3);
    // Any file the program opens ends the run: the next lookups go to the system.
    FileHandle other;
    ASSERT_FALSE(fs.Open(dir / "OTHER.DAT", {.access = Access::Write, .creation = Creation::Truncate}, other));
    fs.Close(other);
    EXPECT_EQ(fs.LookUp(d, "GONE.ZIP", Links::Follow, info).code, dos::FileNotFound);
    // A new run lists again, and sees what has changed.
    StartRun(d);
    EXPECT_EQ(fs.LookUp(d, "GONE.ZIP", Links::Follow, info).code, dos::FileNotFound);
    EXPECT_FALSE(fs.LookUp(d, "other.dat", Links::Follow, info));
    fs.Close(d);
}

TEST_F(DirectoryListingTest, AListsFileLookupsFindFilesMadeAfterTheListingAndInAnotherCase) {
    // What the program above the backend sees: find-first for one name at a time.
    for (int i = 0; i < 40; ++i) Make(L"F" + std::to_wstring(i) + L".ZIP", static_cast<std::size_t>(i));
    FakeEnvironment env;
    env.variables["QUILLBOX_DRIVE_Q"] = dir / "";
    DosPaths paths(fs, env);
    DosFiles files(fs, paths);
    const uint8_t mask = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;
    for (int i = 0; i < 40; ++i) {
        FindData found;
        ASSERT_EQ(files.FindFirst("Q:\\f" + std::to_string(i) + ".zip", mask, found), 0) << i;
        EXPECT_EQ(found.FullSize, static_cast<uint64_t>(i));
    }
    Make(L"LATE.ZIP", 9);
    FindData late;
    ASSERT_EQ(files.FindFirst("Q:\\late.zip", mask, late), 0);
    EXPECT_EQ(late.FullSize, 9u);
    FileInfo info;
    ASSERT_FALSE(fs.Info(dir / "LATE.ZIP", Links::Follow, info));
    EXPECT_EQ(late.Time, PackHostTime(info.modified.seconds));
    FindData none;
    EXPECT_EQ(files.FindFirst("Q:\\NOSUCH.ZIP", mask, none), dos::NoMoreFiles);
}

TEST(HostTimePackerTest, PacksAsTheSystemsRulesForEachYear) {
    HostTimePacker packer;
    // Winter and summer of years apart, met in turn, and again.
    const int64_t times[] = {
        347155200,   // 1981-01-01
        362793600,   // 1981-07-01
        1104537600,  // 2005-01-01
        1120176000,  // 2005-07-01
        1711846800,  // 2024-03-31 01:00 UTC: a change of the clocks in Europe
        1711850400,  // an hour later
        4102444800,  // 2100-01-01
        0,           // before 1980
    };
    for (int round = 0; round < 2; ++round)
        for (int64_t t : times) {
            SCOPED_TRACE(t);
            EXPECT_EQ(packer.Pack(t), PackHostTime(t));
        }
}

}  // namespace
}  // namespace qbx
