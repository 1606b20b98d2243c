/*
 * Asks the wide Windows calls for the arguments, the program's directory, a variable or the
 * current directory, and passes what they give through HostText. The two directories also get "/"
 * between their names; arguments and variables keep their backslashes, since they need not be
 * paths.
 */
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/runtime/environment.h"
#include "platform/runtime/win32/host_text.h"

namespace qbx {
namespace {

std::u16string_view View(const wchar_t* s) { return std::u16string_view(reinterpret_cast<const char16_t*>(s)); }

// Host paths inside the program separate their names with "/", as on POSIX.
std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

// The arguments are the command line's as Windows keeps it, in UTF-16, converted once
// here; those the C run-time gives main (in the ANSI code page) are not used.
HostEnvironment::HostEnvironment(int, char**) {
    int count = 0;
    if (LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments_.push_back(win32::HostText(View(args[i]), true));
        LocalFree(args);
    }
    std::vector<wchar_t> buf(MAX_PATH);
    DWORD n = 0;
    // A length equal to the buffer's size means the path was cut short, so the buffer doubles
    // until it fits. A failure gives 0, which ends the loop as well and leaves "./" as the
    // directory.
    while ((n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()))) == buf.size())
        buf.resize(buf.size() * 2);
    const std::string exe = Slashed(win32::HostText(std::u16string_view(reinterpret_cast<const char16_t*>(buf.data()), n), true));
    const std::size_t slash = exe.rfind('/');
    programDirectory_ = slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::optional<std::string> HostEnvironment::Get(std::string_view name) const {
    std::u16string wide(name.begin(), name.end());
    const auto* w = reinterpret_cast<const wchar_t*>(wide.c_str());
    // A length of 0 can also come from a variable that is set but empty; only the error code tells
    // the two apart, so an older one is cleared first.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(w, nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::vector<wchar_t> buf(n);
    n = GetEnvironmentVariableW(w, buf.data(), static_cast<DWORD>(buf.size()));
    // The first call counted the closing NUL, this one does not: 4, then 3, for three characters.
    // A value that grew in between no longer fits and counts as absent.
    if (n == 0 || n >= buf.size()) return std::nullopt;
    return win32::HostText(std::u16string_view(reinterpret_cast<const char16_t*>(buf.data()), n), true);
}

std::string HostEnvironment::CurrentDirectory() const {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return ".";
    std::vector<wchar_t> buf(n);
    n = GetCurrentDirectoryW(n, buf.data());
    if (n == 0 || n >= buf.size()) return ".";
    return Slashed(win32::HostText(std::u16string_view(reinterpret_cast<const char16_t*>(buf.data()), n), true));
}

}  // namespace qbx
