#include "bbsdata/description_text.h"

#include <algorithm>

#include "bbsdata/description_coding.h"
#include "platform/runtime/little_endian.h"

namespace qbx {

void DescriptionTexts::AddLine(CountedString& line) {
    DecodeDescriptionLine(line);
    auto size = static_cast<uint32_t>(std::min<std::size_t>(256, std::max<std::size_t>(78, line.Length() + 1)));
    BlockHandle h = blocks_.NewBlock(size);
    if (h == 0) {
        // No room in the store: the line is kept in memory, so nothing is lost.
        text_.UnstoredIndex.push_back(static_cast<uint32_t>(text_.Lines.size()));
        text_.Unstored.push_back(line.Str());
        text_.Lines.push_back(0);
        return;
    }
    // Only the length byte and the characters go into the block.
    blocks_.WriteBlock(h, line.FieldBytes(), 1, static_cast<uint16_t>(line.Length() + 1));
    text_.Lines.push_back(h);
}

DescriptionText* DescriptionTexts::LoadDescription(int32_t first) {
    if (!directory_.DescriptionsUsable()) return nullptr;
    RecordFile& edf = directory_.DescriptionFile;
    if (first <= 0) return nullptr;
    int32_t count = directory_.DescriptionRecordCount(first);
    if (first > count) return nullptr;

    if (inUse_) {
        DescriptionText* old = &text_;
        ReleaseDescription(old);
    }
    text_.Lines.clear();
    text_.Unstored.clear();
    text_.UnstoredIndex.clear();
    inUse_ = true;

    CountedString pending;
    uint8_t record[256];
    // A chain reads each record once: a link back into it (a cycle) ends it, so a
    // damaged chain neither repeats its text nor runs on. Only the marks of the last
    // chain are cleared, so a load costs what its chain costs.
    for (int32_t r : chain_) visited_[static_cast<std::size_t>(r)] = false;
    chain_.clear();
    for (int32_t r = first; r >= 1;) {
        if (r > count) count = directory_.DescriptionRecordCount(r);  // another node may have appended
        if (r > count) break;
        auto at = static_cast<std::size_t>(r);
        // Marks for every record known, so that the set grows once, not record by record.
        if (at >= visited_.size())
            visited_.resize(std::max<std::size_t>(at, static_cast<std::size_t>(count)) + 1, false);
        if (visited_[at]) break;
        visited_[at] = true;
        chain_.push_back(r);
        std::fill(std::begin(record), std::end(record), 0);
        records_.ReadRecord(edf, r, record);
        std::size_t length = std::min<std::size_t>(record[1], 250);
        std::string_view chunk(reinterpret_cast<const char*>(record + 2), length);
        // Lines end at a CR; a line longer than a counted string keeps its start.
        while (!chunk.empty()) {
            std::size_t cr = chunk.find('\r');
            pending.Append(chunk.substr(0, cr));
            if (cr == std::string_view::npos) break;
            AddLine(pending);
            pending.CutTo(0);
            chunk.remove_prefix(cr + 1);
        }
        r = GetI32(record + 252);
    }
    return &text_;
}

CountedString DescriptionTexts::DescriptionLine(const DescriptionText& text, uint32_t i) {
    if (i < 1 || i > text.Lines.size()) return CountedString();
    BlockHandle h = text.Lines[i - 1];
    if (h == 0) {
        // Lines are added in order, so the index is sorted: a search, not a scan, keeps
        // a text of many lines the store could not take from costing its square.
        auto at = std::lower_bound(text.UnstoredIndex.begin(), text.UnstoredIndex.end(), i - 1);
        if (at == text.UnstoredIndex.end() || *at != i - 1) return CountedString();
        return CountedString(text.Unstored[static_cast<std::size_t>(at - text.UnstoredIndex.begin())]);
    }
    // The block holds the line as a field from its first byte on, so it is read straight
    // into the string; a handle the store does not know leaves the string empty.
    CountedString line;
    blocks_.ReadWholeBlock(h, line.FieldBytes(), sizeof line);
    return line;
}

void DescriptionTexts::ReleaseDescription(DescriptionText*& text) {
    if (text == nullptr) return;
    for (std::size_t i = text->Lines.size(); i > 0; --i) {
        if (text->Lines[i - 1] != 0) blocks_.FreeBlock(text->Lines[i - 1]);
        text->Lines[i - 1] = 0;
    }
    text->Lines.clear();
    text->Unstored.clear();
    text->UnstoredIndex.clear();
    if (text == &text_) inUse_ = false;
    text = nullptr;
}

}  // namespace qbx
