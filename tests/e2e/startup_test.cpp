/*
 * Runs the built program as a child process and checks how its start-up goes: the exit code, the
 * lines it prints and the files it leaves. Each test has its own temporary directory, with the
 * program in bin and its working directory in bbs, and puts there the files it wants found. A run
 * judges its command line first, then needs CONFIG.SL2, NODES.SL2 and FILEDIR.SL2 in turn, so the
 * first one missing or unusable decides the messages. Runs within one test share the directory, so
 * the order of writes and runs matters: files and log entries of an earlier run are still there
 * for the next.
 */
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

// The defaults give a configuration the program accepts. The block is copied and then cut or
// padded with zeros to exactly size bytes, so 6857 and 6859 make a file one byte off in length,
// while version 199 spoils only the number inside.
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
    // The program lies in bin but runs in bbs, which keeps what it writes beside itself
    // (Quillbox.Log) apart from what belongs to its current directory (CONFIG.SL2, QBX.CF).
    StartUpTest() : program(test::InstallProgram(dir.Mkdir("bin"))) { dir.Mkdir("bbs"); }
    test::RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        return test::RunProgram(program, args, dir / "bbs", env);
    }
    // Must stay declared before program: members are constructed in this order, and the
    // initialiser of program already calls dir.Mkdir.
    testkit::TempDir dir;
    std::string program;
};


TEST_F(StartUpTest, MsdSkipsTheConfigurationAltogether) {
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/", 200, 6857));  // would be a mismatch if read
    auto r = Run({"/MSD"});
    EXPECT_EQ(r.exitCode, 0);
    // The one line is the whole output; a run that goes on to the configuration prints "Finding
    // SearchLight Main Config." first.
    EXPECT_EQ(r.OutLines(), (std::vector<std::string>{"Logging Date to Quillbox's log file."}));
    EXPECT_EQ(r.err, "Could not open CONFIG File!\n");
}

TEST_F(StartUpTest, WithoutAConfigurationEveryParameterEndsTheSameWay) {
    for (const char* p : {"", "/CA", "/D", "/a"}) {
        // An empty p means no argument at all, which is not the same as passing one empty word.
        auto r = Run(std::string(p).empty() ? std::vector<std::string>{} : std::vector<std::string>{p});
        EXPECT_EQ(r.exitCode, 1) << p;
        // The area list is still looked for (in the current directory, as no data
        // directory is known); its failed open is the last record-file error.
        EXPECT_EQ(r.OutLines(), kStartLines) << p;
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{
                                    "Could not open CONFIG File!",
                                    "quillbox: CONFIG.SL2 is not in the current directory (" + (dir / "bbs").string() +
                                        "), and SLBBS is not set: set it to the BBS's home directory.",
                                    "I/O Error Code = 2"}))
            << p;
    }
}

TEST_F(StartUpTest, AConfigurationThatCannotBeReachedSaysWhereItLookedAndWhatToSet) {
    // The file lies in bbs, but the runs below start in its parent directory, so it is not found
    // in the current one. That is why they call RunProgram directly: Run would start in bbs and
    // find it.
    dir.Write("bbs/CONFIG.SL2", Config("D:\\BBS\\"));
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> err;
    } cases[] = {
        {{{"SLBBS", dir / "elsewhere"}},
         {"Could not open CONFIG File!",
          "quillbox: CONFIG.SL2 is not in the current directory (" + dir.Path().string() + ") nor in SLBBS (" +
              (dir / "elsewhere").string() + ", " + (dir / "elsewhere/CONFIG.SL2").string() + ").",
          "I/O Error Code = 2"}},
        {{{"SLBBS", "C:\\SL"}},
         {"Could not open CONFIG File!",
          "quillbox: CONFIG.SL2 is not in the current directory (" + dir.Path().string() +
              ") nor in SLBBS (C:\\SL: drive C: is not mapped; set QUILLBOX_DRIVE_C to the host directory of C:).",
          "I/O Error Code = 2"}},
    };
    for (const Case& c : cases) {
        auto r = test::RunProgram(program, {"/D"}, dir.Path(), c.env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.ErrLines(), c.err);
    }
    // Found through SLBBS, but the data directory it names is on a drive not mapped.
    auto r = test::RunProgram(program, {"/D"}, dir.Path(), {{"SLBBS", dir / "bbs"}});
    EXPECT_EQ(r.exitCode, 1);
    // The configuration is accepted here and the failure comes one file later, so the message
    // names the DOS path made from the data directory and NODES.SL2. The code is 3 for the
    // unmapped drive, where a file that is not found gives 2.
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: could not open NODES.SL2, which CONFIG.SL2 names:",
                                                      "quillbox: D:\\BBS\\NODES.SL2: drive D: is not mapped; set "
                                                      "QUILLBOX_DRIVE_D to the host directory of D:",
                                                      "I/O Error Code = 3"}));
}

TEST_F(StartUpTest, ACommandLineThatCannotRunIsAnsweredBeforeAnythingElse) {
    // Closes the answer to a faulty option or combination; a word that is no mode gets the full
    // usage text in its place.
    const std::vector<std::string> tryHelp = {"Try 'quillbox --help'."};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> err;  // all of standard error
    } cases[] = {
        // A word that names no mode: the usage text, with the reason after a mode.
        {{"CA"}, kUsage},
        {{"/D", "extra"}, Join({"quillbox: extra is not a mode (the mode is /D)"}, kUsage)},
        // Every other word that starts with / or - is an option, known or not; one
        // within two edits of a mode or option names it.
        {{"--stlye=bar"}, Join({"quillbox: unknown option --stlye=bar (did you mean --style?)"}, tryHelp)},
        {{"/STLYE=BAR", "/D"}, Join({"quillbox: unknown option /STLYE=BAR (did you mean /STYLE?)"}, tryHelp)},
        {{"/CA2"}, Join({"quillbox: unknown option /CA2 (did you mean /CA?)"}, tryHelp)},
        {{"/msd"}, Join({"quillbox: unknown option /msd (did you mean /MSD?)"}, tryHelp)},
        {{"/D", "/XYZ"}, Join({"quillbox: unknown option /XYZ"}, tryHelp)},
        {{"--bogus"}, Join({"quillbox: unknown option --bogus"}, tryHelp)},
        // The other faults of a command line.
        {{"/D", "/A"}, Join({"quillbox: one mode at a time: /A after /D"}, tryHelp)},
        {{"/STYLE=CLASSICAL", "/D"},
         Join({"quillbox: no such style (CLASSIC, BAR, PLAIN or DATED): /STYLE=CLASSICAL"}, tryHelp)},
        {{"/D", "--style", "/A"}, Join({"quillbox: the option --style needs a value: style=NAME"}, tryHelp)},
        {{"/NEW=3", "/D"}, Join({"quillbox: /NEW needs /ALL or /WEB: the master list keeps new files, new.html lists them"}, tryHelp)},
        {{"/D", "/ONLY"}, Join({"quillbox: /ONLY needs /ALL or /WEB: it writes the master list or the web site alone"}, tryHelp)},
    };
    // With a configuration and without: the command line is answered first.
    for (bool configured : {false, true}) {
        // The round without files has to come first, since nothing removes them again. The run
        // after the loop relies on the files written here.
        if (configured) {
            dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/"));
            // Two records of 128 bytes, the size the list has once it reaches node 1, so the
            // program need not extend it.
            dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
            dir.Write("bbs/FILEDIR.SL2", EmptyAreaList());
        }
        for (const Case& c : cases) {
            // Needs at least one word in each case. Only the first is shown, so the cases starting
            // with /D are told apart by their messages.
            SCOPED_TRACE(c.args[0]);
            auto r = Run(c.args);
            // Differs from the 1 of a failed start-up, so a caller can tell a wrong command line
            // from a missing configuration.
            EXPECT_EQ(r.exitCode, 64);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.ErrLines(), c.err);
        }
    }
    // Nothing was written: no log, no command file.
    EXPECT_FALSE(std::filesystem::exists(dir / "bin/Quillbox.Log"));
    // Has to be checked before the test writes a QBX.CF of its own for the last run.
    EXPECT_FALSE(std::filesystem::exists(dir / "bbs/QBX.CF"));
    // A long option's value as the next word runs like one after "=".
    dir.Write("bbs/QBX.CF", std::vector<uint8_t>{});
    // With "-" as the value of --all, standard output holds the master list alone, with its CR LF
    // line end and none of the start-up lines. The empty command file and area list make its
    // totals 0.
    auto r = Run({"--style", "dated", "/D", "--all", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 files in 0 areas\r\n");
}

TEST_F(StartUpTest, HelpAndVersionNeedNoConfigurationAndWriteNothing) {
    // The last two sets show that a request for help wins over a mode before it and even over an
    // unknown option, which by itself would end with 64.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"/?"}, {"/H"}, {"/help"}, {"/D", "--HELP"}, {"--bogus", "/h"}}) {
        SCOPED_TRACE(args[0]);
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        // An assertion that stops the test, because the next line indexes the first element and an
        // empty output has none.
        ASSERT_FALSE(r.OutLines().empty());
        EXPECT_EQ(r.OutLines()[0], "Usage: quillbox [MODE] [OPTION...]");
        EXPECT_NE(r.out.find("  /A      /CA, then /D, in one run"), std::string::npos);
    }
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"/A", "-V"}}) {
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        // Drops the first 9 and the last 8 characters of the start entry (9 + 8 = 17) and keeps
        // what lies between as the version. An entry of 30 characters would give the 13 from index
        // 9 to 21.
        EXPECT_EQ(r.out, "quillbox " + test::StartEntry().substr(9, test::StartEntry().size() - 17) + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "bin/Quillbox.Log"));
}

TEST_F(StartUpTest, AnUnusableConfigurationEndsWithCode1) {
    struct Case {
        int16_t version;
        // One byte short, one byte long, and the right length with another version: each case
        // departs from the accepted file in a single point, so each check is tested alone.
        std::size_t size;
    } cases[] = {{200, 6857}, {200, 6859}, {199, 6858}};
    for (const Case& c : cases) {
        dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/", c.version, c.size));
        dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
        auto r = Run({"/CA"});
        EXPECT_EQ(r.exitCode, 1);
        // Only the first start-up line appears: the run ends before it turns to the file areas.
        EXPECT_EQ(r.OutLines(), (std::vector<std::string>{"Finding SearchLight Main Config."}));
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"Version mismatch -- Please run CONFIG program"}));
    }
}

TEST_F(StartUpTest, EveryRunWritesItsStartEntryAndWhatStoppedItsStartUp) {
    const std::string here = (dir / "bbs").string();
    Run({"/MSD"});
    Run({});
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/", 200, 6857));
    Run({"/D"});
    dir.Write("bbs/CONFIG.SL2", Config(dir / "bbs/"));
    // The node list is supplied and FILEDIR.SL2 is not, so the fourth run gets past the
    // configuration and stops at the area list.
    dir.Write("bbs/NODES.SL2", std::vector<uint8_t>(256, 0));
    Run({"/CA"});
    std::vector<std::string> messages;
    // A line of 60 characters keeps the 39 from index 20 to 58. A line shorter than 20 would make
    // substr throw.
    for (const std::string& line : test::SplitLines(dir.ReadText("bin/Quillbox.Log")))
        messages.push_back(line.substr(20, line.size() - 21));  // no time stamp, no CR
    EXPECT_EQ(messages, (std::vector<std::string>{
                            test::StartEntry(),
                            test::StartEntry(),
                            "Could not open CONFIG File! CONFIG.SL2 is not in the current directory (" + here +
                                "), and SLBBS is not set: set it to the BBS's home directory.",
                            test::StartEntry(),
                            "Version mismatch -- Please run CONFIG program",
                            test::StartEntry(),
                            "could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names: " + here +
                                "/FILEDIR.SL2: file not found",
                        }));
}

TEST_F(StartUpTest, ADosDataDirectoryIsFollowedThroughItsDrive) {
    // The configuration names C:\BBS\DATA\; the host has drive/Bbs/data/nodes.sl2.
    dir.Write("drive/Bbs/data/nodes.sl2", std::vector<uint8_t>(128, 0));
    // The names on disk differ in case from the DOS names on purpose: each part of the path,
    // directory or file, must be matched without regard to case.
    dir.Write("drive/Bbs/data/filedir.sl2", EmptyAreaList());
    dir.Write("drive/Bbs/data/Filedir.Sqx", {});
    dir.Write("bbs/CONFIG.SL2", Config("C:\\BBS\\DATA\\"));
    auto r = Run({"/CA"}, {{"QUILLBOX_DRIVE_C", dir / "drive"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.OutLines(), Join(kStartLines, test::kCommandFileLines));
    EXPECT_EQ(dir.Read("drive/Bbs/data/nodes.sl2").size(), 256u);  // extended to node 1

    // Found through SLBBS on a drive too, from another directory.
    dir.Mkdir("elsewhere");
    // Moved, not copied, so that SLBBS is the only way to it. The lower-case c:\bbs must still
    // lead through QUILLBOX_DRIVE_C to drive/Bbs.
    std::filesystem::rename(dir / "bbs/CONFIG.SL2", dir / "drive/Bbs/CONFIG.SL2");
    auto r2 = test::RunProgram(program, {"/CA"}, dir / "elsewhere",
                               {{"QUILLBOX_DRIVE_C", dir / "drive"}, {"SLBBS", "c:\\bbs"}});
    EXPECT_EQ(r2.OutLines(), Join(kStartLines, test::kCommandFileLines));
}

}  // namespace
}  // namespace qbx
