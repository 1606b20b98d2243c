#include <memory>

#include "driver/program.h"
#include "platform/terminal_presenter.h"
#include "platform/terminal_session.h"

int main(int argc, char** argv) {
    qbx::PosixSysCalls sys;
    qbx::HostEnvironment env(argc, argv);
    qbx::HostTimeSource time;
    qbx::HostDosSystem dos(time);
    qbx::HostUpperMemory upper;
    qbx::HeapInfo heap;
    qbx::NoKeyboard keys;
    qbx::FdOutput out(sys, 1);
    qbx::FdOutput err(sys, 2);

    // On a terminal of at least 80 x 25 the screen is drawn in place; anywhere else
    // only the messages are written, as lines.
    qbx::DisplayChoice display = qbx::ProbeDisplay(1);
    qbx::Host host{sys, env, time, dos, upper, heap, keys, out, err, !display.terminal};
    qbx::Program program(host);
    std::unique_ptr<qbx::TerminalSession> session;
    std::unique_ptr<qbx::TerminalPresenter> presenter;
    if (display.terminal) {
        session = std::make_unique<qbx::TerminalSession>(0, 1);
        presenter = std::make_unique<qbx::TerminalPresenter>(program.Video(), out, time, session.get());
        program.Video().SetPresenter(presenter.get());
    }
    int code = program.Run();
    if (presenter) presenter->Finish();
    return code;
}
