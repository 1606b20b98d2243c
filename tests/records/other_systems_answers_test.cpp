// What the record files make of the answers of a system with DOS's sharing modes and
// mandatory locks (Windows), given through a fault-injecting file system over the
// host's: a file a node opened denying writes (32), a read inside a range another
// program holds locked (33).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/files/fault_file_system.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/files/retry_policy.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/little_endian.h"
#include "records/io_error_reports.h"
#include "records/record_file.h"
#include "support/program_end.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// The record files on the host's file system with faults put in between.
struct FaultRig {
    PosixFileSystem host;
    FaultFileSystem fs{host};
    FakeEnvironment env;
    DosPaths paths{fs, env};
    DosFiles files{fs, paths};
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    test::RecordingWaiter waiter;
    FakeDosSystem dos;
    IoErrorReports reports{console, waiter};
    RecordFiles records{files, dos, waiter, reports};
};

std::vector<uint8_t> RecordFileBytes() {
    std::vector<uint8_t> b(16 + 16 * 2, 0);
    PutU16(&b[0], 10);
    PutU16(&b[2], 16);
    PutI32(&b[4], 16);
    b[16] = 'A';
    return b;
}

const std::string kFile = "F.SL2";
bool OnTheFile(const std::string& path) { return path.ends_with(kFile); }

TEST(OtherSystemsAnswersTest, AFileANodeOpenedDenyingWritesIsWaitedForLikeOneDenyingAccess) {
    struct Case {
        const char* what;
        int refusals;  // 0: every try
        bool opens;
        std::size_t pauses;
    } cases[] = {
        {"refused twice", 2, true, 2},
        // Refused for about a minute: 121 tries, a pause after each.
        {"refused for good", 0, false, 121},
    };
    testkit::TempDir dir;
    dir.Write(kFile, RecordFileBytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRig rig;
        rig.fs.Fail(FsCall::Open, {dos::SharingViolation, 0}, 1, c.refusals, OnTheFile);
        RecordFile rf;
        rig.records.InitRecordFile(rf);
        rf.File.Name = (dir / kFile).string();
        EXPECT_EQ(rig.records.OpenRecordFile(rf), c.opens);
        EXPECT_EQ(rig.waiter.waits, std::vector<int16_t>(c.pauses, kSharedFileRetry.pauseTicks));
        EXPECT_EQ(rig.records.LastIOError, c.opens ? 0 : dos::SharingViolation);
        if (c.opens) {
            EXPECT_EQ(rf.RecordSize(), 16);
        }
        rig.records.CloseRecordFile(rf);
    }
}

TEST(OtherSystemsAnswersTest, AReadInsideARangeAnotherProgramLockedIsALockConflict) {
    struct Case {
        const char* what;
        uint16_t answer;
        int times;
        int exit;  // -1: the read went through
        std::size_t pauses;
    } cases[] = {
        // A lock gets one pause, then its READ report: the run ends with exit code 2.
        {"locked", dos::LockViolation, 1, 2, 1},
        // Access denied is tried again after each pause, and goes through.
        {"denied twice", dos::AccessDenied, 2, -1, 2},
    };
    testkit::TempDir dir;
    dir.Write(kFile, RecordFileBytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRig rig;
        RecordFile rf;
        rig.records.InitRecordFile(rf);
        rf.File.Name = (dir / kFile).string();
        ASSERT_TRUE(rig.records.OpenRecordFile(rf));
        rig.fs.Fail(FsCall::ReadAt, {c.answer, 0}, 1, c.times, OnTheFile);
        uint8_t record[16] = {};
        EXPECT_EQ(test::ExitCodeOf([&] { rig.records.ReadRecord(rf, 1, record); }), c.exit);
        EXPECT_EQ(rig.waiter.waits, std::vector<int16_t>(c.pauses, kSharedFileRetry.pauseTicks));
        EXPECT_EQ(rig.fs.Injected(), c.times);
        if (c.exit == -1) {
            EXPECT_EQ(record[0], 'A');
        } else {
            EXPECT_EQ(test::SplitLines(rig.out.text).back(), "READ Error 33 on file " + rf.File.Name);
        }
        rig.records.CloseRecordFile(rf);
    }
}

}  // namespace
}  // namespace qbx
