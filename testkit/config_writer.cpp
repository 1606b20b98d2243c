/*
 * Writes configuration and node files filled with PatternByte(offset). MakeMainConfig must lay the
 * pattern before it sets the fields, or it would overwrite them; WriteConfig then fits the record
 * to the requested file size.
 */
#include "testkit/config_writer.h"

#include <stdexcept>

#include "testkit/file_bytes.h"
#include "testkit/record_bytes.h"

namespace qbx::testkit {

MainConfig MakeMainConfig(const ConfigSpec& plan) {
    MainConfig c;
    for (std::size_t i = 0; i < MainConfig::Size; ++i) c.Bytes[i] = PatternByte(i);
    c.SetNodeNumber(plan.nodeNumber);
    c.SetNodeCount(plan.nodeCount);
    c.SetConfigVersion(plan.version);
    PutText(&c.Bytes[155], 45, plan.dataDir, "DataDir");
    PutText(&c.Bytes[201], 85, plan.chatDir, "ChatDir");
    c.SetWaitMethod(plan.waitMethod);
    PutText(&c.Bytes[5800], 57, plan.messageOrderFile, "MessageOrderFile");
    PutText(&c.Bytes[5861], 60, plan.fileOrderFile, "FileOrderFile");
    return c;
}

void WriteConfig(const std::filesystem::path& path, const ConfigSpec& plan) {
    MainConfig c = MakeMainConfig(plan);
    Bytes bytes(plan.fileSize);
    // A smaller fileSize cuts the record short; a larger one continues the pattern with offsets
    // counted from the start of the file.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < MainConfig::Size ? c.Bytes[i] : PatternByte(i);
    WriteFileBytes(path, bytes);
}

void WriteNodes(const std::filesystem::path& path, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(i);
    WriteFileBytes(path, bytes);
}

}  // namespace qbx::testkit
