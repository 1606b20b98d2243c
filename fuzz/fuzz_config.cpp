// The configuration load on arbitrary CONFIG.SL2, NODES.SL2 and CHAT.SL2 bytes: the
// search (current directory, then SLBBS), the size and version checks, the node and
// chat tables extended to the node count, the record written back, and one wait
// timed by the configured clock.
//   part 0  CONFIG.SL2
//   part 1  NODES.SL2 (no part: no file)
//   part 2  CHAT.SL2 (no part: no file, so one is made when asked for)
//   part 3  options, byte 0:
//           bit 0     CONFIG.SL2 lies in HOME\ and SLBBS names it, not in the current
//                     directory
//           bits 1-2  the first load also opens the node table (2) and the chat table (4)
//           bit 3     a second load follows, with the flags in bits 4-6
//           bit 7     the node and chat tables lie in DATA\, not beside CONFIG.SL2
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "support/descriptor_check.h"
#include "support/fuzz_input.h"
#include "support/module_rig.h"
#include "support/work_dir.h"

namespace {

using namespace qbx;
using namespace qbx::fuzz;

struct Harness {
    WorkDir dir{"config"};

    Harness() {
        std::filesystem::create_directories(dir / "HOME");
        std::filesystem::create_directories(dir / "DATA");
        std::filesystem::current_path(dir.Path());
    }
};

Harness& TheHarness() {
    static Harness h;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    DescriptorCheck descriptors;
    FuzzInput in(data, size, 4);
    uint8_t options = in.Byte(3, 0);
    bool viaSlbbs = (options & 0x01) != 0;
    auto firstFlags = static_cast<uint8_t>(config_flags::Config | (options & 0x06));
    bool second = (options & 0x08) != 0;
    auto secondFlags = static_cast<uint8_t>((options >> 4) & 0x07);
    std::filesystem::path tables = (options & 0x80) != 0 ? "DATA" : (viaSlbbs ? "HOME" : "");

    h.dir.ClearFiles();
    h.dir.Write(viaSlbbs ? "HOME/CONFIG.SL2" : "CONFIG.SL2", in.PartOrEmpty(0));
    if (auto nodes = in.Part(1)) h.dir.Write(tables / "NODES.SL2", *nodes);
    if (auto chat = in.Part(2)) h.dir.Write(tables / "CHAT.SL2", *chat);

    {
        ModuleRig rig(h.dir.Path().string(), 16);
        if (viaSlbbs) rig.env.variables["SLBBS"] = "C:\\HOME";
        rig.StartUp();
        rig.RunToEnd([&] {
            if (!rig.config.LoadBbsConfig(firstFlags)) return;
            if (second) rig.config.LoadBbsConfig(secondFlags);
            if (rig.config.ConfigOpen) rig.config.SaveMainConfig();
            rig.multitasker.WaitTicks(9);
            rig.config.CloseBbsFiles();
            rig.config.CloseBbsFiles();
        });
    }
    descriptors.Verify();
    return 0;
}
