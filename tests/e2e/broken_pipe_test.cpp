// Output into a pipe whose reader has gone (`quillbox /CA | head -1`): the run writes
// its files and ends as it would have, with nothing left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

class BrokenPipeTest : public test::BbsTest {
protected:
    // Runs the program with standard output (and, if asked, standard error) a pipe
    // that nobody reads, and SIGPIPE as a shell leaves it. Returns the exit code,
    // 128 + N for a signal.
    int RunUnread(const std::vector<std::string>& args, bool errorsUnread, std::string& errors) {
        std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}, {"QUILLBOX_EMS_PAGES", "0"}};
        int outPipe[2], errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return -1;
        close(outPipe[0]);
        if (errorsUnread) close(errPipe[0]);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            for (int fd : {in, outPipe[1], errPipe[1]}) close(fd);
            if (!errorsUnread) close(errPipe[0]);
            test::ExecProgram(program, args, bbs.home.string(), env);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        if (!errorsUnread) {
            char buf[4096];
            ssize_t n;
            while ((n = read(errPipe[0], buf, sizeof buf)) > 0) errors.append(buf, static_cast<std::size_t>(n));
            close(errPipe[0]);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return test::ShellExitCode(status);
    }
};

TEST_F(BrokenPipeTest, TheRunCompletesItsFilesAndExitActionsAndEndsAsItWouldHave) {
    struct Case {
        const char* what;
        const char* parameter;
        bool errorsUnread;
    } cases[] = {
        {"/CA, output unread", "/CA", false},
        {"/CA, output and errors unread", "/CA", true},
        {"/A, output unread", "/A", false},
    };
    // QBX.CF, the lists and the log's lines, from a fresh sample BBS.
    auto outcome = [this](const std::function<int()>& run) {
        std::filesystem::remove_all(dir / "c");
        std::filesystem::remove(dir / "bin" / "Quillbox.Log");
        Make(testkit::SampleBbs());
        std::vector<std::string> files;
        files.push_back(std::to_string(run()));
        files.push_back(ReadText(bbs.home / "QBX.CF"));
        for (const char* area : {"GAMES", "UTILS", "UPLOADS"}) {
            std::filesystem::path list = bbs.FilesDir(area) / "FILES.BBS";
            files.push_back(std::filesystem::exists(list) ? ReadText(list) : "(none)");
        }
        files.push_back(std::to_string(LogMessages().size()) + " log lines");
        files.push_back(std::filesystem::exists(bbs.home / "TEMPF.$$$") ? "TEMPF.$$$ left" : "");
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        std::vector<std::string> unread = outcome([&] { return RunUnread({c.parameter}, c.errorsUnread, errors); });
        std::vector<std::string> read = outcome([&] { return Run({c.parameter}, {{"QUILLBOX_EMS_PAGES", "0"}}).exitCode; });
        EXPECT_EQ(read[0], "0");
        EXPECT_EQ(unread, read);
        EXPECT_EQ(errors, "");
    }
}

}  // namespace
}  // namespace qbx
