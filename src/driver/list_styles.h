#pragma once
// The layouts other readers of FILES.BBS take, made from an entry as the classic layout
// gives it: its name, the file's size and date, its one-line description and the further
// lines the classic layout writes. Every layout but the classic one has CR LF line ends,
// no header, trailer or empty line between entries, the name in 12 columns, and every
// description line wrapped at spaces to at most 45 characters, so that no reader cuts
// one; the first line always carries text.
//
//   BAR    NAME........  [0]  first line          (text at column 20)
//                                         | more  (text at column 34; "| " alone for an
//                                                  empty line)
//   PLAIN  NAME........ first line                (column 14; further lines at 14;
//                                                  empty lines left out)
//   DATED  NAME........      SIZE  MM-DD-YY  first line   (size ends at column 22, in
//                                                  K, M or G where bytes do not fit; the
//                                                  date at 25 to 32, text at 35; further
//                                                  lines at 35; empty lines left out; a
//                                                  file not on disk has no date and is
//                                                  left out)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "platform/runtime/counted_string.h"

namespace qbx {

struct ListEntry {
    std::string_view name;          // as stored
    bool onDisk = false;
    int64_t size = 0;
    uint32_t time = 0;              // packed DOS date and time
    std::string_view description;   // the one-line description, trimmed
    // The further lines as the classic layout writes them, without their indent; an
    // empty one is an empty description line.
    const std::string* lines = nullptr;
    std::size_t lineCount = 0;
};

class StyledEntries {
public:
    static constexpr std::size_t Width = 45;

    // Appends the entry in the style; false when the style leaves it out (DATED, a
    // file not on disk).
    bool Append(ListStyle style, const ListEntry& entry, std::string& out);

    // A line cut into pieces of at most Width characters, at spaces where it can be;
    // an empty line gives one empty piece.
    static void Wrap(std::string_view line, std::vector<std::string_view>& pieces);

private:
    std::vector<std::string_view> pieces_;
    std::vector<std::string_view> wrapped_;
};

}  // namespace qbx
