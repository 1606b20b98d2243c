// A dry run's replacement writes nothing: the list is only compared with the file it
// would replace, and says what a replacement would have done — Unchanged where that
// leaves the file alone, WouldChange where it puts a new one in place. The file keeps
// its bytes, inode and time stamp, and no temporary is made beside it; a target a
// replacement could not begin is refused with the same code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/files/dos_errors.h"
#include "platform/files/text_file.h"
#include "support/rig.h"
#include "support/tree_snapshot.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 100) % 26);
    return s;
}

// What a list is made of: pieces written, and rewinds to a position.
struct Step {
    std::string text;
    int64_t rewindTo = -1;  // >= 0: a Rewind there instead of a write
};

TEST(DryReplacementTest, ComparesAsAReplacementWouldAndWritesNothing) {
    const std::string old = Pattern(200000);  // larger than the buffer
    std::string lastOther = old;
    lastOther.back() = '#';
    const std::string head = old.substr(0, 100000), tail = old.substr(100000);
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file there
        std::vector<Step> steps;
        std::function<void(testkit::TempDir&)> meanwhile;
        ReplaceOutcome outcome;
    } cases[] = {
        {"the same bytes", old, {{old}}, {}, ReplaceOutcome::Unchanged},
        {"both empty", "", {}, {}, ReplaceOutcome::Unchanged},
        {"the last byte other", old, {{lastOther}}, {}, ReplaceOutcome::WouldChange},
        {"one byte shorter", old, {{old.substr(0, old.size() - 1)}}, {}, ReplaceOutcome::WouldChange},
        {"one byte longer", old, {{old + "x"}}, {}, ReplaceOutcome::WouldChange},
        {"no file there", std::nullopt, {{old}}, {}, ReplaceOutcome::WouldChange},
        // A rewind within what is still buffered takes the other bytes back before
        // they are compared; one past what went out cannot, as with a replacement.
        {"other bytes rewound in the buffer", old, {{head}, {"other"}, {"", 100000}, {tail}}, {},
         ReplaceOutcome::Unchanged},
        {"other bytes rewound once compared", old, {{head}, {std::string(70000, '#')}, {"", 100000}, {tail}}, {},
         ReplaceOutcome::WouldChange},
        {"another run's list put in place meanwhile", old, {{old}},
         [&old](testkit::TempDir& d) {
             d.WriteText("other", old);
             fs::rename(d / "other", d / "FILES.BBS");
         },
         ReplaceOutcome::WouldChange},
    };
    auto make = [](TextFile& f, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (s.rewindTo >= 0)
                EXPECT_EQ(f.Rewind(s.rewindTo), 0);
            else
                f.Write(s.text);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool dry : {true, false}) {
            SCOPED_TRACE(dry ? "dry" : "replaced");
            testkit::TempDir dir;
            const fs::path list = dir / "FILES.BBS";
            if (c.before) {
                dir.WriteText("FILES.BBS", *c.before);
                struct utimbuf past = {1000000000, 1000000000};
                ASSERT_EQ(utime(list.c_str(), &past), 0);
            }
            test::Rig rig;
            TextFile f(rig.files);
            f.Assign(list.string());
            f.SetTextBuf(65520);
            ASSERT_EQ(dry ? f.ReplaceDry() : f.Replace(), 0);
            if (c.meanwhile) c.meanwhile(dir);
            const test::TreeSnapshot before = test::SnapshotTree(dir.Path());
            make(f, c.steps);
            ASSERT_EQ(f.Close(), 0);
            // The dry answer is the replacement's, told before anything is done.
            const ReplaceOutcome expected =
                dry || c.outcome == ReplaceOutcome::Unchanged ? c.outcome : ReplaceOutcome::Replaced;
            EXPECT_EQ(f.Outcome(), expected);
            if (!dry) continue;
            EXPECT_EQ(test::SnapshotTree(dir.Path()), before);
            for (Sys call : {Sys::Pwrite, Sys::Write, Sys::Fsync, Sys::Rename, Sys::Unlink, Sys::LinkOpenFile,
                             Sys::Ftruncate, Sys::Fchmod})
                EXPECT_EQ(rig.sys.Calls(call), 0) << static_cast<int>(call);
        }
    }
}

TEST(DryReplacementTest, RefusesWhatAReplacementCouldNotBeginAndOpensNoDevice) {
    testkit::TempDir dir;
    dir.Mkdir("A DIRECTORY");
    ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string name;
        uint16_t code;
    } cases[] = {
        {"a directory at the name", "A DIRECTORY", dos::AccessDenied},
        {"a directory that is not there", "NOWHERE/FILES.BBS", dos::PathNotFound},
        // A FIFO is written in place, so it would change; it is not opened, since an
        // open and a close alone would end what reads it.
        {"a FIFO", "FIFO", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TreeSnapshot before = test::SnapshotTree(dir.Path());
        for (bool dry : {true, false}) {
            if (!dry && c.code == 0) continue;  // a replacement would wait for the FIFO's reader
            test::Rig rig;
            const std::string path = (dir / c.name).string();
            rig.sys.Fail(Sys::Open, EIO, 1, 0, [path](int, const char* p) { return path == p; });
            TextFile f(rig.files);
            f.Assign(path);
            EXPECT_EQ(dry ? f.ReplaceDry() : f.Replace(), c.code) << (dry ? "dry" : "replaced");
            if (!dry || c.code != 0) continue;
            EXPECT_EQ(rig.sys.Injected(), 0);
            f.Write("a list");
            ASSERT_EQ(f.Close(), 0);
            EXPECT_EQ(f.Outcome(), ReplaceOutcome::WouldChange);
        }
        EXPECT_EQ(test::SnapshotTree(dir.Path()), before);
    }
}

}  // namespace
}  // namespace qbx
