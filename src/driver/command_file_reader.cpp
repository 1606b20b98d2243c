#include "driver/command_file_reader.h"

namespace qbx {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool Empty(std::string_view line) {
    for (char c : line)
        if (!Blank(c)) return false;
    return true;
}

// An output is a path from the root of a drive or of the host, which may hold blanks,
// or else one word that names a file (FILES.BBS, LISTS/GAMES.BBS): a line of text is
// never taken for an entry.
bool OutputPath(std::string_view path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    for (char c : path)
        if (Blank(c)) return false;
    return path.find_first_of("./\\") != std::string_view::npos;
}

// The title line of an entry that lost it: the next entry, as /CA writes one.
bool EntryAsWritten(std::string_view line) {
    std::string name, output;
    return line.size() > 2 && line[0] == ' ' && line[1] == ' ' && !Blank(line[2]) && ReadEntryLine(line, name, output);
}

}  // namespace

bool ReadEntryLine(std::string_view line, std::string& name, std::string& output) {
    std::size_t i = 0;
    while (i < line.size() && Blank(line[i])) ++i;
    const std::size_t nameStart = i;
    while (i < line.size() && !Blank(line[i])) ++i;
    const std::size_t nameEnd = i;
    while (i < line.size() && Blank(line[i])) ++i;
    std::size_t end = line.size();
    while (end > i && Blank(line[end - 1])) --end;
    std::string_view out = line.substr(i, end - i);
    if (nameEnd == nameStart || out.empty() || !OutputPath(out)) return false;
    name.assign(line.substr(nameStart, nameEnd - nameStart));
    output.assign(out);
    return true;
}

uint16_t ReadAllLines(TextFile& file, std::vector<std::string>& lines) {
    constexpr std::size_t kLongestLine = 4096;
    lines.clear();
    for (;;) {
        bool eof = true;
        if (uint16_t code = file.Eof(eof); code != 0) return code;
        if (eof) return 0;
        std::string line;
        if (uint16_t code = file.ReadLine(kLongestLine, line); code != 0) return code;
        lines.push_back(std::move(line));
    }
}

std::vector<CommandItem> ReadCommandLines(const std::vector<std::string>& lines) {
    std::vector<CommandItem> items;
    bool titleNext = false;   // the line after an entry is its title
    bool amongOthers = false;  // within lines that are no entry, the first one named
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (titleNext) {
            titleNext = false;
            if (!EntryAsWritten(line)) continue;
        }
        if (Empty(line)) {
            amongOthers = false;
            continue;
        }
        CommandItem item;
        item.line = number;
        if (ReadEntryLine(line, item.name, item.output)) {
            item.entry = true;
            items.push_back(std::move(item));
            titleNext = true;
            amongOthers = false;
            continue;
        }
        if (amongOthers) continue;
        amongOthers = true;
        item.text = line;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace qbx
