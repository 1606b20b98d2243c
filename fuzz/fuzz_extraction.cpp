// A whole extraction of one directory (/D on a command file naming only GAMES) from
// arbitrary bytes: the walk of the file tree, the extended descriptions and the
// FILES.BBS writer.
//   part 0  the area's file list, GAMES.SL2
//   part 1  its extended description file, GAMES.EDF (no part: no file, so one is made)
//   part 2  options: byte 0 bit 0 runs without expanded memory (the block store then
//           keeps the description lines in TEMPF.$$$)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/descriptor_check.h"
#include "support/fuzz_bbs.h"
#include "support/fuzz_input.h"
#include "testkit/file_bytes.h"

namespace {

using namespace qbx::fuzz;

FuzzBbsRun& TheHarness() {
    static FuzzBbsRun h("extraction", true);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBbsRun& h = TheHarness();
    DescriptorCheck descriptors;
    FuzzInput in(data, size, 3);
    h.Reset();
    h.dir.Write(ExtractedList, in.PartOrEmpty(0));
    if (auto edf = in.Part(1)) h.dir.Write(ExtractedDescriptions, *edf);
    bool noEms = (in.Byte(2, 0) & 1) != 0;
    h.runner.Run({"/D"}, noEms ? "0" : "256");
    if (std::getenv("QBX_FUZZ_SHOW") != nullptr && std::filesystem::exists(h.dir / "FILES/GAMES/FILES.BBS")) {
        qbx::testkit::Bytes b = qbx::testkit::ReadFileBytes(h.dir / "FILES/GAMES/FILES.BBS");
        std::string list(b.begin(), b.end());
        std::fprintf(stderr, "-- FILES.BBS:\n%s", list.c_str());
    }
    descriptors.Verify();
    return 0;
}
