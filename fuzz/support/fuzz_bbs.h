#pragma once
// The BBS the whole-program harnesses run on: the test kit's sample BBS (areas GAMES,
// UTILS and UPLOADS) in a tree whose root stands for drive C:, the program started in
// its home directory BBS/.
#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/work_dir.h"
#include "testkit/demo_bbs.h"

namespace qbx::fuzz {

inline constexpr const char* HomeDir = "BBS";
// The area the extraction harness fills from its input, and where its files lie.
inline constexpr const char* ExtractedArea = "GAMES";
inline constexpr const char* ExtractedList = "BBS/DIRS/GAMES.SL2";
inline constexpr const char* ExtractedDescriptions = "BBS/DIRS/GAMES.EDF";
inline constexpr const char* CommandFile = "BBS/QBX.CF";

testkit::DemoBbsSpec FuzzBbsSpec();
// Writes the sample BBS under `root`; with `oneEntry`, QBX.CF names only the extracted
// area, else there is no QBX.CF.
testkit::DemoBbs WriteFuzzBbs(const std::filesystem::path& root, bool oneEntry);

// A whole-program harness: the BBS written once in its work directory and laid down
// again before every input, and the program started in its home. With `oneEntry`,
// the extracted area's file list and descriptions are the input's, so the image
// holds none.
struct FuzzBbsRun {
    FuzzBbsRun(const std::string& harness, bool oneEntry);
    // Every file back as written, before an input's own files go in.
    void Reset() const {
        dir.ClearFiles();
        bbs.Lay(dir.Path());
    }

    WorkDir dir;
    TreeImage bbs;
    ProgramRunner runner{dir.Path().string()};
};

}  // namespace qbx::fuzz
