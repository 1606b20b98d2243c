// The master list is the run's own output: one that cannot be written — to a full
// disk, to a standard output that is full or closed — fails the run (exit code 1),
// named, once the area lists are written. A reader that has gone (a closed pipe) wants
// no more of it, and that is no failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

class MasterListFailureTest : public test::BbsTest {
protected:
    // Runs the program with standard output as `output` leaves it (in the child, before
    // the program starts), standard error read; the exit code.
    int RunWith(const std::vector<std::string>& args, const std::function<void()>& output, std::string& errors) {
        std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}};
        int errPipe[2];
        if (pipe(errPipe) != 0) return -1;
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(errPipe[1], 2);
            close(in);
            close(errPipe[0]);
            close(errPipe[1]);
            output();
            test::ExecProgram(program, args, bbs.home.string(), env);
        }
        close(errPipe[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) errors.append(buf, static_cast<std::size_t>(n));
        close(errPipe[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return test::ShellExitCode(status);
    }
};

TEST_F(MasterListFailureTest, AMasterListThatCannotBeWrittenFailsTheRunAfterTheAreaLists) {
    auto to = [](const char* path) {
        return [path] {
            int fd = open(path, O_WRONLY);
            dup2(fd, 1);
            close(fd);
        };
    };
    struct Case {
        const char* what;
        std::string all;
        std::function<void()> output;
        int code;
        std::vector<std::string> last;  // the last lines on standard error (with /ALL=-, the run's own lines go there)
    } cases[] = {
        {"standard output a full disk", "-", to("/dev/full"), 1,
         {"Error creating file", "quillbox: the master list could not be written to standard output: disk full"}},
        {"standard output closed", "-", [] { close(1); }, 1,
         {"Error creating file", "quillbox: the master list could not be written to standard output: it is closed"}},
        {"standard output a pipe nobody reads", "-",
         [] {
             int p[2];
             if (pipe(p) != 0) _exit(125);
             close(p[0]);
             dup2(p[1], 1);
             close(p[1]);
         },
         0, {"3 of 3 directories written, 5 files, 1 not on disk."}},
        {"a file on a full disk", "/dev/full", to("/dev/null"), 1, {"Error creating file", "quillbox: /dev/full: disk full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(testkit::SampleBbs());
        std::string errors;
        EXPECT_EQ(RunWith({"/D", "/ALL=" + c.all}, c.output, errors), c.code);
        std::vector<std::string> lines = test::SplitLines(errors);
        ASSERT_GE(lines.size(), c.last.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.last.size()), lines.end()), c.last);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error creating file"), c.code == 0 ? 0 : 1);
        // Every area list is written all the same.
        for (const char* area : {"GAMES", "UTILS", "UPLOADS"})
            EXPECT_NE(FilesBbs(area).find("files processed."), std::string::npos) << area;
        std::filesystem::remove_all(bbs.root);
    }
}

}  // namespace
}  // namespace qbx
