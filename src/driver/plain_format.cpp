// PLAIN: NAME........ first line, further lines at column 14.
#include "driver/list_styles.h"
#include "driver/wrapped_layout.h"

namespace qbx {
namespace {

class PlainFormat final : public WrappedLayout {
public:
    using WrappedLayout::WrappedLayout;

protected:
    void AppendColumns(const ListEntry&, std::string& out) const override { out += ' '; }
    std::string_view Indent() const override { return "             "; }  // 13 spaces
};

}  // namespace

std::unique_ptr<ListFormat> MakePlainFormat(ListSink& out) { return std::make_unique<PlainFormat>(out); }

}  // namespace qbx
