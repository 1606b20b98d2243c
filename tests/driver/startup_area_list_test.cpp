// The start-up's load of the file-area list, in the whole program: the index rebuilt
// or loaded, a list that cannot be used passed over, one too short for its header
// reported, and nothing of it with /MSD.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

// A BBS of three file areas (and QUILLBOX_EMS_PAGES=0, so the index lies in
// TEMPF.$$$ while the program runs), run in-process with /CA, which needs nothing but
// the list.
class StartUpAreaList : public testing::Test, public ProgramOnBbs {
protected:
    using ProgramOnBbs::Run;
    StartUpAreaList() : ProgramOnBbs(Plan()) { env.variables["QUILLBOX_EMS_PAGES"] = "0"; }
    static testkit::DemoBbsSpec Plan() {
        testkit::DemoBbsSpec plan;
        for (const char* name : {"ANIME", "GAMES", "UTILS"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("All about ") + name;
            plan.areas.push_back(a);
        }
        return plan;
    }
    fs::path List() const { return bbs.dataDir / "FILEDIR.SL2"; }
    fs::path Index() const { return bbs.dataDir / "FILEDIR.SQX"; }
    // Counts the opens of paths holding `part`, from now on.
    int& CountOpens(const char* part) {
        sys.Fail(Sys::Open, EIO, 1, 1, [this, part](int, const char* path) {
            if (std::strstr(path, part) != nullptr) ++opens;
            return false;
        });
        return opens;
    }

    int opens = 0;
    const std::vector<std::string> kCommandFile = {"Creating COMMAND FIlE, please wait.",
                                                   "Done creating COMMAND FIlE!!"};
    const std::vector<std::string> kReadAdvice = {
        "I/O Error Code = 100",
        "This error usually indicates that a data file is corrupt. If the error occured",
        "on a message subboard or file area, use the CONFIG program to repair the area.",
        "If it occured on the User or Alias file, run User/Balance. If you cannot",
        "resolve the problem, try restoring the affected files from your last backup.",
        "",
    };
};

TEST_F(StartUpAreaList, AMissingIndexIsRebuiltAndWritten) {
    fs::remove(Index());
    EXPECT_EQ(Run("/CA"), 0);
    // "Please wait" has its own line before the next message.
    EXPECT_EQ(Lines(), Join({"Finding SearchLight Main Config.", "Initializing File Directory List.", "Please wait",
                             "Logging Date to Quillbox's log file."},
                            kCommandFile));
    std::vector<std::string> names;
    testkit::Bytes index = testkit::ReadFileBytes(Index());
    for (std::size_t at = 0; at + 16 <= index.size(); at += 16)
        names.push_back(CountedString::FromField(&index[at + 2], 8).Str());
    EXPECT_EQ(names, (std::vector<std::string>{"ANIME", "GAMES", "UTILS"}));
    EXPECT_FALSE(fs::exists(bbs.home / "TEMPF.$$$"));  // the index's store is gone at the end
    EXPECT_EQ(err.text, "");
}

TEST_F(StartUpAreaList, ACurrentIndexIsLoadedAndLeftAsItIs) {
    testkit::Bytes before = testkit::ReadFileBytes(Index());
    uint32_t indexTime = testkit::FileDosTime(Index());
    int& indexOpens = CountOpens("FILEDIR.SQX");
    EXPECT_EQ(Run("/CA"), 0);
    EXPECT_EQ(Lines(), Join(kStartLines, kCommandFile));
    EXPECT_EQ(indexOpens, 2);  // at start-up, and by /CA, which loads the list anew
    EXPECT_EQ(testkit::ReadFileBytes(Index()), before);
    EXPECT_EQ(testkit::FileDosTime(Index()), indexTime);
}

TEST_F(StartUpAreaList, AListThatCannotBeUsedStopsEveryMode) {
    struct Case {
        const char* what;
        testkit::Bytes header;  // written over the record file header's first bytes
        std::vector<std::string> tail;
    } cases[] = {
        {"record size 0", {10, 0, 0, 0}, {}},
        {"record size above the area record", {10, 0, 161, 0}, {}},
        {"records before the file's start", {10, 0, 160, 0, 0, 0, 0, 0x80}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.text.clear();
        fs::remove(Index());
        testkit::PatchFileBytes(List(), 0, c.header);
        // A mode cannot run without it, and says which file it is.
        err.text.clear();
        EXPECT_EQ(Run("/CA"), 1);
        EXPECT_EQ(Lines(), kStartLines);
        EXPECT_FALSE(fs::exists(Index()));
        EXPECT_EQ(SplitLines(err.text),
                  (std::vector<std::string>{
                      "quillbox: could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names:",
                      "quillbox: C:\\BBS\\DATA\\FILEDIR.SL2 (" + List().string() + "): unusable (its header is damaged)"}));
    }
}

TEST_F(StartUpAreaList, AMissingListIsNamedAndLeavesItsErrorForTheEnd) {
    fs::remove(List());
    EXPECT_EQ(Run("/CA"), 1);
    EXPECT_EQ(Lines(), kStartLines);
    EXPECT_EQ(SplitLines(err.text),
              (std::vector<std::string>{"quillbox: could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names:",
                                        "quillbox: C:\\BBS\\DATA\\FILEDIR.SL2 (" + List().string() + "): file not found",
                                        "I/O Error Code = 2"}));
}

TEST_F(StartUpAreaList, AListTooShortForItsHeaderEndsTheRunWithTheReadReport) {
    testkit::Bytes index = testkit::ReadFileBytes(Index());
    testkit::ResizeFile(List(), 22);
    EXPECT_EQ(Run("/CA"), 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Finding SearchLight Main Config.", "Initializing File Directory List."}));
    EXPECT_EQ(SplitLines(err.text), Join({"READ Error 100 on file C:\\BBS\\DATA\\FILEDIR.SL2"}, kReadAdvice));
    EXPECT_EQ(testkit::ReadFileBytes(Index()), index);
}

TEST_F(StartUpAreaList, MsdLeavesTheAreaListAlone) {
    fs::remove(Index());
    int& listOpens = CountOpens("FILEDIR");
    EXPECT_EQ(Run("/MSD"), 0);
    EXPECT_EQ(listOpens, 0);
    EXPECT_FALSE(fs::exists(Index()));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Logging Date to Quillbox's log file."}));
    EXPECT_EQ(err.text, "Could not open CONFIG File!\n");
}

}  // namespace
}  // namespace qbx::test
