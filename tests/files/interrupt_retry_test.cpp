// Calls a signal interrupts, through the file services as the program builds them:
// each interrupted call is made again and the operation succeeds; a close is made once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/files/text_file.h"
#include "platform/files/posix/posix_file_system.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

using Arm = std::function<void()>;

// A list written through a replacement, the fault armed just before `armAt`
// ("replace": the start, "close": the finish).
uint16_t ReplaceList(test::Rig& rig, const std::string& path, const Arm& arm, const std::string& armAt) {
    // `arm` runs at most once, and a name other than the two arms nothing; the caller's count of
    // injected faults then fails, so a mistyped stage cannot pass.
    TextFile f(rig.files);
    f.Assign(path);
    if (armAt == "replace") arm();
    if (uint16_t code = f.Replace(); code != 0) return code;
    f.Write("new list");
    // The finish makes the fsync and fchmod calls two of the cases interrupt; arming here keeps
    // the start from using up the faults.
    if (armAt == "close") arm();
    return f.Close();
}

// Each case runs one operation while a call it depends on fails twice with EINTR. The operation
// has to return 0 with both failures used up, and `check`, where given, then looks at what is on
// disk. A new case arms after its own setup and right before the operation, since a setup call of
// the same kind would take the fault.
TEST(InterruptRetryTest, EveryInterruptedCallIsMadeAgainAndTheOperationSucceeds) {
    struct Case {
        const char* what;
        Sys call;
        // Makes what the operation needs, arms the fault, runs the operation.
        std::function<uint16_t(test::Rig&, const testkit::TempDir&, const Arm&)> run;
        std::function<void(const testkit::TempDir&)> check;
    } cases[] = {
        {"open", Sys::Open,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             arm();
             uint16_t code = rig.files.OpenForReading((dir / "A.TXT").string(), fd);
             rig.files.Close(fd);
             return code;
         },
         {}},
        {"read", Sys::Pread,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.OpenForReading((dir / "A.TXT").string(), fd);
             char buf[3] = {};
             arm();
             uint16_t code = rig.files.ReadAt(fd, buf, 0, 3);
             rig.files.Close(fd);
             EXPECT_EQ(std::string(buf, 3), "abc");
             return code;
         },
         {}},
        {"write at an offset", Sys::Pwrite,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.Open((dir / "A.TXT").string(), fd);
             arm();
             uint16_t code = rig.files.WriteAt(fd, "XY", 1, 2);
             rig.files.Close(fd);
             return code;
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("A.TXT"), "aXY"); }},
        {"write at the end", Sys::Write,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.OpenForAppending((dir / "A.TXT").string(), fd);
             arm();
             // An append has no offset to protect it: had an interrupted try written its bytes,
             // the next would add them again and leave `abcdede` instead of `abcde`.
             uint16_t code = rig.files.WriteAppending(fd, "de", 2);
             rig.files.Close(fd);
             return code;
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("A.TXT"), "abcde"); }},
        {"size", Sys::Fstat,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.OpenForReading((dir / "A.TXT").string(), fd);
             int64_t size = 0;
             arm();
             uint16_t code = rig.files.Size(fd, size);
             rig.files.Close(fd);
             EXPECT_EQ(size, 3);
             return code;
         },
         {}},
        {"find", Sys::Fstatat,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FindData found;
             arm();
             uint16_t code = rig.files.FindFirst((dir / "A.TXT").string(), attr::Archive, found);
             EXPECT_EQ(found.Size, 3u);
             return code;
         },
         {}},
        {"a name of another case", Sys::ListDirectory,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             arm();
             // On disk the name is A.TXT, so a case-sensitive host finds no a.txt and the
             // directory has to be listed to match it; that listing is the call interrupted here.
             uint16_t code = rig.files.OpenForReading((dir / "a.txt").string(), fd);
             rig.files.Close(fd);
             return code;
         },
         {}},
        {"delete", Sys::Unlink,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             arm();
             return rig.files.Delete((dir / "A.TXT").string());
         },
         [](const testkit::TempDir& dir) { EXPECT_FALSE(dir.Exists("A.TXT")); }},
        {"rename", Sys::Rename,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             arm();
             return rig.files.Rename((dir / "A.TXT").string(), (dir / "B.TXT").string(), true);
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("B.TXT"), "abc"); }},
        {"lock", Sys::Lock,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.Open((dir / "A.TXT").string(), fd);
             arm();
             uint16_t code = rig.files.LockRange(fd, true, 0, 12);
             rig.files.Close(fd);
             return code;
         },
         {}},
        {"truncate", Sys::Ftruncate,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.Open((dir / "A.TXT").string(), fd);
             arm();
             uint16_t code = rig.files.Truncate(fd, 1);
             rig.files.Close(fd);
             return code;
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("A.TXT"), "a"); }},
        {"set the time", Sys::Futimens,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             FileHandle fd;
             rig.files.Open((dir / "A.TXT").string(), fd);
             // A packed DOS date and time: the year since 1980 from bit 25, month from 21, day
             // from 16 and hour from 11. 44, 3, 9 and 12 give noon on 9 March 2024. Minutes and
             // seconds are zero, so the two-second steps of the format lose nothing and the value
             // read back can be compared exactly.
             const uint32_t packed = (44u << 25) | (3u << 21) | (9u << 16) | (12u << 11);
             arm();
             uint16_t code = rig.files.SetTime(fd, packed);
             uint32_t now = 0;
             rig.files.GetTime(fd, now);
             rig.files.Close(fd);
             EXPECT_EQ(now, packed);
             return code;
         },
         {}},
        {"a list's start looks at its target", Sys::Lstat,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             return ReplaceList(rig, dir / "A.TXT", arm, "replace");
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("A.TXT"), "new list"); }},
        {"a list through a link", Sys::Readlink,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             // The link's target is relative, so it resolves beside LINK in the temporary
             // directory. The list must land in A.TXT; a rename onto LINK itself would leave a
             // plain file there and the old text in A.TXT, which the check tells apart.
             fs::create_symlink("A.TXT", dir / "LINK");
             return ReplaceList(rig, dir / "LINK", arm, "replace");
         },
         [](const testkit::TempDir& dir) {
             EXPECT_EQ(dir.ReadText("A.TXT"), "new list");
             EXPECT_TRUE(fs::is_symlink(dir / "LINK"));
         }},
        {"a list put on disk", Sys::Fsync,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             return ReplaceList(rig, dir / "A.TXT", arm, "close");
         },
         [](const testkit::TempDir& dir) { EXPECT_EQ(dir.ReadText("A.TXT"), "new list"); }},
        {"a list keeps its target's mode", Sys::Fchmod,
         [](test::Rig& rig, const testkit::TempDir& dir, const Arm& arm) {
             return ReplaceList(rig, dir / "A.TXT", arm, "close");
         },
         [](const testkit::TempDir& dir) {
             struct stat st{};
             ASSERT_EQ(::stat((dir / "A.TXT").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        dir.WriteText("A.TXT", "abc");
        ASSERT_EQ(::chmod((dir / "A.TXT").c_str(), 0640), 0);
        test::Rig rig;
        // Interrupted twice in a row: the call is made until it goes through.
        int before = 0;
        // The count is taken when the fault is armed, not when the case begins, so calls made by
        // setup are left out of the difference below.
        Arm arm = [&] {
            before = rig.sys.Calls(c.call);
            rig.sys.Fail(c.call, EINTR, 1, 2);
        };
        EXPECT_EQ(c.run(rig, dir, arm), 0);
        // Without this a case would pass when its operation never made the call at all.
        EXPECT_EQ(rig.sys.Injected(), 2);
        // Two failed tries and the one that went through make three; an operation may make the
        // same call for other reasons as well, hence at least.
        EXPECT_GE(rig.sys.Calls(c.call) - before, 3);
        if (c.check) c.check(dir);
    }
}

// On Linux, close releases the descriptor even when it answers EINTR. Another try could close a
// file that was given the same number since, so close is the exception to the rule of trying
// again.
TEST(InterruptRetryTest, AnInterruptedCloseIsSuccessAndIsNeverMadeAgain) {
    // Through the DOS files, and through the file system below them.
    for (bool throughDosFiles : {true, false}) {
        SCOPED_TRACE(throughDosFiles ? "through the DOS files" : "through the file system");
        testkit::TempDir dir;
        dir.WriteText("A.TXT", "abc");
        test::Rig rig;
        FileHandle fd;
        ASSERT_EQ(rig.files.OpenForReading((dir / "A.TXT").string(), fd), 0);
        int before = rig.sys.Calls(Sys::Close);
        rig.sys.Fail(Sys::Close, EINTR);
        EXPECT_EQ(throughDosFiles ? rig.files.Close(fd) : rig.fs.Close(fd).code, 0);
        EXPECT_EQ(rig.sys.Calls(Sys::Close) - before, 1);
        EXPECT_EQ(rig.sys.Injected(), 1);
        // The descriptor is gone: a second close would have hit whatever reused it.
        EXPECT_EQ(::fcntl(PosixFileSystem::Descriptor(fd), F_GETFD), -1);
    }
}

// Works on the call layer directly, where a failure comes back as the negated errno and not as a
// DOS code. Errors other than EINTR have to come through with their number kept, after a single
// injected failure.
TEST(InterruptRetryTest, OtherFailuresPassThroughUnchanged) {
    struct Case {
        Sys call;
        int err;
    } cases[] = {{Sys::Pread, EIO}, {Sys::Close, EIO}, {Sys::Open, EACCES}};
    for (const Case& c : cases) {
        testkit::TempDir dir;
        dir.WriteText("A.TXT", "abc");
        test::Rig rig;
        rig.sys.Fail(c.call, c.err);
        int fd = rig.calls.Open((dir / "A.TXT").c_str(), O_RDONLY, 0);
        char buf[3];
        // Picks the result of the call that was made to fail. For Open with EACCES, 13 on Linux,
        // `fd` is already -13 and nothing else is called; otherwise the open succeeded and the
        // failing Pread or Close supplies the result.
        long r = fd < 0 ? fd : c.call == Sys::Pread ? rig.calls.Pread(fd, buf, 3, 0) : rig.calls.Close(fd);
        EXPECT_EQ(r, -c.err) << c.err;
        EXPECT_EQ(rig.sys.Injected(), 1);
        // Only the Pread case still holds an open descriptor here: the Open case never had one,
        // and the Close case has already made its close.
        if (c.call == Sys::Pread) rig.calls.Close(fd);
    }
}

}  // namespace
}  // namespace qbx
