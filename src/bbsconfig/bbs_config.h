#pragma once
// Finding, checking and reading CONFIG.SL2; the node table (NODES.SL2) and the chat
// table (CHAT.SL2), each extended to hold a record for every node.
#include <array>
#include <cstdint>

#include "bbsconfig/main_config.h"
#include "bbsconfig/multitasker.h"
#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/environment.h"
#include "records/record_file.h"

namespace qbx {

namespace config_flags {
inline constexpr uint8_t Config = 1;
inline constexpr uint8_t Nodes = 2;
inline constexpr uint8_t Chat = 4;
}  // namespace config_flags

class BbsConfig {
public:
    BbsConfig(DosFiles& files, RecordFiles& records, Multitasker& multitasker, const Environment& env,
              Console& console)
        : files_(files), records_(records), multitasker_(multitasker), env_(env), console_(console) {}
    // The files still open when the program ends (a mode that ends the run leaves
    // them open) are closed here, so no descriptor outlives the program object.
    ~BbsConfig() { CloseBbsFiles(); }
    BbsConfig(const BbsConfig&) = delete;
    BbsConfig& operator=(const BbsConfig&) = delete;

    void InitBbsConfig();
    // False when the configuration cannot be used: not found, or (VersionMismatched)
    // of another version, which is told and cannot be run with.
    bool LoadBbsConfig(uint8_t flags);
    void SaveMainConfig();
    void CloseBbsFiles();
    // Tells that CONFIG.SL2 is of another version and closes the BBS's files.
    void VersionMismatch();
    // The last load found CONFIG.SL2 of another version.
    bool VersionMismatched = false;

    void ReadMainConfig();
    int32_t NodeRecordCount();
    void ReadNodeRecord(uint8_t* buffer, int32_t n);
    int32_t ChatRecordCount();

    MainConfig Main;
    CountedString BbsDir;
    BoundFile ConfigFile, NodeFile, ChatFile;
    bool ConfigOpen = false, NodesOpen = false, ChatOpen = false;
    std::array<uint8_t, 128> NodeRecord{};
    // What the last load could not open: the DOS name and code; an empty name when no
    // CONFIG.SL2 was found at all.
    std::string MissingFile;
    uint16_t MissingCode = 0;

private:
    bool FoundConfig(uint32_t& size);
    void Release(BoundFile& file);
    // Read and write, or read only when the program may only read the file; `writable`
    // says which.
    bool OpenExisting(BoundFile& file, const std::string& name, uint16_t* code = nullptr, bool* writable = nullptr);
    // Extends the node table to a record for every node, where the run may write it.
    // False when it stays short.
    bool ExtendNodeTable(bool writable);
    int64_t SizeOf(BoundFile& file);
    // Makes a table of `recordSize`-byte records hold records 0 to `last`, the new ones
    // (and a partial one at its end) empty.
    void ExtendTable(BoundFile& file, uint16_t recordSize, int32_t last);

    DosFiles& files_;
    RecordFiles& records_;
    Multitasker& multitasker_;
    const Environment& env_;
    Console& console_;
};

}  // namespace qbx
