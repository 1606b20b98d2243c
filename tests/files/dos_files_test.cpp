/*
 * Checks the DOS file layer against real files in a temporary directory: the code each operation
 * returns, and what is left on disk afterwards. The tests that touch files build their own rig,
 * whose system layer can be told to fail a chosen kind of call with a chosen errno, so errors that
 * are hard to provoke still travel the normal path up to a DOS code. Handles are opened, used and
 * closed through the same layer, and results are read back by a separate route such as lstat or
 * the directory helper.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/dos_errors.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/runtime/dos_time.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// One errno can mean different things by operation: EACCES is 5 from an open but 33 from a lock,
// because fcntl may report a conflicting lock as either EACCES or EAGAIN.
TEST(DosFilesTest, ErrnoBecomesTheDosCodeOfTheOperation) {
    enum class Op { Open, Read, Write, Lock, Close };
    struct Case {
        Op op;
        int err;
        uint16_t code;
    } cases[] = {
        {Op::Open, ENOENT, 2}, {Op::Open, ENOTDIR, 3}, {Op::Open, ENAMETOOLONG, 3}, {Op::Open, EMFILE, 4},
        {Op::Open, ENFILE, 4}, {Op::Open, EACCES, 5}, {Op::Open, EPERM, 5}, {Op::Open, EROFS, 5},
        {Op::Open, EISDIR, 5}, {Op::Open, ELOOP, 5}, {Op::Open, EEXIST, 5}, {Op::Open, EBADF, 6},
        {Op::Open, ENOSPC, 101}, {Op::Open, EIO, 31},
        // What a read, a write or a lock makes of an error is its own, and only its own.
        {Op::Open, EAGAIN, 31}, {Op::Open, EFBIG, 31}, {Op::Open, ENOLCK, 31}, {Op::Open, EINVAL, 31},
        {Op::Read, EAGAIN, 33}, {Op::Read, EFBIG, 31}, {Op::Read, EBADF, 6}, {Op::Read, EIO, 31},
        {Op::Write, EAGAIN, 33}, {Op::Write, ENOSPC, 101}, {Op::Write, EFBIG, 101}, {Op::Write, EDQUOT, 101},
        {Op::Write, EBADF, 6}, {Op::Write, EIO, 31},
        {Op::Lock, EAGAIN, 33}, {Op::Lock, EACCES, 33}, {Op::Lock, ENOLCK, 36}, {Op::Lock, EINVAL, 1},
        {Op::Lock, ENOSYS, 1}, {Op::Lock, EOPNOTSUPP, 1}, {Op::Lock, EBADF, 6}, {Op::Lock, EIO, 31},
        // An interrupted close has released the descriptor: that is success.
        {Op::Close, EINTR, 0}, {Op::Close, EIO, 31},
    };
    testkit::TempDir dir;
    dir.WriteText("f", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + std::strerror(c.err));
        test::Rig rig;
        DosFiles& files = rig.files;
        // Indexed by Op, so both must keep the same order: Op::Lock is 3 and picks Sys::Lock.
        Sys call[] = {Sys::Open, Sys::Pread, Sys::Pwrite, Sys::Lock, Sys::Close};
        FileHandle fd;
        // The file is opened before the failure is planted, so the error meets the operation under
        // test and not this preparation.
        if (c.op != Op::Open) {
            ASSERT_EQ(files.Open((dir / "f").string(), fd), 0);
        }
        rig.sys.Fail(call[static_cast<int>(c.op)], c.err);
        char buf[1];
        uint16_t code = c.op == Op::Open    ? files.Open((dir / "f").string(), fd)
                        : c.op == Op::Read  ? files.ReadAt(fd, buf, 0, 1)
                        : c.op == Op::Write ? files.WriteAt(fd, "y", 0, 1)
                        : c.op == Op::Lock  ? files.LockRange(fd, true, 0, 1)
                                            : files.Close(fd);
        EXPECT_EQ(code, c.code);
        // Exactly one injected failure shows that the code came from the planted error and that
        // the call was not tried again, which matters for a close that ended in EINTR.
        EXPECT_EQ(rig.sys.Injected(), 1);
        if (c.op == Op::Open) {
            EXPECT_FALSE(fd.Valid());
        } else if (c.op != Op::Close) {
            files.Close(fd);
        }
    }
}

TEST(DosFilesTest, ShortTransfersAndFullDisks) {
    testkit::TempDir dir;
    dir.WriteText("f", "0123456789");
    test::Rig rig;
    FileHandle fd;
    ASSERT_EQ(rig.files.Open((dir / "f").string(), fd), 0);
    char buf[16];
    EXPECT_EQ(rig.files.ReadAt(fd, buf, 0, 10), 0);
    // Ten bytes from offset 5 leave five, so asking for six is one too many and the short read
    // becomes an error code.
    EXPECT_EQ(rig.files.ReadAt(fd, buf, 5, 6), dos::ReadPastEnd);
    rig.sys.Fail(Sys::Pwrite, ENOSPC);
    EXPECT_EQ(rig.files.WriteAt(fd, "ab", 0, 2), dos::WritePastEnd);
    rig.sys.Fail(Sys::Pread, EAGAIN);  // a region another process holds
    EXPECT_EQ(rig.files.ReadAt(fd, buf, 0, 1), dos::LockViolation);
    rig.files.Close(fd);

    // On Linux every write to /dev/full fails with ENOSPC, so here the error comes from the kernel
    // and not from an injection.
    FileHandle full = PosixFileSystem::Handle(rig.sys.Open("/dev/full", O_RDWR, 0));
    ASSERT_TRUE(full.Valid());
    EXPECT_EQ(rig.files.WriteAt(full, "ab", 0, 2), dos::WritePastEnd);
    rig.files.Close(full);
}

TEST(DosFilesTest, FindFirstGivesSizeAndPackedTimeOfFilesOnly) {
    testkit::TempDir dir;
    dir.WriteText("NAME.ZIP", std::string(1234, 'x'));
    dir.Mkdir("SUB");
    struct tm tm = {};
    // Years count from 1900 and months from 0, so 96 and 6 are July 1996.
    tm.tm_year = 96;
    tm.tm_mon = 6;
    tm.tm_mday = 3;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    // DOS packs seconds in steps of two; an even value comes back unchanged, an odd one could not.
    tm.tm_sec = 36;
    // Lets mktime work out whether daylight saving applies, so the local hour stays 14 in any
    // zone.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "NAME.ZIP").c_str(), times, 0), 0);

    test::Rig rig;
    FindData found;
    ASSERT_EQ(rig.files.FindFirst((dir / "name.zip").string(), 0x21, found), 0);
    EXPECT_EQ(found.Size, 1234u);
    EXPECT_EQ(found.Name, "NAME.ZIP");
    DosDateTime d = UnpackDosDateTime(found.Time);
    EXPECT_EQ(d.year, 1996);
    EXPECT_EQ(d.month, 7);
    EXPECT_EQ(d.day, 3);
    EXPECT_EQ(d.hour, 14);
    EXPECT_EQ(d.minute, 5);
    EXPECT_EQ(d.second, 36);
    EXPECT_NE(rig.files.FindFirst((dir / "SUB").string(), 0x21, found), 0);
    // 0x31 is 0x21 plus the directory bit 0x10, without which SUB is not found.
    EXPECT_EQ(rig.files.FindFirst((dir / "SUB").string(), 0x31, found), 0);
    EXPECT_NE(rig.files.FindFirst((dir / "NONE").string(), 0x21, found), 0);
}

TEST(DosFilesTest, TimesBeforeDosBeganAreItsFirstDay) {
    // Time 0 falls around the start of 1970, before 1980, the first year a DOS date can hold.
    EXPECT_EQ(PackHostTime(0), PackDosDateTime({}));
    DosDateTime d{2026, 12, 22, 23, 59, 58};
    DosDateTime back = UnpackDosDateTime(PackDosDateTime(d));
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.day, 22);
    EXPECT_EQ(back.second, 58);
}

TEST(DosFilesTest, LocksBelongToTheOpenFileNotTheProcess) {
    testkit::TempDir dir;
    dir.WriteText("f", std::string(64, 'x'));
    test::Rig rig;
    FileHandle a, b, c;
    ASSERT_EQ(rig.files.Open((dir / "f").string(), a), 0);
    ASSERT_EQ(rig.files.Open((dir / "f").string(), b), 0);
    ASSERT_EQ(rig.files.Open((dir / "f").string(), c), 0);
    EXPECT_EQ(rig.files.LockRange(a, true, 0, 12), 0);
    // Both handles are in one process, where classic per-process fcntl locks would not conflict
    // and closing c would drop a's lock.
    EXPECT_EQ(rig.files.LockRange(b, true, 0, 12), dos::LockViolation);
    EXPECT_EQ(rig.files.LockRange(b, true, 12, 12), 0);  // other bytes are free
    rig.files.Close(c);                                   // closing another open keeps a's lock
    EXPECT_EQ(rig.files.LockRange(b, true, 0, 12), dos::LockViolation);
    EXPECT_EQ(rig.files.LockRange(a, false, 0, 12), 0);
    EXPECT_EQ(rig.files.LockRange(b, true, 0, 12), 0);
    rig.files.Close(a);
    rig.files.Close(b);
}

TEST(DosFilesTest, APrivateFileReplacesALinkInsteadOfFollowingIt) {
    testkit::TempDir dir;
    dir.WriteText("victim", "keep me");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "TEMPF.$$$").c_str()), 0);
    test::Rig rig;
    FileHandle fd;
    ASSERT_EQ(rig.files.CreatePrivate((dir / "TEMPF.$$$").string(), fd), 0);
    EXPECT_EQ(rig.files.WriteAt(fd, "junk", 0, 4), 0);
    rig.files.Close(fd);
    // Had the write followed the link, this would read "junk me".
    EXPECT_EQ(dir.ReadText("victim"), "keep me");
    struct stat st;
    // lstat looks at the name itself, so a link still standing there would fail the regular file
    // check.
    ASSERT_EQ(lstat((dir / "TEMPF.$$$").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DosFilesTest, ARenameTakesTheExistingNamesCaseAndCanRefuseToReplace) {
    testkit::TempDir dir;
    dir.WriteText("filedir.sqx", "old");
    dir.WriteText("FILEDIR.SQ$", "new");
    dir.WriteText("other.new", "other");
    test::Rig rig;
    // The last argument is false where an existing target may be replaced and true where it must
    // be refused.
    EXPECT_EQ(rig.files.Rename((dir / "FILEDIR.SQ$").string(), (dir / "FILEDIR.SQX").string(), false), 0);
    EXPECT_EQ(dir.ReadText("filedir.sqx"), "new");  // no second file beside it
    EXPECT_FALSE(dir.Exists("FILEDIR.SQX"));
    EXPECT_FALSE(dir.Exists("FILEDIR.SQ$"));
    // The refusal has to find filedir.sqx although the target is spelled in capitals, and must
    // leave both files as they were.
    EXPECT_EQ(rig.files.Rename((dir / "other.new").string(), (dir / "FILEDIR.SQX").string(), true), dos::AccessDenied);
    EXPECT_EQ(dir.ReadText("filedir.sqx"), "new");
    EXPECT_EQ(dir.ReadText("other.new"), "other");
}

}  // namespace
}  // namespace qbx
