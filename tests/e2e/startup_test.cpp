#include <gtest/gtest.h>

#include <algorithm>

#include "bbsconfig/main_config.h"
#include "support/program_lines.h"
#include "support/run_program.h"
#include "support/start_entry.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

using test::Join;
using test::kStartLines;
using test::kUsage;

std::vector<uint8_t> Config(const std::string& dataDir, int16_t version = 200, std::size_t size = 6858) {
    MainConfig m;
    m.SetNodeCount(1);
    m.SetConfigVersion(version);
    m.SetDataDir(dataDir);
    m.SetWaitMethod(1);
    std::vector<uint8_t> b(m.Bytes.begin(), m.Bytes.end());
    b.resize(size, 0);
    return b;
}

// A file-area list with no areas: a record file header and the root and count fields.
std::vector<uint8_t> EmptyAreaList() {
    std::vector<uint8_t> b(24, 0);
    b[0] = 10;
    b[2] = 160;
    b[4] = 24;
    return b;
}

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() : program(test::InstallProgram(dir.Mkdir("bin"))) { dir.Mkdir("bbs"); }
    test::RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        return test::RunProgram(program, args, dir / "bbs", env);
    }
    testkit::TempDir dir;
    std::string program;
};


TEST_F(StartUpTest, MsdSkipsTheConfigurationAltogether) {
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/", 200, 6857));  // would be a mismatch if read
    auto r = Run({"/MSD"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.OutLines(), (std::vector<std::string>{"Logging Date to Quillbox's log file."}));
    EXPECT_EQ(r.err, "Could not open CONFIG File!\n");
}

TEST_F(StartUpTest, WithoutAConfigurationEveryParameterEndsTheSameWay) {
    for (const char* p : {"", "/CA", "/CA2", "/msd"}) {
        auto r = Run(std::string(p).empty() ? std::vector<std::string>{} : std::vector<std::string>{p});
        EXPECT_EQ(r.exitCode, 1) << p;
        // The area list is still looked for (in the current directory, as no data
        // directory is known); its failed open is the last record-file error.
        EXPECT_EQ(r.OutLines(), Join(kStartLines, {"I/O Error Code = 2"})) << p;
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{
                                    "Could not open CONFIG File!",
                                    "CONFIG.SL2 is not in the current directory (" + (dir / "bbs").string() +
                                        "), and SLBBS is not set: set it to the BBS's home directory."}))
            << p;
    }
}

TEST_F(StartUpTest, AConfigurationThatCannotBeReachedSaysWhereItLookedAndWhatToSet) {
    dir.Write("bbs/CONFIG.SL2", Config("D:\\BBS\\"));
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> err;
    } cases[] = {
        {{{"SLBBS", dir / "elsewhere"}},
         {"Could not open CONFIG File!",
          "CONFIG.SL2 is not in the current directory (" + dir.Path().string() + ") nor in SLBBS (" +
              (dir / "elsewhere").string() + ", " + (dir / "elsewhere/CONFIG.SL2").string() + ")."}},
        {{{"SLBBS", "C:\\SL"}},
         {"Could not open CONFIG File!",
          "CONFIG.SL2 is not in the current directory (" + dir.Path().string() +
              ") nor in SLBBS (C:\\SL: drive C: is not mapped; set QUILLBOX_DRIVE_C to the host directory of C:)."}},
    };
    for (const Case& c : cases) {
        auto r = test::RunProgram(program, {"/D"}, dir.Path(), c.env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.ErrLines(), c.err);
    }
    // Found through SLBBS, but the data directory it names is on a drive not mapped.
    auto r = test::RunProgram(program, {"/D"}, dir.Path(), {{"SLBBS", dir / "bbs"}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"Could not open NODES.SL2, which CONFIG.SL2 names:",
                                                      "D:\\BBS\\NODES.SL2: drive D: is not mapped; set "
                                                      "QUILLBOX_DRIVE_D to the host directory of D:"}));
}

TEST_F(StartUpTest, UnknownParametersShowTheUsageText) {
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/"));
    dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
    dir.Write("bbs/FILEDIR.SL2", EmptyAreaList());
    dir.Write("bbs/FILEDIR.SQX", {});  // current, so it is loaded, not rebuilt
    for (const char* p : {"/CA2", "/msd", "/X", "CA"}) {
        auto r = Run({p});
        EXPECT_EQ(r.exitCode, 0) << p;
        EXPECT_EQ(r.OutLines(), Join(kStartLines, kUsage)) << p;
    }
}

TEST_F(StartUpTest, AnUnusableConfigurationEndsWithCode1) {
    struct Case {
        int16_t version;
        std::size_t size;
    } cases[] = {{200, 6857}, {200, 6859}, {199, 6858}};
    for (const Case& c : cases) {
        dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/", c.version, c.size));
        dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
        auto r = Run({"/CA2"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.OutLines(), (std::vector<std::string>{"Finding SearchLight Main Config.",
                                                          "Version mismatch -- Please run CONFIG program"}));
    }
}

TEST_F(StartUpTest, EveryRunWritesItsStartEntry) {
    Run({"/MSD"});
    Run({});
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/"));
    dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
    Run({"/CA2"});
    std::string log = dir.ReadText("bin/Quillbox.Log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
    EXPECT_NE(log.find(" " + test::StartEntry() + "\r\n"), std::string::npos);
}

TEST_F(StartUpTest, ADosDataDirectoryIsFollowedThroughItsDrive) {
    // The configuration names C:\BBS\DATA\; the host has drive/Bbs/data/nodes.sl2.
    dir.Write("drive/Bbs/data/nodes.sl2", std::vector<uint8_t>(128, 0));
    dir.Write("drive/Bbs/data/filedir.sl2", EmptyAreaList());
    dir.Write("drive/Bbs/data/Filedir.Sqx", {});
    dir.Write("bbs/CONFIG.SL2", Config("C:\\BBS\\DATA\\"));
    auto r = Run({"/CA2"}, {{"QUILLBOX_DRIVE_C", dir / "drive"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.OutLines(), Join(kStartLines, kUsage));
    EXPECT_EQ(dir.Read("drive/Bbs/data/nodes.sl2").size(), 256u);  // extended to node 1

    // Found through SLBBS on a drive too, from another directory.
    dir.Mkdir("elsewhere");
    std::filesystem::rename(dir / "bbs/CONFIG.SL2", dir / "drive/Bbs/CONFIG.SL2");
    auto r2 = test::RunProgram(program, {"/CA2"}, dir / "elsewhere",
                               {{"QUILLBOX_DRIVE_C", dir / "drive"}, {"SLBBS", "c:\\bbs"}});
    EXPECT_EQ(r2.OutLines(), Join(kStartLines, kUsage));
}

}  // namespace
}  // namespace qbx
