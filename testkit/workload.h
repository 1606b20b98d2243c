#pragma once
// The benchmark's BBS: areas of generated files with random 8.3 names in name order,
// one-line descriptions, half of them with a three-line extended description stored
// in the space-and-dictionary coding, and every file on disk as a sparse file of a
// random size and date. The same seed gives the same bytes, so the lists the program
// writes from it can be compared by checksum across builds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/demo_bbs.h"

namespace qbx::testkit {

struct WorkloadSpec {
    std::size_t entries = 10'000;  // file entries in every area
    std::size_t areas = 1;
    TreeShape shape = TreeShape::Balanced;
    uint64_t seed = 1;
    bool filesOnDisk = true;
    bool writeCommandFile = true;
};

// `count` distinct random names of `length` characters at most (8.3 when `dotted`),
// sorted the way the BBS keeps its trees (byte order of the upper-case names).
std::vector<std::string> RandomSortedNames(std::size_t count, uint64_t seed, bool dotted);

// The file at position `index` of an area's name-ordered sequence.
DemoFile WorkloadFile(const std::string& name, std::size_t index, uint64_t seed);

DemoBbs WriteWorkload(const std::filesystem::path& root, const WorkloadSpec& plan);

// FNV-1a over a file's bytes: a checksum that needs no library and is the same on
// every machine.
uint64_t FileChecksum(const std::filesystem::path& path);

}  // namespace qbx::testkit
