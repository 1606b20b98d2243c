#pragma once
// What ends a run from the terminal's side. The terminal cannot give a key or go on
// drawing, so it raises these to the driver, which ends the run with their exit code.
namespace qbx {

// An interrupt the owner of the terminal noted (SIGINT, SIGTERM, SIGHUP; a console's
// Ctrl-C or closed window): the run ends in order.
struct Interrupted {
    int signal = 0;
};

// A key read when the input has ended and no key will ever come (its message, where
// there is a console to tell it on, is told).
struct InputEnded {};

}  // namespace qbx
