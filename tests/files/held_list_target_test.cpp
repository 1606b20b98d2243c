// A list's old file that another program holds open without letting it be replaced
// (on Windows a node or a virus scanner, answered as in use: 32) is waited for as the
// BBS's files are, and the list is put in place once it is let go; held for good, the
// list is given up with the old one kept and no temporary left. The answers are
// injected through the fault-injecting file system over the host's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/files/fault_file_system.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/files/retry_policy.h"
#include "platform/files/text_file.h"
#include "platform/runtime/environment.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

struct PauseCounter final : TickWaiter {
    void WaitTicks(int16_t n) override { pauses.push_back(n); }
    std::vector<int16_t> pauses;
};

TEST(HeldListTargetTest, AHeldTargetIsWaitedForThenReplacedOrKept) {
    struct Case {
        const char* what;
        uint16_t answer;
        int times;  // 0: every try
        bool waiter;
        uint16_t code;
        std::size_t pauses;
        const char* list;  // after the run
    } cases[] = {
        {"let go after two tries", dos::SharingViolation, 2, true, 0, 2, "new"},
        // About a minute of tries, then the list is not written.
        {"held for good", dos::SharingViolation, 0, true, dos::SharingViolation, 121, "old"},
        // Without a waiter (nothing to wait with), and for any other answer, at once.
        {"no waiter", dos::SharingViolation, 1, false, dos::SharingViolation, 0, "old"},
        {"access denied", dos::AccessDenied, 1, true, dos::AccessDenied, 0, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        dir.WriteText("FILES.BBS", "old");
        PosixFileSystem host;
        FaultFileSystem fs(host);
        FakeEnvironment env;
        DosPaths paths(fs, env);
        DosFiles files(fs, paths);
        PauseCounter waiter;
        if (c.waiter) files.SetReplacementWaiter(&waiter);
        fs.Fail(FsCall::PlaceHeld, {c.answer, 0}, 1, c.times);

        TextFile list(files);
        list.Assign((dir / "FILES.BBS").string());
        ASSERT_EQ(list.Replace(), 0);
        list.Write("new");
        list.Close();
        EXPECT_EQ(list.IOResult(), c.code);
        EXPECT_EQ(waiter.pauses, std::vector<int16_t>(c.pauses, kSharedFileRetry.pauseTicks));
        std::vector<uint8_t> bytes = dir.Read("FILES.BBS");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.list);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"FILES.BBS"});
    }
}

}  // namespace
}  // namespace qbx
