// What a run leaves when something keeps a list from being written: the previous
// list byte for byte (or none where there was none), no temporary file, the directory
// and file named with the host path and cause, and an exit code that says so.
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "e2e/bbs_fixture.h"
#include "support/background_program.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;
using testkit::DemoFile;

// Not in the form of a list the program writes, so comparing with it tells a kept file from a
// rewritten one.
const std::string kOld = "the previous list, kept\r\n";

// Builds the BBS and holds the checks that the failure tests share: which lists were replaced and
// whether temporaries remain.
class FailedRunTest : public test::BbsTest {
protected:
    // Three areas, each with an old FILES.BBS; GAMES is the one a case spoils.
    void MakeThree(const std::function<void(testkit::DemoArea&)>& games = {}) {
        // The games callback changes the area before anything is written, for faults that must be
        // in the BBS's own configuration. Damage to finished files is done by the caller after
        // this returns.
        testkit::DemoBbsSpec plan;
        for (const char* name : {"DOCS", "GAMES", "UTILS"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("Title of ") + name;
            // The extended text gives the area a description file, which one case below cuts
            // short.
            a.files = {{"ONE.ZIP", "one", "", "", {"Extended", "text"}, true, 11, {2000, 1, 2, 3, 4, 6}}};
            if (a.name == "GAMES" && games) games(a);
            plan.areas.push_back(a);
        }
        // The tests run /D, which needs a QBX.CF, and some cases rebuild it from
        // bbs.commandEntries, in the order DOCS, GAMES, UTILS.
        plan.writeCommandFile = true;
        Make(plan);
        // Done after Make, so that the old lists lie in the directories of the finished BBS.
        for (const char* name : {"DOCS", "GAMES", "UTILS"})
            testkit::WriteFileBytes(bbs.FilesDir(name) / "FILES.BBS", kOld);
    }
    // Names of the program's temporaries anywhere in the BBS.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(bbs.root)) {
            std::string n = e.path().filename().string();
            // Matches new lists under their working name, such as .FILES.BBS.qbx0, the file
            // TEMPF.$$$ and other names ending in a dollar sign.
            if (n.find(".qbx") != std::string::npos || n == "TEMPF.$$$" || n.back() == '$') found.push_back(n);
        }
        return found;
    }
    // DOCS comes before GAMES in QBX.CF and UTILS after it, so this shows that a failure neither
    // undoes earlier work nor stops later work. The count line is a fixed text and stays "files"
    // even for 1.
    void ExpectOthersWritten() {
        EXPECT_NE(FilesBbs("DOCS"), kOld);
        EXPECT_NE(FilesBbs("UTILS"), kOld);
        EXPECT_NE(FilesBbs("UTILS").find("1 files processed."), std::string::npos);
    }
};

TEST_F(FailedRunTest, ADirectoryThatCannotBeListedIsNamedAndItsOldListStays) {
    struct Case {
        const char* what;
        std::function<void(testkit::DemoArea&)> area;       // before the BBS is written
        std::function<void(const testkit::DemoBbs&)> spoil;          // after
        std::function<std::string(const testkit::DemoBbs&)> problem;  // the line on standard error
    } cases[] = {
        {"file list is a directory", {},
         [](const testkit::DemoBbs& t) {
             // The file must be removed first, as a directory cannot be created under a name
             // already in use.
             fs::remove(t.dirsDir / "GAMES.SL2");
             fs::create_directory(t.dirsDir / "GAMES.SL2");
         },
         [](const testkit::DemoBbs& t) {
             return "GAMES not written: C:\\BBS\\DIRS\\GAMES.SL2 (" + (t.dirsDir / "GAMES.SL2").string() +
                    "): it is a directory, not a file";
         }},
        {"file list missing", {}, [](const testkit::DemoBbs& t) { fs::remove(t.dirsDir / "GAMES.SL2"); },
         [](const testkit::DemoBbs& t) {
             return "GAMES not written: C:\\BBS\\DIRS\\GAMES.SL2 (" + (t.dirsDir / "GAMES.SL2").string() +
                    "): file not found";
         }},
        {"data path on a drive not mapped", [](testkit::DemoArea& a) { a.dataPath = "D:\\DIRS\\"; }, {},
         [](const testkit::DemoBbs&) {
             // No host path can be shown, because D: maps to none; the message names the variable
             // to set instead.
             return std::string("GAMES not written: D:\\DIRS\\GAMES.SL2: drive D: is not mapped; set "
                                "QUILLBOX_DRIVE_D to the host directory of D:");
         }},
        {"unusable header",  {},
         [](const testkit::DemoBbs& t) { testkit::PatchFileBytes(t.dirsDir / "GAMES.SL2", 2, {0, 0}); },
         [](const testkit::DemoBbs& t) {
             // The two bytes patched at offset 2 are the record size, which is why it reads 0
             // while the data start keeps its value of 268.
             return "GAMES not written: C:\\BBS\\DIRS\\GAMES.SL2 (" + (t.dirsDir / "GAMES.SL2").string() +
                    "): unusable header (record size 0, data start 268)";
         }},
        {"description file shorter than its header", {},
         [](const testkit::DemoBbs& t) { testkit::ResizeFile(t.dirsDir / "GAMES.EDF", 5); },
         [](const testkit::DemoBbs& t) {
             // The file was cut to 5 bytes, less than the 12 its header needs. The file list
             // itself is intact, yet the whole directory is refused.
             return "GAMES not written: C:\\BBS\\DIRS\\GAMES.EDF (" + (t.dirsDir / "GAMES.EDF").string() +
                    "): shorter than its 12-byte header";
         }},
        {"output cannot be created", {},
         [](const testkit::DemoBbs& t) {
             // Only the middle entry is changed. Its output goes to GONE, a directory that does
             // not exist and that the program is not expected to create.
             testkit::WriteCommandFile(t.home / "QBX.CF",
                                       {t.commandEntries[0],
                                        {"GAMES", (t.root / "GONE" / "FILES.BBS").string(), "t"},
                                        t.commandEntries[2]});
         },
         [](const testkit::DemoBbs& t) {
             return "GAMES not written: " + (t.root / "GONE" / "FILES.BBS").string() + ": path not found";
         }},
        {"entry names no area", {},
         [](const testkit::DemoBbs& t) {
             testkit::WriteCommandFile(t.home / "QBX.CF",
                                       {t.commandEntries[0], {"GAMEZ", "C:\\FILES\\GAMES\\FILES.BBS", "t"},
                                        t.commandEntries[2]});
         },
         [](const testkit::DemoBbs&) { return std::string("GAMEZ not written: QBX.CF line 4 names no file area"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeThree(c.area);
        // The case with the unmapped drive has no spoil function, and calling an empty
        // std::function would throw.
        if (c.spoil) c.spoil(bbs);
        auto r = Run({"/D"});
        EXPECT_EQ(r.exitCode, 3);
        // Built only now because the text contains host paths, which are known once the BBS has
        // been made.
        std::string problem = c.problem(bbs);
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{
                                    "quillbox: " + problem, "quillbox: 1 of 3 directories not written; see " +
                                                                (dir / "bin" / "Quillbox.Log").string()}));
        EXPECT_EQ(FilesBbs("GAMES"), kOld);
        ExpectOthersWritten();
        std::vector<std::string> log = LogMessages();
        // The log holds the same text as standard error, without the "quillbox: " prefix.
        EXPECT_NE(std::find(log.begin(), log.end(), problem), log.end());
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty vector.
        EXPECT_TRUE(Temporaries().empty()) << Temporaries().front();
        // The log lies outside the BBS's tree and is removed separately. Left in place, it would
        // carry this case's messages into the next one.
        fs::remove_all(bbs.root);
        fs::remove(dir / "bin" / "Quillbox.Log");
    }
}

TEST_F(FailedRunTest, AReadErrorInTheWalkEndsTheRunAndKeepsTheOldList) {
    MakeThree([](testkit::DemoArea& a) {
        // With ONE.ZIP this makes 51 files, far more than remain after the cut below.
        for (int i = 0; i < 50; ++i) a.files.push_back({"F" + std::to_string(i) + ".ZIP", "f", "", "", {}, true, 1, {}});
    });
    // The list shrinks below what its tree links to.
    testkit::ResizeFile(bbs.dirsDir / "GAMES.SL2", 268 + 256 * 10);
    // The length is now 268 + 2560 = 2828 bytes. The header is still usable, so the fault shows
    // only when the walk follows a link past the end.
    auto r = Run({"/D"});
    // A read error in the middle of a walk ends the run with code 2, unlike a directory that
    // cannot be opened, which is skipped and gives 3.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("READ Error 100 on file C:\\BBS\\DIRS\\GAMES.SL2"), std::string::npos) << r.err;
    EXPECT_EQ(FilesBbs("GAMES"), kOld);
    EXPECT_EQ(FilesBbs("UTILS"), kOld);  // not reached
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(FailedRunTest, WithoutExpandedMemoryATempFileThatCannotBeMadeStopsTheRunBeforeAnyList) {
    MakeThree();
    fs::create_directory(bbs.home / "TEMPF.$$$");  // nothing can be made under its name
    // With no pages of expanded memory the program needs TEMPF.$$$, whose name is taken by the
    // directory.
    auto r = Run({"/D"}, {{"QUILLBOX_EMS_PAGES", "0"}});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.ErrLines().empty());
    EXPECT_EQ(r.ErrLines()[0], "quillbox: could not create TEMPF.$$$ in " + bbs.home.string() + ": permission denied");
    // DOCS is checked too: the run stops before the first directory, not at the one where the
    // space is needed.
    for (const char* name : {"DOCS", "GAMES", "UTILS"}) EXPECT_EQ(FilesBbs(name), kOld);
}

TEST_F(FailedRunTest, AnInterruptedWalkKeepsTheOldList) {
    testkit::DemoBbsSpec plan;
    testkit::DemoArea big;
    big.name = "BIG";
    // Large enough that the walk should still be going on when the signal arrives. The entries are
    // marked as not on disk, so no files have to exist for them.
    big.generatedCount = 300000;
    big.generate = [](std::size_t i) {
        return DemoFile{"F" + std::to_string(i) + ".ZIP", "entry", "", "", {}, false, 0, {}};
    };
    plan.areas = {big};
    plan.writeCommandFile = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Make(plan);
        testkit::WriteFileBytes(bbs.FilesDir("BIG") / "FILES.BBS", kOld);
        fs::create_directories(dir / "out");
        test::BackgroundProgram run(program, {"/D"}, bbs.home.string(), {{bbs.driveVariable, bbs.root.string()}},
                                    (dir / "out").string());
        // Once the new list is being written beside the old one.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The temporary file shows that the walk has begun. The deadline keeps the test from
        // waiting for ever if it never appears.
        while (!fs::exists(bbs.FilesDir("BIG") / ".FILES.BBS.qbx0") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.Signal(sig);
        // The same code for all three signals. It equals the shell's 128 + number only for SIGINT,
        // which is 2; SIGTERM would give 143 and SIGHUP 129.
        EXPECT_EQ(run.Wait(), 130);
        EXPECT_EQ(FilesBbs("BIG"), kOld);
        // The program has to remove its unfinished list itself before it ends on the signal.
        EXPECT_TRUE(Temporaries().empty()) << Temporaries().front();
        fs::remove_all(bbs.root);
    }
}

TEST_F(FailedRunTest, PlantedLinksAreNeverWrittenThrough) {
    MakeThree();
    testkit::WriteFileBytes(dir / "outside", "precious");
    // A link at the name the new list is written under goes, never its target; a
    // FILES.BBS that is a link is replaced where it points, and stays a link.
    fs::create_symlink(dir / "outside", bbs.FilesDir("GAMES") / ".FILES.BBS.qbx0");
    testkit::WriteFileBytes(dir / "real.bbs", kOld);
    // MakeThree left a regular file here, and creating a symbolic link fails when the name exists.
    fs::remove(bbs.FilesDir("DOCS") / "FILES.BBS");
    fs::create_symlink(dir / "real.bbs", bbs.FilesDir("DOCS") / "FILES.BBS");
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadText(dir / "outside"), "precious");
    EXPECT_NE(FilesBbs("GAMES").find("1 files processed."), std::string::npos);
    // A rename straight onto FILES.BBS would replace the link with a regular file, so the target
    // has to be resolved first.
    EXPECT_TRUE(fs::is_symlink(bbs.FilesDir("DOCS") / "FILES.BBS"));
    EXPECT_NE(ReadText(dir / "real.bbs").find("1 files processed."), std::string::npos);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(FailedRunTest, TwoRunsAtOnceBothComplete) {
    testkit::DemoBbsSpec plan;
    for (const char* name : {"ONE", "TWO"}) {
        testkit::DemoArea a;
        a.name = name;
        a.generatedCount = 20000;
        a.generate = [](std::size_t i) {
            return DemoFile{"F" + std::to_string(i) + ".ZIP", "entry", "", "", {}, false, 0, {}};
        };
        plan.areas.push_back(a);
    }
    plan.writeCommandFile = true;
    Make(plan);
    // Separate output directories keep the captured output of the two programs apart; the BBS, its
    // lists and the log are shared.
    fs::create_directories(dir / "out1");
    fs::create_directories(dir / "out2");
    std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}};
    test::BackgroundProgram first(program, {"/D"}, bbs.home.string(), env, (dir / "out1").string());
    test::BackgroundProgram second(program, {"/D"}, bbs.home.string(), env, (dir / "out2").string());
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    // The final count line is there only if a list is complete, so a file cut short or mixed up by
    // the other run would be likely to miss it.
    for (const char* name : {"ONE", "TWO"})
        EXPECT_NE(FilesBbs(name).find("20000 files processed.\r\n"), std::string::npos);
    EXPECT_TRUE(Temporaries().empty());
    // Two start entries and four directories, each with its count of files not on
    // disk: none lost.
    EXPECT_EQ(LogMessages().size(), 10u);
}

}  // namespace
}  // namespace qbx
