#pragma once
// A directory of its own for a test of the Win32 backend, removed with everything in
// it at the end; paths in it as the program gives them (its bytes, "/" between names).
#include <windows.h>

#include <filesystem>
#include <string>

namespace qbx::test {

class HostDir {
public:
    HostDir() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        root_ = std::filesystem::path(temp) /
                ("qbx-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(now.QuadPart));
        std::filesystem::create_directories(root_);
    }
    ~HostDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    HostDir(const HostDir&) = delete;
    HostDir& operator=(const HostDir&) = delete;

    // The program's form of a path in the directory (ASCII names only).
    std::string operator/(const std::string& name) const {
        std::string s = root_.string() + "/" + name;
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    }
    std::wstring Wide(const std::wstring& name) const { return (root_ / name).wstring(); }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Whether the test runs under wine, which shows a few things otherwise than Windows.
inline bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qbx::test
