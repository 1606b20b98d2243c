// Read access is enough to read: a user who may only read the BBS's tree gets the
// lists a sysop who may write it gets, and the tree stays as it was. What the program
// would write there (a short node table, a stale index, a missing description file) is
// named once each, and the run goes on.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/bbs_fixture.h"
#include "platform/files/dos_errors.h"
#include "support/tree_snapshot.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class ReadOnlyBbsTest : public test::BbsTest {
protected:
    // Every directory and file under `top` readable by all and, with `writable`, by
    // its owner writable as well.
    static void SetModes(const fs::path& top, bool writable) {
        const fs::perms dirs = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
        const fs::perms files = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        const fs::perms write = writable ? fs::perms::owner_write : fs::perms::none;
        fs::permissions(top, dirs | write);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top))
            if (!e.is_symlink()) fs::permissions(e.path(), (e.is_directory() ? dirs : files) | write);
    }
    void WriteCommands(const fs::path& outputs) {
        std::vector<testkit::CommandEntry> entries = bbs.commandEntries;
        for (testkit::CommandEntry& e : entries) e.outputFile = (outputs / (e.areaName + ".BBS")).string();
        testkit::WriteCommandFile(bbs.home / "QBX.CF", entries);
    }
};

TEST_F(ReadOnlyBbsTest, AUserWhoMayOnlyReadTheTreeGetsTheListsAndChangesNothing) {
    // Root may write anything: the run is made as nobody. Anyone else is refused the
    // writes by the modes alone.
    std::function<bool()> unprivileged;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "running as root, and there is no user nobody to run the program as";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        unprivileged = [uid, gid] { return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0; };
    }
    testkit::DemoBbsSpec plan = testkit::SampleBbs();
    plan.index = testkit::IndexKind::Stale;  // older than the list: it needs a rebuild
    plan.nodesSize = 128;                    // one record of the three the nodes need
    // The areas' tree in name order, as a BBS keeps it: an index built from it is.
    std::sort(plan.areas.begin(), plan.areas.end(),
              [](const testkit::DemoArea& a, const testkit::DemoArea& b) { return a.name < b.name; });
    Make(plan);
    fs::remove(bbs.dirsDir / "GAMES.EDF");
    const fs::path out = dir.Mkdir("out"), again = dir.Mkdir("again");
    fs::permissions(out, fs::perms::all);
    WriteCommands(out);
    SetModes(bbs.root, false);
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const test::TreeSnapshot before = test::SnapshotTree(bbs.root);

    const std::map<std::string, std::string> env = {{bbs.driveVariable, bbs.root.string()},
                                                    {"QUILLBOX_LOG", (out / "Quillbox.Log").string()}};
    test::RunResult r = test::RunProgram(program, {"/D"}, bbs.home.string(), env, "", unprivileged);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string denied = DosErrorText(dos::AccessDenied);
    auto named = [&](const std::string& dos, const std::string& host) {
        return dos + " (" + (bbs.root / host).string() + "): " + denied;
    };
    EXPECT_EQ(r.ErrLines(),
              (std::vector<std::string>{
                  "quillbox: " + named("C:\\BBS\\DATA\\NODES.SL2", "BBS/DATA/NODES.SL2") +
                      "; it holds 1 of 3 node records and is not extended this run",
                  "quillbox: " + named("C:\\BBS\\DATA\\FILEDIR.SQX", "BBS/DATA/FILEDIR.SQX") +
                      "; the area index is kept in memory for this run, not written",
                  "quillbox: GAMES: " + named("C:\\BBS\\DIRS\\GAMES.EDF", "BBS/DIRS/GAMES.EDF") +
                      "; it is not made, and the area's extended descriptions read as empty"}));
    // The index is built once for the whole run, not for every entry.
    std::size_t waits = 0;
    for (std::size_t at = r.out.find("Please wait"); at != std::string::npos; at = r.out.find("Please wait", at + 1))
        ++waits;
    EXPECT_EQ(waits, 1u) << r.out;
    EXPECT_EQ(r.OutLines().back(), "3 of 3 directories written, 5 files, 1 not on disk.");
    EXPECT_EQ(test::SnapshotTree(bbs.root), before);

    // The same run where it may write: it extends, rebuilds and makes what it must, and
    // writes the very same lists.
    SetModes(bbs.root, true);
    WriteCommands(again);
    r = test::RunProgram(program, {"/D"}, bbs.home.string(), env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(bbs.dirsDir / "GAMES.EDF"));
    for (const testkit::CommandEntry& e : bbs.commandEntries) {
        SCOPED_TRACE(e.areaName);
        EXPECT_EQ(ReadText(out / (e.areaName + ".BBS")), ReadText(again / (e.areaName + ".BBS")));
    }
}

}  // namespace
}  // namespace qbx
