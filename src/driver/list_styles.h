#pragma once
// The layouts a list can be written in, each a format in a file of its own:
// classic_format.cpp, and bar_format.cpp, plain_format.cpp and dated_format.cpp on the
// layout those three share (wrapped_layout.h). /STYLE and /ALLSTYLE take their names
// from the table in list_styles.cpp.
#include <memory>
#include <span>

#include "driver/list_format.h"
#include "driver/options.h"

namespace qbx {

struct StyleRow {
    ListStyle style;
    const char* name;  // as /STYLE takes it, in capitals
    std::unique_ptr<ListFormat> (*make)(ListSink& out);
};

std::span<const StyleRow> ListStyles();

// A list in that layout, writing into `out`.
std::unique_ptr<ListFormat> MakeListFormat(ListStyle style, ListSink& out);

std::unique_ptr<ListFormat> MakeClassicFormat(ListSink& out);
std::unique_ptr<ListFormat> MakeBarFormat(ListSink& out);
std::unique_ptr<ListFormat> MakePlainFormat(ListSink& out);
std::unique_ptr<ListFormat> MakeDatedFormat(ListSink& out);

}  // namespace qbx
