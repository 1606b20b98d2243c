#include "testkit/config_writer.h"

#include <stdexcept>

#include "testkit/file_bytes.h"
#include "testkit/record_bytes.h"

namespace qbx::testkit {

MainConfig MakeMainConfig(const ConfigSpec& spec) {
    MainConfig c;
    for (std::size_t i = 0; i < MainConfig::Size; ++i) c.Bytes[i] = PatternByte(i);
    c.SetNodeNumber(spec.nodeNumber);
    c.SetNodeCount(spec.nodeCount);
    c.SetConfigVersion(spec.version);
    PutText(&c.Bytes[155], 45, spec.dataDir, "DataDir");
    PutText(&c.Bytes[201], 85, spec.chatDir, "ChatDir");
    c.SetWaitMethod(spec.waitMethod);
    PutText(&c.Bytes[5800], 57, spec.messageOrderFile, "MessageOrderFile");
    PutText(&c.Bytes[5861], 60, spec.fileOrderFile, "FileOrderFile");
    return c;
}

void WriteConfig(const std::filesystem::path& path, const ConfigSpec& spec) {
    MainConfig c = MakeMainConfig(spec);
    Bytes bytes(spec.fileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < MainConfig::Size ? c.Bytes[i] : PatternByte(i);
    WriteFileBytes(path, bytes);
}

void WriteNodes(const std::filesystem::path& path, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(i);
    WriteFileBytes(path, bytes);
}

}  // namespace qbx::testkit
