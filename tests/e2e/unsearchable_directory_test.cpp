// A files directory the user may not search or list, through the built program run as
// that user (the test, run as root, drops to nobody in the child): the area's files
// cannot be looked up, so the area is named with the file and "permission denied",
// keeps its previous list, and the other areas are written.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class UnsearchableDirectoryTest : public test::BbsTest {
protected:
    // The program run in the BBS's home as an unprivileged user: nobody when the test
    // runs as root, else the test's own user.
    test::RunResult RunUnprivileged(const std::vector<std::string>& args) {
        const struct passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
        if (nobody != nullptr) {
            EXPECT_EQ(lchown(dir.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
                EXPECT_EQ(lchown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << e.path();
            }
        }
        const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
        pid_t pid = fork();
        if (pid == 0) {
            if (nobody != nullptr && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                      setuid(nobody->pw_uid) != 0))
                _exit(125);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            if (o < 0 || e < 0 || in < 0) _exit(126);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            test::ExecProgram(program, args, bbs.home.string(), {{bbs.driveVariable, bbs.root.string()}});
        }
        int status = 0;
        waitpid(pid, &status, 0);
        test::RunResult r;
        r.exitCode = test::ShellExitCode(status);
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }
};

TEST_F(UnsearchableDirectoryTest, NamesTheAreaWithTheFileAndTheCause) {
    struct Case {
        const char* what;
        mode_t mode;
        const char* file;  // the one whose lookup fails
    } cases[] = {
        {"neither searched nor listed", 0000, "CHESS.ZIP"},
        {"listed but not searched", 0600, "CHESS.ZIP"},
        // The files there are found; one that is not there under its own name could
        // be there in another case, which only a listing can tell.
        {"searched but not listed", 0100, "TETRIS.ARJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(testkit::SampleBbs());
        fs::create_directories(dir / "lists");
        std::vector<testkit::CommandEntry> entries;
        for (const char* area : {"GAMES", "UTILS"})
            entries.push_back({area, (dir / "lists" / (std::string(area) + ".BBS")).string(), "t"});
        testkit::WriteCommandFile(bbs.home / "QBX.CF", entries);
        testkit::WriteFileBytes(dir / "lists" / "GAMES.BBS", "the previous list\r\n");
        fs::permissions(bbs.FilesDir("GAMES"), static_cast<fs::perms>(c.mode));
        test::RunResult r = RunUnprivileged({"/D"});
        fs::permissions(bbs.FilesDir("GAMES"), fs::perms::owner_all);
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        const std::string host = (bbs.FilesDir("GAMES") / c.file).string();
        EXPECT_EQ(r.ErrLines(),
                  (std::vector<std::string>{"quillbox: GAMES not written: C:\\FILES\\GAMES\\" + std::string(c.file) +
                                                " (" + host + "): permission denied",
                                            "quillbox: 1 of 2 directories not written; see " +
                                                (dir / "bin" / "Quillbox.Log").string()}));
        EXPECT_EQ(ReadText(dir / "lists" / "GAMES.BBS"), "the previous list\r\n");
        EXPECT_NE(ReadText(dir / "lists" / "UTILS.BBS").find("2 files processed.\r\n"), std::string::npos);
        EXPECT_EQ(r.OutLines().back(), "1 of 2 directories written, 2 files.");
        fs::remove_all(bbs.root);
        fs::remove_all(dir / "lists");
    }
}

}  // namespace
}  // namespace qbx
