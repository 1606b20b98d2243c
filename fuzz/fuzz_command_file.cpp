// The command-file reader: /D on arbitrary QBX.CF bytes, on the sample BBS (areas
// GAMES, UTILS and UPLOADS). The names and output files it gives are what the bytes
// say; files outside the harness's tree are refused by the confined file calls.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "support/descriptor_check.h"
#include "support/fuzz_bbs.h"
#include "support/program_run.h"
#include "support/work_dir.h"

namespace {

using namespace qbx::fuzz;

struct Harness {
    WorkDir dir{"command-file"};
    TreeImage bbs;
    ProgramRunner runner{dir.Path().string()};

    Harness() {
        WriteFuzzBbs(dir.Path(), false);
        bbs = TreeImage::Take(dir.Path());
        std::filesystem::current_path(dir / HomeDir);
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
    h.dir.ClearFiles();
    h.bbs.Lay(h.dir.Path());
    h.dir.Write(CommandFile, std::string_view(reinterpret_cast<const char*>(data), size));
    h.runner.Run({"/D"});
    descriptors.Verify();
    return 0;
}
