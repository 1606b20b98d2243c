/*
 * Lays out one list entry as text: the description is cut into pieces, the first goes beside the
 * name and the rest go on indented lines, and the whole entry reaches the sink in a single write.
 */
#include "driver/wrapped_layout.h"

#include "bbsconfig/string_helpers.h"
#include "ui/text_wrapper.h"

namespace qbx {

void WrappedLayout::Wrap(std::string_view line, std::vector<std::string_view>& pieces) {
    std::string_view s = TrimmedSpaces(line);
    if (s.empty()) {
        pieces.push_back(s);
        return;
    }
    // A line of exactly 45 characters skips the loop and stays one piece.
    while (s.size() > Width) {
        std::string_view head, tail;
        TextWrapper::Wrap(s, Width, head, tail);
        head = TrimmedSpaces(head);
        // An empty piece stands for an empty input line, so a long line must not yield one.
        if (!head.empty()) pieces.push_back(head);
        s = TrimmedSpaces(tail);
    }
    if (!s.empty()) pieces.push_back(s);
}

bool WrappedLayout::AddEntry(const ListEntry& entry) {
    // The first line always carries text: an empty one gives way to the next line
    // that has some.
    const std::span<const std::string_view> lines = entry.lines;
    std::string_view first = TrimmedSpaces(entry.description);
    // An index no line has, so nothing is skipped below unless a line moves up.
    std::size_t movedUp = lines.size();
    if (first.empty()) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!TrimmedSpaces(lines[i]).empty()) {
                first = lines[i];
                movedUp = i;
                break;
            }
        }
    }
    if (first.empty()) first = "-";

    wrapped_.clear();
    Wrap(first, wrapped_);
    pieces_.clear();
    for (std::size_t i = 1; i < wrapped_.size(); ++i) pieces_.push_back(wrapped_[i]);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == movedUp) continue;
        Wrap(lines[i], pieces_);
    }

    text_.clear();
    const std::string_view name = entry.name.substr(0, 12);
    for (char c : name) text_ += c == '\0' ? ' ' : c;
    // The cut to 12 keeps this subtraction from wrapping; a name of 8 characters gets 4 spaces.
    text_.append(12 - name.size(), ' ');
    AppendColumns(entry, text_);
    text_ += wrapped_.front();
    text_ += "\r\n";
    const bool keepEmpty = KeepsEmptyLines();
    for (std::string_view piece : pieces_) {
        if (piece.empty() && !keepEmpty) continue;
        text_ += Indent();
        text_ += piece;
        text_ += "\r\n";
    }
    out_.Write(text_);
    return true;
}

}  // namespace qbx
