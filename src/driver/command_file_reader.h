#pragma once
// QBX.CF read as a person edits it. An entry is a line with the area's name and, after
// blanks (spaces or tabs), its output file — /CA writes two spaces, the name filled
// to 12 columns, two spaces and the output — and the line after it, the area's title
// (which may be empty). Empty lines between entries are passed over, and the name is
// taken whole, wherever it starts. A line where an entry should start that is none
// (no output, or words where a path belongs) is named with its number; reading picks
// up again at the next entry line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"

namespace qbx {

struct CommandItem {
    int line = 0;         // its (first) line in QBX.CF, counted from 1
    bool entry = false;   // an entry; else a line that is none, with those after it up to
                          // the next empty line or entry
    std::string name;     // the area's name as written
    std::string output;   // the output file as written, without the blanks around it
    std::string text;     // a line that is no entry, as written
};

// Whether the line is an entry's first line, and its name and output.
bool ReadEntryLine(std::string_view line, std::string& name, std::string& output);

// The entries and the lines that are none, in the file's order.
std::vector<CommandItem> ReadCommandLines(const std::vector<std::string>& lines);

// Every line of a text file open for reading (a line longer than any entry's is cut);
// the code of a read that fails.
uint16_t ReadAllLines(TextFile& file, std::vector<std::string>& lines);

}  // namespace qbx
