/*
 * Turns a file record into the entry the formats print. Make looks the file up, then AddText
 * shapes each description text and AddLine packs the results end to end into one buffer, with the
 * end offsets kept beside it. The views handed out are cut from that buffer last. A failed lookup
 * throws before the previous entry is touched.
 */
#include "driver/list_entry_maker.h"

#include <algorithm>

#include "bbsconfig/string_helpers.h"
#include "ui/text_wrapper.h"

namespace qbx {

bool ListEntryMaker::IsPlainFileName(std::string_view n) {
    if (n.empty() || n == "." || n == "..") return false;
    return std::none_of(n.begin(), n.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

void ListEntryMaker::LookupFailed(const FileFacts& facts) {
    throw LookupFailure{path_, facts.code, files_.Files().LookupError()};
}

void ListEntryMaker::AddLine(std::string_view text, bool shown) {
    text = text.substr(0, CountedString::Max);
    // Growing may move the buffer, so only offsets are kept while lines are being added.
    if (used_ + text.size() > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + CountedString::Max));
    char* to = text_.data() + used_;
    // The cast keeps bytes from 0x80 up as they are: as a signed char they would be negative and
    // turn into spaces.
    if (shown)
        for (char c : text) *to++ = static_cast<uint8_t>(c) < 0x20 ? ' ' : c;
    else
        text.copy(to, text.size());
    used_ += text.size();
    ends_.push_back(used_);
}

const ListEntry& ListEntryMaker::Make(const FileEntry& record, std::string_view filesPath) {
    const std::string_view name = record.FileNameView();
    FileFacts facts;
    if (IsPlainFileName(name)) {
        path_.assign(filesPath);
        path_.append(name);
        facts = files_.LookUp(path_);
        if (facts.Failed()) [[unlikely]] LookupFailed(facts);
    }
    used_ = 0;
    ends_.clear();
    entry_.name = name;
    entry_.onDisk = facts.found;
    entry_.size = facts.size;
    entry_.time = facts.time;
    entry_.description = TrimmedSpaces(record.DescriptionView());
    entry_.extended = false;

    // A record with an extended description never falls back to its two description lines, even
    // when the text cannot be loaded.
    if (record.ExtendedDescription() != 0) {
        if (DescriptionText* text = descriptions_.LoadDescription(record.ExtendedDescription())) {
            for (uint32_t i = 1; i <= text->LineCount(); ++i) {
                CountedString s = descriptions_.DescriptionLine(*text, i);
                if (s == "0") continue;
                AddText(record, s.View(), 44);
            }
            // AddLine has copied the bytes by now, so nothing in the entry refers to the released
            // text.
            descriptions_.ReleaseDescription(text);
            entry_.extended = true;
        }
    } else if (const std::string_view line1 = record.Line1View();
               !line1.empty() && record.DescriptionView() != line1) {
        AddText(record, line1, 55);
        if (const std::string_view line2 = record.Line2View(); !line2.empty()) AddText(record, line2, 55);
    }
    views_.clear();
    // Ends of 5 and 12 give the views 0 to 5 and 5 to 12.
    for (std::size_t i = 0, at = 0; i < ends_.size(); at = ends_[i++]) views_.emplace_back(text_.data() + at, ends_[i] - at);
    entry_.lines = views_;
    return entry_;
}

// One description text as one or two further lines: wrapped once where it is too long
// (a head that repeats the one-line description at its 20th character is left out),
// else without a start that repeats the one-line description, control bytes as spaces.
void ListEntryMaker::AddText(const FileEntry& record, std::string_view text, uint8_t width) {
    std::string_view l = TrimmedSpaces(text);
    const std::string_view d = record.DescriptionView();
    const std::string_view t = TrimmedSpaces(d);
    if (l.size() > width) {
        std::string_view head, tail;
        TextWrapper::Wrap(l, width, head, tail);
        head = TrimmedSpaces(head);
        tail = TrimmedSpaces(tail);
        // A head shorter than 20 characters has no 20th to match, so it is written.
        bool differs = head.size() < 20 || static_cast<uint8_t>(head[19]) != record.DescriptionByte20();
        if (!head.empty() && differs) AddLine(head);
        if (!tail.empty()) AddLine(tail);
        return;
    }
    bool found = !d.empty() && l.find(d) != std::string_view::npos;
    // With the description "Disk tool", the line "Disk tool v2" loses 9 characters and leaves "
    // v2"; a line equal to it becomes an empty line, which is still added.
    if (found || t == l) l.remove_prefix(std::min(t.size(), l.size()));
    AddLine(l, true);
}

}  // namespace qbx
