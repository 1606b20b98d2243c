#pragma once
// An area's file list (NAME.SL2: record file header, the 256-byte directory header at
// offset 12, 256-byte file entries linked into a tree) together with its extended
// description file (NAME.EDF). Both are written front to back, entries coming from a
// callback by index, so a list of millions of entries never sits in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testkit/description_file_writer.h"
#include "testkit/record_bytes.h"
#include "testkit/tree_layout.h"

namespace qbx::testkit {

inline constexpr std::size_t FileEntrySize = 256;
inline constexpr std::size_t DirectoryHeaderSize = 256;
inline constexpr int32_t FileListDataStart = 12 + 256;

struct FileSpec {
    std::string name;         // up to 12 characters (DOS 8.3)
    std::string description;  // the one-line description, up to 40
    std::string line1;        // description lines 1 and 2, up to 60 each
    std::string line2;
    ExtendedDescription extended;           // written to NAME.EDF; the entry points at it
    std::optional<int32_t> extendedRecord;  // written in the entry instead (the chain is still written)
    std::vector<BytePatch> patches;         // over the 256-byte entry, applied last
};

struct DirectoryHeaderSpec {
    uint8_t attribute = 0;
    uint32_t flags = 0;
    std::string directoryPath;       // up to 170 characters
    std::optional<int32_t> root;     // written instead of the tree's root
    std::vector<BytePatch> patches;  // over the 256-byte header (offsets within it)
};

struct FileListOptions {
    DirectoryHeaderSpec header;
    TreeShape shape = TreeShape::Balanced;
    bool scatter = false;                   // see TreeLayout
    uint16_t recordSize = FileEntrySize;    // the entries' stride: an entry cut short or padded
    int32_t dataStart = FileListDataStart;  // at least 268; zero bytes fill the gap
    HeaderOverride recordHeader;
    bool writeEdf = true;                          // false: no NAME.EDF (entries must have none)
    std::optional<std::filesystem::path> edfPath;  // default: the list's path with ".EDF"
    HeaderOverride edfHeader;
};

// The 256 bytes at file offset 12; bytes no program interprets hold PatternByte of
// their file offset.
Bytes DirectoryHeaderBytes(const DirectoryHeaderSpec& header, int32_t root);
// One entry; bytes not interpreted hold PatternByte of their offset in the entry.
Bytes FileEntryBytes(const FileSpec& file, TreeLinks links, int32_t extendedRecord);

// Called once per entry, in record order (which differs from index order when the
// layout scatters).
using FileSource = std::function<FileSpec(std::size_t index)>;

// The entries are given in their in-order sequence; gives the layout, which tells
// each entry's record number.
TreeLayout WriteFileList(const std::filesystem::path& listPath, std::size_t count, const FileSource& entryAt,
                         const FileListOptions& options = {});
TreeLayout WriteFileList(const std::filesystem::path& listPath, const std::vector<FileSpec>& files,
                         const FileListOptions& options = {});

std::filesystem::path DescriptionFilePathFor(const std::filesystem::path& listPath);

}  // namespace qbx::testkit
