#include "platform/terminal/host_terminal.h"

#include "platform/terminal/win32/console_display.h"
#include "platform/terminal/win32/console_keyboard.h"
#include "platform/terminal/win32/console_output.h"
#include "platform/terminal/win32/console_session.h"
#include "platform/terminal/win32/windows_console.h"

namespace qbx {

// In the order they are made; they go in the opposite one.
struct HostTerminal::Parts {
    Parts(TimeSource& time, const TerminalCaps& caps, bool interactive, bool screenAllowed)
        : session(console),
          handler(session),
          display(win32::ProbeConsoleDisplay(session, caps, interactive, screenAllowed)),
          screen(console),
          keys(session, time, session.InputIsConsole()),
          time_(time) {
        session.EnterRawMode();
    }
    // The console is put back before the handler goes: an interrupt meanwhile still
    // finds a session that has nothing left to put back.
    ~Parts() {
        presenter.reset();
        session.Restore();
    }

    win32::WindowsConsole console;
    // The session restores the console at every end; its handler turns a Ctrl-C,
    // Ctrl-Break or a closed window into an orderly end, with or without a console.
    win32::ConsoleSession session;
    win32::CtrlHandler handler;
    DisplayChoice display;
    win32::ConsoleOutput screen;
    win32::ConsoleKeyboard keys;
    std::unique_ptr<TerminalPresenter> presenter;
    TimeSource& time_;
};

HostTerminal::HostTerminal(FileSystem&, TimeSource& time, const TerminalCaps& caps, bool interactive,
                           bool screenAllowed)
    : parts_(std::make_unique<Parts>(time, caps, interactive, screenAllowed)) {}

HostTerminal::~HostTerminal() = default;

const DisplayChoice& HostTerminal::Display() const { return parts_->display; }

Keyboard& HostTerminal::Keys() { return parts_->keys; }

ScreenModes& HostTerminal::Session() { return parts_->session; }

void HostTerminal::Attach(VideoMemory& video, Console& console) {
    parts_->keys.Attach(video, console);
    if (!parts_->display.terminal) return;
    parts_->presenter = std::make_unique<TerminalPresenter>(video, parts_->screen, parts_->time_, &parts_->session,
                                                            parts_->display.caps);
    video.SetPresenter(parts_->presenter.get());
}

void HostTerminal::Finish() {
    if (parts_->presenter) parts_->presenter->Finish();
}

}  // namespace qbx
