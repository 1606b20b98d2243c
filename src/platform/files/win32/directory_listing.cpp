#include "platform/files/win32/directory_listing.h"

#include <windows.h>

#include <algorithm>

namespace qbx::win32 {
namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Folds `text` in place in one call; false when the system would not map it character
// for character.
bool FoldInPlace(char16_t* text, std::size_t length) {
    if (length == 0) return true;
    auto* wide = reinterpret_cast<wchar_t*>(text);
    const int n = static_cast<int>(length);
    return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, n, wide, n, nullptr, nullptr, 0) == n;
}

}  // namespace

void DirectoryListing::Fold(std::u16string_view name, std::u16string& out) {
    out.assign(name);
    if (!FoldInPlace(out.data(), out.size())) out.clear();
}

void DirectoryListing::Clear() {
    names_.clear();
    items_.clear();
}

bool DirectoryListing::Read(const std::u16string& directory) {
    Clear();
    const std::u16string pattern = directory + u'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(W(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has no entries at all, not even "." and "..".
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        return false;
    }
    DWORD err = ERROR_NO_MORE_FILES;
    do {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
        if (name == u"." || name == u"..") continue;
        if (items_.size() == kMostNames) break;
        Item item;
        item.at = static_cast<uint32_t>(names_.size());
        item.length = static_cast<uint32_t>(name.size());
        item.entry.attributes = found.dwFileAttributes;
        item.entry.reparseTag = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? found.dwReserved0 : 0;
        item.entry.size = static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
        item.entry.modified = found.ftLastWriteTime;
        names_ += name;
        items_.push_back(item);
    } while (FindNextFileW(h, &found) || (err = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(h);
    // A listing that stopped part way, or whose names the system would not fold one for
    // one, is no listing: every name is then looked up on its own.
    if ((err != ERROR_NO_MORE_FILES && items_.size() < kMostNames) || !FoldInPlace(names_.data(), names_.size())) {
        Clear();
        SetLastError(err != ERROR_NO_MORE_FILES ? err : ERROR_INVALID_NAME);
        return false;
    }
    std::sort(items_.begin(), items_.end(),
              [this](const Item& a, const Item& b) { return a.Name(names_) < b.Name(names_); });
    return true;
}

const DirectoryListing::Entry* DirectoryListing::Find(std::u16string_view name) {
    if (items_.empty()) return nullptr;
    Fold(name, folded_);
    if (folded_.size() != name.size()) return nullptr;
    const std::u16string_view key(folded_);
    auto it = std::lower_bound(items_.begin(), items_.end(), key,
                               [this](const Item& a, std::u16string_view k) { return a.Name(names_) < k; });
    if (it == items_.end() || it->Name(names_) != key) return nullptr;
    if (std::next(it) != items_.end() && std::next(it)->Name(names_) == key) return nullptr;
    return &it->entry;
}

}  // namespace qbx::win32
