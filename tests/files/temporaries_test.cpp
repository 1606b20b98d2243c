// A list's temporary belongs to the run that made it: held until it is in place, put
// in place only while it is still that run's file, passed over by other runs however
// many there are, and short-named whatever the list's name. Failures name their cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/files/dos_errors.h"
#include "platform/files/text_file.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.find(".qbx") != std::string::npos) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One run writing FILES.BBS: its own file layer, so its locks are its own.
struct Writer {
    explicit Writer(const fs::path& list) {
        file.Assign(list.string());
    }
    test::Rig rig;
    TextFile file{rig.files};
};

TEST(TemporariesTest, ARunPutsInPlaceOnlyItsOwnTemporary) {
    testkit::TempDir dir;
    dir.WriteText("FILES.BBS", "old");
    Writer w(dir / "FILES.BBS");
    ASSERT_EQ(w.file.Replace(), 0);
    w.file.Write("new");
    // Something else takes the temporary's name meanwhile.
    ASSERT_EQ(Temporaries(dir.Path()), std::vector<std::string>{".FILES.BBS.qbx0"});
    fs::remove(dir / ".FILES.BBS.qbx0");
    dir.WriteText(".FILES.BBS.qbx0", "not this run's");
    EXPECT_EQ(w.file.Close(), dos::FileNotFound);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "old");
    EXPECT_EQ(dir.ReadText(".FILES.BBS.qbx0"), "not this run's");  // neither moved nor removed
}

TEST(TemporariesTest, NamesOtherRunsHoldArePassedOverAndLeftoversGo) {
    testkit::TempDir dir;
    // Ten runs at once, each holding its temporary; a killed run's leftover above them.
    std::vector<std::unique_ptr<Writer>> runs;
    for (int i = 0; i < 10; ++i) {
        runs.push_back(std::make_unique<Writer>(dir / "FILES.BBS"));
        ASSERT_EQ(runs.back()->file.Replace(), 0) << i;
        runs.back()->file.Write("run " + std::to_string(i));
    }
    dir.WriteText(".FILES.BBS.qbx12", "leftover");
    Writer last(dir / "FILES.BBS");
    ASSERT_EQ(last.file.Replace(), 0);
    std::vector<std::string> held = Temporaries(dir.Path());
    EXPECT_EQ(held.size(), 11u);
    EXPECT_TRUE(std::find(held.begin(), held.end(), ".FILES.BBS.qbx10") != held.end());
    EXPECT_FALSE(dir.Exists(".FILES.BBS.qbx12"));
    last.file.Write("the last run");
    for (auto& r : runs) EXPECT_EQ(r->file.Close(), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "run 9");
    EXPECT_EQ(last.file.Close(), 0);
    EXPECT_EQ(dir.ReadText("FILES.BBS"), "the last run");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST(TemporariesTest, AnyNameTheSystemTakesCanBeWritten) {
    testkit::TempDir dir;
    for (std::size_t length : {32u, 33u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'N') + ".TXT";
        Writer w(dir / name);
        ASSERT_EQ(w.file.Replace(), 0) << length;
        for (const std::string& t : Temporaries(dir.Path())) EXPECT_LE(t.size(), 48u) << t;
        w.file.Write("list");
        ASSERT_EQ(w.file.Close(), 0) << length;
        EXPECT_EQ(dir.ReadText(name), "list");
    }
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST(TemporariesTest, WhatKeepsAListFromBeingBegunIsNamedRight) {
    testkit::TempDir dir;
    ASSERT_EQ(symlink("LOOP.BBS", (dir / "LOOP.BBS").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "FIFO.BBS").c_str(), 0600), 0);
    dir.Mkdir("ADIR");
    struct Case {
        const char* name;
        const char* cause;
    } cases[] = {
        {"LOOP.BBS", "too many levels of symbolic links"},
        {"FIFO.BBS", "no process reads the FIFO"},
        {"ADIR", "it is a directory, not a file"},
    };
    for (const Case& c : cases) {
        Writer w(dir / c.name);
        uint16_t code = w.file.Replace();
        EXPECT_NE(code, 0) << c.name;
        EXPECT_EQ(w.file.Cause(code), c.cause) << c.name;
    }
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

}  // namespace
}  // namespace qbx
