// What a start-up that cannot reach a file CONFIG.SL2 is or names says: the file, its
// host path with "/" alone, the system's cause, the mapping of a drive that would
// reach it, the advice for too few open files, and the code of that very failure at
// the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

class StartUpMessages : public testing::Test, public ProgramOnBbs {
protected:
    StartUpMessages() : ProgramOnBbs(testkit::DemoBbsSpec{}) { fs::create_directories(root / "away"); }
    // A run of /D from `cwd`; its exit code.
    int RunIn(const fs::path& cwd) {
        InDirectory cd(cwd);
        env.currentDirectory = cwd.string();
        env.arguments = {"/D"};
        Host host{fs, env, time, dos, upper, heap, noKeys, out, err};
        Program program(host);
        return program.Run();
    }
    // Fails every open of a path that ends in `name`.
    void Refuse(const char* name, int error) {
        sys.Fail(Sys::Open, error, 1, 0, [name](int, const char* path) {
            const std::size_t n = std::strlen(path), m = std::strlen(name);
            return n >= m && std::strcmp(path + n - m, name) == 0;
        });
    }
};

TEST_F(StartUpMessages, AFileThatCannotBeReachedIsNamedWithItsCauseAndWhatToDo) {
    const std::string home = bbs.home.string(), data = bbs.dataDir.string();
    const std::vector<std::string> fileLimit = {
        "I/O Error Code = 4",
        "This error may be due to lack of file handles. Raise the limit of open files",
        "(ulimit -n) in the shell that starts the program and try again.",
        "",
    };
    struct Case {
        const char* what;
        std::function<void()> set;
        bool fromAway;  // run from another directory, with SLBBS naming the home
        std::vector<std::string> err;
    } cases[] = {
        // CONFIG.SL2 itself is not "a file CONFIG.SL2 names", and a host path made of
        // SLBBS has no backslash in it; a denied access has its own code.
        {"CONFIG.SL2 denied, through SLBBS", [&] { Refuse("CONFIG.SL2", EACCES); }, true,
         {"Could not open CONFIG File!", "quillbox: " + home + "/CONFIG.SL2: permission denied", "I/O Error Code = 5"}},
        {"CONFIG.SL2 denied, here", [&] { Refuse("CONFIG.SL2", EACCES); }, false,
         {"Could not open CONFIG File!", "quillbox: CONFIG.SL2 (" + home + "/CONFIG.SL2): permission denied",
          "I/O Error Code = 5"}},
        // A drive mapped to a directory that is not there says so, and names the
        // mapping under which CONFIG.SL2's own directory would lead to the file.
        {"a drive mapped to nothing", [&] { env.variables["QUILLBOX_DRIVE_C"] = (root / "nothing").string(); }, false,
         {"quillbox: could not open NODES.SL2, which CONFIG.SL2 names:",
          "quillbox: C:\\BBS\\DATA\\NODES.SL2: QUILLBOX_DRIVE_C=" + (root / "nothing").string() +
              ": no such directory",
          "quillbox: QUILLBOX_DRIVE_C=" + root.Path().string() + " would reach it: " + data + "/NODES.SL2",
          "I/O Error Code = 3"}},
        {"a drive not mapped, found through SLBBS", [&] { env.variables.erase("QUILLBOX_DRIVE_C"); }, true,
         {"quillbox: could not open NODES.SL2, which CONFIG.SL2 names:",
          "quillbox: C:\\BBS\\DATA\\NODES.SL2: drive C: is not mapped; set QUILLBOX_DRIVE_C to the host directory "
          "of C:",
          "quillbox: QUILLBOX_DRIVE_C=" + root.Path().string() + " would reach it: " + data + "/NODES.SL2",
          "I/O Error Code = 3"}},
        // Too few open files: the advice, once, from the report at the end.
        {"too many open files", [&] { Refuse("NODES.SL2", EMFILE); }, false,
         test::Join({"quillbox: could not open NODES.SL2, which CONFIG.SL2 names:",
                     "quillbox: C:\\BBS\\DATA\\NODES.SL2 (" + data + "/NODES.SL2): too many open files"},
                    fileLimit)},
        {"the area list denied", [&] { Refuse("FILEDIR.SL2", EACCES); }, false,
         {"quillbox: could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names:",
          "quillbox: C:\\BBS\\DATA\\FILEDIR.SL2 (" + data + "/FILEDIR.SL2): permission denied",
          "I/O Error Code = 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys.ClearFaults();
        env.variables[bbs.driveVariable] = root.Path().string();
        env.variables.erase("SLBBS");
        if (c.fromAway) env.variables["SLBBS"] = home;
        c.set();
        err.text.clear();
        EXPECT_EQ(RunIn(c.fromAway ? root / "away" : bbs.home), 1);
        EXPECT_EQ(SplitLines(err.text), c.err);
    }
}

}  // namespace
}  // namespace qbx::test
