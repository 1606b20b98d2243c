// The files a run makes for itself outlive it only when it is killed, and the next run
// removes them whatever its settings — but never one a running program still holds.
// A list may have any name the system takes.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

// A file as a running program holds it: open, with the lock that marks it live.
class HeldFile {
public:
    explicit HeldFile(const fs::path& p) : fd_(open(p.c_str(), O_RDWR)) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t{1} << 62;
        fl.l_len = 1;
        held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~HeldFile() {
        if (fd_ >= 0) close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

class WorkingFilesTest : public test::BbsTest {};

TEST_F(WorkingFilesTest, WhatAKilledRunLeftGoesAndWhatARunningOneHoldsStays) {
    const std::map<std::string, std::string> defaults, noExpandedMemory{{"QUILLBOX_EMS_PAGES", "0"}};
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> left;  // killed runs' files, in the BBS home
        std::vector<std::string> held;  // running programs' files there
        std::function<void(const testkit::DemoBbs&)> more;
    } cases[] = {
        {"a killed run's TEMPF.$$$, at the default settings", defaults, {"TEMPF.$$$"}, {}, {}},
        {"killed runs' TEMPF.$$$ and TEMPF1.$$$, without expanded memory", noExpandedMemory,
         {"TEMPF.$$$", "TEMPF1.$$$"}, {}, {}},
        {"a running program's TEMPF.$$$, at the default settings", defaults, {}, {"TEMPF.$$$"}, {}},
        {"a running program's TEMPF.$$$, without expanded memory", noExpandedMemory, {}, {"TEMPF.$$$"}, {}},
        {"a killed run's NAME.ED$ beside the .EDF it was making", defaults, {}, {},
         [](const testkit::DemoBbs& b) {
             fs::remove(b.dirsDir / "GAMES.EDF");
             testkit::WriteFileBytes(b.dirsDir / "GAMES.ED$", std::string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(testkit::SampleBbs());
        for (const std::string& name : c.left) testkit::WriteFileBytes(bbs.home / name, std::string(16384, 'x'));
        std::vector<std::unique_ptr<HeldFile>> holds;
        for (const std::string& name : c.held) {
            testkit::WriteFileBytes(bbs.home / name, std::string("a running program's"));
            holds.push_back(std::make_unique<HeldFile>(bbs.home / name));
            ASSERT_TRUE(holds.back()->Held());
        }
        if (c.more) c.more(bbs);
        auto r = Run({"/D"}, c.env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> there;
        for (const auto& e : fs::recursive_directory_iterator(bbs.root)) {
            std::string n = e.path().filename().string();
            if (n.rfind("TEMPF", 0) == 0 || n.back() == '$' || n.find(".qbx") != std::string::npos) there.push_back(n);
        }
        EXPECT_EQ(there, c.held);
        for (const std::string& name : c.held) EXPECT_EQ(ReadText(bbs.home / name), "a running program's");
        EXPECT_NE(FilesBbs("GAMES").find("3 files processed."), std::string::npos);
        fs::remove_all(bbs.root);
    }
}

TEST_F(WorkingFilesTest, AMasterListOfAnyNameTheSystemTakesIsWritten) {
    Make(testkit::SampleBbs());
    const fs::path all = bbs.root / (std::string(251, 'M') + ".TXT");
    auto r = Run({"/D", "/ALL=" + all.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadText(all).find("5 files in 3 areas"), std::string::npos);
}

}  // namespace
}  // namespace qbx
