// The file calls as every module gets them: each call named, calls on a path taken from
// a directory's descriptor retried and filtered like the others, and no file ever left
// on the descriptors of standard input, output and error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/rig.h"
#include "testkit/temp_dir.h"

// The sanitizers open descriptors of their own (a pipe to check that memory can be
// read) and fail a check when there is none to be had.
#if defined(__SANITIZE_ADDRESS__)
#define QBX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QBX_SANITIZED 1
#endif
#endif

namespace qbx {
namespace {

TEST(SysCallsTest, EveryCallHasANameOfItsOwn) {
    std::set<std::string> seen;
    for (int k = 0; k < static_cast<int>(Sys::Count); ++k) {
        std::string name = SysName(static_cast<Sys>(k));
        EXPECT_FALSE(name.empty()) << k;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
    EXPECT_STREQ(SysName(Sys::Pread), "pread");
    EXPECT_STREQ(SysName(Sys::Openat), "openat");
}

// A call on A.TXT taken from the directory's descriptor; 0 or -errno.
using AtCall = std::function<int(SysCalls&, int dirfd)>;

TEST(SysCallsTest, CallsFromADirectoryDescriptorAreRetriedAndShowTheFilterBoth) {
    struct Case {
        const char* what;
        Sys call;
        AtCall run;
    } cases[] = {
        {"openat", Sys::Openat,
         [](SysCalls& sys, int dirfd) {
             int fd = sys.Openat(dirfd, "A.TXT", O_RDONLY, 0);
             if (fd < 0) return fd;
             char buf[3] = {};
             long n = sys.Pread(fd, buf, 3, 0);
             // Opened like Open: never inherited by a program run from here.
             int flags = ::fcntl(fd, F_GETFD);
             sys.Close(fd);
             EXPECT_EQ(std::string(buf, 3), "abc");
             EXPECT_EQ(n, 3);
             EXPECT_NE(flags & FD_CLOEXEC, 0);
             return 0;
         }},
        {"fstatat", Sys::Fstatat,
         [](SysCalls& sys, int dirfd) {
             struct stat st{};
             int r = sys.Fstatat(dirfd, "A.TXT", &st, AT_SYMLINK_NOFOLLOW);
             if (r == 0) {
                 EXPECT_EQ(st.st_size, 3);
             }
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        dir.WriteText("A.TXT", "abc");
        test::Rig rig;
        int dirfd = rig.calls.Open(dir.Path().string().c_str(), O_RDONLY | O_DIRECTORY, 0);
        ASSERT_GE(dirfd, 0);
        std::vector<std::string> shown;
        auto onA = [&](int fd, const char* path) {
            shown.push_back(std::to_string(fd == dirfd) + path);
            return std::strcmp(path, "A.TXT") == 0;
        };
        // Interrupted twice: made until it goes through.
        rig.sys.Fail(c.call, EINTR, 1, 2, onA);
        EXPECT_EQ(c.run(rig.calls, dirfd), 0);
        EXPECT_EQ(rig.sys.Injected(), 2);
        EXPECT_EQ(shown, (std::vector<std::string>{"1A.TXT", "1A.TXT"}));
        // Any other failure reaches the caller as it is.
        rig.sys.Fail(c.call, EACCES, 1, 1, onA);
        EXPECT_EQ(c.run(rig.calls, dirfd), -EACCES);
        EXPECT_EQ(rig.sys.Injected(), 3);
        rig.calls.Close(dirfd);
    }
}

// Runs `body` in a child process with `closed` descriptors closed and the descriptor
// limit, when given, lowered; returns what the child found wrong ("" when nothing).
std::string InChild(const std::vector<int>& closed, rlim_t limit, const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        // A child that hangs is ended, and reported as dead, rather than waited on.
        ::alarm(60);
        ::close(report[0]);
        for (int fd : closed) ::close(fd);
        struct rlimit rl{limit, limit};
        std::string problems = limit != 0 && ::setrlimit(RLIMIT_NOFILE, &rl) != 0 ? "no limit" : body();
        ssize_t ignored = ::write(report[1], problems.data(), problems.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(report[1]);
    std::string problems;
    char buf[512];
    ssize_t n;
    while ((n = ::read(report[0], buf, sizeof buf)) > 0) problems.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) problems += " the child died";
    return problems;
}

// Opens A.TXT (read-write, so that a stray write would land in it) by the call named.
int OpenByCall(SysCalls& sys, bool at, const std::string& dir) {
    if (!at) return sys.Open((dir + "/A.TXT").c_str(), O_RDWR, 0);
    int dirfd = sys.Open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dirfd < 0) return dirfd;
    int fd = sys.Openat(dirfd, "A.TXT", O_RDWR, 0);
    sys.Close(dirfd);
    return fd;
}

TEST(SysCallsTest, AFileNeverTakesTheDescriptorOfAClosedStandardStream) {
    struct Case {
        const char* what;
        std::vector<int> closed;
    } cases[] = {
        {"standard input closed", {0}},
        {"standard output closed", {1}},
        {"all three closed", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        for (bool at : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (at ? ", openat" : ", open"));
            testkit::TempDir dir;
            dir.WriteText("A.TXT", "abc");
            std::string problems = InChild(c.closed, 0, [&] {
                PosixSysCalls sys;
                std::string found;
                // More files than closed streams: each one lands above them.
                std::vector<int> fds;
                for (int i = 0; i < 4; ++i) fds.push_back(OpenByCall(sys, at, dir.Path().string()));
                for (int fd : fds) {
                    char buf[3] = {};
                    if (fd < 3) found += " got fd " + std::to_string(fd);
                    else if (sys.Pread(fd, buf, 3, 0) != 3 || std::string(buf, 3) != "abc") found += " wrong file";
                    else if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) found += " inherited";
                }
                // The closed streams stay closed: a write there reaches no file.
                for (int fd : c.closed)
                    if (::fcntl(fd, F_GETFD) != -1) found += " fd " + std::to_string(fd) + " taken";
                for (int fd : fds)
                    if (fd >= 0) sys.Close(fd);
                return found;
            });
            EXPECT_EQ(problems, "");
            EXPECT_EQ(dir.ReadText("A.TXT"), "abc");
        }
    }
}

TEST(SysCallsTest, NoRoomAboveTheStandardStreamsIsTooManyOpenFiles) {
#ifdef QBX_SANITIZED
    GTEST_SKIP() << "the sanitizers need descriptors of their own to check a call";
#endif
    testkit::TempDir dir;
    dir.WriteText("A.TXT", "abc");
    // Standard input closed and room for three descriptors only: the open would have
    // answered 0, the only one free.
    std::string problems = InChild({0}, 3, [&] {
        PosixSysCalls sys;
        std::string found;
        int fd = sys.Open((dir / "A.TXT").string().c_str(), O_RDWR, 0);
        if (fd != -EMFILE) found += " answered " + std::to_string(fd);
        if (::fcntl(0, F_GETFD) != -1) found += " fd 0 left open";
        return found;
    });
    EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace qbx
