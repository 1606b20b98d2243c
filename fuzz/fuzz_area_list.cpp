// The area list from arbitrary FILEDIR.SL2 and FILEDIR.SQX bytes: loading (the index
// read from its file or rebuilt from the tree), an order file, the queries AreaAt,
// FindArea and FindIndexPosition, the refresh of an index entry that a directory
// header brings, the close that writes a changed index back, and a second load that
// reads what was written.
//   part 0  the list (FILEDIR.SL2, or SUBBOARD.SL2 with option bit 1)
//   part 1  its index (no part: no index file)
//   part 2  byte 0 options, then names one to a line (the queries, and the order file)
//           bit 0  the index is older than the list, so it is rebuilt
//           bit 1  message areas instead of file areas
//           bit 2  the list is reordered by an order file holding the names
//           bit 3  little free memory: the index moves one entry at a time
//           bit 4  no expanded memory: the index lives in TEMPF.$$$
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bbsdata/area_lists.h"
#include "support/descriptor_check.h"
#include "support/fuzz_input.h"
#include "support/module_rig.h"
#include "support/work_dir.h"
#include "testkit/config_writer.h"
#include "testkit/file_bytes.h"

namespace {

using namespace qbx;
using namespace qbx::fuzz;

// Positions asked for by number: the first ones and those around the end.
constexpr int32_t ProbedPositions = 48;
// Each name costs up to two scans of the whole index (65,535 entries at most).
constexpr std::size_t MaxNames = 3;
constexpr uint32_t ListTime = (44u << 25) | (5u << 21) | (6u << 16) | (10u << 11) | (30u << 5);  // 2024-05-06 10:30

struct Harness {
    WorkDir dir{"area-list"};
    std::string config;

    Harness() {
        testkit::ConfigSpec plan;
        plan.dataDir = "C:\\";
        MainConfig m = testkit::MakeMainConfig(plan);
        config.assign(m.Bytes.begin(), m.Bytes.end());
        std::filesystem::current_path(dir.Path());
    }
};

Harness& TheHarness() {
    static Harness h;
    return h;
}

std::vector<CountedString> Names(std::string_view text) {
    std::vector<CountedString> names;
    while (!text.empty() && names.size() < MaxNames) {
        std::size_t nl = text.find('\n');
        names.emplace_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return names;
}

void Probe(AreaLists& areas, AreaKind kind, const std::vector<CountedString>& names) {
    int32_t count = areas.Count(kind);
    for (int32_t p = 0; p <= std::min(count + 1, ProbedPositions); ++p) areas.AreaAt(p, kind);
    for (int32_t p = std::max(ProbedPositions, count - 2); p <= count + 1; ++p) areas.AreaAt(p, kind);
    for (const CountedString& name : names) {
        if (const AreaRecord* a = areas.FindArea(name, kind)) {
            // What a caller takes from the record it was given.
            CountedString taken = a->FilesPath();
            taken.Append(a->Title().View()).Append(a->DataPath().View());
        }
        areas.FindIndexPosition(name, kind);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    DescriptorCheck descriptors;
    FuzzInput in(data, size, 3);
    uint8_t options = in.Byte(2, 0);
    AreaKind kind = (options & 0x02) != 0 ? MessageAreas : FileAreas;
    std::string stem = kind == MessageAreas ? "SUBBOARD" : "FILEDIR";
    std::string_view queries = in.PartOrEmpty(2);
    if (!queries.empty()) queries.remove_prefix(1);
    std::vector<CountedString> names = Names(queries);

    h.dir.ClearFiles();
    h.dir.Write("CONFIG.SL2", h.config);
    h.dir.Write(stem + ".SL2", in.PartOrEmpty(0));
    testkit::SetFileDosTime(h.dir / (stem + ".SL2"), ListTime);
    if (auto index = in.Part(1)) {
        h.dir.Write(stem + ".SQX", *index);
        testkit::SetFileDosTime(h.dir / (stem + ".SQX"), (options & 0x01) != 0 ? ListTime - (1u << 5) : ListTime);
    }
    bool ordered = (options & 0x04) != 0;
    if (ordered) h.dir.Write("ORDER.TXT", queries);

    {
        ModuleRig rig(h.dir.Path().string(), (options & 0x10) != 0 ? 0 : 64);
        if ((options & 0x08) != 0) rig.heap.SetLargestFreeBlock(4096 + 20);
        rig.StartUp();
        rig.RunToEnd([&] {
            if (!rig.config.LoadBbsConfig(config_flags::Config)) return;
            if (!rig.areas.LoadAreaList(kind, ordered ? CountedString("C:\\ORDER.TXT") : CountedString())) return;
            Probe(rig.areas, kind, names);
            if (kind == FileAreas) {
                for (const CountedString& name : names) {
                    uint8_t attribute = name.Empty() ? 0 : static_cast<uint8_t>(name[0]);
                    rig.areas.RefreshIndexEntry(name, attribute, static_cast<uint32_t>(name.Length()) * 0x01010101u);
                    rig.areas.AreaAt(1, kind);
                }
            }
            rig.areas.CloseAreaList(kind);
            if (!rig.areas.LoadAreaList(kind, CountedString())) return;
            Probe(rig.areas, kind, names);
        });
    }
    descriptors.Verify();
    return 0;
}
