#include "driver/list_styles.h"

#include "bbsconfig/string_helpers.h"

namespace qbx {
namespace {

void AppendName(std::string_view name, std::string& out) {
    std::string_view n = name.substr(0, 12);
    for (char c : n) out += c == '\0' ? ' ' : c;
    out.append(12 - n.size(), ' ');
}

void AppendTwoDigits(uint32_t v, std::string& out) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

void AppendDate(uint32_t packed, std::string& out) {
    uint32_t date = packed >> 16;
    AppendTwoDigits((date >> 5) & 0x0F, out);
    out += '-';
    AppendTwoDigits(date & 0x1F, out);
    out += '-';
    AppendTwoDigits((1980 + (date >> 9)) % 100, out);
}

void AppendNumber(int64_t v, std::size_t width, std::string& out) {
    char text[32];
    out.append(text, PutRightAligned(v, width, text));
}

// The size in its 9 columns: in bytes, or where those do not fit, in K, M or G (of
// 1024, rounded up), so that the date keeps its columns.
void AppendSize(int64_t size, std::string& out) {
    constexpr int64_t kFits = 999'999'999, kFitsWithUnit = 99'999'999;
    if (size <= kFits) {
        AppendNumber(size, 9, out);
        return;
    }
    int64_t v = size;
    for (char unit : {'K', 'M', 'G', 'T'}) {
        v = v / 1024 + (v % 1024 != 0 ? 1 : 0);
        if (v <= kFitsWithUnit || unit == 'T') {
            AppendNumber(v, 8, out);
            out += unit;
            return;
        }
    }
}

}  // namespace

void StyledEntries::Wrap(std::string_view line, std::vector<std::string_view>& pieces) {
    std::string_view s = TrimmedSpaces(line);
    if (s.empty()) {
        pieces.push_back(s);
        return;
    }
    while (s.size() > Width) {
        // The last space the piece can end before, so that it holds at most Width.
        std::size_t at = s.rfind(' ', Width);
        std::string_view piece = at != std::string_view::npos && at > 0 ? TrimmedSpaces(s.substr(0, at)) : s.substr(0, Width);
        std::size_t next = at != std::string_view::npos && at > 0 ? at + 1 : Width;
        if (!piece.empty()) pieces.push_back(piece);
        s = TrimmedSpaces(s.substr(next));
    }
    if (!s.empty()) pieces.push_back(s);
}

bool StyledEntries::Append(ListStyle style, const ListEntry& entry, std::string& out) {
    if (style == ListStyle::Dated && !entry.onDisk) return false;
    const bool keepEmpty = style == ListStyle::Bar;

    // The first line always carries text: an empty one gives way to the next line
    // that has some.
    const std::string* lines = entry.lines;
    const std::size_t count = entry.lines != nullptr ? entry.lineCount : 0;
    std::string_view first = TrimmedSpaces(entry.description);
    std::size_t movedUp = count;
    if (first.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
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
    for (std::size_t i = 0; i < count; ++i) {
        if (i == movedUp) continue;
        Wrap(lines[i], pieces_);
    }

    AppendName(entry.name, out);
    const char* indent = "";
    switch (style) {
        case ListStyle::Bar:
            out += "  [0]  ";
            indent = "                               | ";  // 31 spaces
            break;
        case ListStyle::Plain:
            out += ' ';
            indent = "             ";  // 13 spaces
            break;
        case ListStyle::Dated:
            out += ' ';
            AppendSize(entry.size, out);
            out += "  ";
            AppendDate(entry.time, out);
            out += "  ";
            indent = "                                  ";  // 34 spaces
            break;
        case ListStyle::Classic: break;
    }
    out += wrapped_.front();
    out += "\r\n";
    for (std::string_view piece : pieces_) {
        if (piece.empty() && !keepEmpty) continue;
        out += indent;
        out += piece;
        out += "\r\n";
    }
    return true;
}

}  // namespace qbx
