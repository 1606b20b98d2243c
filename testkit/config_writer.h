#pragma once
// CONFIG.SL2 and NODES.SL2. Every byte of the configuration that the program does not
// interpret holds PatternByte(offset), so a test can see that it is carried through.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bbsconfig/main_config.h"

namespace qbx::testkit {

struct ConfigSpec {
    int16_t nodeNumber = 1;
    int16_t nodeCount = 1;
    int16_t version = 200;
    std::string dataDir;   // up to 45 characters, a prefix ending in "\" (or empty)
    std::string chatDir;   // up to 85 characters
    uint8_t waitMethod = 0;
    std::string messageOrderFile;  // up to 57 characters
    std::string fileOrderFile;     // up to 60 characters
    // Bytes written: the record cut short, or followed by pattern bytes.
    std::size_t fileSize = MainConfig::Size;
};

// The record as the writer puts it in the file (its first 6858 bytes).
MainConfig MakeMainConfig(const ConfigSpec& plan);
void WriteConfig(const std::filesystem::path& path, const ConfigSpec& plan = {});

// A node table of `size` bytes (records of 128 bytes, a partial one allowed), filled
// with PatternByte(offset) so that the zero records the program appends show.
void WriteNodes(const std::filesystem::path& path, std::size_t size);

}  // namespace qbx::testkit
