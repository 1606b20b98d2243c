/*
 * Turns one file entry into list text. WriteEntry first chooses between writing each line straight
 * to the output file and gathering the lines; Lines then looks the file up, builds the first line
 * and passes the description on to be wrapped and indented. Gathered lines go through Emit, which
 * formats them for the list and the master list. The gathering fields are reused from entry to
 * entry, so they are reset before Lines runs. A lookup that fails leaves by an exception before
 * any line of that entry is written.
 */
#include "driver/files_bbs_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbsconfig/string_helpers.h"
#include "driver/advice.h"
#include "platform/files/dos_errors.h"
#include "platform/runtime/dos_time.h"
#include "driver/program_end.h"

namespace qbx {
namespace {
constexpr std::string_view kIndent = "                                 ";  // 33 spaces
}

CountedString FilesBbsWriter::PadName(const CountedString& text, uint8_t width) {
    CountedString s = text;
    s.CutTo(width);
    while (s.Length() < width) s.Append(' ');
    for (std::size_t i = 0; i < s.Length(); ++i)
        if (s[i] == '\0') s[i] = ' ';
    return s;
}

// Pads a single digit only: 7 gives "07", while a year such as 1980 passes through whole.
CountedString FilesBbsWriter::TwoDigits(uint16_t n) {
    std::string s = std::to_string(n);
    if (s.size() == 1) s = "0" + s;
    return CountedString(s);
}

CountedString FilesBbsWriter::FileDateText(uint32_t packed) {
    uint32_t date = packed >> 16;
    // The high word holds the year since 1980 in its top 7 bits, then 4 bits of month and 5 of
    // day: 586Fh gives 44, 3 and 15, shown as 03-15-2024.
    auto year = static_cast<uint16_t>(1980 + (date >> 9));
    auto month = static_cast<uint16_t>((date >> 5) & 0x0F);
    auto day = static_cast<uint16_t>(date & 0x1F);
    CountedString s = TwoDigits(month);
    s.Append("-").Append(TwoDigits(day).View()).Append("-").Append(TwoDigits(year).View());
    return s;
}

bool FilesBbsWriter::IsPlainFileName(const CountedString& name) { return IsPlainFileName(name.View()); }

bool FilesBbsWriter::IsPlainFileName(std::string_view n) {
    if (n.empty() || n == "." || n == "..") return false;
    return std::none_of(n.begin(), n.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

void FilesBbsWriter::OutputFailed(uint16_t code) {
    TextFile& out = state_.OutputFile;
    std::string where = out.Name();
    if (!out.TargetPath().empty() && out.TargetPath() != where) where += " (" + out.TargetPath() + ")";
    where += ": ";
    where += out.Cause(code);
    if (out.UnderTemporaryName()) where += "; the previous list is kept";
    out.Discard();
    console_.ErrorMessage("Error creating file");
    console_.ErrorMessage(std::string(kMessagePrefix) + where);
    if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
    // The run ends as the operator asked, with a list not written.
    Halt(3);
}

void FilesBbsWriter::LookupFailed(const FileFacts& facts) {
    // What the entry gathered goes with the list.
    leftOut_ = 0;
    missing_ = 0;
    // path_ still holds the full name that Lines has just looked up. The throw also keeps Lines
    // from going on with facts that are not known.
    throw LookupFailure{path_, facts.code, files_.Files().LookupError()};
}

void FilesBbsWriter::WriteContinuation(std::string_view text) {
    if (gathering_) {
        // The strings stay allocated between entries and moreCount_ alone says how many belong to
        // this one; those beyond it are left from a longer entry.
        if (moreCount_ == more_.size()) more_.emplace_back();
        more_[moreCount_++].assign(text.substr(0, CountedString::Max));
        return;
    }
    char line[kIndent.size() + CountedString::Max];
    text = text.substr(0, CountedString::Max);
    kIndent.copy(line, kIndent.size());
    text.copy(line + kIndent.size(), text.size());
    state_.OutputFile.WriteLn(std::string_view(line, kIndent.size() + text.size()));
}

namespace {

// The entry's first line is built in one buffer: name, size, date, description.
struct LineBuffer {
    // Room for the name, a size of up to 20 digits, the date and the longest description, with the
    // spaces between. The Put methods do not check against it, so a wider column needs a larger
    // sum here.
    char data[12 + 1 + 20 + 1 + 12 + 1 + CountedString::Max];
    std::size_t size = 0;
    void Put(char c) { data[size++] = c; }
    void Put(std::string_view s) {
        std::memcpy(data + size, s.data(), s.size());
        size += s.size();
    }
    // A number of at least `width` characters, right-aligned (as "%*lld").
    void PutNumber(long long v, std::size_t width) { size += PutRightAligned(v, width, data + size); }
    // As TwoDigits: at least two digits.
    void PutTwoDigits(uint32_t v) {
        if (v < 10) Put('0');
        PutNumber(v, 1);
    }
    std::string_view View() const { return {data, size}; }
};

}  // namespace

void FilesBbsWriter::EndOfExtended() {
    if (gathering_) {
        extended_ = true;
        return;
    }
    state_.OutputFile.WriteLn();
}

void FilesBbsWriter::WriteEntry(const FileEntry& entry) {
    // An active master list needs the entry's lines a second time, so even a classic list is
    // gathered then.
    gathering_ = style_ != ListStyle::Classic || (master_ != nullptr && master_->Active());
    if (!gathering_) {
        Lines(entry);
        return;
    }
    moreCount_ = 0;
    extended_ = false;
    Lines(entry);
    Emit(entry);
}

bool FilesBbsWriter::Format(ListStyle style, const FileEntry& entry, std::string& text) {
    text.clear();
    if (style == ListStyle::Classic) {
        text.append(first_).append("\r\n");
        for (std::size_t i = 0; i < moreCount_; ++i) text.append(kIndent).append(more_[i]).append("\r\n");
        if (extended_) text.append("\r\n");
        return true;
    }
    ListEntry e;
    e.name = entry.FileNameView();
    e.onDisk = facts_.found;
    e.size = facts_.size;
    e.time = facts_.time;
    e.description = TrimmedSpaces(entry.DescriptionView());
    // These point into more_, so the entry is good only until the next one is gathered.
    e.lines = more_.data();
    e.lineCount = moreCount_;
    return styled_.Append(style, e, text);
}

void FilesBbsWriter::Emit(const FileEntry& entry) {
    const bool kept = Format(style_, entry, text_);
    if (kept)
        state_.OutputFile.Write(text_);
    else
        ++leftOut_;
    if (master_ == nullptr || !master_->Keeps(facts_.found, facts_.time)) return;
    // With one layout for both, the text made for the list serves the master list too, and an
    // entry that layout leaves out reaches neither.
    if (masterStyle_ == style_) {
        if (kept) master_->AddEntry(text_);
    } else if (Format(masterStyle_, entry, masterText_)) {
        master_->AddEntry(masterText_);
    }
}

void FilesBbsWriter::Lines(const FileEntry& entry) {
    const std::string_view name = entry.FileNameView();
    FileFacts facts;
    // A name that is not plain is not looked up and keeps the default facts: it counts as missing,
    // and its first line shows size 0 and 00-00-1980.
    if (IsPlainFileName(name)) {
        path_.assign(state_.FilesPath.View());
        path_.append(name);
        facts = files_.LookUp(path_);
        if (facts.Failed()) [[unlikely]] LookupFailed(facts);
    }
    missing_ += facts.found ? 0 : 1;
    // The name padded to 12 (a NUL shows as a space), the size in 8, the date, the
    // one-line description without its outer spaces.
    LineBuffer line;
    for (char c : name) line.Put(c == '\0' ? ' ' : c);
    for (std::size_t i = name.size(); i < 12; ++i) line.Put(' ');
    line.Put(' ');
    line.PutNumber(static_cast<long long>(facts.size), 8);
    line.Put(' ');
    const uint32_t date = facts.time >> 16;
    line.PutTwoDigits((date >> 5) & 0x0F);
    line.Put('-');
    line.PutTwoDigits(date & 0x1F);
    line.Put('-');
    line.PutTwoDigits(1980 + (date >> 9));
    line.Put(' ');
    line.Put(TrimmedSpaces(entry.DescriptionView()));
    if (gathering_) {
        if (style_ == ListStyle::Classic || masterStyle_ == ListStyle::Classic) first_.assign(line.View());
        facts_ = facts;
    } else {
        state_.OutputFile.WriteLn(line.View());
    }

    if (entry.ExtendedDescription() != 0) {
        DescriptionText* text = descriptions_.LoadDescription(entry.ExtendedDescription());
        // Without its text the entry ends after the first line, with no closing blank line and no
        // fall back to the two short lines.
        if (text == nullptr) return;
        for (uint32_t i = 1; i <= text->LineCount(); ++i) {
            CountedString s = descriptions_.DescriptionLine(*text, i);
            if (s == "0") continue;
            WriteDescriptionText(entry, s.View(), 44);
        }
        descriptions_.ReleaseDescription(text);
        EndOfExtended();
        return;
    }
    const std::string_view line1 = entry.Line1View();
    if (line1.empty()) return;
    // The first short line decides for both: when it is empty or equals the one-line description,
    // the second is not written either.
    if (entry.DescriptionView() == line1) return;
    WriteDescriptionText(entry, line1, 55);
    const std::string_view line2 = entry.Line2View();
    if (!line2.empty()) WriteDescriptionText(entry, line2, 55);
}

void FilesBbsWriter::WriteDescriptionLine(const FileEntry& entry, const CountedString& text, uint8_t width) {
    WriteDescriptionText(entry, text.View(), width);
}

void FilesBbsWriter::WriteDescriptionText(const FileEntry& entry, std::string_view text, uint8_t width) {
    std::string_view l = TrimmedSpaces(text);
    const std::string_view d = entry.DescriptionView();
    const std::string_view t = TrimmedSpaces(d);
    if (l.size() > width) {
        std::string_view head, tail;
        wrapper_.Wrap(l, width, head, tail);
        head = TrimmedSpaces(head);
        tail = TrimmedSpaces(tail);
        // A head shorter than 20 characters has no 20th to match, so it is written.
        bool differs = head.size() < 20 || static_cast<uint8_t>(head[19]) != entry.DescriptionByte20();
        // The head counts as a repeat of the one-line description when its 20th character equals
        // that description's, and is then dropped; the tail is written in either case.
        if (!head.empty() && differs) WriteContinuation(head);
        if (!tail.empty()) WriteContinuation(tail);
        return;
    }
    // Text that begins with the one-line description loses that part: "Games for DOS" after
    // "Games" leaves " for DOS". The t == l test also catches a description whose outer spaces
    // keep the search from matching. If nothing remains, a continuation line with only the indent
    // is still written.
    bool found = !d.empty() && l.find(d) != std::string_view::npos;
    if (found || t == l) l.remove_prefix(std::min(t.size(), l.size()));
    char shown[CountedString::Max];
    for (std::size_t i = 0; i < l.size(); ++i)
        shown[i] = static_cast<uint8_t>(l[i]) < 0x20 ? ' ' : l[i];
    WriteContinuation(std::string_view(shown, l.size()));
}

}  // namespace qbx
