#pragma once
// What a run finds of its terminal on POSIX: whether standard input and output are
// terminals, the window's size, and the controlling terminal (/dev/tty) where an
// interactive mode's output is redirected.
#include "platform/files/posix/syscalls.h"
#include "platform/terminal/display_choice.h"

namespace qbx {

// Looks at the descriptors; /dev/tty is opened through `sys` where it is wanted, and
// when it is chosen, screenFd is that descriptor, for the caller to close at the end.
DisplayChoice ProbeDisplay(SysCalls& sys, const TerminalCaps& caps, bool interactive, int inFd = 0, int outFd = 1);
// The window size of a terminal; 0 x 0 when it cannot be asked.
TerminalSize TerminalSizeOf(int fd);

}  // namespace qbx
