// The web site of /WEB=DIR, as the run writes it beside the lists: its options checked
// before anything is written, its files replaced only when they change, pages of areas
// gone removed only when the program wrote them, an area that cannot be written marked
// on the index with its earlier page kept, and nothing a user put in DIR (a link, a
// FIFO, a file of their own) written through, removed or waited on.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/bbs_fixture.h"
#include "support/tree_snapshot.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class WebSiteTest : public test::BbsTest {
protected:
    WebSiteTest() {
        testkit::DemoBbsSpec plan = testkit::SampleBbs();
        plan.writeCommandFile = true;
        Make(plan);
    }
    fs::path Site() const { return dir / "site"; }
    std::string Web() const { return "/WEB=" + Site().string(); }
    std::string Page(const std::string& name) const { return ReadText(Site() / name); }
    static ino_t Inode(const fs::path& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    static std::string Marked(const std::string& body) {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"generator\" content=\"quillbox 0.9\">\n" + body;
    }
    // The names in the site's directory.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(Site())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WebSiteTest, AValueTheRunCannotTakeEndsItBeforeAnythingIsWritten) {
    fs::create_directories(dir / "taken");
    testkit::WriteFileBytes(dir / "taken" / "games.html", std::string("a page\n"));
    const std::string taken = (dir / "taken").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::map<std::string, std::string> env = {};
    } cases[] = {
        {{"/D", "/WEB=QBX.CF"}, "/WEB=QBX.CF is not a directory"},
        {{"/D", Web(), "/WEB=" + taken}, "one web site a run"},
        {{"/D", "/WEB=-"}, "the web site needs a directory"},
        {{"/CA", Web()}, "/WEB works with /D and /A"},
        {{"/D", "/URL=https://x.org/{name}"}, "/URL needs /WEB"},
        {{"/D", "/TITLE=Mine"}, "/TITLE needs /WEB"},
        {{"/D", "/HEADER=QBX.CF"}, "/HEADER and /FOOTER need /ALL or /WEB"},
        {{"/D", Web(), "/URL=https://x.org/{area}/{file}"}, "unknown field {file}"},
        {{"/D", Web(), "/URL=https://x.org/{name"}, "a '{' without its '}'"},
        {{"/D", Web(), "/URL=https://x.org/a b/{name}"}, "a space at character 16"},
        {{"/D", Web(), std::string("/TITLE=bell\x07")}, "UTF-8 without control characters"},
        {{"/D", Web(), "/TITLE=caf\xE9"}, "UTF-8 without control characters"},
        {{"/D", "/WEB=" + taken, "/ALL=" + taken + "/index.html"}, "the web site's file"},
        {{"/D", "/WEB=" + taken, "/HEADER=" + taken + "/games.html"}, "the web site's file"},
        {{"/D", "/WEB=" + taken}, "the web site's file", {{"QUILLBOX_LOG", taken + "/new.html"}}},
    };
    const test::TreeSnapshot before = test::SnapshotTree(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = Run(c.args, c.env);
        EXPECT_EQ(r.exitCode, 64) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(test::SnapshotTree(dir.Path()), before);
    }
    // A list QBX.CF names in the site's directory, under a name the site has.
    testkit::CommandEntry entry = bbs.commandEntries[0];
    entry.outputFile = taken + "/index.html";
    testkit::WriteCommandFile(bbs.home / "QBX.CF", {entry});
    const test::TreeSnapshot edited = test::SnapshotTree(dir.Path());
    auto r = Run({"/D", "/WEB=" + taken});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find("QBX.CF line 1 writes for GAMES and the web site's file"), std::string::npos) << r.err;
    EXPECT_EQ(test::SnapshotTree(dir.Path()), edited);
}

TEST_F(WebSiteTest, APageThatWouldNotChangeIsLeftAsItWasAndNoWorkingFileStays) {
    // The directory is made, with the one above it.
    const fs::path deep = Site() / "files";
    auto r = Run({"/D", "/WEB=" + deep.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> files = {"files.json", "games.html", "index.html", "quillbox.css", "quillbox.js",
                                            "uploads.html", "utils.html"};
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(deep)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, files);
    EXPECT_NE(r.out.find("web site " + deep.string() + ": 7 files written, 0 unchanged"), std::string::npos) << r.out;

    std::map<std::string, ino_t> inodes;
    for (const std::string& f : files) inodes[f] = Inode(deep / f);
    r = Run({"/D", "/WEB=" + deep.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The pages and the style sheet and script are those of the first run; the index
    // and files.json carry the time of the run.
    for (const char* f : {"games.html", "uploads.html", "utils.html", "quillbox.css", "quillbox.js"})
        EXPECT_EQ(Inode(deep / f), inodes[f]) << f;
    names.clear();
    for (const fs::directory_entry& e : fs::directory_iterator(deep)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, files);
    // What another layout changes is written again.
    r = Run({"/D", "/WEB=" + deep.string(), "/TITLE=Other"});
    EXPECT_NE(Inode(deep / "games.html"), inodes["games.html"]);
    EXPECT_NE(ReadText(deep / "games.html").find("<title>GAMES: Games for DOS \u2013 Other</title>"), std::string::npos);
}

TEST_F(WebSiteTest, OnlyPagesTheProgramWroteForAreasNoLongerInTheRunAreRemoved) {
    ASSERT_EQ(Run({"/D", Web()}).exitCode, 0);
    const std::string page = Page("games.html");
    fs::create_directories(dir / "elsewhere");
    testkit::WriteFileBytes(dir / "elsewhere" / "marked.html", page);
    const struct {
        const char* name;
        std::string bytes;
        bool stays;
    } planted[] = {
        {"gone.html", page, false},              // an area no longer in the run
        {"gone-3.html", Marked("<title>x</title>"), false},
        {"games-2.html", page, false},           // a page GAMES no longer has
        {"mine.html", "<!DOCTYPE html>\n<title>my own page</title>\n", true},
        {"notes.txt", page, true},               // no name the site gives a page
        {"games-02.html", page, true},
        {"Games.html", page, true},
        {"new.html", page, false},               // no /NEW this run
    };
    for (const auto& p : planted) testkit::WriteFileBytes(Site() / p.name, p.bytes);
    fs::create_symlink(dir / "elsewhere" / "marked.html", Site() / "linked.html");
    ASSERT_EQ(mkfifo((Site() / "fifo.html").c_str(), 0644), 0);
    fs::create_directories(Site() / "dir.html");

    // A dry run says what it would remove, and removes nothing.
    const test::TreeSnapshot before = test::SnapshotTree(dir.Path());
    auto r = Run({"/D", "-n", Web()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("4 stale pages would be removed"), std::string::npos) << r.out;
    EXPECT_EQ(test::SnapshotTree(dir.Path()), before);

    r = Run({"/D", Web()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("4 stale pages removed"), std::string::npos) << r.out;
    for (const auto& p : planted) {
        EXPECT_EQ(fs::exists(fs::symlink_status(Site() / p.name)), p.stays) << p.name;
        if (p.stays) {
            EXPECT_EQ(Page(p.name), p.bytes) << p.name;
        }
    }
    EXPECT_TRUE(fs::is_symlink(Site() / "linked.html"));
    EXPECT_EQ(ReadText(dir / "elsewhere" / "marked.html"), page);
    EXPECT_TRUE(fs::is_fifo(Site() / "fifo.html"));
    EXPECT_TRUE(fs::is_directory(Site() / "dir.html"));
    // An area /EXCLUDE leaves out of the run is out of the site.
    r = Run({"/D", Web(), "/EXCLUDE=UTILS"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(Site() / "utils.html"));
    EXPECT_EQ(Page("index.html").find("UTILS"), std::string::npos);
}

TEST_F(WebSiteTest, AnAreaThatCannotBeWrittenKeepsItsEarlierPageAndIsMarkedOnTheIndex) {
    ASSERT_EQ(Run({"/D", Web()}).exitCode, 0);
    const std::string games = Page("games.html");
    const ino_t gamesInode = Inode(Site() / "games.html");
    const fs::path list = bbs.FilesDir("GAMES") / "FILES.BBS";
    struct Case {
        const char* what;
        std::function<void()> plant, undo;
        std::string problem, row;
    } cases[] = {
        // The area's list cannot be made: nothing of the area is read.
        {"its list",
         [&] {
             fs::remove(list);
             fs::create_directories(list);
         },
         [&] { fs::remove(list); }, "GAMES not written: ",
         // Its name still links the page of the earlier run.
         "<tr class=\"failed\"><td><a href=\"games.html\">GAMES</a></td>"},
        // Its page's name in DIR is a link a user made.
        {"its page",
         [&] {
             fs::remove(Site() / "utils.html");
             fs::create_symlink(dir / "elsewhere.html", Site() / "utils.html");
         },
         [&] { fs::remove(Site() / "utils.html"); }, "UTILS not written: its web page ",
         "<tr class=\"failed\"><td>UTILS</td>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        auto r = Run({"/D", Web()});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        const std::string index = Page("index.html");
        EXPECT_NE(index.find(c.row), std::string::npos) << index;
        EXPECT_NE(index.find(" in 2 areas, written "), std::string::npos);
        c.undo();
    }
    // GAMES kept its page of the first run, and the link its target's absence.
    EXPECT_EQ(Page("games.html"), games);
    EXPECT_EQ(Inode(Site() / "games.html"), gamesInode);
    EXPECT_FALSE(fs::exists(dir / "elsewhere.html"));
    // Its files are not in files.json while it is marked.
    fs::remove(list);
    fs::create_directories(list);
    Run({"/D", Web()});
    EXPECT_EQ(Page("files.json").find("\"GAMES\""), std::string::npos);
    EXPECT_NE(Page("index.html").find("its page is the one of an earlier run"), std::string::npos);
}

TEST_F(WebSiteTest, OnlyWritesTheSiteAndNothingElse) {
    for (const char* mode : {"/D", "/A"}) {
        SCOPED_TRACE(mode);
        fs::remove_all(Site());
        const test::TreeSnapshot before = test::SnapshotTree(bbs.root);
        auto r = Run({mode, "/ONLY", Web(), "/NEW=36500"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("GAMES: 3 files for the web site, 1 not on disk"), std::string::npos) << r.out;
        EXPECT_EQ(test::SnapshotTree(bbs.root), before);
        EXPECT_NE(Page("games.html").find("GAMES"), std::string::npos);
        EXPECT_TRUE(fs::exists(Site() / "new.html"));
    }
}

}  // namespace
}  // namespace qbx
