#pragma once
// The run-time's length-prefixed string: one length byte and up to 255 single-byte
// characters of the DOS code page. Fixed size, so copying one never allocates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace qbx {

class CountedString {
public:
    static constexpr std::size_t Max = 255;

    CountedString() = default;
    CountedString(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
    CountedString(const char* s) : CountedString(std::string_view(s)) {}  // NOLINT
    CountedString(const std::string& s) : CountedString(std::string_view(s)) {}  // NOLINT

    void Assign(std::string_view s) {
        len_ = static_cast<uint8_t>(std::min(s.size(), Max));
        if (len_ != 0) std::memcpy(data_, s.data(), len_);
    }
    std::size_t Length() const { return len_; }
    bool Empty() const { return len_ == 0; }
    std::string_view View() const { return {data_, len_}; }
    std::string Str() const { return std::string(View()); }
    char operator[](std::size_t i) const { return data_[i]; }
    char& operator[](std::size_t i) { return data_[i]; }
    char* Data() { return data_; }
    const char* Data() const { return data_; }

    // Sets the length; characters past the old end keep whatever the buffer held.
    void SetLength(std::size_t n) { len_ = static_cast<uint8_t>(std::min(n, Max)); }
    void CutTo(std::size_t n) {
        if (n < len_) len_ = static_cast<uint8_t>(n);
    }
    // Appends as much of s as fits.
    CountedString& Append(std::string_view s) {
        std::size_t n = std::min(s.size(), Max - len_);
        if (n != 0) std::memcpy(data_ + len_, s.data(), n);
        len_ = static_cast<uint8_t>(len_ + n);
        return *this;
    }
    CountedString& Append(char c) { return Append(std::string_view(&c, 1)); }
    void Erase(std::size_t pos, std::size_t count) {
        if (pos >= len_) return;
        count = std::min(count, len_ - pos);
        std::memmove(data_ + pos, data_ + pos + count, len_ - pos - count);
        len_ = static_cast<uint8_t>(len_ - count);
    }

    friend bool operator==(const CountedString& a, const CountedString& b) { return a.View() == b.View(); }
    friend bool operator==(const CountedString& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const CountedString& a, const char* b) { return a.View() == std::string_view(b); }
    friend bool operator==(const CountedString& a, const std::string& b) { return a.View() == std::string_view(b); }

    // A field of maxChars + 1 bytes: the length byte, then the characters. A length
    // byte larger than the field is taken as the field's size.
    static CountedString FromField(const uint8_t* field, std::size_t maxChars) {
        CountedString s;
        std::size_t n = std::min<std::size_t>(field[0], maxChars);
        s.Assign(std::string_view(reinterpret_cast<const char*>(field + 1), n));
        return s;
    }
    // The characters of such a field, in place.
    static std::string_view FieldView(const uint8_t* field, std::size_t maxChars) {
        return {reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], maxChars)};
    }
    // Writes the string into such a field, cut to maxChars; unused bytes become 0.
    void ToField(uint8_t* field, std::size_t maxChars) const {
        std::size_t n = std::min<std::size_t>(len_, maxChars);
        field[0] = static_cast<uint8_t>(n);
        std::memcpy(field + 1, data_, n);
        std::memset(field + 1 + n, 0, maxChars - n);
    }

    // The string as it lies in memory, which is the layout of such a field: the length
    // byte, then the characters (and whatever follows them, up to Max).
    const uint8_t* FieldBytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* FieldBytes() { return reinterpret_cast<uint8_t*>(this); }

private:
    uint8_t len_ = 0;
    char data_[Max] = {};
};

static_assert(std::is_standard_layout_v<CountedString> && std::is_trivially_copyable_v<CountedString> &&
              sizeof(CountedString) == CountedString::Max + 1);

}  // namespace qbx
