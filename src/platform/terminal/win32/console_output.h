#pragma once
// The screen's output on the console: the presenter's UTF-8 (its glyphs and VT
// sequences) as UTF-16 for WriteConsoleW, so that every code page 437 glyph shows
// whatever the console's code page. A character cut off at the end of one write is
// kept for the next; a byte that is no UTF-8 shows as U+FFFD.
#include <string>
#include <string_view>

#include "platform/files/output_stream.h"
#include "platform/terminal/win32/console_api.h"

namespace qbx::win32 {

class ConsoleOutput final : public OutputStream {
public:
    explicit ConsoleOutput(ConsoleApi& api) : api_(api) {}
    // A console that fails the write has nowhere to be told of it; the text is dropped.
    void Write(std::string_view bytes) override;

    // The UTF-16 of `bytes` after what `pending` holds of a character begun; what
    // `bytes` leaves unfinished is put in `pending`.
    static std::u16string Utf16Of(std::string& pending, std::string_view bytes);

private:
    ConsoleApi& api_;
    std::string pending_;
    std::u16string wide_;
};

}  // namespace qbx::win32
