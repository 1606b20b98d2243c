// A list that cannot be written (a full disk, a write or flush or rename that fails) is
// a problem of its area: named with its file, host path and cause, its previous list
// kept, no temporary left, and the run goes on with the other areas and ends with 3.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/descriptor_path.h"
#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

TEST(ListWriteFaults, AListThatCannotBeWrittenIsThatAreasProblem) {
    struct Case {
        const char* what;
        Sys call;
        int err;
        const char* cause;
    } cases[] = {
        {"a full disk", Sys::Pwrite, ENOSPC, "disk full"},
        {"a write error", Sys::Pwrite, EIO, "input/output error"},
        {"a flush that fails", Sys::Fsync, EIO, "input/output error"},
        {"a rename that fails", Sys::Rename, EIO, "input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramOnBbs f(testkit::SampleBbs());
        const fs::path games = f.bbs.FilesDir("GAMES") / "FILES.BBS";
        testkit::WriteFileBytes(games, std::string("the previous list\r\n"));
        // Only the calls on GAMES's new list fail.
        f.sys.Fail(c.call, c.err, 1, 0, [](int fd, const char* path) {
            return fd >= 0 ? DescriptorOn(fd, "GAMES/.FILES.BBS.qbx") : std::strstr(path, "GAMES/.FILES.BBS.qbx") != nullptr;
        });
        EXPECT_EQ(f.Run("/D"), 3);
        EXPECT_GT(f.sys.Injected(), 0);
        EXPECT_EQ(SplitLines(f.err.text),
                  (std::vector<std::string>{"quillbox: GAMES not written: C:\\FILES\\GAMES\\FILES.BBS (" + games.string() +
                                                "): " + c.cause,
                                            "quillbox: 1 of 3 directories not written; see " +
                                                (f.root / "bin" / "Quillbox.Log").string()}));
        testkit::Bytes kept = testkit::ReadFileBytes(games);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous list\r\n");
        for (const char* other : {"UTILS", "UPLOADS"}) EXPECT_TRUE(fs::exists(f.bbs.FilesDir(other) / "FILES.BBS"));
        for (const auto& e : fs::recursive_directory_iterator(f.root.Path()))
            EXPECT_EQ(e.path().filename().string().find(".qbx"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace qbx::test
