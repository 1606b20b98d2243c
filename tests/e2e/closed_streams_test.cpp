// A run started with standard input, output or error closed (`quillbox /A >&-`, from
// a daemon or a careless cron job): the files it opens would get the lowest descriptors
// first, and the program's own messages, written to descriptors 1 and 2, would land in
// whatever BBS file, list or log held them (CONFIG.SL2, open for reading and writing,
// say). The run writes what a run with all three open writes, and nothing else.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

class ClosedStreamsTest : public test::BbsTest {
protected:
    // Runs the program with the descriptors `closed` closed; returns the exit code,
    // 128 + N for a signal.
    int RunClosed(const std::vector<std::string>& args, const std::vector<int>& closed) {
        std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}, {"QUILLBOX_EMS_PAGES", "0"}};
        pid_t pid = fork();
        if (pid == 0) {
            for (int fd : closed) close(fd);
            test::ExecProgram(program, args, bbs.home.string(), env);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return test::ShellExitCode(status);
    }
};

TEST_F(ClosedStreamsTest, NoBbsFileListOrLogTakesTheDescriptorOfAClosedStream) {
    struct Case {
        const char* what;
        const char* parameter;
        std::vector<int> closed;
    } cases[] = {
        {"/A, all three closed", "/A", {0, 1, 2}},
        {"/A, standard output closed", "/A", {1}},
        {"/CA, standard output and error closed", "/CA", {1, 2}},
    };
    // The exit code, every file of a fresh sample BBS after the run (its BBS files,
    // QBX.CF, the lists) and the log's messages.
    auto outcome = [this](const std::function<int()>& run) {
        std::filesystem::remove_all(dir / "c");
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        Make(testkit::SampleBbs());
        std::vector<std::string> files;
        files.push_back("exit code " + std::to_string(run()));
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "c")) {
            if (!e.is_regular_file()) continue;
            files.push_back(std::filesystem::relative(e.path(), dir / "c").string() + ": " + ReadText(e.path()));
        }
        for (const std::string& m : LogMessages()) files.push_back("log: " + m);
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> closed = outcome([&] { return RunClosed({c.parameter}, c.closed); });
        test::RunResult open;
        std::vector<std::string> normal = outcome([&] {
            open = Run({c.parameter}, {{"QUILLBOX_EMS_PAGES", "0"}});
            return open.exitCode;
        });
        EXPECT_EQ(open.exitCode, 0) << open.err;
        EXPECT_FALSE(open.out.empty());  // there were messages to go astray
        EXPECT_EQ(closed, normal);
    }
}

}  // namespace
}  // namespace qbx
