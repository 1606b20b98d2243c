// The pages of an area whose file list holds more records than its tree lists: they
// are made saying the number of pages the record count gives and put right before they
// are put in place, also when the pages on disk already hold what was made.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class WebSitePageCountTest : public test::BbsTest {
protected:
    WebSitePageCountTest() {
        std::vector<testkit::DemoFile> files;
        for (int i = 0; i < 700; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%04d.ZIP", i);
            testkit::DemoFile f;
            f.name = name;
            f.description = "File " + std::to_string(i);
            f.onDisk = false;
            files.push_back(f);
        }
        Make(OneArea("BIG", files));
        // 600 records more than the tree lists: the count promises 3 pages of 500.
        std::ofstream(bbs.dirsDir / "BIG.SL2", std::ios::binary | std::ios::app) << std::string(600 * 256, '\0');
    }
    fs::path Site() const { return dir / "site"; }
    std::string Page(const std::string& name) const { return ReadText(Site() / name); }
    void Replace(const std::string& name, const std::string& from, const std::string& to) const {
        std::string text = Page(name);
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        std::ofstream(Site() / name, std::ios::binary | std::ios::trunc) << text;
    }
    static ino_t Inode(const fs::path& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(WebSitePageCountTest, PagesSayTheNumberTheAreaHasWhateverTheFilesHeldBefore) {
    const std::string web = "/WEB=" + Site().string();
    const std::string two = "page 1 of          2", three = "page 1 of          3";
    auto r = Run({"/D", web});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string first = Page("big.html"), second = Page("big-2.html");
    EXPECT_NE(first.find(two), std::string::npos) << first;
    EXPECT_NE(second.find("page 2 of          2"), std::string::npos);
    EXPECT_FALSE(fs::exists(Site() / "big-3.html"));

    struct Case {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        // Pages that differ from what the run makes in more than their count.
        {"another text", "File 1<", "File one<"},
        // Pages that hold the very bytes the run makes before their count is put right.
        {"the bytes made", "of          2", "of          3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replace("big.html", c.from, c.to);
        Replace("big-2.html", c.from, c.to);
        r = Run({"/D", web});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Page("big.html"), first);
        EXPECT_EQ(Page("big-2.html"), second);
    }
    // Once right, they are left as they are.
    const ino_t inode = Inode(Site() / "big.html");
    ASSERT_EQ(Run({"/D", web}).exitCode, 0);
    EXPECT_EQ(Inode(Site() / "big.html"), inode);
    EXPECT_EQ(Page("big.html"), first);
}

}  // namespace
}  // namespace qbx
