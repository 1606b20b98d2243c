#include <memory>

#include "driver/program.h"
#include "platform/terminal/display_choice.h"
#include "platform/files/posix/interrupt_retry.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/posix/terminal_keyboard.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/terminal/posix/terminal_session.h"

namespace {

// The controlling terminal, when the screen is drawn there: closed after the session
// has put the terminal back.
struct ScreenDescriptor {
    qbx::SysCalls& sys;
    int fd;
    ~ScreenDescriptor() {
        if (fd > 2) sys.Close(fd);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qbx::PosixSysCalls sys;
    // The program puts its own retry of interrupted calls above `sys`; standard output
    // and error, written from here as well, get theirs.
    qbx::InterruptRetrySysCalls outputCalls(sys);
    qbx::HostEnvironment env(argc, argv);
    qbx::HostTimeSource time;
    qbx::HostDosSystem dos(time);
    qbx::HostUpperMemory upper;
    qbx::HeapInfo heap;
    qbx::FdOutput out(outputCalls, 1);
    qbx::FdOutput err(outputCalls, 2);

    // On a terminal of at least 80 x 24 that can be driven the screen is drawn in
    // place — for an interactive mode with its output redirected, on the controlling
    // terminal; anywhere else only the messages are written, as lines.
    const qbx::TerminalCaps caps = qbx::ReadTerminalCaps(env);
    qbx::DisplayChoice display = qbx::ProbeDisplay(outputCalls, caps, qbx::Driver::WantsFullScreen(env.Arguments()));
    // A master list on standard output leaves no room for a screen there.
    if (qbx::ParseOptions(env.Arguments()).allPath == "-") display.terminal = false;
    ScreenDescriptor screenFd{outputCalls, display.screenFd};
    qbx::FdOutput screen(outputCalls, display.screenFd);

    // The session restores the terminal at every end; its signal handlers turn an
    // interrupt into an orderly end, with or without a terminal.
    qbx::TerminalSession session(0, display.screenFd);
    std::unique_ptr<qbx::HostKeyboard> keys = qbx::MakeHostKeyboard(time, &session, 0);

    qbx::Host host{sys, env, time, dos, upper, heap, *keys, out, err, display, &session};
    qbx::Program program(host);
    keys->Attach(program.Video(), program.GetConsole());
    std::unique_ptr<qbx::TerminalPresenter> presenter;
    if (display.terminal) {
        presenter = std::make_unique<qbx::TerminalPresenter>(program.Video(), screen, time, &session, caps);
        program.Video().SetPresenter(presenter.get());
    }
    int code = program.Run();
    if (presenter) presenter->Finish();
    // What the progress screen's status row told, below the screen now left, where
    // it stays readable after the end.
    program.GetConsole().WriteKeptErrors();
    return code;
}
