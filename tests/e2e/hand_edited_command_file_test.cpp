// QBX.CF as a person edits it: empty lines, tabs, names from the first column, an
// empty or a lost title line are read as meant; a line that is no entry is named by
// its number, with its control characters shown as such; a file that does not start
// with an entry is no command file at all.
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class HandEditedCommandFile : public test::BbsTest {
protected:
    HandEditedCommandFile() {
        testkit::DemoBbsSpec plan;
        for (const char* name : {"DOCS", "GAMES", "UTILS2"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("All about ") + name;
            a.files = {{"ONE.ZIP", "one file", "", "", {}, true, 10, {2001, 2, 3, 4, 5, 6}}};
            plan.areas.push_back(a);
        }
        Make(plan);
    }
    // Which areas have a list, and whether it is the whole list of their area.
    std::string Written() const {
        std::string names;
        for (const char* name : {"DOCS", "GAMES", "UTILS2"}) {
            fs::path list = bbs.FilesDir(name) / "FILES.BBS";
            if (!fs::exists(list)) continue;
            const std::string text = ReadText(list);
            const std::string header = std::string("This is a FILES.BBS of the directory ") + name + "\r\n";
            const bool whole = text.rfind(header, 0) == 0 && text.find("ONE.ZIP ") != std::string::npos;
            names += std::string(whole ? "" : "broken ") + name + " ";
            fs::remove(list);
        }
        return names;
    }
};

TEST_F(HandEditedCommandFile, IsReadAsMeantAndWhatIsNoEntryIsNamedByItsLine) {
    const std::string docs = "  DOCS          C:\\FILES\\DOCS\\FILES.BBS\r\n";
    const std::string games = "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\n";
    const std::string utils = "  UTILS2        C:\\FILES\\UTILS2\\FILES.BBS\r\n";
    struct Case {
        const char* what;
        std::string commandFile;
        int exitCode;
        std::string written;
        std::vector<std::string> err;
    } cases[] = {
        {"as /CA writes it", docs + "All about DOCS\r\n\r\n" + games + "All about GAMES\r\n\r\n", 0, "DOCS GAMES ", {}},
        // Empty lines between entries, and after the last, are passed over; a title
        // may be empty.
        {"empty lines and an empty title", "\r\n" + docs + "\r\n\r\n\r\n\r\n" + games + "Games\r\n\r\n\r\n\r\n", 0,
         "DOCS GAMES ", {}},
        // The name is taken whole from wherever it starts; a tab separates as spaces
        // do; LF alone ends a line as well.
        {"names from the first column, tabs",
         "UTILS2        C:\\FILES\\UTILS2\\FILES.BBS\nutilities\n\n\tGAMES\tC:\\FILES\\GAMES\\FILES.BBS \t\nGames\n", 0,
         "GAMES UTILS2 ", {}},
        // An entry whose title line was taken out: the next entry, as /CA writes
        // one, is not taken for its title.
        {"a title taken out", docs + games + "All about GAMES\r\n\r\n", 0, "DOCS GAMES ", {}},
        // Lines that are no entry, up to the next empty line, are named once, by the
        // first one's number; the entries around them are written.
        {"a line that is no entry",
         docs + "Docs\r\n\r\nGames\tfor DOS\r\nmore text\r\n\r\n" + utils + "Utils\r\n\r\n", 3, "DOCS UTILS2 ",
         {"quillbox: QBX.CF line 4 is not a command-file entry, passed over: Games^Ifor DOS",
          "quillbox: 1 of 3 directories not written; see " + (dir / "bin" / "Quillbox.Log").string()}},
        {"a name that is no area", docs + "Docs\r\n\r\n  GAMEZ  C:\\FILES\\GAMES\\FILES.BBS\r\nGames\r\n", 3,
         "DOCS ",
         {"quillbox: GAMEZ not written: QBX.CF line 4 names no file area",
          "quillbox: 1 of 2 directories not written; see " + (dir / "bin" / "Quillbox.Log").string()}},
        {"a tab within a name", docs + "Docs\r\n\r\n  GA\tMES  C:\\FILES\\GAMES\\FILES.BBS\r\nGames\r\n", 3, "DOCS ",
         {"quillbox: QBX.CF line 4 is not a command-file entry, passed over:   GA^IMES  C:\\FILES\\GAMES\\FILES.BBS",
          "quillbox: 1 of 2 directories not written; see " + (dir / "bin" / "Quillbox.Log").string()}},
        // A file that does not start with an entry is no command file: one message,
        // and nothing is written.
        {"a master list written over it",
         "DOCS - All about DOCS\r\n---------------------\r\nONE.ZIP      one file\r\n\r\n1 files in 1 areas\r\n", 1,
         "", {"quillbox: QBX.CF line 1 is not a command-file entry; was it written by quillbox /CA?"}},
        {"text after empty lines", "\r\n\r\nSome notes\r\n" + docs + "Docs\r\n", 1, "",
         {"quillbox: QBX.CF line 3 is not a command-file entry; was it written by quillbox /CA?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::WriteFileBytes(bbs.home / "QBX.CF", c.commandFile);
        auto r = Run({"/D"});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(r.ErrLines(), c.err);
    }
}

}  // namespace
}  // namespace qbx
