// DATED: NAME........      SIZE  MM-DD-YY  first line, further lines at column 35;
// a file not on disk has no date and is not listed.
#include <cstdint>

#include "bbsconfig/string_helpers.h"
#include "driver/list_styles.h"
#include "driver/wrapped_layout.h"
#include "platform/runtime/dos_time.h"

namespace qbx {
namespace {

void AppendTwoDigits(int v, std::string& out) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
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

class DatedFormat final : public WrappedLayout {
public:
    using WrappedLayout::WrappedLayout;
    bool Lists(const ListEntry& entry) const override { return entry.onDisk; }

protected:
    void AppendColumns(const ListEntry& entry, std::string& out) const override {
        out += ' ';
        AppendSize(entry.size, out);
        out += "  ";
        const DosDateTime date = UnpackDosDateTime(entry.time);
        AppendTwoDigits(date.month, out);
        out += '-';
        AppendTwoDigits(date.day, out);
        out += '-';
        AppendTwoDigits(date.year % 100, out);
        out += "  ";
    }
    std::string_view Indent() const override { return "                                  "; }  // 34 spaces
};

}  // namespace

std::unique_ptr<ListFormat> MakeDatedFormat(ListSink& out) { return std::make_unique<DatedFormat>(out); }

}  // namespace qbx
