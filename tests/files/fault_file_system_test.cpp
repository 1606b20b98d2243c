// The fault-injecting file system that tests of the layers above (and every backend's
// tests) put over a backend.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/files/fault_file_system.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/runtime/environment.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// The order of the members matters: each one takes references to those declared above it, so they
// must be constructed first and destroyed last.
struct Files {
    PosixFileSystem host;
    FaultFileSystem fs{host};
    FakeEnvironment env;
    DosPaths paths{fs, env};
    DosFiles files{fs, paths};
};

TEST(FaultFileSystemTest, TheNthCallsOnAFileFailAsAskedAndACloseThatFailsReleasesTheFile) {
    struct Case {
        // nth counts from 1 and times is how many calls fail from there on, with 0 for no end. So
        // {2, 2} fails the second and third reads, "oxxoo", and {3, 0} fails each read from the
        // third on, "ooxxx".
        int nth, times;
        const char* answers;  // of five reads of "a": 'x' a failure, 'o' a read that went through
    } cases[] = {{1, 1, "xoooo"}, {2, 2, "oxxoo"}, {3, 0, "ooxxx"}};
    testkit::TempDir dir;
    dir.WriteText("a", "1");
    dir.WriteText("b", "2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        Files f;
        FileHandle a, b;
        ASSERT_EQ(f.files.OpenForReading((dir / "a").string(), a), 0);
        ASSERT_EQ(f.files.OpenForReading((dir / "b").string(), b), 0);
        // Calls on another file do not count.
        f.fs.Fail(FsCall::ReadAt, {dos::LockViolation, 0}, c.nth, c.times,
                  [](const std::string& path) { return path.ends_with("/a"); });
        std::string got;
        char buf[1];
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.files.ReadAt(b, buf, 0, 1), 0);
            got += f.files.ReadAt(a, buf, 0, 1) == dos::LockViolation ? 'x' : 'o';
        }
        EXPECT_EQ(got, c.answers);
        // Five reads of each file. The counter takes in both files and the failed calls, unlike
        // the filtered count that decides which read fails.
        EXPECT_EQ(f.fs.Calls(FsCall::ReadAt), 10);
        f.fs.Fail(FsCall::Close, {dos::GeneralFailure, 0});
        EXPECT_EQ(f.files.Close(a), dos::GeneralFailure);
        // F_GETFD gives -1 for a descriptor that is not open, so the host file was closed although
        // Close reported a failure.
        EXPECT_EQ(::fcntl(PosixFileSystem::Descriptor(a), F_GETFD), -1);
        f.files.Close(b);
    }
}

TEST(FaultFileSystemTest, OnAFileSystemThatIgnoresCaseAMissingNameCostsOneLookupAndNoListing) {
    testkit::TempDir dir;
    dir.WriteText("PKZIP.EXE", "x");
    for (bool ignoreCase : {false, true}) {
        SCOPED_TRACE(ignoreCase ? "ignoring case" : "with case");
        Files f;
        f.fs.SetNamesIgnoreCase(ignoreCase);
        FindData found;
        EXPECT_EQ(f.files.FindFirst((dir / "PKZIP.EXE").string(), 0, found), 0);
        EXPECT_EQ(f.files.FindFirst((dir / "MISSING.ZIP").string(), 0, found), dos::NoMoreFiles);
        // The count covers both lookups. Where case matters, a name that is not found as given may
        // still exist in another case, which takes one listing to learn; where the host ignores
        // case, its own answer settles it.
        EXPECT_EQ(f.fs.Calls(FsCall::List), ignoreCase ? 0 : 1);
    }
}

}  // namespace
}  // namespace qbx
