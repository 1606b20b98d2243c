#pragma once
// The seed inputs of every harness, made with the test kit's writers: ordinary BBS
// files and the damaged shapes the kit knows (cycles, chains past the end, short
// records, stale and cut indexes). Written by make_fuzz_seeds, never kept as files.
#include <string>
#include <vector>

namespace qbx::fuzz {

struct Seed {
    std::string name;
    std::string bytes;
};

// The harnesses by name (the part after "fuzz_"), each with its seeds.
std::vector<std::string> HarnessNames();
std::vector<Seed> SeedsFor(const std::string& harness);

}  // namespace qbx::fuzz
