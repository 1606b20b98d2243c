// The command-file reader: /D on arbitrary QBX.CF bytes, on the sample BBS (areas
// GAMES, UTILS and UPLOADS). The names and output files it gives are what the bytes
// say; files outside the harness's tree are refused by the confined file calls.
#include <cstddef>
#include <cstdint>

#include "support/descriptor_check.h"
#include "support/fuzz_bbs.h"

namespace {

using namespace qbx::fuzz;

FuzzBbsRun& TheHarness() {
    static FuzzBbsRun h("command-file", false);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBbsRun& h = TheHarness();
    DescriptorCheck descriptors;
    h.Reset();
    h.dir.Write(CommandFile, std::string_view(reinterpret_cast<const char*>(data), size));
    h.runner.Run({"/D"});
    descriptors.Verify();
    return 0;
}
