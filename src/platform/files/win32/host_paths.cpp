#include "platform/files/host_paths.h"

#include <windows.h>

#include <string>

#include "platform/runtime/win32/wide_text.h"

namespace qbx {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The path with "\" between its names, ending in one, for a comparison.
std::u16string Comparable(std::string_view path) {
    std::u16string wide = win32::Cp437ToUtf16(path).value_or(u"");
    for (char16_t& c : wide)
        if (c == u'/') c = u'\\';
    if (!wide.empty() && wide.back() != u'\\') wide += u'\\';
    return wide;
}

}  // namespace

bool IsRootedHostPath(std::string_view path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    return path.size() >= 2 && path[1] == ':' && IsLetter(path[0]);
}

bool IsSystemDirectory(std::string_view dir, const Environment& env) {
    const std::u16string d = Comparable(dir);
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const std::optional<std::string> root = env.Get(variable);
        if (!root || root->empty()) continue;
        const std::u16string r = Comparable(*root);
        // Names on Windows are the same in either case, as the system folds them.
        if (r.size() <= d.size() &&
            CompareStringOrdinal(reinterpret_cast<const wchar_t*>(d.data()), static_cast<int>(r.size()),
                                 reinterpret_cast<const wchar_t*>(r.data()), static_cast<int>(r.size()),
                                 TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

}  // namespace qbx
