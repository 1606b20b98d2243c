#include <memory>

#include "driver/program.h"
#include "platform/files/file_system.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/host_terminal.h"
#include "platform/terminal/terminal_caps.h"

int main(int argc, char** argv) {
    std::unique_ptr<qbx::FileSystem> files = qbx::MakeHostFileSystem();
    qbx::HostEnvironment env(argc, argv);
    qbx::HostTimeSource time;
    qbx::HostDosSystem dos(time);
    qbx::HostUpperMemory upper;
    qbx::HeapInfo heap;
    qbx::FileOutput out(*files, files->StandardStream(1));
    qbx::FileOutput err(*files, files->StandardStream(2));

    // On a terminal of at least 80 x 24 that can be driven the screen is drawn in
    // place — for an interactive mode with its output redirected, on the controlling
    // terminal; anywhere else only the messages are written, as lines. A master list
    // on standard output leaves no room for a screen there.
    const qbx::TerminalCaps caps = qbx::ReadTerminalCaps(env);
    // A dry run tells its lines, which a screen would not show.
    const qbx::Options o = qbx::ParseOptions(env.Arguments());
    qbx::HostTerminal terminal(*files, time, caps, qbx::Driver::WantsFullScreen(env.Arguments()),
                               o.allPath != "-" && !o.dryRun);

    qbx::Host host{*files, env, time, dos, upper, heap, terminal.Keys(), out, err, terminal.Display(),
                   &terminal.Session()};
    qbx::Program program(host);
    terminal.Attach(program.Video(), program.GetConsole());
    int code = program.Run();
    terminal.Finish();
    // What the progress screen's status row told, below the screen now left, where
    // it stays readable after the end.
    program.GetConsole().WriteKeptErrors();
    return code;
}
