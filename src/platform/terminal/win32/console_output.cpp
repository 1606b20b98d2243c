/*
 * Decodes UTF-8 that may be cut at any byte into UTF-16 for the console. Write joins the tail kept
 * in pending_ to the new bytes through Utf16Of and sends what came out complete. Because one
 * call's tail is the next call's head, the writes to one object must come in stream order.
 */
#include "platform/terminal/win32/console_output.h"

#include <cstdint>

namespace qbx::win32 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the sequence a lead byte begins; 0 for a byte that begins none.
int SequenceLength(uint8_t b) {
    // Continuation bytes (80h-BFh) begin nothing, nor do C0h and C1h, which could only start
    // overlong forms, nor F5h and up, which would pass U+10FFFF.
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // U+1F600 leaves F600h here: the upper ten bits, 3Dh, give D83Dh and the lower ten, 200h, give
    // DE00h.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

}  // namespace

std::u16string ConsoleOutput::Utf16Of(std::string& pending, std::string_view bytes) {
    std::string text = std::move(pending);
    pending.clear();
    text.append(bytes);
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int len = SequenceLength(lead);
        if (len == 1) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits, 0Fh for three bytes: E2 94 80 gives 2, then 94h,
        // then 2500h.
        char32_t c = lead & (0xFF >> (len + 1));
        int n = 1;
        bool bad = false;
        for (; n < len && i + static_cast<std::size_t>(n) < text.size(); ++n) {
            const auto b = static_cast<uint8_t>(text[i + static_cast<std::size_t>(n)]);
            if ((b & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (b & 0x3F);
        }
        if (!bad && n < len) {
            // Cut off at the end: the rest comes with the next write.
            pending.assign(text, i, std::string::npos);
            break;
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        const bool invalid = bad || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                             (c >= 0xD800 && c <= 0xDFFF);
        if (invalid) {
            out += kReplacement;
            // A byte that broke the sequence is not skipped but read again as a lead: E2 41 gives
            // U+FFFD and then "A".
            i += bad ? static_cast<std::size_t>(n) : static_cast<std::size_t>(len);
            continue;
        }
        AppendCodePoint(out, c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void ConsoleOutput::Write(std::string_view bytes) {
    wide_ = Utf16Of(pending_, bytes);
    if (!wide_.empty()) api_.Write(wide_);
}

}  // namespace qbx::win32
