#include "platform/terminal/host_terminal.h"

#include "platform/files/output_stream.h"
#include "platform/files/posix/interrupt_retry.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/terminal/posix/display_probe.h"
#include "platform/terminal/posix/terminal_keyboard.h"
#include "platform/terminal/posix/terminal_session.h"

namespace qbx {
namespace {

// The controlling terminal, when the screen is drawn there: closed after the session
// has put the terminal back.
struct ScreenDescriptor {
    FileSystem& fs;
    int fd;
    ~ScreenDescriptor() {
        if (fd > 2) fs.Close(PosixFileSystem::Handle(fd));
    }
};

}  // namespace

// In the order they are made; they go in the opposite one.
struct HostTerminal::Parts {
    Parts(FileSystem& fs, TimeSource& time, const TerminalCaps& caps, bool interactive, bool screenAllowed)
        : display(Probe(caps, interactive, screenAllowed)),
          screenFd{fs, display.screenFd},
          screen(fs, PosixFileSystem::Handle(display.screenFd)),
          session(0, display.screenFd),
          keys(MakeHostKeyboard(time, &session, 0)),
          time_(time),
          caps_(caps) {}

    DisplayChoice Probe(const TerminalCaps& caps, bool interactive, bool screenAllowed) {
        DisplayChoice d = ProbeDisplay(calls, caps, interactive);
        if (!screenAllowed) d.terminal = false;
        return d;
    }

    PosixSysCalls posix;
    InterruptRetrySysCalls calls{posix};
    DisplayChoice display;
    ScreenDescriptor screenFd;
    FileOutput screen;
    // The session restores the terminal at every end; its signal handlers turn an
    // interrupt into an orderly end, with or without a terminal.
    TerminalSession session;
    std::unique_ptr<HostKeyboard> keys;
    std::unique_ptr<TerminalPresenter> presenter;
    TimeSource& time_;
    TerminalCaps caps_;
};

HostTerminal::HostTerminal(FileSystem& fs, TimeSource& time, const TerminalCaps& caps, bool interactive,
                           bool screenAllowed)
    : parts_(std::make_unique<Parts>(fs, time, caps, interactive, screenAllowed)) {}

HostTerminal::~HostTerminal() = default;

const DisplayChoice& HostTerminal::Display() const { return parts_->display; }

Keyboard& HostTerminal::Keys() { return *parts_->keys; }

ScreenModes& HostTerminal::Session() { return parts_->session; }

void HostTerminal::Attach(VideoMemory& video, Console& console) {
    parts_->keys->Attach(video, console);
    if (!parts_->display.terminal) return;
    parts_->presenter =
        std::make_unique<TerminalPresenter>(video, parts_->screen, parts_->time_, &parts_->session, parts_->caps_);
    video.SetPresenter(parts_->presenter.get());
}

void HostTerminal::Finish() {
    if (parts_->presenter) parts_->presenter->Finish();
}

}  // namespace qbx
