#pragma once
// The BBS the whole-program harnesses run on: the test kit's sample BBS (areas GAMES,
// UTILS and UPLOADS) in a tree whose root stands for drive C:, the program started in
// its home directory BBS/.
#include <filesystem>
#include <string>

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

}  // namespace qbx::fuzz
