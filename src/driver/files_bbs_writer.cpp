#include "driver/files_bbs_writer.h"

#include <cstdio>
#include <cstring>

#include "bbsconfig/string_helpers.h"
#include "platform/dos_errors.h"
#include "platform/dos_time.h"
#include "platform/program_exit.h"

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

CountedString FilesBbsWriter::TwoDigits(uint16_t n) {
    std::string s = std::to_string(n);
    if (s.size() == 1) s = "0" + s;
    return CountedString(s);
}

CountedString FilesBbsWriter::FileDateText(uint32_t packed) {
    uint32_t date = packed >> 16;
    auto year = static_cast<uint16_t>(1980 + (date >> 9));
    auto month = static_cast<uint16_t>((date >> 5) & 0x0F);
    auto day = static_cast<uint16_t>(date & 0x1F);
    CountedString s = TwoDigits(month);
    s.Append("-").Append(TwoDigits(day).View()).Append("-").Append(TwoDigits(year).View());
    return s;
}

bool FilesBbsWriter::IsPlainFileName(const CountedString& name) {
    std::string_view n = name.View();
    if (n.empty() || n == "." || n == "..") return false;
    return n.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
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
    console_.ErrorMessage(where);
    Halt(1);
}

void FilesBbsWriter::CheckOutput() {
    if (uint16_t code = state_.OutputFile.IOResult(); code != 0) OutputFailed(code);
}

void FilesBbsWriter::WriteContinuation(std::string_view text) {
    state_.OutputFile.Write(kIndent);
    state_.OutputFile.WriteLn(text);
    CheckOutput();
}

void FilesBbsWriter::WriteEntry(const FileEntry& entry) {
    CountedString name = entry.FileName();
    FileFacts facts;
    if (IsPlainFileName(name)) {
        path_.assign(state_.FilesPath.View());
        path_.append(name.View());
        facts = files_.LookUp(path_);
    }
    CountedString description = entry.Description();
    TrimSpaces(description);

    char head[64];
    int n = std::snprintf(head, sizeof head, " %8lld ", static_cast<long long>(facts.size));
    CountedString padded = PadName(name, 12);
    CountedString date = FileDateText(facts.time);
    state_.OutputFile.Write(padded.View());
    state_.OutputFile.Write(std::string_view(head, static_cast<std::size_t>(n)));
    state_.OutputFile.Write(date.View());
    state_.OutputFile.Write(" ");
    state_.OutputFile.WriteLn(description.View());
    CheckOutput();

    if (entry.ExtendedDescription() != 0) {
        DescriptionText* text = descriptions_.LoadDescription(entry.ExtendedDescription());
        if (text == nullptr) return;
        for (uint32_t i = 1; i <= text->LineCount(); ++i) {
            CountedString s = descriptions_.DescriptionLine(*text, i);
            if (s == "0") continue;
            WriteDescriptionLine(entry, s, 44);
        }
        descriptions_.ReleaseDescription(text);
        state_.OutputFile.WriteLn();
        CheckOutput();
        return;
    }
    CountedString line1 = entry.Line1();
    if (line1.Empty()) return;
    if (entry.Description() == line1) return;
    WriteDescriptionLine(entry, line1, 55);
    CountedString line2 = entry.Line2();
    if (!line2.Empty()) WriteDescriptionLine(entry, line2, 55);
}

void FilesBbsWriter::WriteDescriptionLine(const FileEntry& entry, const CountedString& text, uint8_t width) {
    CountedString l = text;
    TrimSpaces(l);
    CountedString d = entry.Description();
    CountedString t = d;
    TrimSpaces(t);
    if (l.Length() > width) {
        CountedString head, tail;
        wrapper_.WrapText(l, width, head, tail);
        TrimSpaces(head);
        TrimSpaces(tail);
        // A head shorter than 20 characters has no 20th to match, so it is written.
        bool differs = head.Length() < 20 || static_cast<uint8_t>(head[19]) != entry.DescriptionByte20();
        if (!head.Empty() && differs) WriteContinuation(head.View());
        if (!tail.Empty()) WriteContinuation(tail.View());
        return;
    }
    bool found = !d.Empty() && l.View().find(d.View()) != std::string_view::npos;
    if (found || t == l) l.Erase(0, t.Length());
    for (std::size_t i = 0; i < l.Length(); ++i)
        if (static_cast<uint8_t>(l[i]) < 0x20) l[i] = ' ';
    WriteContinuation(l.View());
}

}  // namespace qbx
