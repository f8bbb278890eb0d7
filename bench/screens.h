// The real programs on an 80x25 pseudo-terminal (TERM=xterm-256color), driven step by step
// like a user, with what each step makes them write and what the terminal then shows; and
// the same screens drawn by the curses reference, which is compared cell for cell.
#pragma once

#include <string>
#include <vector>

#include "bench/shown.h"

namespace bench {

struct ScreenStep {
    std::string label;  // the row of the table the step counts in
    std::string keys;   // sent at once, in one write
    std::string until;  // a text the screen shows once the step's change has come; "" none
    double hold = 0;    // instead of a wait for the quiet: read for that many seconds
};

struct ScreenChange {
    std::string label;
    long bytes = 0;     // written by the program from the keys to the screen
    long writes = 0;    // its write calls in that time, -1 when unknown
    long wake_ups = 0;  // its voluntary context switches in that time
    double seconds = 0;  // from the keys to the screen
    bool arrived = true;  // the awaited text came
    Shown shown;
    long reference_bytes = 0;
    bool same = false;  // the reference's terminal showed exactly these cells
};

// Runs `command` through the steps, then the curses reference through the screens it
// showed after each of them.
std::vector<ScreenChange> screen_changes(const std::vector<std::string>& command, const std::vector<ScreenStep>& steps,
                                         const std::string& reference);

}  // namespace bench
