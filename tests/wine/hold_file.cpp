// Holds a file as another program on the same PC would, for the checks run under wine:
//   hold_file.exe PATH lock OFFSET LENGTH SIGNAL   a byte range locked (LockFileEx)
//   hold_file.exe PATH open SIGNAL                 open, reads and writes shared, no delete
// It writes SIGNAL once it holds the file and lets go when SIGNAL is removed (or after
// two minutes, so that it never outlives a check). Exit 1 when it cannot hold the file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fputs("usage: hold_file PATH lock OFFSET LENGTH SIGNAL | PATH open SIGNAL\n", stderr);
        return 64;
    }
    const std::wstring mode = argv[2];
    const bool lock = mode == L"lock";
    if (lock && argc != 6) return 64;
    const wchar_t* signal = argv[lock ? 5 : 3];
    HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open (%lu)\n", GetLastError());
        return 1;
    }
    if (lock) {
        const unsigned long long offset = std::wcstoull(argv[3], nullptr, 10);
        const unsigned long long length = std::wcstoull(argv[4], nullptr, 10);
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(offset);
        ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                        static_cast<DWORD>(length >> 32), &ov)) {
            std::fprintf(stderr, "hold_file: cannot lock (%lu)\n", GetLastError());
            return 1;
        }
    }
    HANDLE s = CreateFileW(signal, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(s);
    for (int i = 0; i < 2400 && GetFileAttributesW(signal) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    CloseHandle(h);
    return 0;
}
