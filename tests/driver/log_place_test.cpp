// Where the run log goes, and when that is told: QUILLBOX_LOG; else the program's
// directory, unless the program is installed in one of the system's; else the
// current directory. A run that stops before it finds its configuration makes no log
// in the directory it was started from, and every start-up that stops leaves its
// reason after the start entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_on_bbs.h"
#include "support/start_entry.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

class LogPlace : public testing::Test, public ProgramOnBbs {
protected:
    using ProgramOnBbs::Run;
    LogPlace() : ProgramOnBbs(Plan()) {}
    static testkit::DemoBbsSpec Plan() {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea a;
        a.name = "GAMES";
        a.title = "Games";
        plan.areas = {a};
        return plan;
    }
    // The log's messages without their time stamps; none when there is no such file.
    static std::vector<std::string> Messages(const fs::path& log) {
        std::vector<std::string> out;
        if (!fs::exists(log)) return out;
        testkit::Bytes b = testkit::ReadFileBytes(log);
        for (const std::string& line : SplitLines(std::string(b.begin(), b.end())))
            out.push_back(line.substr(20, line.size() - 21));
        return out;
    }
};

TEST_F(LogPlace, TheLogGoesWhereTheReadmeSaysAndOnlyAPlaceNotTakenIsTold) {
    const std::string here = bbs.home.string() + "/";
    const std::string bin = (root / "bin").string() + "/";
    struct Case {
        const char* what;
        std::string programDirectory;
        std::string named;    // QUILLBOX_LOG
        bool binRefused;      // the program's directory may not be written
        std::string written;  // the log's file
        std::string err;
    } cases[] = {
        {"beside the program", bin, "", false, bin + "Quillbox.Log", ""},
        {"installed by the package", "/usr/bin/", "", false, here + "Quillbox.Log", ""},
        {"installed by make install", "/usr/local/bin/", "", false, here + "Quillbox.Log", ""},
        {"installed under /opt", "/opt/quillbox/bin/", "", false, here + "Quillbox.Log", ""},
        {"named", "/usr/bin/", (root / "named.log").string(), false, (root / "named.log").string(), ""},
        {"a program's own directory that may not be written", bin, "", true, here + "Quillbox.Log",
         "quillbox: the run log is kept in " + here + "Quillbox.Log, since " + bin +
             " cannot be written (permission denied); QUILLBOX_LOG names another file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.programDirectory = c.programDirectory;
        env.currentDirectory = bbs.home.string();
        env.variables.erase("QUILLBOX_LOG");
        if (!c.named.empty()) env.variables["QUILLBOX_LOG"] = c.named;
        sys.ClearFaults();
        if (c.binRefused)
            sys.Fail(Sys::Access, EACCES, 1, 0, [&](int, const char* path) { return bin == path; });
        err.text.clear();
        EXPECT_EQ(Run("/CA"), 0);
        EXPECT_EQ(err.text, c.err);
        EXPECT_EQ(Messages(c.written), (std::vector<std::string>{StartEntry()}));
        fs::remove(c.written);
        for (const std::string& other : {bin + "Quillbox.Log", here + "Quillbox.Log"})
            EXPECT_FALSE(fs::exists(other)) << other;
    }
}

TEST_F(LogPlace, AStartUpThatStopsLogsWhyButMakesNoLogInADirectoryNotKnownAsTheBbss) {
    env.programDirectory = "/usr/bin/";
    const fs::path away = root / "away";
    fs::create_directories(away);
    env.currentDirectory = away.string();
    const std::string noConfig = "Could not open CONFIG File! CONFIG.SL2 is not in the current directory (" +
                                 away.string() + "), and SLBBS is not set: set it to the BBS's home directory.";
    auto runAway = [&](const std::string& mode) {
        InDirectory cd(away);
        env.arguments = {mode};
        Host host{fs, env, time, dos, upper, heap, noKeys, out, err};
        Program program(host);
        return program.Run();
    };
    // No configuration here, and no log either: only the message says why.
    err.text.clear();
    EXPECT_EQ(runAway("/D"), 1);
    EXPECT_FALSE(fs::exists(away / "Quillbox.Log"));
    EXPECT_EQ(SplitLines(err.text)[0], "Could not open CONFIG File!");
    // A log already there shows that it is kept here: the run adds to it.
    testkit::WriteFileBytes(away / "Quillbox.Log", "");
    EXPECT_EQ(runAway("/D"), 1);
    EXPECT_EQ(Messages(away / "Quillbox.Log"), (std::vector<std::string>{StartEntry(), noConfig}));
    // /MSD asks for no configuration and writes its start entry, as it always has.
    fs::remove(away / "Quillbox.Log");
    EXPECT_EQ(runAway("/MSD"), 0);
    EXPECT_EQ(Messages(away / "Quillbox.Log"), (std::vector<std::string>{StartEntry()}));
    // Named, the log takes a failure's reason from any directory.
    env.variables["QUILLBOX_LOG"] = (root / "named.log").string();
    EXPECT_EQ(runAway("/D"), 1);
    EXPECT_EQ(Messages(root / "named.log"), (std::vector<std::string>{StartEntry(), noConfig}));

    // Found, a configuration that cannot be used leaves its reason in the log beside it.
    env.variables.erase("QUILLBOX_LOG");
    env.currentDirectory = bbs.home.string();
    testkit::ResizeFile(bbs.home / "CONFIG.SL2", 100);
    EXPECT_EQ(Run("/D"), 1);
    EXPECT_EQ(Messages(bbs.home / "Quillbox.Log"),
              (std::vector<std::string>{StartEntry(), "Version mismatch -- Please run CONFIG program"}));
}

}  // namespace
}  // namespace qbx::test
