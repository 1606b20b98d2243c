#include <memory>

#include "driver/program.h"
#include "platform/interrupt_retry.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_presenter.h"
#include "platform/terminal_session.h"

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

    // The session restores the terminal at every end; its signal handlers turn an
    // interrupt into an orderly end, with or without a terminal.
    qbx::TerminalSession session(0, 1);
    std::unique_ptr<qbx::HostKeyboard> keys = qbx::MakeHostKeyboard(time, &session, 0);

    // On a terminal of at least 80 x 25 the screen is drawn in place; anywhere else
    // only the messages are written, as lines.
    qbx::Host host{sys, env, time, dos, upper, heap, *keys, out, err, qbx::ProbeDisplay(1), &session};
    qbx::Program program(host);
    keys->Attach(program.Video(), program.GetConsole());
    std::unique_ptr<qbx::TerminalPresenter> presenter;
    if (host.display.terminal) {
        presenter = std::make_unique<qbx::TerminalPresenter>(program.Video(), out, time, &session);
        program.Video().SetPresenter(presenter.get());
    }
    int code = program.Run();
    if (presenter) presenter->Finish();
    return code;
}
