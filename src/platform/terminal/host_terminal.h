#pragma once
// The terminal of a run, as the program's entry sets it up on the host: where the
// screen goes (terminal mode or line mode, see display_choice.h), the keyboard, and the
// owner of the terminal, which puts it back at every end and turns an interrupt into
// an orderly end. Given by the system part (posix/).
#include <memory>

#include "platform/files/file_system.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/console.h"
#include "platform/terminal/display_choice.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/terminal/video_memory.h"

namespace qbx {

class HostTerminal {
public:
    // `interactive`: the mode reads keys at a drawn screen. `screenAllowed`: false when
    // standard output takes something else whole (a master list), so that no screen
    // is drawn there.
    HostTerminal(FileSystem& fs, TimeSource& time, const TerminalCaps& caps, bool interactive, bool screenAllowed);
    ~HostTerminal();
    HostTerminal(const HostTerminal&) = delete;
    HostTerminal& operator=(const HostTerminal&) = delete;

    const DisplayChoice& Display() const;
    Keyboard& Keys();
    ScreenModes& Session();
    // Once the program's screen and console are made: a key read flushes the screen
    // first and tells the end of the input on the console; in terminal mode the
    // screen is drawn on the terminal.
    void Attach(VideoMemory& video, Console& console);
    // At the end: the last screen stays on the terminal, the cursor below it.
    void Finish();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace qbx
