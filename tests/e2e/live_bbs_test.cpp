// Faults of a live BBS with real processes and real files: nodes changing a file list
// during a walk, a list that shrinks, read-only and full disks, a log that cannot be
// written.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "e2e/bbs_fixture.h"
#include "platform/runtime/little_endian.h"
#include "support/background_program.h"

namespace qbx {
namespace {

using testkit::DemoFile;

// A small file system of its own (root only), read-only or of a given size; without
// root, a directory without write permission stands in for a read-only one.
class Mount {
public:
    Mount(const std::filesystem::path& dir, bool readOnly, std::size_t bytes = 1 << 20) : dir_(dir) {
        std::filesystem::create_directories(dir);
        if (geteuid() == 0) {
            std::string opts = "size=" + std::to_string(bytes);
            mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) == 0;
        }
        readOnly_ = readOnly;
    }
    // Makes the file system (or the directory) read-only once it holds what it must.
    bool Seal() {
        if (!readOnly_) return mounted_;
        if (mounted_) return mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        return chmod(dir_.c_str(), 0555) == 0;
    }
    bool Mounted() const { return mounted_; }
    ~Mount() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        chmod(dir_.c_str(), 0755);
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

class LiveBbsTest : public test::BbsTest {
protected:
    static DemoFile Numbered(std::size_t i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%07zu.ZIP", i);
        return {name, "entry " + std::to_string(i), "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}};
    }
    void MakeBig(std::size_t count) {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea area;
        area.name = "BIG";
        area.generatedCount = count;
        area.generate = Numbered;
        plan.areas = {area};
        plan.writeCommandFile = true;
        Make(plan);
    }
    std::unique_ptr<test::BackgroundProgram> Start(const std::vector<std::string>& args) {
        std::filesystem::create_directories(dir / "out");
        return std::make_unique<test::BackgroundProgram>(program, args, bbs.home.string(),
                                                         std::map<std::string, std::string>{
                                                             {bbs.driveVariable, bbs.root.string()}},
                                                         (dir / "out").string());
    }
    static testkit::FileSpec NewEntry(int n) {
        testkit::FileSpec f;
        char name[16];
        std::snprintf(name, sizeof name, "N%06d.ZIP", n % 1000000);  // always 11 characters
        f.name = name;
        f.description = "added";
        return f;
    }
    std::string Stdout() const { return ReadText(dir / "out" / "stdout.txt"); }
    std::string Stderr() const { return ReadText(dir / "out" / "stderr.txt"); }
    std::filesystem::path ListPath() const { return bbs.dirsDir / "BIG.SL2"; }
};

TEST_F(LiveBbsTest, NodesAppendingEntriesAndRewritingLinksDuringAWalk) {
    MakeBig(60000);
    auto run = Start({"/D"});
    int fd = open(ListPath().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::mt19937 random(7);
    uint8_t entry[256];
    int changes = 0;
    while (run->Running() && changes < 200000) {
        struct stat st;
        fstat(fd, &st);
        auto records = static_cast<int32_t>((st.st_size - 268) / 256);
        std::uniform_int_distribution<int32_t> any(1, records + 50);  // some links past the end
        if (changes % 2 == 0) {
            // Another node adds an entry whose links point anywhere, itself included.
            testkit::Bytes bytes = testkit::FileEntryBytes(NewEntry(changes), {any(random), any(random)}, 0);
            std::copy(bytes.begin(), bytes.end(), entry);
            ssize_t w = pwrite(fd, entry, 256, st.st_size);
            (void)w;
        } else {
            // Another rewrites the links of an entry in the tree.
            uint8_t links[8];
            PutI32(links, any(random));
            PutI32(links + 4, any(random) % 3 == 0 ? 0 : any(random));
            ssize_t w = pwrite(fd, links, 8, 268 + (int64_t{any(random) % records}) * 256 + 1);
            (void)w;
        }
        ++changes;
    }
    close(fd);
    // It ends in order: done, or stopped by the read report of a link past the end.
    int code = run->Wait();
    EXPECT_TRUE(code == 0 || code == 2) << code;
    if (code == 0) {
        EXPECT_NE(FilesBbs("BIG").find(" files processed.\r\n"), std::string::npos);
    } else if (code == 2) {
        EXPECT_NE(Stderr().find("READ Error 100 on file"), std::string::npos);
    }
}

TEST_F(LiveBbsTest, AFileListThatShrinksDuringTheRunEndsWithTheReadReport) {
    MakeBig(200000);
    auto run = Start({"/D"});
    // Only the header stays: the root is still named, but no entry can be read.
    std::filesystem::resize_file(ListPath(), 268);
    EXPECT_EQ(run->Wait(), 2);
    std::string out = Stderr();
    EXPECT_NE(out.find("READ Error 100 on file C:\\BBS\\DIRS\\BIG.SL2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("I/O Error Code = 100\n"
                       "This error usually indicates that a data file is corrupt. If the error occured\n"),
              std::string::npos)
        << out;
}

TEST_F(LiveBbsTest, AReadOnlyOutputDirectoryIsNamedAndTheRunGoesOn) {
    MakeBig(10);
    Mount ro(dir / "ro", true);
    ASSERT_TRUE(ro.Seal());
    if (geteuid() == 0 && !ro.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only directory";
    std::string denied = (dir / "ro" / "FILES.BBS").string();
    testkit::WriteCommandFile(bbs.home / "QBX.CF", {{"BIG", denied, "t"}, {"BIG", (dir / "ok.bbs").string(), "t"}});
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 3);
    std::string problem = "BIG not written: " + denied + ": " + "permission denied";
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), problem, "Done Processing Dir : BIG",
                                                       "BIG: 10 files not on disk",
                                                       "1 of 2 directories not written; see " +
                                                           (dir / "bin" / "Quillbox.Log").string()}));
    EXPECT_NE(ReadText(dir / "ok.bbs").find("10 files processed."), std::string::npos);
}

TEST_F(LiveBbsTest, AFullDiskKeepsThatAreasListAndTheRunGoesOn) {
    if (geteuid() != 0) GTEST_SKIP() << "a small file system needs root";
    testkit::DemoBbsSpec plan;
    testkit::DemoArea big, other;
    big.name = "BIG";
    big.generatedCount = 5000;
    big.generate = Numbered;
    other.name = "OTHER";
    other.files = {Numbered(1)};
    plan.areas = {big, other};
    Make(plan);
    Mount small(dir / "small", false, 64 * 1024);
    ASSERT_TRUE(small.Mounted());
    const std::string list = (dir / "small" / "FILES.BBS").string();
    testkit::WriteFileBytes(list, std::string("the previous list\r\n"));
    testkit::WriteCommandFile(bbs.home / "QBX.CF",
                              {{"BIG", list, "t"}, {"OTHER", (bbs.FilesDir("OTHER") / "FILES.BBS").string(), "t"}});
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: BIG not written: " + list + ": disk full",
                                                      "quillbox: 1 of 2 directories not written; see " +
                                                          (dir / "bin" / "Quillbox.Log").string()}));
    EXPECT_EQ(ReadText(list), "the previous list\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "small"), {}), 1);  // nor any part of it
    EXPECT_NE(FilesBbs("OTHER").find("1 files processed."), std::string::npos);

    // The command file itself on a full disk.
    Mount tiny(dir / "tiny", false, 16384);
    testkit::DemoBbsSpec many;
    for (int i = 0; i < 300; ++i) {
        testkit::DemoArea a;
        a.name = "A" + std::to_string(i);
        a.title = std::string(40, 'T');
        many.areas.push_back(a);
    }
    bbs = testkit::WriteDemoBbs(dir / "c2", many);
    std::filesystem::copy_file(bbs.home / "CONFIG.SL2", dir / "tiny" / "CONFIG.SL2");
    auto r2 = test::RunProgram(program, {"/CA"}, (dir / "tiny").string(), {{bbs.driveVariable, bbs.root.string()}});
    EXPECT_EQ(r2.exitCode, 1);
    EXPECT_EQ(r2.ErrLines().front(), "Error creating file");
}

TEST_F(LiveBbsTest, TheRunLogGoesWhereItCanBeWritten) {
    MakeBig(3);
    Mount ro(dir / "robin", true, 256 << 20);
    std::string prog = test::InstallProgram((dir / "robin").string());
    ASSERT_TRUE(ro.Seal());
    if (geteuid() == 0 && !ro.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only directory";
    const std::string robin = (dir / "robin").string() + "/";
    const std::string here = bbs.home.string() + "/";
    struct Case {
        const char* what;
        std::string log;        // QUILLBOX_LOG, "" for none
        std::string written;    // where the lines are
        std::string err;
    } cases[] = {
        // The program's directory cannot take it: the current one does, with a notice.
        {"beside QBX.CF", "", here + "Quillbox.Log",
         "quillbox: the run log is kept in " + here + "Quillbox.Log, since " + robin +
             " cannot be written (permission denied); QUILLBOX_LOG names another file\n"},
        {"named", (dir / "named.log").string(), (dir / "named.log").string(), ""},
        // A log that cannot be written costs one line, and the run goes on.
        {"named but not writable", robin + "x.log", "",
         "quillbox: cannot write the run log " + robin + "x.log: permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}};
        if (!c.log.empty()) env["QUILLBOX_LOG"] = c.log;
        auto r = test::RunProgram(prog, {"/D"}, bbs.home.string(), env);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        if (!c.written.empty()) {
            EXPECT_NE(ReadText(c.written).find("Done Processing Dir : BIG"), std::string::npos);
            std::filesystem::remove(c.written);
        }
        EXPECT_NE(FilesBbs("BIG").find("3 files processed."), std::string::npos);
    }
}

}  // namespace
}  // namespace qbx
