// DATED keeps the date at columns 25 to 32 whatever the size: a size that does not fit
// its 9 columns in bytes is shown in K, M or G (of 1024, rounded up).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/list_styles.h"

namespace qbx {
namespace {

// The entry as the style writes it, appended to `out`; false when the style does not
// list it.
bool Append(ListStyle style, const ListEntry& entry, std::string& out) {
    StringSink sink;
    std::unique_ptr<ListFormat> format = MakeListFormat(style, sink);
    if (!format->Lists(entry)) return false;
    format->AddEntry(entry);
    out += sink.Text();
    return true;
}

// 07-03-1996, packed.
constexpr uint32_t kJuly3 = uint32_t{(1996 - 1980) << 9 | 7 << 5 | 3} << 16;

TEST(DatedSizes, KeepTheDateInItsColumns) {
    constexpr int64_t K = 1024, M = K * K, G = M * K;
    const struct {
        int64_t size;
        const char* shown;  // columns 14 to 22
    } cases[] = {
        {0, "        0"},
        {999'999'999, "999999999"},
        {1'000'000'000, "  976563K"},  // 976562.5 K
        {5 * G, " 5242880K"},
        {99'999'999 * K, "99999999K"},
        {99'999'999 * K + 1, "   97657M"},
        {99'999'999 * G, "99999999G"},
        {100'000'000 * G, "   97657T"},  // past what any disk holds, and still in its columns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ListEntry entry;
        entry.name = "BIG.ISO";
        entry.onDisk = true;
        entry.size = c.size;
        entry.time = kJuly3;
        entry.description = "A disc image";
        std::string out;
        ASSERT_TRUE(Append(ListStyle::Dated, entry, out));
        EXPECT_EQ(out, "BIG.ISO      " + std::string(c.shown) + "  07-03-96  A disc image\r\n");
    }
}

}  // namespace
}  // namespace qbx
