// BAR: NAME........  [0]  first line, further lines after "| " at column 32.
#include "driver/list_styles.h"
#include "driver/wrapped_layout.h"

namespace qbx {
namespace {

class BarFormat final : public WrappedLayout {
public:
    using WrappedLayout::WrappedLayout;

protected:
    void AppendColumns(const ListEntry&, std::string& out) const override { out += "  [0]  "; }
    std::string_view Indent() const override { return "                               | "; }  // 31 spaces
    bool KeepsEmptyLines() const override { return true; }
};

}  // namespace

std::unique_ptr<ListFormat> MakeBarFormat(ListSink& out) { return std::make_unique<BarFormat>(out); }

}  // namespace qbx
