#pragma once
// What every page of the site has around its table: the document head (language,
// viewport, generator mark, title, the site's style sheet and script and nothing from
// elsewhere), the header text and a heading at the top, the footer text at the bottom;
// the filter box, which the script shows (without it the page is whole as it is), and
// the start of the table with its column headings.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "web/site.h"

namespace qbx::web {

struct Column {
    std::string_view heading;
    enum class Sort { Text, Number, Date } sort = Sort::Text;
    bool filtered = false;  // whether the filter box looks at it
};

// Up to the heading in the page's <header>; `title` and `heading` are HTML already;
// `siteLink`: whether to link the index. AppendMainStart closes the <header>, whatever
// the caller put after the heading, and opens <main>.
void AppendPageStart(std::string& out, const Site& site, std::string_view title, std::string_view heading,
                     bool siteLink);
void AppendMainStart(std::string& out);
// Closes what AppendPageStart opened; `extra` (HTML) goes before the footer text, at
// the offset in `out` returned.
std::size_t AppendPageEnd(std::string& out, const Site& site, std::string_view extra);

void AppendTableStart(std::string& out, std::string_view tableClass, std::string_view caption,
                      std::string_view filterLabel, std::initializer_list<Column> columns);
void AppendTableEnd(std::string& out);

// A file's cells: the name (a link when the site has links and the file is on disk),
// its size and date or "not on disk".
void AppendNameSizeDate(std::string& out, const Site& site, std::string_view area, const Entry& entry);
// The description cell: the one-line description and the further lines, one a line.
void AppendDescription(std::string& out, const Entry& entry);

}  // namespace qbx::web
