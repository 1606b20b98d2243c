#pragma once
// Extended descriptions: a chain of text records in the directory's .EDF, joined and
// split into lines at carriage returns, each line decoded and kept in the block store
// until the caller has written it and releases the text.
#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/file_directory.h"
#include "platform/runtime/counted_string.h"
#include "memory/block_store.h"
#include "records/record_file.h"

namespace qbx {

struct DescriptionText {
    uint32_t LineCount() const { return static_cast<uint32_t>(Lines.size()); }
    std::vector<BlockHandle> Lines;       // 0: the line is held in Unstored instead
    std::vector<std::string> Unstored;    // lines the block store could not take
    std::vector<uint32_t> UnstoredIndex;  // which line each of those is
};

class DescriptionTexts {
public:
    DescriptionTexts(RecordFiles& records, BlockStore& blocks, FileDirectory& directory)
        : records_(records), blocks_(blocks), directory_(directory) {}

    void StartUp() {}
    // The description whose chain starts at that record, or none. The text is the
    // module's own and stays valid until ReleaseDescription.
    DescriptionText* LoadDescription(int32_t first);
    CountedString DescriptionLine(const DescriptionText& text, uint32_t i);
    void ReleaseDescription(DescriptionText*& text);

private:
    void AddLine(CountedString& line);

    RecordFiles& records_;
    BlockStore& blocks_;
    FileDirectory& directory_;
    DescriptionText text_;  // reused, so loading a description allocates nothing new
    bool inUse_ = false;
    std::vector<bool> visited_;   // by record number: read in the last chain
    std::vector<int32_t> chain_;  // the records of the last chain
};

}  // namespace qbx
