/*
 * Carries out the console interface with Win32 calls and routes control events to the active
 * session. Modes, text and size go through the input handle or the current screen handle, which
 * UseConsoleScreen can switch away from standard output. Input comes as records from a console or
 * as bytes from a pipe or file, and Wait sleeps until there may be some or Wake is called. OnCtrl
 * runs on a system thread and shares handlerState with CtrlHandler, whose destructor must let
 * running calls finish before the session goes.
 */
#include "platform/terminal/win32/windows_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace qbx::win32 {
namespace {

// The control handler takes no argument, so it reaches the session through this one
// process-wide state: the session while one is active, and the number of handler
// calls still using it, which its end waits out.
struct HandlerState {
    std::atomic<ConsoleSession*> session{nullptr};
    std::atomic<int> calls{0};
};
HandlerState handlerState;

std::optional<CtrlEvent> EventOf(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT: return CtrlEvent::CtrlC;
        case CTRL_BREAK_EVENT: return CtrlEvent::CtrlBreak;
        case CTRL_CLOSE_EVENT: return CtrlEvent::Close;
        case CTRL_LOGOFF_EVENT: return CtrlEvent::Logoff;
        case CTRL_SHUTDOWN_EVENT: return CtrlEvent::Shutdown;
        default: return std::nullopt;
    }
}

BOOL WINAPI OnCtrl(DWORD type) {
    std::optional<CtrlEvent> e = EventOf(type);
    if (!e) return FALSE;
    // Counted before the session is read: the other way round, the destructor could see no calls
    // while this one already held the pointer.
    handlerState.calls.fetch_add(1);
    ConsoleSession* session = handlerState.session.load();
    const bool noted = session != nullptr && session->OnCtrlEvent(*e);
    // The count drops before the endless sleep below; otherwise ~CtrlHandler would wait for this
    // call forever and the orderly end would never finish.
    handlerState.calls.fetch_sub(1);
    // Not noted: the system's own handling ends the program at once.
    if (!noted) return FALSE;
    if (*e == CtrlEvent::Close || *e == CtrlEvent::Logoff || *e == CtrlEvent::Shutdown) {
        // The system ends the program as soon as this returns: the main thread's
        // orderly end ends it first (within the few seconds the system waits).
        for (;;) ::Sleep(INFINITE);
    }
    return TRUE;
}

// GetConsoleMode succeeds only for console handles, so a file, a pipe or NUL answers false.
bool IsConsoleHandle(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

}  // namespace

WindowsConsole::WindowsConsole()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      screen_(output_),
      wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    for (std::FILE* f : {stdin, stdout, stderr}) _setmode(_fileno(f), _O_BINARY);
    inputIsPipe_ = input_ != nullptr && input_ != INVALID_HANDLE_VALUE && ::GetFileType(input_) == FILE_TYPE_PIPE;
}

// Only the handles opened here are closed; the standard ones belong to the process.
WindowsConsole::~WindowsConsole() {
    if (ownScreen_ != nullptr) ::CloseHandle(ownScreen_);
    if (wake_ != nullptr) ::CloseHandle(wake_);
}

bool WindowsConsole::IsConsole(ConsoleStream s) const { return IsConsoleHandle(Handle(s)); }

bool WindowsConsole::OutputIsConsole() const { return IsConsoleHandle(output_); }

// CONOUT$ reaches the console even when standard output is redirected. It is opened once and kept;
// output_ stays as it was, so OutputIsConsole still answers for standard output.
bool WindowsConsole::UseConsoleScreen() {
    if (ownScreen_ == nullptr) {
        HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        if (!IsConsoleHandle(h)) {
            ::CloseHandle(h);
            return false;
        }
        ownScreen_ = h;
    }
    screen_ = ownScreen_;
    return true;
}

bool WindowsConsole::GetMode(ConsoleStream s, uint32_t& mode) const {
    DWORD m = 0;
    HANDLE h = Handle(s);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || ::GetConsoleMode(h, &m) == 0) return false;
    mode = m;
    return true;
}

bool WindowsConsole::SetMode(ConsoleStream s, uint32_t mode) {
    HANDLE h = Handle(s);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::SetConsoleMode(h, mode) != 0;
}

uint32_t WindowsConsole::OutputCodePage() const { return ::GetConsoleOutputCP(); }

bool WindowsConsole::SetOutputCodePage(uint32_t cp) { return ::SetConsoleOutputCP(cp) != 0; }

bool WindowsConsole::Write(std::u16string_view text) {
    while (!text.empty()) {
        // The console takes a write of any size, but in parts it stays responsive.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
        DWORD done = 0;
        // A write that takes nothing counts as failed, or the loop would never end. A partial one
        // goes on after the units done: 10000 units go as 8192 and 1808 when each part is taken
        // whole.
        if (::WriteConsoleW(screen_, text.data(), part, &done, nullptr) == 0 || done == 0) return false;
        text.remove_prefix(done);
    }
    return true;
}

TerminalSize WindowsConsole::Size() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(screen_, &info) == 0) return {};
    // The window's edges are inclusive, so 0 to 79 is 80 columns. The window is measured, not the
    // buffer, which may have many more rows.
    return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// Appends the records already waiting and does not block: ReadConsoleInputW waits on an empty
// queue, so no more are asked for than were counted. With 100 waiting it asks for 64, then 36.
// Records read before a failure stay in `out`.
bool WindowsConsole::ReadRecords(std::vector<ConsoleRecord>& out) {
    DWORD waiting = 0;
    if (::GetNumberOfConsoleInputEvents(input_, &waiting) == 0) return false;
    while (waiting > 0) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (::ReadConsoleInputW(input_, records, std::min<DWORD>(waiting, 64), &read) == 0) return false;
        if (read == 0) break;
        waiting -= std::min(waiting, read);
        for (DWORD i = 0; i < read; ++i) {
            ConsoleRecord r;
            if (records[i].EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
                r.kind = ConsoleRecord::Kind::Key;
                r.key.keyDown = k.bKeyDown != 0;
                r.key.repeatCount = k.wRepeatCount;
                r.key.virtualKey = k.wVirtualKeyCode;
                r.key.scanCode = k.wVirtualScanCode;
                r.key.character = static_cast<char16_t>(k.uChar.UnicodeChar);
                r.key.controlKeys = k.dwControlKeyState;
            } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
                r.kind = ConsoleRecord::Kind::Resize;
            }
            // Other events, such as focus or menu ones, are passed on too, with the kind a new
            // ConsoleRecord has.
            out.push_back(r);
        }
    }
    return true;
}

// True with `got` 0 means nothing has come yet, which only a pipe answers; false means the end of
// the input or an error. `size` must not be 0, since a read of no bytes counts as the end.
bool WindowsConsole::ReadBytes(uint8_t* buf, std::size_t size, std::size_t& got) {
    got = 0;
    if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) return false;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 16));
    if (inputIsPipe_) {
        DWORD available = 0;
        // A pipe whose writer is gone answers an error once it is empty.
        if (::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) == 0) return false;
        if (available == 0) return true;
        // Asking only for what is there keeps ReadFile from waiting on the pipe.
        want = std::min(want, available);
    }
    DWORD read = 0;
    if (::ReadFile(input_, buf, want, &read, nullptr) == 0 || read == 0) return false;
    got = read;
    return true;
}

void WindowsConsole::Wait(int64_t nanos) {
    // Rounded up, so that a short wait does not become 0 ms and a busy loop: 1 ns gives 1 ms,
    // 2,500,000 ns give 3 ms. A negative time waits without limit, and the cap keeps a long one
    // from reaching INFINITE.
    DWORD ms = nanos < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>((nanos + 999'999) / 1'000'000, 0x7FFFFFFF));
    if (IsConsoleHandle(input_)) {
        // With both signalled the lower index is reported, so the wake event is used up; the input
        // stays signalled while records are unread.
        HANDLE both[2] = {wake_, input_};
        ::WaitForMultipleObjects(2, both, FALSE, ms);
        return;
    }
    // A pipe cannot be waited for: it is looked at again soon.
    if (inputIsPipe_) ms = std::min<DWORD>(ms, 10);
    ::WaitForSingleObject(wake_, ms);
}

// The event stays set until a wait takes it, so a Wake that comes just before Wait is not lost.
void WindowsConsole::Wake() { ::SetEvent(wake_); }

int64_t WindowsConsole::TickMillis() const { return static_cast<int64_t>(::GetTickCount64()); }

CtrlHandler::CtrlHandler(ConsoleSession& session) {
    ConsoleSession* expected = nullptr;
    // The session is in place before the handler is installed, so the first event already finds
    // it. A second handler fails here, and its destructor leaves the first one's session alone.
    if (!handlerState.session.compare_exchange_strong(expected, &session)) return;
    if (::SetConsoleCtrlHandler(OnCtrl, TRUE) == 0) {
        handlerState.session.store(nullptr);
        return;
    }
    installed_ = true;
}

CtrlHandler::~CtrlHandler() {
    if (!installed_) return;
    ::SetConsoleCtrlHandler(OnCtrl, FALSE);
    // Cleared before the count is looked at: a call that starts from now on finds no session, so
    // only earlier ones need waiting for.
    handlerState.session.store(nullptr);
    // A handler call that took the session before finishes with it first.
    while (handlerState.calls.load() != 0) ::Sleep(0);
}

}  // namespace qbx::win32
