#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "config_rig.h"
#include "support/in_directory.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// Open descriptors of this process but those of directories: the listing's own one,
// and those the paths layer holds to look names up in.
int OpenDescriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (struct dirent* e = readdir(d)) {
        struct stat st;
        if (e->d_name[0] == '.' || fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (!S_ISDIR(st.st_mode)) ++n;
    }
    closedir(d);
    return n;
}

// The fields of a CONFIG.SL2 as the fuzzer found them: the record's bytes from offset
// 57 (node number 1, node count 1, version 200) and from 155 (a data directory that
// names nothing: length byte A3h, then bytes no path holds).
std::vector<uint8_t> FuzzedConfig() {
    static const uint8_t nodeFields[] = {0x01, 0x00, 0x01, 0x00, 0xC8, 0x00};
    static const uint8_t dataDir[] = {0xA3, 0x40, 0xDD, 0x7A, 0x17, 0xB4, 0x51, 0xEE, 0x8B, 0x28, 0xC5, 0x62};
    std::vector<uint8_t> bytes(MainConfig::Size, 0);
    std::copy(std::begin(nodeFields), std::end(nodeFields), bytes.begin() + 57);
    std::copy(std::begin(dataDir), std::end(dataDir), bytes.begin() + 155);
    bytes[816] = 4;
    return bytes;
}

// A mode that ends the run (/D, the quit dialog) leaves CONFIG.SL2 and NODES.SL2 open
// for the rest of the run; the program object's end must still give them back, or
// every run of the program in one process loses two descriptors.
TEST(BbsConfigDescriptors, NoDescriptorOutlivesTheConfiguration) {
    testkit::TempDir dir;
    dir.Write("HOME/CONFIG.SL2", FuzzedConfig());
    dir.Write("HOME/NODES.SL2", std::vector<uint8_t>(256, 0x11));
    test::InDirectory cd(dir.Path());
    int before = OpenDescriptors();
    {
        auto c = std::make_unique<test::ConfigOnRig>();
        c->rig.env.variables["SLBBS"] = dir / "HOME";
        ASSERT_TRUE(c->config.LoadBbsConfig(config_flags::Config | config_flags::Nodes));
        EXPECT_EQ(OpenDescriptors(), before + 2);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// The fuzzer's input: CONFIG.SL2 found through SLBBS, the node table beside it (the
// data directory names nothing), a first load of the configuration and the node
// table, then a second load of the node and chat tables. Opening a table again must
// give back the descriptor it had; each load replaced it and lost the old one.
TEST(BbsConfigDescriptors, LoadingAgainGivesBackTheDescriptorsItHad) {
    testkit::TempDir dir;
    dir.Write("HOME/CONFIG.SL2", FuzzedConfig());
    dir.Write("HOME/NODES.SL2", std::vector<uint8_t>(256, 0x11));
    test::InDirectory cd(dir.Path());
    test::ConfigOnRig c;
    c.rig.env.variables["SLBBS"] = dir / "HOME";
    int before = OpenDescriptors();
    ASSERT_TRUE(c.config.LoadBbsConfig(config_flags::Config | config_flags::Nodes));
    int loaded = OpenDescriptors();
    EXPECT_EQ(loaded, before + 2);
    // Without the data directory, CHAT.SL2 is looked for in the current directory.
    EXPECT_TRUE(c.config.LoadBbsConfig(config_flags::Nodes | config_flags::Chat));
    EXPECT_EQ(OpenDescriptors(), loaded + 1);
    EXPECT_TRUE(c.config.LoadBbsConfig(config_flags::Config | config_flags::Nodes | config_flags::Chat));
    EXPECT_EQ(OpenDescriptors(), loaded + 1);
    c.config.CloseBbsFiles();
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace qbx
