// The index file's failures: what is passed over (a create or an open that fails),
// what ends the program (a transfer or a close that fails), and that a failed write
// leaves the index file as it was, never a part of a new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/data_layer.h"

namespace qbx::test {
namespace {

const std::vector<std::string> kThree = {"ANIME", "BASIC", "CAD"};

// Whether a descriptor of this process is open on a file whose path contains `part`.
bool DescriptorOn(int fd, const char* part) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    return std::strstr(target, part) != nullptr;
}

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
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_GT(bbs.rig.sys.Injected(), 0);
    EXPECT_EQ(Names(bbs.areas), kThree);  // the index in memory is complete
    bbs.areas.RefreshIndexEntry("CAD", 1, 2);
    EXPECT_TRUE(bbs.End().normal);  // nor is it written at the end
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQX")));
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.rig.out.text, "Please wait\n");
}

TEST(AreaIndexFaults, AnIndexSeenButNotOpenedIsRebuilt) {
    DataLayer bbs;
    testkit::AreaListOptions list;
    bbs.WriteAreas(DataLayer::Areas(kThree), list, Index(testkit::IndexKind::Stale, 0));
    bbs.Start();
    bbs.rig.sys.Fail(Sys::Open, EACCES, 1, 1, OnIndexFile());  // the load's open only
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.rig.sys.Injected(), 1);
    EXPECT_EQ(Names(bbs.areas), kThree);  // the stale file would have given two
    EXPECT_EQ(IndexNames(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"))), kThree);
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

// The transfers and the close of the index file are checked by the run time: a
// failure ends the program with its error. A new index that may be incomplete never
// takes the old one's place.
struct EndCase {
    const char* what;
    Sys call;
    int err;
    bool whileWriting;  // else while loading
    int runtimeError;
    int nth = 1;  // the call of its kind on the index that fails
};

class AreaIndexEnds : public testing::TestWithParam<EndCase> {};

TEST_P(AreaIndexEnds, WithTheRunTimeError) {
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
    EXPECT_EQ(ending.runtimeError, c.runtimeError);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQ$")));
    bbs.End();
}

INSTANTIATE_TEST_SUITE_P(
    All, AreaIndexEnds,
    testing::Values(EndCase{"WriteFails", Sys::Pwrite, EIO, true, 31},
                    EndCase{"DiskFull", Sys::Pwrite, ENOSPC, true, 101},
                    EndCase{"CloseAfterWritingFails", Sys::Close, EIO, true, 31},
                    EndCase{"ReadFails", Sys::Pread, EIO, false, 31},
                    EndCase{"SizeUnknown", Sys::Fstat, EIO, false, 31, 2},  // the first tells the open it is a file
                    EndCase{"CloseAfterLoadingFails", Sys::Close, EIO, false, 31}),
    [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace qbx::test
