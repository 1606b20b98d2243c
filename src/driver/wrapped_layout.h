#pragma once
// The layout other readers of FILES.BBS take, which BAR, PLAIN and DATED share: CR LF
// line ends, no header, trailer or empty line between entries, the name in 12 columns,
// and every description line wrapped at spaces to at most 45 characters, so that no
// reader cuts one; the first line always carries text (an empty one gives way to the
// next line that has some, else "-").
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
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driver/list_format.h"

namespace qbx {

class WrappedLayout : public ListFormat {
public:
    static constexpr std::size_t Width = 45;

    explicit WrappedLayout(ListSink& out) : out_(out) {}
    bool AddEntry(const ListEntry& entry) final;

    // A line cut into pieces of at most Width characters, at spaces where it can be
    // (the text wrapper's rule); an empty line gives one empty piece.
    static void Wrap(std::string_view line, std::vector<std::string_view>& pieces);

protected:
    // What stands between the name (in its 12 columns) and the first line's text.
    virtual void AppendColumns(const ListEntry& entry, std::string& out) const = 0;
    // What stands before each further line.
    virtual std::string_view Indent() const = 0;
    virtual bool KeepsEmptyLines() const { return false; }

private:
    ListSink& out_;
    std::string text_;
    std::vector<std::string_view> pieces_;
    std::vector<std::string_view> wrapped_;
};

}  // namespace qbx
