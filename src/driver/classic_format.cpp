// CLASSIC, the layout FILES.BBS has always had:
//
//   This is a FILES.BBS of the directory NAME
//
//   NAME........ SIZE.... MM-DD-YYYY one-line description
//                                    further lines (indented by 33)
//   (an empty line after the lines of an extended description)
//   N files processed.
#include <cstring>
#include <vector>

#include "driver/list_styles.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_time.h"

namespace qbx {
namespace {

constexpr std::string_view kIndent = "                                 ";  // 33 spaces

// An entry is built in one buffer, with room enough for it, and written at once.
class EntryText {
public:
    explicit EntryText(char* at) : start_(at), at_(at) {}
    void Put(char c) { *at_++ = c; }
    void Put(std::string_view s) {
        // An empty text may have no bytes at all behind it (a null data()).
        if (s.empty()) return;
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
    }
    void PutIndent() {
        std::memcpy(at_, kIndent.data(), kIndent.size());
        at_ += kIndent.size();
    }
    // A number of at least `width` characters, right-aligned (as "%*lld"); a size is
    // never negative.
    void PutNumber(uint64_t v, std::size_t width) {
        std::size_t digits = 1;
        for (uint64_t rest = v / 10; rest != 0; rest /= 10) ++digits;
        for (std::size_t i = digits; i < width; ++i) *at_++ = ' ';
        char* end = at_ + digits;
        for (char* p = end; p != at_;) {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        at_ = end;
    }
    // Two digits (a year has four).
    void PutTwoDigits(int v) {
        if (v >= 100) {
            PutNumber(static_cast<uint64_t>(v), 1);
            return;
        }
        *at_++ = static_cast<char>('0' + v / 10);
        *at_++ = static_cast<char>('0' + v % 10);
    }
    void EndLine() {
        *at_++ = '\r';
        *at_++ = '\n';
    }
    std::string_view Text() const { return {start_, static_cast<std::size_t>(at_ - start_)}; }

private:
    char* start_;
    char* at_;
};

class ClassicFormat final : public ListFormat {
public:
    explicit ClassicFormat(ListSink& out) : out_(out) {}

    void BeginArea(const ListArea& area) override {
        count_ = 0;
        std::string heading = "This is a FILES.BBS of the directory ";
        heading.append(area.name.substr(0, 8)).append("\r\n\r\n");
        out_.Write(heading);
    }

    bool AddEntry(const ListEntry& e) override {
        ++count_;
        // The name (12), a space, the size (8, or the digits a larger one has), a space,
        // the date (10), a space, the description and the line end; each further line
        // indented, at most 255 characters of it.
        const std::size_t room = 12 + 1 + 21 + 1 + 10 + 1 + e.description.size() + 2 +
                                 e.lines.size() * (kIndent.size() + CountedString::Max + 2) + 2;
        if (buffer_.size() < room) buffer_.resize(room);
        EntryText text(buffer_.data());
        // The name padded to 12 (a NUL shows as a space), the size in 8, the date, the
        // one-line description.
        for (char c : e.name) text.Put(c == '\0' ? ' ' : c);
        for (std::size_t i = e.name.size(); i < 12; ++i) text.Put(' ');
        text.Put(' ');
        text.PutNumber(e.size > 0 ? static_cast<uint64_t>(e.size) : 0, 8);
        text.Put(' ');
        const DosDateTime date = UnpackDosDateTime(e.time);
        text.PutTwoDigits(date.month);
        text.Put('-');
        text.PutTwoDigits(date.day);
        text.Put('-');
        text.PutTwoDigits(date.year);
        text.Put(' ');
        text.Put(e.description);
        text.EndLine();
        for (std::string_view line : e.lines) {
            text.PutIndent();
            text.Put(line.substr(0, CountedString::Max));
            text.EndLine();
        }
        if (e.extended) text.EndLine();
        out_.Write(text.Text());
        return true;
    }

    void EndArea() override { out_.Write(std::to_string(count_) + " files processed.\r\n"); }

private:
    ListSink& out_;
    uint32_t count_ = 0;  // the entries of the area, as the trailer counts them
    std::vector<char> buffer_;
};

}  // namespace

std::unique_ptr<ListFormat> MakeClassicFormat(ListSink& out) { return std::make_unique<ClassicFormat>(out); }

}  // namespace qbx
