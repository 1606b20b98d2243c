/*
 * Checks, against real files in a temporary directory, how a text file is replaced as a whole.
 * Replace starts a temporary beside the target, Write and Flush fill it, and a Close that succeeds
 * puts it in the old file's place; a failed Close, a Discard or the object's end leaves the old
 * file as it was. The rig supplies the file layer and a layer of system calls that can be told to
 * fail, and each test builds its own, so no injected failure carries over. The later tests go
 * below the text file, to opening, locating and placing files by host or DOS path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/dos_errors.h"
#include "platform/files/text_file.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

// The names a list's temporaries take beside it.
std::vector<std::string> Leftovers(const std::string& dir) {
    // The match is ".qbx" anywhere in the name and minds case, so ".FILES.BBS.qbx0" counts and
    // "QBX.CF" does not. Subdirectories are not entered; a test whose target lies in one has to
    // pass that directory as well.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.find(".qbx") != std::string::npos) names.push_back(n);
    }
    return names;
}

// Gives the first code that is not 0, from Replace or from Close. Nothing looks at Write itself,
// so a failed write has to show in the code of Close.
uint16_t WriteList(test::Rig& rig, const std::string& name, const std::string& text) {
    TextFile f(rig.files);
    f.Assign(name);
    if (uint16_t code = f.Replace(); code != 0) return code;
    f.Write(text);
    return f.Close();
}

TEST(ReplacementTest, AListTakesItsPlaceOnlyWhenCloseSucceeds) {
    testkit::TempDir dir;
    dir.WriteText("FILES.BBS", "old");
    // Under the usual umask of 022 a newly made file would not get 0640, so finding this mode at
    // the end shows that it was carried over from the old file.
    ASSERT_EQ(chmod((dir / "FILES.BBS").c_str(), 0640), 0);
    test::Rig rig;
    {
        TextFile f(rig.files);
        f.Assign((dir / "files.bbs").string());  // the existing name of another case is the one replaced
        ASSERT_EQ(f.Replace(), 0);
        f.Write("new");
        // The flush pushes the text out of the buffer. The old content read next therefore proves
        // that the text went to another file, not merely that it was still in memory.
        ASSERT_EQ(f.Flush(), 0);
        EXPECT_EQ(dir.ReadText("FILES.BBS"), "old");  // nothing shows before the close
        EXPECT_EQ(Leftovers(dir.Path()).size(), 1u);
        ASSERT_EQ(f.Close(), 0);
    }
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "new");
    EXPECT_FALSE(dir.Exists("files.bbs") && !dir.Exists("FILES.BBS"));
    struct stat st;
    ASSERT_EQ(stat((dir / "FILES.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(ReplacementTest, EveryOtherEndLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* what;
        Sys call;  // the call that fails at the close, or Count for a discard
        int err;
    } cases[] = {
        {"discarded", Sys::Count, 0},
        {"disk full", Sys::Pwrite, ENOSPC},
        {"fsync fails", Sys::Fsync, EIO},
        {"mode cannot be set", Sys::Fchmod, EPERM},
        {"rename fails", Sys::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        dir.WriteText("FILES.BBS", "old");
        test::Rig rig;
        TextFile f(rig.files);
        f.Assign((dir / "FILES.BBS").string());
        ASSERT_EQ(f.Replace(), 0) << c.what;
        f.Write("new");
        if (c.call == Sys::Count) {
            f.Discard();
        } else {
            // Armed after Replace and Write, so that the failure strikes within Close. The three
            // bytes are still buffered at this point, which is why even the Pwrite case fails
            // there.
            rig.sys.Fail(c.call, c.err);
            EXPECT_NE(f.Close(), 0) << c.what;
            f.Discard();
        }
        // The object is still alive here, so the clean-up seen is the work of Close and Discard,
        // not of the destructor.
        EXPECT_EQ(dir.ReadText("FILES.BBS"), "old") << c.what;
        EXPECT_TRUE(Leftovers(dir.Path()).empty()) << c.what;
    }
}

TEST(ReplacementTest, ANewListAppearsOnlyWhenComplete) {
    testkit::TempDir dir;
    test::Rig rig;
    {
        TextFile f(rig.files);
        f.Assign((dir / "FILES.BBS").string());
        ASSERT_EQ(f.Replace(), 0);
        f.Write("partial");
        EXPECT_FALSE(dir.Exists("FILES.BBS"));
    }  // the object's end without a close
    EXPECT_FALSE(dir.Exists("FILES.BBS"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
    // The same rig is used again, to show that the abandoned attempt leaves nothing behind that
    // would hinder a complete one.
    ASSERT_EQ(WriteList(rig, dir / "FILES.BBS", "whole"), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "whole");
}

TEST(ReplacementTest, ALargeListGoesToDiskAsItGrowsAndAFailedStartChangesNothing) {
    // 3 MB in 64 KB blocks: the writeback is started at each megabyte, and whether it
    // can be started or not, the list that takes its place is the whole of it.
    const std::string block(65520, 'x');
    for (int err : {0, EIO}) {
        testkit::TempDir dir;
        dir.WriteText("FILES.BBS", "old");
        test::Rig rig;
        // Fails the calls from the first on, up to 1000 of them, so both starts expected below are
        // refused. With err 0 nothing is injected and the same results must hold.
        if (err != 0) rig.sys.Fail(Sys::StartWriteback, err, 1, 1000);
        TextFile f(rig.files);
        f.Assign((dir / "FILES.BBS").string());
        f.SetTextBuf(65520);
        ASSERT_EQ(f.Replace(), 0);
        for (int i = 0; i < 48; ++i) f.Write(block);
        ASSERT_EQ(f.Close(), 0) << err;
        // 48 blocks of 65520 bytes are 3,144,960 bytes, 768 short of three full megabytes
        // (3,145,728), so the writeback is started twice and not three times.
        EXPECT_EQ(rig.sys.Calls(Sys::StartWriteback), 2) << err;
        EXPECT_EQ(dir.Read("FILES.BBS").size(), 48u * block.size()) << err;
    }
}

TEST(ReplacementTest, ALinkIsReplacedWhereItPointsAndStaysALink) {
    testkit::TempDir dir;
    dir.Mkdir("lists");
    dir.WriteText("lists/REAL.BBS", "old");
    // This link is relative and is resolved from the directory that holds it. The next one is
    // absolute and points at a file that does not exist yet, in a directory that does.
    ASSERT_EQ(symlink("lists/REAL.BBS", (dir / "FILES.BBS").c_str()), 0);
    ASSERT_EQ(symlink((dir / "lists/NEW.BBS").c_str(), (dir / "DANGLING.BBS").c_str()), 0);
    test::Rig rig;
    ASSERT_EQ(WriteList(rig, dir / "FILES.BBS", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "FILES.BBS"));
    EXPECT_EQ(dir.ReadText("lists/REAL.BBS"), "new");
    ASSERT_EQ(WriteList(rig, dir / "DANGLING.BBS", "made"), 0);
    EXPECT_EQ(dir.ReadText("lists/NEW.BBS"), "made");
    // A temporary could have been made beside the link or beside the file it points to, so both
    // directories are searched.
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
    EXPECT_TRUE(Leftovers(dir / "lists").empty());
}

TEST(ReplacementTest, TargetsThatCannotBeReplaced) {
    testkit::TempDir dir;
    dir.Mkdir("ADIR");
    dir.WriteText("LOCKED.BBS", "old");
    ASSERT_EQ(mkfifo((dir / "FIFO.BBS").c_str(), 0600), 0);
    test::Rig rig;
    EXPECT_EQ(WriteList(rig, dir / "ADIR", "x"), dos::AccessDenied);
    // A FIFO nobody reads is refused at once, never waited on.
    EXPECT_NE(WriteList(rig, dir / "FIFO.BBS", "x"), 0);
    // Here the directory is missing, not just the file; a missing file in an existing directory is
    // simply created.
    EXPECT_EQ(WriteList(rig, dir / "NOSUCH/FILES.BBS", "x"), dos::PathNotFound);
    // A file the program may not write (as root, the refusal is injected).
    rig.sys.Fail(Sys::Open, EACCES, 1, 1, [](int, const char* p) { return std::strstr(p, "LOCKED.BBS") != nullptr; });
    EXPECT_EQ(WriteList(rig, dir / "LOCKED.BBS", "x"), dos::AccessDenied);
    EXPECT_EQ(dir.ReadText("LOCKED.BBS"), "old");
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(ReplacementTest, ADeviceIsWrittenDirectly) {
    test::Rig rig;
    // Renaming a temporary over /dev/null would put a regular file where the device was, so the
    // text has to go into the device itself.
    EXPECT_EQ(WriteList(rig, "/dev/null", "anything"), 0);
}

TEST(ReplacementTest, PlantedNamesAndLeftoversGoButAnotherRunsTemporaryStays) {
    testkit::TempDir dir;
    dir.WriteText("FILES.BBS", "old");
    dir.WriteText("outside", "precious");
    // A link planted at the first temporary name, a killed run's leftover at the
    // second, and a live run's temporary (held by its lock) at the third.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / ".FILES.BBS.qbx0").c_str()), 0);
    dir.WriteText(".FILES.BBS.qbx1", "leftover");
    dir.WriteText(".FILES.BBS.qbx2", "live");
    int live = open((dir / ".FILES.BBS.qbx2").c_str(), O_RDWR);
    ASSERT_GE(live, 0);
    // The zeroing matters: F_OFD_SETLK requires l_pid to be 0 and otherwise fails with EINVAL.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // A lock may lie beyond the end of a file. This single byte at 2^62 is far past the text, so
    // holding it marks the file as in use without covering its content.
    fl.l_start = off_t{1} << 62;
    fl.l_len = 1;
    // An open file description owns this lock, not the process, so it conflicts with a lock tried
    // through another open in this same process. A plain F_SETLK lock would not, and the temporary
    // would look abandoned.
    ASSERT_EQ(fcntl(live, F_OFD_SETLK, &fl), 0);

    test::Rig rig;
    ASSERT_EQ(WriteList(rig, dir / "FILES.BBS", "new"), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "new");
    EXPECT_EQ(dir.ReadText("outside"), "precious");
    // symlink_status looks at the link itself. Together with the untouched "outside" this shows
    // that the link was removed and not followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".FILES.BBS.qbx0")));
    EXPECT_FALSE(dir.Exists(".FILES.BBS.qbx1"));
    EXPECT_EQ(dir.ReadText(".FILES.BBS.qbx2"), "live");
    close(live);
}

TEST(ReplacementTest, TwoListsWrittenAtOnceBothComplete) {
    testkit::TempDir dir;
    // Two rigs stand for two runs that share nothing but the directory. Both have a replacement
    // open at once, so each needs a temporary of its own, and the order of the closes decides
    // which text remains.
    test::Rig one, two;
    TextFile a(one.files), b(two.files);
    a.Assign((dir / "FILES.BBS").string());
    b.Assign((dir / "FILES.BBS").string());
    ASSERT_EQ(a.Replace(), 0);
    ASSERT_EQ(b.Replace(), 0);
    a.Write("first");
    b.Write("second");
    EXPECT_EQ(a.Close(), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "first");
    EXPECT_EQ(b.Close(), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "second");  // the later one wins
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(ReplacementTest, AppendingStartsFromThePresentText) {
    testkit::TempDir dir;
    // The byte 0x1A ends a DOS text. What is carried over stops before it, so "two" follows "one"
    // directly, and the mark and the garbage are gone after the close.
    dir.WriteText("QBX.CF", "one\r\n\x1A garbage");
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "QBX.CF").string());
    ASSERT_EQ(f.ReplaceAppending(), 0);
    f.WriteLn("two");
    EXPECT_EQ(dir.ReadText("QBX.CF"), "one\r\n\x1A garbage");
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(dir.ReadText("QBX.CF"), "one\r\ntwo\r\n");
}

TEST(ReplacementTest, OpensRefuseWhatIsNotARegularFileWithoutWaiting) {
    testkit::TempDir dir;
    dir.Mkdir("QBX.CF");
    ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
    test::Rig rig;
    FileHandle fd;
    EXPECT_EQ(rig.files.OpenForReading((dir / "QBX.CF").string(), fd), dos::AccessDenied);
    // A plain blocking open of a FIFO for reading waits until a writer comes. None ever does here,
    // so an open that waited would hang the test.
    EXPECT_EQ(rig.files.OpenForReading((dir / "FIFO").string(), fd), dos::AccessDenied);
    EXPECT_EQ(rig.files.Open((dir / "FIFO").string(), fd), dos::AccessDenied);
    EXPECT_FALSE(fd.Valid());
}

TEST(ReplacementTest, HostPathsForMessages) {
    testkit::TempDir dir;
    dir.Mkdir("BBS");
    test::Rig rig;
    rig.env.variables["QUILLBOX_DRIVE_C"] = dir.Path();
    // The directory is given the case it has on disk, while CONFIG.SL2, which does not exist,
    // stays as written. The next path shows that even a missing directory still yields a name fit
    // for a message.
    EXPECT_EQ(rig.files.DescribeHostPath("C:\\bbs\\CONFIG.SL2"), dir / "BBS/CONFIG.SL2");
    EXPECT_EQ(rig.files.DescribeHostPath("C:\\NOSUCH\\X.SL2"), dir / "NOSUCH/X.SL2");
    EXPECT_EQ(rig.files.DescribeHostPath("D:\\DATA\\X.SL2"), "drive D: is not mapped; set QUILLBOX_DRIVE_D to the host directory of D:");
}

// A file the program puts in place itself (an index) is found with the case it has on
// disk, so that its replacement takes its place instead of standing beside it.
TEST(ReplacementTest, AFileIsLocatedWithItsCaseAndKind) {
    testkit::TempDir dir;
    dir.Mkdir("BBS");
    dir.WriteText("BBS/filedir.sqx", "old");
    dir.WriteText("BBS/EXACT.SQX", "old");
    dir.Mkdir("BBS/SUBBOARD.SQX");
    ASSERT_EQ(mkfifo((dir / "BBS/FIFO.SQX").c_str(), 0600), 0);
    fs::create_symlink(dir / "BBS/NOWHERE", dir / "BBS/LINK.SQX");
    struct Case {
        const char* dosPath;
        std::string hostPath;
        HostKind kind;
    } cases[] = {
        {"C:\\BBS\\EXACT.SQX", dir / "BBS/EXACT.SQX", HostKind::Regular},
        {"C:\\bbs\\FILEDIR.SQX", dir / "BBS/filedir.sqx", HostKind::Regular},
        {"C:\\BBS\\SUBBOARD.SQX", dir / "BBS/SUBBOARD.SQX", HostKind::Other},
        {"C:\\BBS\\FIFO.SQX", dir / "BBS/FIFO.SQX", HostKind::Other},
        {"C:\\BBS\\LINK.SQX", dir / "BBS/LINK.SQX", HostKind::Missing},  // a link to nothing
        {"C:\\BBS\\NEW.SQX", dir / "BBS/NEW.SQX", HostKind::Missing},
    };
    test::Rig rig;
    rig.env.variables["QUILLBOX_DRIVE_C"] = dir.Path();
    for (const Case& c : cases) {
        std::string host;
        // Starting from Regular shows that Other and Missing are really set by the call.
        HostKind kind = HostKind::Regular;
        EXPECT_EQ(rig.files.LocateHostFile(c.dosPath, host, kind), 0) << c.dosPath;
        EXPECT_EQ(host, c.hostPath) << c.dosPath;
        EXPECT_EQ(kind, c.kind) << c.dosPath;
    }
    std::string host;
    HostKind kind = HostKind::Regular;
    // A missing file is an answer (code 0 and Missing), but a missing directory is an error.
    EXPECT_EQ(rig.files.LocateHostFile("C:\\NOSUCH\\X.SQX", host, kind), dos::PathNotFound);

    // Put in place over the file of the other case, and known to later lookups.
    FileHandle fd;
    // The order is create, write, commit, place, close: the content is committed before the name
    // changes hands, and the handle stays open until the file is in place.
    ASSERT_EQ(rig.files.CreateTemporary(dir / "BBS/FILEDIR.SQ$", NewFileAccess::Everyone, fd), 0);
    ASSERT_EQ(rig.files.WriteAt(fd, "new", 0, 3), 0);
    EXPECT_EQ(rig.files.CommitChecked(fd), 0);
    ASSERT_EQ(rig.files.PlaceTemporary(fd, dir / "BBS/FILEDIR.SQ$", dir / "BBS/filedir.sqx", false), 0);
    ASSERT_EQ(rig.files.Close(fd), 0);
    EXPECT_EQ(dir.ReadText("BBS/filedir.sqx"), "new");
    EXPECT_FALSE(fs::exists(dir / "BBS/FILEDIR.SQ$"));
    EXPECT_FALSE(fs::exists(dir / "BBS/FILEDIR.SQX"));
    FindData found;
    // The temporary's old name must be gone from lookups through the same file layer too, not just
    // from the disk.
    EXPECT_EQ(rig.files.FindFirst("C:\\BBS\\FILEDIR.SQ$", attr::Archive, found), dos::NoMoreFiles);
    EXPECT_EQ(rig.files.CommitChecked(FileHandle()), dos::InvalidHandle);
}

}  // namespace
}  // namespace qbx
