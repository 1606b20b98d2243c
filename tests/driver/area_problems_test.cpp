// What keeps one area's list from being written, through the whole program: a file of
// the area that cannot be looked up, a files directory that is not there, a file list
// that is empty or cut short, a new .EDF that cannot be made, an .EDF or file list that
// cannot be opened. Each is named once with the file and its cause; that area keeps its
// previous list and stays out of the master list, the other areas are written, the
// exit code is 3, and the summary is the run's last line.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "support/descriptor_path.h"
#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

struct ProblemCase {
    const char* what;
    std::function<void(ProgramOnBbs&)> plant;
    // The problem line after "GAMES not written: ", ROOT standing for drive C:'s directory.
    std::string problem;
};

// A call on the name (a file looked up in its directory, a path), or on a descriptor
// of the file.
FaultSysCalls::Filter Named(const std::string& name) {
    return [name](int fd, const char* path) {
        if (*path != '\0') return std::string(path) == name || std::string(path).ends_with("/" + name);
        return fd >= 0 && DescriptorOn(fd, ("/" + name).c_str());
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class AreaProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(AreaProblems, AreNamedAndTheOtherAreasAreWritten) {
    const ProblemCase& c = GetParam();
    ProgramOnBbs f(testkit::SampleBbs());
    const std::string root = f.root.Path().string();
    // The lists go to a directory of their own, so that the area's files directory may
    // be missing.
    fs::create_directories(root + "/lists");
    std::vector<testkit::CommandEntry> entries;
    for (const char* area : {"GAMES", "UTILS", "UPLOADS"})
        entries.push_back({area, root + "/lists/" + area + ".BBS", "t"});
    testkit::WriteCommandFile(f.bbs.home / "QBX.CF", entries);
    const fs::path games = root + "/lists/GAMES.BBS";
    testkit::WriteFileBytes(games, "the previous list\r\n");
    c.plant(f);
    const int code = f.Run({"/D", "/ALL=" + root + "/ALL.TXT"}, f.noKeys);
    EXPECT_EQ(code, 3) << f.out.text << f.err.text;
    EXPECT_EQ(SplitLines(Replace(f.err.text, root, "ROOT")),
              (std::vector<std::string>{"quillbox: GAMES not written: " + c.problem,
                                        "quillbox: 1 of 3 directories not written; see ROOT/bin/Quillbox.Log"}));
    EXPECT_EQ(f.Lines().back(), "2 of 3 directories written, 2 files.");
    testkit::Bytes kept = testkit::ReadFileBytes(games);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous list\r\n");
    EXPECT_TRUE(fs::exists(root + "/lists/UTILS.BBS"));
    EXPECT_TRUE(fs::exists(root + "/lists/UPLOADS.BBS"));
    testkit::Bytes all = testkit::ReadFileBytes(root + "/ALL.TXT");
    const std::string master(all.begin(), all.end());
    EXPECT_EQ(master.find("GAMES"), std::string::npos) << master;
    EXPECT_NE(master.find("UTILS - Utilities and tools\r\n"), std::string::npos) << master;
    EXPECT_NE(master.find("\r\n2 files in 2 areas\r\n"), std::string::npos) << master;
    // Nothing of the program's own is left beside the lists or the area's files.
    for (const auto& e : fs::recursive_directory_iterator(f.root.Path()))
        EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
}

const std::string kGames = "C:\\FILES\\GAMES\\";

INSTANTIATE_TEST_SUITE_P(
    All, AreaProblems,
    testing::Values(
        // The first file is looked up; the second fails, after the area's heading and
        // first entry are in the master list.
        ProblemCase{"LookupIoError",
                    [](ProgramOnBbs& f) { f.sys.Fail(Sys::Fstatat, EIO, 1, 0, Named("DOOMSHR.ZIP")); },
                    kGames + "DOOMSHR.ZIP (ROOT/FILES/GAMES/DOOMSHR.ZIP): input/output error"},
        ProblemCase{"StaleHandle", [](ProgramOnBbs& f) { f.sys.Fail(Sys::Fstatat, ESTALE, 1, 0, Named("CHESS.ZIP")); },
                    kGames + "CHESS.ZIP (ROOT/FILES/GAMES/CHESS.ZIP): stale file handle"},
        ProblemCase{"SearchDenied", [](ProgramOnBbs& f) { f.sys.Fail(Sys::Fstatat, EACCES, 1, 0, Named("CHESS.ZIP")); },
                    kGames + "CHESS.ZIP (ROOT/FILES/GAMES/CHESS.ZIP): permission denied"},
        // TETRIS.ARJ is not there under its own name: only the directory's listing can
        // say that it is not there in another case either.
        ProblemCase{"ListingUnreadable",
                    [](ProgramOnBbs& f) {
                        f.sys.Fail(Sys::ListDirectory, EIO, 1, 0, [](int, const char* p) {
                            return std::string(p).ends_with("/FILES/GAMES/");
                        });
                    },
                    kGames + "TETRIS.ARJ (ROOT/FILES/GAMES/TETRIS.ARJ): input/output error"},
        ProblemCase{"FilesDirectoryMissing", [](ProgramOnBbs& f) { fs::remove_all(f.bbs.FilesDir("GAMES")); },
                    kGames + " (ROOT/FILES/GAMES/): no such file or directory"},
        ProblemCase{"FilesDirectoryIsAFile",
                    [](ProgramOnBbs& f) {
                        fs::remove_all(f.bbs.FilesDir("GAMES"));
                        testkit::WriteFileBytes(f.bbs.FilesDir("GAMES"), "not a directory");
                    },
                    kGames + " (ROOT/FILES/GAMES/): not a directory"},
        ProblemCase{"FileListEmpty", [](ProgramOnBbs& f) { testkit::ResizeFile(f.bbs.dirsDir / "GAMES.SL2", 0); },
                    "C:\\BBS\\DIRS\\GAMES.SL2 (ROOT/BBS/DIRS/GAMES.SL2): empty (0 bytes)"},
        ProblemCase{"FileListCutShort",
                    [](ProgramOnBbs& f) { testkit::ResizeFile(f.bbs.dirsDir / "GAMES.SL2", 100); },
                    "C:\\BBS\\DIRS\\GAMES.SL2 (ROOT/BBS/DIRS/GAMES.SL2): shorter than its 268-byte header (100 "
                    "bytes)"},
        ProblemCase{"NewDescriptionFileOnAFullDisk",
                    [](ProgramOnBbs& f) {
                        fs::remove(f.bbs.dirsDir / "GAMES.EDF");
                        f.sys.Fail(Sys::Pwrite, ENOSPC, 1, 0, Named("GAMES.ED$"));
                    },
                    "C:\\BBS\\DIRS\\GAMES.EDF (ROOT/BBS/DIRS/GAMES.EDF): disk full"},
        // Neither leaves its code for the report at the end of the run.
        ProblemCase{"DescriptionFileIsADirectory",
                    [](ProgramOnBbs& f) {
                        fs::remove(f.bbs.dirsDir / "GAMES.EDF");
                        fs::create_directory(f.bbs.dirsDir / "GAMES.EDF");
                    },
                    "C:\\BBS\\DIRS\\GAMES.EDF (ROOT/BBS/DIRS/GAMES.EDF): it is a directory, not a file"},
        ProblemCase{"FileListDenied", [](ProgramOnBbs& f) { f.sys.Fail(Sys::Open, EACCES, 1, 0, Named("GAMES.SL2")); },
                    "C:\\BBS\\DIRS\\GAMES.SL2 (ROOT/BBS/DIRS/GAMES.SL2): permission denied"}),
    [](const testing::TestParamInfo<ProblemCase>& i) { return std::string(i.param.what); });

// The list mostly lies in the files directory itself: a share that is not mounted is
// named as the directory that is not there, not as a list that cannot be made.
TEST(AreaProblemsTest, AFilesDirectoryThatIsNotThereIsNamedBeforeTheListInIt) {
    ProgramOnBbs f(testkit::SampleBbs());
    fs::remove_all(f.bbs.FilesDir("GAMES"));
    EXPECT_EQ(f.Run("/D"), 3);
    EXPECT_EQ(SplitLines(Replace(f.err.text, f.root.Path().string(), "ROOT")).front(),
              "quillbox: GAMES not written: C:\\FILES\\GAMES\\ (ROOT/FILES/GAMES/): no such file or directory");
}

}  // namespace
}  // namespace qbx::test
