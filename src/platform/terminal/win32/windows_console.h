#pragma once
// The console calls of Windows itself (console_api.h), and the control handler that
// hands the console's control events to the active session. Built for Windows only.
#include <cstdint>

#include "platform/terminal/win32/console_api.h"
#include "platform/terminal/win32/console_session.h"

namespace qbx::win32 {

class WindowsConsole final : public ConsoleApi {
public:
    // The standard streams are put in binary mode: the C run-time adds no CR to a LF.
    WindowsConsole();
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    bool IsConsole(ConsoleStream s) const override;
    bool OutputIsConsole() const override;
    bool UseConsoleScreen() override;
    bool GetMode(ConsoleStream s, uint32_t& mode) const override;
    bool SetMode(ConsoleStream s, uint32_t mode) override;
    uint32_t OutputCodePage() const override;
    bool SetOutputCodePage(uint32_t cp) override;
    bool Write(std::u16string_view text) override;
    TerminalSize Size() const override;
    bool ReadRecords(std::vector<ConsoleRecord>& out) override;
    bool ReadBytes(uint8_t* buf, std::size_t size, std::size_t& got) override;
    void Wait(int64_t nanos) override;
    void Wake() override;
    int64_t TickMillis() const override;

private:
    void* Handle(ConsoleStream s) const { return s == ConsoleStream::Input ? input_ : screen_; }

    void* input_;
    void* output_;
    void* screen_;
    void* ownScreen_ = nullptr;  // CONOUT$, when opened
    void* wake_;                 // an auto-reset event
    bool inputIsPipe_ = false;
};

// The session's control handler, from construction to destruction. Only one is
// active at a time; a second one made meanwhile does nothing.
class CtrlHandler {
public:
    explicit CtrlHandler(ConsoleSession& session);
    ~CtrlHandler();
    CtrlHandler(const CtrlHandler&) = delete;
    CtrlHandler& operator=(const CtrlHandler&) = delete;

private:
    bool installed_ = false;
};

}  // namespace qbx::win32
