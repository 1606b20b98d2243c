// The file calls as every module gets them: each call named, calls on a path taken from
// a directory's descriptor retried and filtered like the others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/rig.h"
#include "support/temp_dir.h"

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
        test::ScratchDir dir;
        dir.WriteText("A.TXT", "abc");
        test::Rig rig;
        int dirfd = rig.calls.Open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY, 0);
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

}  // namespace
}  // namespace qbx
