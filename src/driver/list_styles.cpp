/*
 * Ties each list style to its name and the function that makes its format, in one table that both
 * lookups search by style.
 */
#include "driver/list_styles.h"

namespace qbx {
namespace {

constexpr StyleRow kStyles[] = {
    {ListStyle::Classic, "CLASSIC", MakeClassicFormat},
    {ListStyle::Bar, "BAR", MakeBarFormat},
    {ListStyle::Plain, "PLAIN", MakePlainFormat},
    {ListStyle::Dated, "DATED", MakeDatedFormat},
};

}  // namespace

std::span<const StyleRow> ListStyles() { return kStyles; }

std::unique_ptr<ListFormat> MakeListFormat(ListStyle style, ListSink& out) {
    for (const StyleRow& row : kStyles)
        if (row.style == style) return row.make(out);
    return MakeClassicFormat(out);
}

const char* StyleName(ListStyle style) {
    for (const StyleRow& row : kStyles)
        if (row.style == style) return row.name;
    // A style without a row is named after the first one, so Classic must stay first to match
    // MakeListFormat's fallback.
    return kStyles[0].name;
}

}  // namespace qbx
