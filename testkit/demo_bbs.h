#pragma once
// A whole BBS in a directory, from a description of its areas and files: CONFIG.SL2,
// NODES.SL2, FILEDIR.SL2 with FILEDIR.SQX, each area's NAME.SL2 and NAME.EDF, the
// area's files on disk and, if asked, QBX.CF. The directory stands for drive C:, so
// the BBS's files hold DOS paths (C:\BBS\DATA\) and the program finds them through
// QUILLBOX_DRIVE_C:
//
//   root/BBS/CONFIG.SL2, QBX.CF    the BBS home: run the program here
//   root/BBS/DATA/                 DataDir: NODES.SL2, FILEDIR.SL2, FILEDIR.SQX
//   root/BBS/DIRS/                 every area's data path: NAME.SL2, NAME.EDF
//   root/FILES/NAME/               every area's files path
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/dos_time.h"
#include "testkit/area_list_writer.h"
#include "testkit/command_file_writer.h"
#include "testkit/config_writer.h"
#include "testkit/tree_layout.h"

namespace qbx::testkit {

struct DemoFile {
    std::string name;         // up to 12 characters
    std::string description;  // up to 40
    std::string line1, line2;  // up to 60 each
    std::vector<std::string> extended;  // plain lines of the extended description
    bool onDisk = true;       // false: listed but not in the files directory
    uint64_t size = 0;
    DosDateTime date{2024, 1, 15, 12, 0, 0};
};

struct DemoArea {
    std::string name;   // up to 8 characters
    std::string title;  // up to 40
    uint8_t attribute = 0;
    uint32_t flags = 0;
    std::vector<DemoFile> files;  // in the tree's in-order sequence
    // Instead of `files`, for large areas: generatedCount files made one at a time.
    std::size_t generatedCount = 0;
    std::function<DemoFile(std::size_t index)> generate;
    TreeShape shape = TreeShape::Balanced;
    bool writeFileList = true;  // false: the area has no NAME.SL2 (nor NAME.EDF)
    // The data path its area record names; empty: C:\BBS\DIRS\, where its files are
    // written whatever this says.
    std::string dataPath;
};

struct DemoBbsSpec {
    ConfigSpec config;             // its dataDir is set to C:\BBS\DATA\ when empty
    std::vector<DemoArea> areas;   // in name order, unless a test wants otherwise
    TreeShape areaShape = TreeShape::Balanced;
    IndexKind index = IndexKind::Fresh;
    std::size_t nodesSize = 256;   // bytes of NODES.SL2
    bool writeCommandFile = false; // QBX.CF in the home with an entry per area
};

struct DemoBbs {
    std::filesystem::path root;     // stands for drive C:
    std::filesystem::path home;     // root/BBS
    std::filesystem::path dataDir;  // root/BBS/DATA
    std::filesystem::path dirsDir;  // root/BBS/DIRS
    std::string driveVariable;      // QUILLBOX_DRIVE_C, to be set to root
    std::vector<CommandEntry> commandEntries;  // one per area, whether or not QBX.CF was written

    std::filesystem::path FilesDir(const std::string& areaName) const { return root / "FILES" / areaName; }
    static std::string FilesPath(const std::string& areaName) { return "C:\\FILES\\" + areaName + "\\"; }
};

inline constexpr const char* DemoDataDir = "C:\\BBS\\DATA\\";
inline constexpr const char* DemoDirsPath = "C:\\BBS\\DIRS\\";

DemoBbs WriteDemoBbs(const std::filesystem::path& root, const DemoBbsSpec& plan);

// A small BBS of a few areas with short, long, extended and missing files, for the
// demo and for tests that need something ordinary.
DemoBbsSpec SampleBbs();

}  // namespace qbx::testkit
