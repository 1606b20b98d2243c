/*
 * Writes the sample BBS to disk once and takes it into memory, so that each input can start from
 * the same tree. The command file is left out of the plan and, when asked for, written afterwards
 * with one area.
 */
#include "support/fuzz_bbs.h"

#include <filesystem>

#include "testkit/command_file_writer.h"

namespace qbx::fuzz {

testkit::DemoBbsSpec FuzzBbsSpec() {
    testkit::DemoBbsSpec plan = testkit::SampleBbs();
    plan.writeCommandFile = false;
    // Room for every node record already, so no run extends the table.
    plan.nodesSize = 128 * 3;
    return plan;
}

testkit::DemoBbs WriteFuzzBbs(const std::filesystem::path& root, bool oneEntry) {
    testkit::DemoBbs bbs = testkit::WriteDemoBbs(root, FuzzBbsSpec());
    if (oneEntry) {
        for (const testkit::CommandEntry& e : bbs.commandEntries)
            if (e.areaName == ExtractedArea) testkit::WriteCommandFile(bbs.home / "QBX.CF", {e});
    }
    return bbs;
}

FuzzBbsRun::FuzzBbsRun(const std::string& harness, bool oneEntry) : dir(harness) {
    WriteFuzzBbs(dir.Path(), oneEntry);
    if (oneEntry) {
        // Removed before the image is taken, or every Reset would bring them back.
        std::filesystem::remove(dir / ExtractedList);
        std::filesystem::remove(dir / ExtractedDescriptions);
    }
    bbs = TreeImage::Take(dir.Path());
    std::filesystem::current_path(dir / HomeDir);
}

}  // namespace qbx::fuzz
