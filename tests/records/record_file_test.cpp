/*
 * Runs the record file service on files in a temporary directory, with system calls that can be
 * made to fail and a waiter that records its pauses. A test writes a file image, makes the call,
 * then compares bytes, call counts, pauses, message lines and LastIOError. A missing file makes
 * the open return false, while a failed transfer ends the program; ExitCodeOf turns that ending
 * into 2, and gives -1 when the code ran through. Counts and lists add up over the life of a Rig,
 * so tests compare differences, clear a list or build a new Rig.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/dos_errors.h"
#include "platform/runtime/little_endian.h"
#include "support/program_end.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

using test::ExitCodeOf;

// A record file of `records` records of 16 bytes after a 12 + 4 byte header.
std::vector<uint8_t> SmallRecordFile(int records) {
    std::vector<uint8_t> b(16 + 16 * records, 0);
    // The header holds 10 at offset 0, the record size at 2 and the offset of the first record at
    // 4. Bytes 8 to 11 stay zero; this is the FirstFree field that a later test sets to 77.
    PutU16(&b[0], 10);
    PutU16(&b[2], 16);
    PutI32(&b[4], 16);
    // The first byte marks the record. The loop counts from 0 but record numbers start at 1, so
    // record 2 begins at 16 + 16 = 32 and holds 'B'.
    for (int r = 0; r < records; ++r) b[16 + 16 * r] = static_cast<uint8_t>('A' + r);
    return b;
}

class RecordFileTest : public ::testing::Test {
protected:
    // The name is relative to the temporary directory. A failed open is recorded without stopping,
    // because ASSERT needs a function that returns void, so the caller still gets the RecordFile
    // back.
    RecordFile Open(const std::string& name) {
        RecordFile rf;
        rig.records.InitRecordFile(rf);
        rf.File.Name = dir / name;
        EXPECT_TRUE(rig.records.OpenRecordFile(rf));
        return rf;
    }
    testkit::TempDir dir;
    test::Rig rig;
};

TEST_F(RecordFileTest, OpenReadsTheHeaderAndCountsWholeRecords) {
    auto bytes = SmallRecordFile(3);
    bytes.push_back(0xEE);  // a partial record at the end is not counted
    dir.Write("F.SL2", bytes);
    RecordFile rf = Open("F.SL2");
    EXPECT_TRUE(rf.IsOpen());
    EXPECT_EQ(rf.RecordSize(), 16);
    EXPECT_EQ(rf.DataStart(), 16);
    EXPECT_EQ(rig.records.RecordCount(rf), 3);
    uint8_t rec[16];
    rig.records.ReadRecord(rf, 2, rec);
    EXPECT_EQ(rec[0], 'B');
    EXPECT_EQ(rig.records.LastIOError, 0);
    rig.records.CloseRecordFile(rf);
    EXPECT_FALSE(rf.IsOpen());
}

TEST_F(RecordFileTest, OpenFailureLeavesTheDosCode) {
    RecordFile rf;
    rig.records.InitRecordFile(rf);
    rf.File.Name = dir / "MISSING.SL2";
    EXPECT_FALSE(rig.records.OpenRecordFile(rf));
    EXPECT_FALSE(rf.IsOpen());
    EXPECT_EQ(rig.records.LastIOError, 2);
    rig.records.CloseRecordFile(rf);  // harmless, code kept
    EXPECT_EQ(rig.records.LastIOError, 2);
}

TEST_F(RecordFileTest, CreateWritesHeaderAndZeroedApplicationArea) {
    RecordFile rf;
    rig.records.InitRecordFile(rf);
    rf.File.Name = dir / "NEW.EDF";
    // 256 is the record size and 128 the application area, so the data starts at 12 + 128 = 140.
    // With no record written yet this is also the size of the file.
    ASSERT_TRUE(rig.records.CreateRecordFile(rf, rf.File.Name, 256, 128));
    EXPECT_EQ(rf.RecordSize(), 256);
    EXPECT_EQ(rf.DataStart(), 140);
    EXPECT_EQ(rig.records.RecordCount(rf), 0);
    rig.records.CloseRecordFile(rf);
    auto b = dir.Read("NEW.EDF");
    ASSERT_EQ(b.size(), 140u);
    EXPECT_EQ(GetU16(&b[0]), 10);
    EXPECT_EQ(GetU16(&b[2]), 256);
    EXPECT_EQ(GetI32(&b[4]), 140);
    EXPECT_EQ(GetI32(&b[8]), 0);
    for (std::size_t i = 12; i < b.size(); ++i) ASSERT_EQ(b[i], 0);
}

TEST_F(RecordFileTest, RecordCountEdges) {
    // Counts round down: with 16-byte records, 15 extra bytes make 15 / 16 = 0, and 33 make 2 with
    // one byte left over.
    struct Case {
        int extraBytes;
        int32_t count;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {33, 2}};
    for (const Case& c : cases) {
        auto b = SmallRecordFile(0);
        b.resize(b.size() + static_cast<std::size_t>(c.extraBytes));
        dir.Write("C.SL2", b);
        RecordFile rf = Open("C.SL2");
        EXPECT_EQ(rig.records.RecordCount(rf), c.count) << c.extraBytes;
        rig.records.CloseRecordFile(rf);
    }
}

TEST_F(RecordFileTest, AccessDeniedIsTriedFor121AttemptsNineTicksApart) {
    dir.Write("F.SL2", SmallRecordFile(2));
    RecordFile rf = Open("F.SL2");
    uint8_t rec[16];
    // 120 denials then success: no report.
    rig.sys.Fail(Sys::Pread, EACCES, 1, 120);
    rig.records.ReadRecord(rf, 1, rec);
    // The parentheses matter: they make 120 elements of value 9, where braces would make a list of
    // the two numbers. A pause follows each denial, and the read that succeeds adds none.
    EXPECT_EQ(rig.waiter.waits, std::vector<int16_t>(120, 9));
    EXPECT_EQ(rig.records.LastIOError, 0);
    // Denied for good: 121 attempts, a pause after each, then the report.
    rig.waiter.waits.clear();
    int before = rig.sys.Calls(Sys::Pread);
    // A last argument of 0 makes the failure permanent, while the 120 above ended it after that
    // many calls. The call counter still includes the first half, so only its difference to before
    // is compared.
    rig.sys.Fail(Sys::Pread, EACCES, 1, 0);
    EXPECT_EQ(ExitCodeOf([&] { rig.records.ReadRecord(rf, 1, rec); }), 2);
    EXPECT_EQ(rig.sys.Calls(Sys::Pread) - before, 121);
    EXPECT_EQ(rig.waiter.waits, std::vector<int16_t>(121, 9));
    EXPECT_EQ(rig.Lines().back(), "READ Error 5 on file " + (dir / "F.SL2").string());
    EXPECT_EQ(rig.records.LastIOError, 5);
}

TEST_F(RecordFileTest, TheOtherCodesOfAFailedTransfer) {
    // A case gives the errno put into the system call, the number of attempts and the pauses that
    // follow. The faults do not end by themselves, so a count of 1 shows that the code gave up,
    // not that a second try worked.
    struct Case {
        Sys call;
        int err;
        int attempts;
        std::vector<int16_t> waits;
        std::string line;
    } cases[] = {
        {Sys::Pread, EAGAIN, 1, {9}, "READ Error 33 on file "},  // lock violation: one pause
        {Sys::Pread, EIO, 1, {}, "READ Error 31 on file "},
        {Sys::Pwrite, EAGAIN, 1, {9}, "WRITE Error 33 on file "},
        {Sys::Pwrite, ENOSPC, 1, {}, "WRITE Error 101 on file "},
    };
    dir.Write("F.SL2", SmallRecordFile(2));
    for (const Case& c : cases) {
        test::Rig r;
        RecordFile rf;
        r.records.InitRecordFile(rf);
        rf.File.Name = dir / "F.SL2";
        ASSERT_TRUE(r.records.OpenRecordFile(rf));
        r.sys.Fail(c.call, c.err, 1, 0);
        uint8_t rec[16] = {};
        int before = r.sys.Calls(c.call);
        // The last two arguments are the offset and the length, so this moves the first record,
        // bytes 16 to 31.
        int code = ExitCodeOf([&] {
            if (c.call == Sys::Pread)
                r.records.ReadAt(rf.File, rec, 16, 16);
            else
                r.records.WriteAt(rf.File, rec, 16, 16);
        });
        EXPECT_EQ(code, 2);
        EXPECT_EQ(r.sys.Calls(c.call) - before, c.attempts) << c.line;
        EXPECT_EQ(r.waiter.waits, c.waits) << c.line;
        EXPECT_EQ(r.Lines().back(), c.line + (dir / "F.SL2").string());
    }
}

TEST_F(RecordFileTest, AReadPastTheEndIsRetriedOnceAfterARefresh) {
    dir.Write("F.SL2", SmallRecordFile(2));
    // Record 3 would start at 16 + 2 * 16 = 48, exactly the size of the file. The read that finds
    // nothing there is made once more, without a pause, before code 100 is reported.
    RecordFile rf = Open("F.SL2");
    uint8_t rec[16];
    int before = rig.sys.Calls(Sys::Pread);
    EXPECT_EQ(ExitCodeOf([&] { rig.records.ReadRecord(rf, 3, rec); }), 2);
    EXPECT_EQ(rig.sys.Calls(Sys::Pread) - before, 2);
    EXPECT_TRUE(rig.waiter.waits.empty());
    EXPECT_EQ(rig.Lines().back(), "READ Error 100 on file " + (dir / "F.SL2").string());
    // Records another node appended are read through the same open file.
    dir.Write("F.SL2", SmallRecordFile(4));
    rig.records.ReadRecord(rf, 4, rec);
    EXPECT_EQ(rec[0], 'D');
    EXPECT_EQ(rig.records.RecordCount(rf), 4);
}

TEST_F(RecordFileTest, ARecordNumberBelowOneIsReportedAsPastTheEnd) {
    dir.Write("F.SL2", SmallRecordFile(2));
    RecordFile rf = Open("F.SL2");
    // By the offset formula record 0 would land at 16 - 16 = 0, on the header itself, so the
    // number has to be refused before a read is made. INT32_MIN covers the value where subtracting
    // 1 overflows 32 bits.
    for (int32_t n : {0, -1, INT32_MIN}) {
        uint8_t rec[16] = {};
        int before = rig.sys.Calls(Sys::Pread);
        EXPECT_EQ(ExitCodeOf([&] { rig.records.ReadRecord(rf, n, rec); }), 2) << n;
        EXPECT_EQ(rig.sys.Calls(Sys::Pread), before) << "the header is not read as a record";
        EXPECT_EQ(rig.Lines().back(), "READ Error 100 on file " + (dir / "F.SL2").string());
        EXPECT_EQ(rig.records.LastIOError, 100);
    }
}

TEST_F(RecordFileTest, AFileShorterThanItsHeaderIsReported) {
    // Five bytes cannot fill the 12-byte header. The file exists, so this is a failed transfer
    // that ends the program, not an open that returns false.
    dir.WriteText("S.SL2", "short");
    RecordFile rf;
    rig.records.InitRecordFile(rf);
    rf.File.Name = dir / "S.SL2";
    EXPECT_EQ(ExitCodeOf([&] { rig.records.OpenRecordFile(rf); }), 2);
    EXPECT_EQ(rig.Lines().back(), "READ Error 100 on file " + (dir / "S.SL2").string());
}

TEST_F(RecordFileTest, AReadOfAFileThatIsNotOpenIsCode103) {
    BoundFile closed{"NOT.OPEN", FileHandle()};
    uint8_t b[4];
    EXPECT_EQ(ExitCodeOf([&] { rig.records.ReadAt(closed, b, 0, 4); }), 2);
    EXPECT_EQ(rig.Lines().back(), "READ Error 103 on file NOT.OPEN");
}

TEST_F(RecordFileTest, SingleNodeSystemsNeverLockNorTestTheDosVersion) {
    // Version 3.10 is refused on multi-node systems, so the create below succeeds only because
    // LockingEnabled is false.
    rig.records.Dos = {3, 10};
    rig.records.LockingEnabled = false;
    RecordFile rf;
    rig.records.InitRecordFile(rf);
    rf.File.Name = dir / "N.EDF";
    ASSERT_TRUE(rig.records.CreateRecordFile(rf, rf.File.Name, 256, 128));
    EXPECT_EQ(rig.sys.Calls(Sys::Lock), 1);  // only the new file's own hold, no header lock
    EXPECT_EQ(dir.Read("N.EDF").size(), 140u);
    EXPECT_TRUE(rig.Lines().empty());
}

TEST_F(RecordFileTest, MultiNodeSystemsNeedDos330) {
    struct Case {
        DosVersion v;
        bool ok;
    } cases[] = {{{3, 10}, false}, {{3, 20}, false}, {{3, 30}, true}, {{4, 0}, true}, {{7, 10}, true}};
    for (const Case& c : cases) {
        // The major number decides first: 4.0 passes although its minor number is below 30.
        EXPECT_EQ(c.v.AtLeast330(), c.ok);
        test::Rig r;
        r.records.Dos = c.v;
        r.records.LockingEnabled = true;
        RecordFile rf;
        r.records.InitRecordFile(rf);
        rf.File.Name = dir / "M.EDF";
        // The cases share one directory, so the file of the previous case must go first. Removing
        // a file that is not there returns false and throws nothing.
        std::filesystem::remove(dir / "M.EDF");
        int code = ExitCodeOf([&] { r.records.CreateRecordFile(rf, rf.File.Name, 256, 0); });
        if (c.ok) {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(r.sys.Calls(Sys::Lock), 3);  // the new file's hold, then lock and unlock around the header
        } else {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(r.Lines().back(), "DOS 3.3 or higher is required for running multinode systems.");
        }
        r.records.CloseRecordFile(rf);
    }
}

TEST_F(RecordFileTest, LocksNestAndCloseReleasesOnce) {
    dir.Write("F.SL2", SmallRecordFile(1));
    rig.records.LockingEnabled = true;
    RecordFile rf = Open("F.SL2");
    // Only the first lock reaches the system; the other two just raise LockCount. Closing takes
    // the count from 3 to 0 with one unlock, which makes two lock calls in total.
    EXPECT_TRUE(rig.records.LockRecordFile(rf));
    EXPECT_TRUE(rig.records.LockRecordFile(rf));
    EXPECT_TRUE(rig.records.LockRecordFile(rf));
    EXPECT_EQ(rf.LockCount, 3);
    EXPECT_EQ(rig.sys.Calls(Sys::Lock), 1);
    rig.records.CloseRecordFile(rf);
    EXPECT_EQ(rf.LockCount, 0);
    EXPECT_EQ(rig.sys.Calls(Sys::Lock), 2);
}

TEST_F(RecordFileTest, AHeaderHeldThroughAnotherOpenIsReportedAndTheRunGoesOn) {
    dir.Write("F.SL2", SmallRecordFile(1));
    rig.records.LockingEnabled = true;
    // Two opens of one file in the same process can conflict because the lock belongs to the open
    // file description, not to the process.
    RecordFile holder = Open("F.SL2");
    ASSERT_TRUE(rig.records.LockRecordFile(holder));
    RecordFile other = Open("F.SL2");
    int before = rig.sys.Calls(Sys::Lock);
    RecordFileHeader changed = other.Header;
    changed.FirstFree = 77;
    rig.records.WriteHeader(other, changed);  // no end of the program
    // A pause follows each of the 46 attempts, then comes one message. LastIOError is 0
    // afterwards, so the skipped write shows in the message and in the unchanged file.
    EXPECT_EQ(rig.sys.Calls(Sys::Lock) - before, 46);
    EXPECT_EQ(rig.waiter.waits, std::vector<int16_t>(46, 9));
    EXPECT_EQ(rig.Lines().back(), "LOCK Error 33 on file " + (dir / "F.SL2").string());
    EXPECT_EQ(rig.records.LastIOError, 0);
    EXPECT_EQ(GetI32(&dir.Read("F.SL2")[8]), 0);  // not written
    rig.records.CloseRecordFile(holder);
    rig.records.WriteHeader(other, changed);
    EXPECT_EQ(GetI32(&dir.Read("F.SL2")[8]), 77);
    rig.records.CloseRecordFile(other);
}

TEST_F(RecordFileTest, LockServiceFailuresThatEndTheProgram) {
    const std::vector<std::string> noLocks = {
        "File locking not supported.  The file system holding the BBS files has no",
        "open-file-description locks (NFS and some FUSE mounts lack them)."};
    struct Case {
        int err;
        std::vector<std::string> message;
    } cases[] = {{EINVAL, noLocks},
                 {ENOSYS, noLocks},
                 {EOPNOTSUPP, noLocks},
                 {EBADF, {"Invalid file handle"}},
                 {ENOLCK,
                  {"No file lock available.  The system's lock table is full, or the file",
                   "system's lock service (NFS lockd) did not answer."}}};
    dir.Write("F.SL2", SmallRecordFile(1));
    for (const Case& c : cases) {
        test::Rig r;
        r.records.LockingEnabled = true;
        RecordFile rf;
        r.records.InitRecordFile(rf);
        rf.File.Name = dir / "F.SL2";
        ASSERT_TRUE(r.records.OpenRecordFile(rf));
        r.sys.Fail(Sys::Lock, c.err);
        EXPECT_EQ(ExitCodeOf([&] { r.records.LockRecordFile(rf); }), 2);
        auto lines = r.Lines();
        // One line more than the message is required, because the tail below also takes in the
        // blank line printed before it. With fewer lines its start iterator would lie before the
        // beginning.
        ASSERT_GT(lines.size(), c.message.size()) << c.err;
        std::vector<std::string> tail(lines.end() - static_cast<long>(c.message.size()) - 1, lines.end());
        std::vector<std::string> expected = c.message;
        expected.insert(expected.begin(), "");
        EXPECT_EQ(tail, expected) << c.err;
        EXPECT_TRUE(r.waiter.waits.empty());
        r.records.CloseRecordFile(rf);
    }
}

}  // namespace
}  // namespace qbx
