#pragma once
// What one listing of a directory said of each name in it: its attributes, size and
// time, found again without regard to case as Windows finds a name. It is what a list's
// walk looks its entries up in, one listing for the whole directory instead of one call
// on the system per entry; a name it does not have is no answer (the file may be new,
// or be named by its short name) and is looked up on the system itself.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::win32 {

class DirectoryListing {
public:
    // The most names kept; the names past them are looked up one by one, so a
    // directory of any size costs a bounded amount of memory.
    static constexpr std::size_t kMostNames = 100'000;

    struct Entry {
        DWORD attributes = 0;
        DWORD reparseTag = 0;  // of a reparse point
        int64_t size = 0;
        FILETIME modified{};
    };

    // Lists `directory` (its path ending in "\"). False, with GetLastError's answer,
    // when it cannot be listed.
    bool Read(const std::u16string& directory);
    void Clear();
    // The one entry of that name in any case; none when the listing has no such name,
    // or several that only the case tells apart (the system then says which it finds).
    const Entry* Find(std::u16string_view name);
    std::size_t Size() const { return items_.size(); }

    // A name as Windows compares names: each character in its upper case, by the
    // system's own table, not by a language's rules.
    static void Fold(std::u16string_view name, std::u16string& out);

private:
    struct Item {
        uint32_t at = 0;  // in names_
        uint32_t length = 0;
        Entry entry;
        std::u16string_view Name(const std::u16string& names) const { return {names.data() + at, length}; }
    };

    std::u16string names_;  // every name folded, one after another
    std::vector<Item> items_;  // sorted by the folded name
    std::u16string folded_;  // the name being found, folded
};

}  // namespace qbx::win32
