/*
 * Checks how LoadBbsConfig finds, verifies and opens the configuration and its tables, with real
 * files in a temporary directory. A typical test writes CONFIG.SL2 from ConfigBytes, points SLBBS
 * at it, loads with a number that selects the files (3 for configuration and nodes, 7 to add
 * chat), closes, and looks at what is on disk. The rig supplies environment variables, counts or
 * fails system calls, and records waits and output lines. The current directory is searched before
 * SLBBS, so tests that do not change it must run where there is no CONFIG.SL2.
 */
#include <gtest/gtest.h>

#include "config_rig.h"
#include "platform/files/posix/posix_file_system.h"
#include "support/in_directory.h"
#include "support/program_end.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

using test::ExitCodeOf;

std::vector<uint8_t> ConfigBytes(int16_t nodeCount, int16_t nodeNumber, int16_t version, const std::string& dataDir,
                                 uint8_t waitMethod = 1) {
    MainConfig m;
    // The pattern runs through all 256 values before it repeats (byte 36 is 255, byte 37 wraps to
    // 6), so a shifted or cleared stretch shows in a comparison. The setters must come after this
    // fill, which would overwrite their fields.
    for (std::size_t i = 0; i < m.Bytes.size(); ++i) m.Bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    m.SetNodeCount(nodeCount);
    m.SetNodeNumber(nodeNumber);
    m.SetConfigVersion(version);
    m.SetDataDir(dataDir);
    m.SetChatDir("");
    m.SetWaitMethod(waitMethod);
    return std::vector<uint8_t>(m.Bytes.begin(), m.Bytes.end());
}

class BbsConfigTest : public ::testing::Test, public test::ConfigOnRig {
protected:
    testkit::TempDir dir;
};

TEST_F(BbsConfigTest, FindsConfigInTheCurrentDirectoryFirst) {
    dir.Write("CONFIG.SL2", ConfigBytes(1, 0, 200, dir / "data/"));
    dir.Write("data/NODES.SL2", std::vector<uint8_t>(256, 1));
    dir.Mkdir("other");
    // This directory exists but holds no CONFIG.SL2, so a load that succeeds with an empty BbsDir
    // must have used the current directory.
    rig.env.variables["SLBBS"] = dir / "other";
    test::InDirectory cd(dir.Path());
    ASSERT_TRUE(config.LoadBbsConfig(3));
    EXPECT_TRUE(config.BbsDir.Empty());
    EXPECT_TRUE(config.ConfigOpen);
    EXPECT_TRUE(config.NodesOpen);
    EXPECT_FALSE(rig.records.LockingEnabled);
    EXPECT_EQ(mt.WaitMethod, 1);
    config.CloseBbsFiles();
    config.CloseBbsFiles();  // a second close is harmless
}

TEST_F(BbsConfigTest, FindsConfigThroughSlbbsWithDrivesAndColons) {
    dir.Write("bbs/config.sl2", ConfigBytes(2, 1, 200, "C:\\BBS\\DATA\\", 2));
    dir.Write("bbs/data/nodes.sl2", std::vector<uint8_t>(512, 0));
    rig.env.variables["QUILLBOX_DRIVE_C"] = dir.Path();
    dir.Mkdir("cwd");
    test::InDirectory cd(dir / "cwd");

    struct Case {
        std::string slbbs;
        std::string bbsDir;
    } cases[] = {{"C:\\BBS", "C:\\BBS\\"}, {dir / "bbs", dir / "bbs/"}};  // a host directory ends in "/"
    for (const Case& c : cases) {
        config.InitBbsConfig();
        rig.env.variables["SLBBS"] = c.slbbs;
        ASSERT_TRUE(config.LoadBbsConfig(3)) << c.slbbs;
        EXPECT_EQ(config.BbsDir, c.bbsDir);
        EXPECT_TRUE(rig.records.LockingEnabled);
        EXPECT_EQ(mt.WaitMethod, 2);
        config.CloseBbsFiles();
    }

    // "C:" keeps no backslash: the file looked for is C:CONFIG.SL2.
    config.InitBbsConfig();
    rig.env.variables["QUILLBOX_DRIVE_C"] = dir / "bbs";
    rig.env.variables["SLBBS"] = "C:";
    ASSERT_TRUE(config.LoadBbsConfig(1));
    EXPECT_EQ(config.BbsDir, "C:");
    config.CloseBbsFiles();

    config.InitBbsConfig();
    rig.env.variables.erase("SLBBS");
    EXPECT_FALSE(config.LoadBbsConfig(3));
    EXPECT_FALSE(config.ConfigFile.Open());
}

TEST_F(BbsConfigTest, SizeAndVersionMustMatch) {
    struct Case {
        std::size_t size;
        int16_t version;
        bool mismatch;  // told, and the load fails: the run cannot go on (exit code 1)
    } cases[] = {{6857, 200, true}, {6859, 200, true}, {6858, 199, true}, {6858, 200, false}, {6858, -5, true}};
    for (const Case& c : cases) {
        auto bytes = ConfigBytes(1, 0, c.version, dir / "");
        // Cuts off the last byte or adds a zero: one byte either side of 6858 must be refused even
        // when the version is right.
        bytes.resize(c.size, 0);
        dir.Write("CONFIG.SL2", bytes);
        dir.Write("NODES.SL2", std::vector<uint8_t>(128, 0));
        test::ConfigOnRig fresh;
        fresh.rig.env.variables["SLBBS"] = dir.Path();
        // A mismatch makes the load return false without ending the program, so -1 is expected in
        // every case.
        EXPECT_EQ(ExitCodeOf([&] { EXPECT_EQ(fresh.config.LoadBbsConfig(3), !c.mismatch); }), -1);
        EXPECT_EQ(fresh.config.VersionMismatched, c.mismatch) << c.size << " " << c.version;
        if (c.mismatch) {
            EXPECT_EQ(fresh.rig.Lines(), std::vector<std::string>{"Version mismatch -- Please run CONFIG program"});
            EXPECT_FALSE(fresh.config.ConfigFile.Open());
        }
        fresh.config.CloseBbsFiles();
    }
}

TEST_F(BbsConfigTest, TheNodeTableIsExtendedToEveryNodeInOneStep) {
    // The new size is set at once; only a partial record at the old end is written.
    struct Case {
        // Records are 128 bytes and the table needs nodeCount + 1 of them. For 300 bytes and 3
        // nodes that is 4 * 128 = 512: two whole records stay, and the 44 bytes from 256 on need a
        // write of zeros, because growing a file clears only what lies past its old end. A table
        // already longer, such as 640, is not cut.
        std::size_t before;
        int16_t nodeCount;
        std::size_t after;
        int truncates, writes;
    } cases[] = {{300, 3, 512, 1, 1}, {512, 3, 512, 0, 0}, {640, 3, 640, 0, 0}, {0, 1, 256, 1, 0}, {128, 0, 128, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> nodes(c.before, 0xAB);
        dir.Write("CONFIG.SL2", ConfigBytes(c.nodeCount, 0, 200, dir / ""));
        dir.Write("NODES.SL2", nodes);
        test::ConfigOnRig fresh;
        fresh.rig.env.variables["SLBBS"] = dir.Path();
        ASSERT_TRUE(fresh.config.LoadBbsConfig(3));
        fresh.config.CloseBbsFiles();
        EXPECT_EQ(fresh.rig.sys.Calls(Sys::Ftruncate), c.truncates) << c.before;
        EXPECT_EQ(fresh.rig.sys.Calls(Sys::Pwrite), c.writes) << c.before;
        auto after = dir.Read("NODES.SL2");
        ASSERT_EQ(after.size(), c.after) << c.before;
        std::size_t keep = c.before / 128 * 128;
        for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], i < keep ? 0xAB : 0) << i;
        // Node 0's record starts the table, so its first byte is 0xAB if a whole record was there
        // before, and 0 if the table was empty.
        EXPECT_EQ(fresh.config.NodeRecord[0], c.after > 0 && keep > 0 ? 0xAB : 0);
    }
}

TEST_F(BbsConfigTest, ANodeTableThatCannotGrowStaysAsItWas) {
    dir.Write("CONFIG.SL2", ConfigBytes(3, 0, 200, dir / ""));
    dir.Write("NODES.SL2", std::vector<uint8_t>(128, 0xAB));
    rig.env.variables["SLBBS"] = dir.Path();
    // Growing from 128 to 512 bytes fails as on a full disk; the run must end with the old record
    // intact.
    rig.sys.Fail(Sys::Ftruncate, ENOSPC);
    EXPECT_EQ(ExitCodeOf([&] { config.LoadBbsConfig(3); }), 2);
    EXPECT_EQ(rig.Lines().back(), "WRITE Error 101 on file " + (dir / "NODES.SL2").string());
    EXPECT_EQ(dir.Read("NODES.SL2"), std::vector<uint8_t>(128, 0xAB));
}

TEST_F(BbsConfigTest, NodesFallBackToTheBbsDirectoryAndANodeBeyondTheTableIsReported) {
    // nodata is not created, so the table beside CONFIG.SL2 is used. Its two records are enough
    // for a node count of 1, so it does not grow, and record 5 would start at byte 640, past the
    // end at 256.
    dir.Write("CONFIG.SL2", ConfigBytes(1, 5, 200, dir / "nodata/"));
    dir.Write("NODES.SL2", std::vector<uint8_t>(256, 0));
    rig.env.variables["SLBBS"] = dir.Path();
    EXPECT_EQ(ExitCodeOf([&] { config.LoadBbsConfig(3); }), 2);
    EXPECT_EQ(rig.Lines().back(), "READ Error 100 on file " + dir.Path().string() + "/NODES.SL2");

    config.InitBbsConfig();
    // With no table in either place the load returns false, and the configuration file must not be
    // left open.
    std::remove((dir / "NODES.SL2").c_str());
    EXPECT_FALSE(config.LoadBbsConfig(3));
    EXPECT_FALSE(config.ConfigFile.Open());
}

TEST_F(BbsConfigTest, AConfigurationANodeHoldsIsReadOnceItIsFreeOrReported) {
    struct Case {
        const char* what;
        int err;
        int times;  // refused reads in a row; 0: every read
        int exit;   // -1: loaded
        // Parentheses give a count: (120, 9) is 120 waits of 9, while {9} is a single wait. A
        // denied read is given up after 121 waits, a locked region after one, and an interrupted
        // read is repeated without waiting.
        std::vector<int16_t> waits;
        std::string line;
    } cases[] = {
        {"denied for most of a minute", EACCES, 120, -1, std::vector<int16_t>(120, 9), ""},
        {"denied for good", EACCES, 0, 2, std::vector<int16_t>(121, 9), "READ Error 5 on file "},
        {"a region locked for good", EAGAIN, 0, 2, {9}, "READ Error 33 on file "},
        {"interrupted", EINTR, 3, -1, {}, ""},
    };
    dir.Write("CONFIG.SL2", ConfigBytes(1, 0, 200, dir / ""));
    dir.Write("NODES.SL2", std::vector<uint8_t>(256, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ConfigOnRig fresh;
        fresh.rig.env.variables["SLBBS"] = dir.Path();
        // The filter confines the failure to CONFIG.SL2, so reads of the node table go through. It
        // looks up the handle at each call because the file is not open yet when the failure is
        // set up.
        fresh.rig.sys.Fail(Sys::Pread, c.err, 1, c.times,
                           [&fresh](int fd, const char*) { return fd == PosixFileSystem::Descriptor(fresh.config.ConfigFile.Handle); });
        EXPECT_EQ(ExitCodeOf([&] { fresh.config.LoadBbsConfig(3); }), c.exit);
        EXPECT_EQ(fresh.rig.waiter.waits, c.waits);
        if (c.exit == -1) {
            EXPECT_EQ(fresh.config.Main.ConfigVersion(), 200);
            EXPECT_TRUE(fresh.rig.Lines().empty());
        } else {
            EXPECT_EQ(fresh.rig.Lines().back(), c.line + dir.Path().string() + "/CONFIG.SL2");
        }
        fresh.config.CloseBbsFiles();
    }
}

TEST_F(BbsConfigTest, SavingCarriesEveryByteThrough) {
    auto bytes = ConfigBytes(1, 0, 200, dir / "");
    dir.Write("CONFIG.SL2", bytes);
    dir.Write("NODES.SL2", std::vector<uint8_t>(256, 0));
    rig.env.variables["SLBBS"] = dir.Path();
    ASSERT_TRUE(config.LoadBbsConfig(3));
    config.Main.SetFileOrderFile("ORDER.TXT");
    config.SaveMainConfig();
    config.CloseBbsFiles();
    auto after = dir.Read("CONFIG.SL2");
    ASSERT_EQ(after.size(), 6858u);
    // The expected image is the original bytes with the same setter applied, so a change anywhere
    // outside that field fails the comparison.
    MainConfig expect;
    std::copy(bytes.begin(), bytes.end(), expect.Bytes.begin());
    expect.SetFileOrderFile("ORDER.TXT");
    EXPECT_TRUE(std::equal(after.begin(), after.end(), expect.Bytes.begin()));
}

TEST_F(BbsConfigTest, TheChatTableIsCreatedAndExtendedButNeverTruncated) {
    dir.Write("CONFIG.SL2", ConfigBytes(2, 0, 200, dir / ""));
    dir.Write("NODES.SL2", std::vector<uint8_t>(384, 0));
    rig.env.variables["SLBBS"] = dir.Path();
    ASSERT_TRUE(config.LoadBbsConfig(7));
    EXPECT_TRUE(config.ChatOpen);
    config.CloseBbsFiles();
    // One record of 512 bytes for each of nodes 0 to 2, so the new file is 1536 bytes long.
    EXPECT_EQ(dir.Read("CHAT.SL2").size(), 3u * 512);
    // Five records where three are needed: the load must neither shorten nor clear them.
    dir.Write("CHAT.SL2", std::vector<uint8_t>(5 * 512, 9));
    config.InitBbsConfig();
    ASSERT_TRUE(config.LoadBbsConfig(7));
    config.CloseBbsFiles();
    EXPECT_EQ(dir.Read("CHAT.SL2"), std::vector<uint8_t>(5 * 512, 9));
}

}  // namespace
}  // namespace qbx
