// Two names of one file are told from two files: through another case, a link to the
// file, a link to its directory or a second hard link, whether the file exists yet or
// not; and a file opened with read access alone where read and write is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

TEST(FileIdentityTest, TwoNamesOfOneFileAreOneFile) {
    testkit::TempDir dir;
    dir.WriteText("d/LIST.TXT", "x");
    fs::create_directory(dir / "e");
    fs::create_symlink(dir / "d" / "LIST.TXT", dir / "e" / "link.txt");
    fs::create_directory_symlink(dir / "d", dir / "dlink");
    fs::create_hard_link(dir / "d" / "LIST.TXT", dir / "e" / "HARD.TXT");
    const std::string d = dir.Prefix();
    struct Case {
        const char* what;
        std::string a, b;
        bool same;
    } cases[] = {
        {"the same name", d + "d/LIST.TXT", d + "d/LIST.TXT", true},
        {"another case", d + "d/LIST.TXT", d + "D\\list.txt", true},
        {"a link to the file", d + "d/LIST.TXT", d + "e/link.txt", true},
        {"a link to its directory", d + "d/LIST.TXT", d + "dlink/LIST.TXT", true},
        {"a hard link", d + "d/LIST.TXT", d + "e/HARD.TXT", true},
        {"a file not made yet, in another case", d + "d/NEW.TXT", d + "dlink/new.txt", true},
        {"a file not made yet and one that is", d + "d/LIST.TXT", d + "d/NEW.TXT", false},
        {"two files not made yet", d + "d/NEW.TXT", d + "e/NEW.TXT", false},
        {"a directory that is not there", d + "none/LIST.TXT", d + "none/LIST.TXT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlatformRig rig;
        FileIdentity a = rig.files.Identify(c.a), b = rig.files.Identify(c.b);
        EXPECT_EQ(a.SameFileAs(b), c.same);
        EXPECT_EQ(b.SameFileAs(a), c.same);
    }
    // A file made after its name was looked at is still that name.
    test::PlatformRig rig;
    FileIdentity before = rig.files.Identify(d + "d/LATER.TXT");
    dir.WriteText("d/LATER.TXT", "y");
    EXPECT_TRUE(rig.files.Identify(d + "dlink/later.txt").SameFileAs(before));
}

TEST(FileIdentityTest, AFileThatMayOnlyBeReadIsOpenedForReading) {
    testkit::TempDir dir;
    dir.WriteText("f", "x");
    struct Case {
        const char* what;
        int refused;  // how many opens are refused
        uint16_t code;
        bool writable;
    } cases[] = {
        {"read and write", 0, 0, true},
        {"read only", 1, 0, false},
        {"neither", 2, dos::AccessDenied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlatformRig rig;
        if (c.refused > 0) rig.sys.Fail(Sys::Open, EACCES, 1, c.refused);
        FileHandle fd;
        bool writable = !c.writable;
        EXPECT_EQ(rig.files.OpenShared((dir / "f").string(), fd, writable), c.code);
        EXPECT_EQ(fd.Valid(), c.code == 0);
        if (c.code == 0) {
            EXPECT_EQ(writable, c.writable);
        }
        if (fd.Valid()) rig.files.Close(fd);
    }
}

}  // namespace
}  // namespace qbx
