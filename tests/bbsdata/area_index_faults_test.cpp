// The index file's failures: what is passed over (a create or an open that fails, a
// temporary another run holds, an index name taken by something other than a file),
// what is tried again (access denied on a read), what ends the program (a transfer, a
// flush or a close that fails), and that a failed write leaves the index file as it
// was, never a part of a new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "support/data_layer_fixture.h"
#include "support/descriptor_path.h"

namespace qbx::test {
namespace {

const std::vector<std::string> kThree = {"ANIME", "BASIC", "CAD"};

FaultSysCalls::Filter OnIndexFile() {
    return [](int fd, const char* path) {
        // The index itself and the name a new index is written under before it is put in place.
        return fd >= 0 ? DescriptorOn(fd, "FILEDIR.SQ") : std::strstr(path, "FILEDIR.SQ") != nullptr;
    };
}

std::vector<std::string> Names(AreaLists& areas) {
    std::vector<std::string> names;
    for (int32_t p = 1; p <= areas.FileAreaCount; ++p) {
        const AreaRecord* r = areas.AreaAt(p, FileAreas);
        names.push_back(r == nullptr ? "(none)" : r->Name().Str());
    }
    return names;
}

TEST(AreaIndexFaults, AnIndexThatCannotBeCreatedIsPassedOver) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kThree), {}, Index(testkit::IndexKind::Missing));
    bbs.Start();
    bbs.rig.sys.Fail(Sys::Open, EACCES, 1, 0, OnIndexFile());
    bbs.rig.sys.Fail(Sys::LinkOpenFile, EACCES, 1, 0, OnIndexFile());  // the new file's name
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_GT(bbs.rig.sys.Injected(), 0);
    EXPECT_EQ(Names(bbs.areas), kThree);  // the index in memory is complete
    bbs.areas.RefreshIndexEntry("CAD", 1, 2);
    EXPECT_TRUE(bbs.End().normal);  // nor is it written at the end
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQX")));
    bbs.rig.console.FinishMessages();
    // Built once and told once, however often the list is loaded again.
    EXPECT_EQ(bbs.rig.out.text, "Please wait\nquillbox: C:\\DATA\\FILEDIR.SQX (" + bbs.Data("FILEDIR.SQX").string() +
                                    "): " + DosErrorText(dos::AccessDenied) +
                                    "; the area index is kept in memory for this run, not written\n");
}

TEST(AreaIndexFaults, AnIndexSeenButNotOpenedIsRebuilt) {
    DataLayer bbs;
    // As new as the list and matching it, but with other attribute bytes than the areas.
    testkit::TreeLayout layout = bbs.WriteAreas(DataLayer::Areas(kThree), {}, Index(testkit::IndexKind::Outdated, 0));
    bbs.Start();
    // The load's opens only: read and write, then read only.
    bbs.rig.sys.Fail(Sys::Open, EACCES, 1, 2, OnIndexFile());
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.rig.sys.Injected(), 2);
    EXPECT_EQ(Names(bbs.areas), kThree);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")),
              testkit::AreaIndexBytes(DataLayer::Areas(kThree), layout));
    EXPECT_TRUE(bbs.End().normal);
}

TEST(AreaIndexFaults, AnIndexThatCannotBeOpenedAtTheCloseKeepsItsTime) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kThree));
    uint32_t indexTime = testkit::FileDosTime(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    testkit::ShiftFileTime(bbs.Data("FILEDIR.SL2"), 600);
    bbs.rig.sys.Fail(Sys::Open, EACCES, 1, 0, OnIndexFile());
    bbs.areas.CloseAreaList(FileAreas);
    EXPECT_EQ(bbs.rig.sys.Injected(), 1);
    EXPECT_EQ(testkit::FileDosTime(bbs.Data("FILEDIR.SQX")), indexTime);
    EXPECT_TRUE(bbs.End().normal);
}

// A failed transfer, flush, size or close of the index file ends the program with the
// record layer's report (the file named, exit code 2): WRITE while it is written, READ
// while it is loaded. (A new index is closed only once it is on disk and in place: its
// close has nothing left to fail.) A new index that may be incomplete never takes the
// old one's place, and no temporary is left.
struct EndCase {
    const char* what;
    Sys call;
    int err;
    bool whileWriting;  // else while loading
    const char* report;  // the report that ends the output
    int nth = 1;         // the call of its kind on the index that fails
};

class AreaIndexEnds : public testing::TestWithParam<EndCase> {};

TEST_P(AreaIndexEnds, WithTheReport) {
    const EndCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kThree));
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    Ending ending;
    if (c.whileWriting) {
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        bbs.areas.RefreshIndexEntry("BASIC", 9, 9);
        bbs.rig.sys.Fail(c.call, c.err, 1, 1, OnIndexFile());
        ending = EndingOf([&] { bbs.areas.CloseAreaList(FileAreas); });
    } else {
        bbs.rig.sys.Fail(c.call, c.err, c.nth, 1, OnIndexFile());
        ending = EndingOf([&] { bbs.areas.LoadAreaList(FileAreas, ""); });
    }
    EXPECT_EQ(bbs.rig.sys.Injected(), 1);
    EXPECT_FALSE(ending.normal);
    EXPECT_EQ(ending.runtimeError, 0);
    EXPECT_EQ(ending.code, 2);
    std::vector<std::string> lines = bbs.rig.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.report);
    bbs.End();  // the exit actions neither write the index again nor report again
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQ$")));
    lines = bbs.rig.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.report), 1) << bbs.rig.out.text;
}

INSTANTIATE_TEST_SUITE_P(
    All, AreaIndexEnds,
    testing::Values(EndCase{"WriteFails", Sys::Pwrite, EIO, true, "WRITE Error 31 on file C:\\DATA\\FILEDIR.SQX"},
                    EndCase{"DiskFull", Sys::Pwrite, ENOSPC, true, "WRITE Error 101 on file C:\\DATA\\FILEDIR.SQX"},
                    EndCase{"SyncFails", Sys::Fsync, EIO, true, "WRITE Error 31 on file C:\\DATA\\FILEDIR.SQX"},
                    EndCase{"ReadFails", Sys::Pread, EIO, false, "READ Error 31 on file C:\\DATA\\FILEDIR.SQX"},
                    // The first fstat tells the open that it is a regular file.
                    EndCase{"SizeUnknown", Sys::Fstat, EIO, false, "READ Error 31 on file C:\\DATA\\FILEDIR.SQX", 2},
                    EndCase{"CloseAfterLoadingFails", Sys::Close, EIO, false,
                            "READ Error 31 on file C:\\DATA\\FILEDIR.SQX"}),
    [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.what); });

// A read of the index that another node's access keeps from the file gets the record
// files' retries: access denied up to 121 attempts in all, a locked region one pause.
struct RetryCase {
    const char* what;
    int err;
    int times;       // failed reads in a row, 0 = every one
    int waits;       // 9-tick pauses
    const char* report;  // or none: the index is loaded
};

class AreaIndexRead : public testing::TestWithParam<RetryCase> {};

TEST_P(AreaIndexRead, IsTriedAgainAsARecordFileIs) {
    const RetryCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kThree));
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    bbs.rig.sys.Fail(Sys::Pread, c.err, 1, c.times, OnIndexFile());
    Ending load = EndingOf([&] { ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, "")); });
    EXPECT_EQ(bbs.rig.waiter.waits, std::vector<int16_t>(static_cast<std::size_t>(c.waits), 9));
    if (c.report == nullptr) {
        ASSERT_TRUE(load.normal);
        EXPECT_EQ(bbs.rig.out.text, "");  // loaded, not rebuilt
        EXPECT_EQ(Names(bbs.areas), kThree);
        EXPECT_TRUE(bbs.End().normal);
    } else {
        EXPECT_EQ(load.code, 2);
        bbs.End();
        EXPECT_NE(bbs.rig.out.text.find(c.report), std::string::npos) << bbs.rig.out.text;
    }
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
}

INSTANTIATE_TEST_SUITE_P(
    All, AreaIndexRead,
    testing::Values(RetryCase{"AccessDeniedThreeTimes", EACCES, 3, 3, nullptr},
                    RetryCase{"AccessDeniedAMinute", EACCES, 120, 120, nullptr},
                    RetryCase{"AccessDeniedForEver", EACCES, 0, 121, "READ Error 5 on file C:\\DATA\\FILEDIR.SQX"},
                    RetryCase{"RegionLocked", EAGAIN, 1, 1, "READ Error 33 on file C:\\DATA\\FILEDIR.SQX"}),
    [](const testing::TestParamInfo<RetryCase>& i) { return std::string(i.param.what); });

// The temporary FILEDIR.SQ$ is the run's own: whatever stands at its name is removed,
// a link and never what it points at, and the new index is a regular file.
TEST(AreaIndexTemporary, APlantedLinkIsRemovedAndWhatItPointsAtIsKept) {
    for (bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "link to nothing");
        DataLayer bbs;
        testkit::TreeLayout layout = bbs.WriteAreas(DataLayer::Areas(kThree), {}, Index(testkit::IndexKind::Stale));
        fs::path outside = bbs.root / "OUTSIDE.TXT";
        if (targetExists) testkit::WriteFileBytes(outside, "not an index");
        fs::create_symlink(outside, bbs.Data("FILEDIR.SQ$"));
        bbs.Start();
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        EXPECT_TRUE(bbs.End().normal);
        EXPECT_EQ(fs::exists(outside), targetExists);
        if (targetExists) {
            EXPECT_EQ(testkit::ReadFileBytes(outside), testkit::BytesOf("not an index"));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(bbs.Data("FILEDIR.SQ$"))));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bbs.Data("FILEDIR.SQX"))));
        EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")),
                  testkit::AreaIndexBytes(DataLayer::Areas(kThree), layout));
    }
}

// Another run writing the same index holds FILEDIR.SQ$: this run keeps its complete
// index in memory and leaves both files alone, the old index and the other's temporary.
TEST(AreaIndexTemporary, OneThatAnotherRunHoldsIsLeftToIt) {
    DataLayer bbs;
    testkit::TreeLayout layout = bbs.WriteAreas(DataLayer::Areas(kThree), {}, Index(testkit::IndexKind::Stale));
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    uint32_t beforeTime = testkit::FileDosTime(bbs.Data("FILEDIR.SQX"));
    Rig other;
    FileHandle held;
    ASSERT_EQ(other.files.CreateTemporary(bbs.Data("FILEDIR.SQ$").string(), NewFileAccess::Everyone, held), 0);
    ASSERT_EQ(other.files.WriteAt(held, "theirs", 0, 6), 0);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(Names(bbs.areas), kThree);
    bbs.areas.RefreshIndexEntry("CAD", 1, 1);
    bbs.areas.CloseAreaList(FileAreas);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
    EXPECT_EQ(testkit::FileDosTime(bbs.Data("FILEDIR.SQX")), beforeTime);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQ$")), testkit::BytesOf("theirs"));
    // Once the other run is gone, its leftover is taken for one and the index the run
    // holds is written, with the change it got, and without being built again.
    other.files.Close(held);
    bbs.rig.console.FinishMessages();
    bbs.rig.out.text.clear();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_TRUE(bbs.End().normal);
    testkit::Bytes expected = testkit::AreaIndexBytes(DataLayer::Areas(kThree), layout);
    expected[2 * 16 + 11] = 1;
    expected[2 * 16 + 12] = 1;
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), expected);
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.rig.out.text, "");
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQ$")));
}

// Something other than a regular file at the index's name is neither read (no wait on
// a FIFO) nor replaced: the index is built once and kept in memory for every later
// load, and the run is told once.
TEST(AreaIndexNotAFile, IsKeptInMemoryAndToldOnce) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> still;
    } cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataLayer bbs;
        bbs.WriteAreas(DataLayer::Areas(kThree), {}, Index(testkit::IndexKind::Missing));
        fs::path sqx = bbs.Data("FILEDIR.SQX");
        c.make(sqx);
        bbs.Start();
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
            EXPECT_EQ(Names(bbs.areas), kThree);
            bbs.areas.RefreshIndexEntry("CAD", 7, 7);  // a changed entry is not written at the close either
        }
        EXPECT_TRUE(bbs.End().normal);
        const std::string told =
            "quillbox: " + sqx.string() + " is not a regular file: the area index is kept in memory only, not written";
        std::vector<std::string> lines = bbs.rig.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), told), 1) << bbs.rig.out.text;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Please wait"), 1) << bbs.rig.out.text;  // built once
        EXPECT_TRUE(c.still(sqx));
        EXPECT_FALSE(fs::exists(fs::symlink_status(bbs.Data("FILEDIR.SQ$"))));
    }
}

}  // namespace
}  // namespace qbx::test
