// The real program on an 80x25 pseudo-terminal of the bench's own, driven like a user,
// with what it writes to the terminal counted.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct TerminalStep {
    std::string wait_for;  // text the program shows when it is ready for the keys
    std::string keys;      // sent once that text has come
};

struct TerminalFigures {
    long idle_bytes = -1;      // written in the 5 s after the menu's first frame
    double idle_cpu = -1;      // CPU seconds used in 10 s of waiting at the menu
    long pick_bytes = -1;      // written from the keys of step `measured` to the next step's text
    double pick_seconds = -1;
    long total_bytes = 0;
    bool ended = false;  // every step was taken and the program ended with status 0
    std::string failure;
};

// Runs `program list` in the current folder. First waits at the menu (its first frame is
// recognised by `menu_text`), then takes the steps in order; the bytes written after the
// keys of step `measured` until the text of the step after it are the pick's.
TerminalFigures run_on_terminal(const std::string& program, const std::string& list, const std::string& menu_text,
                                const std::vector<TerminalStep>& steps, std::size_t measured);

}  // namespace bench
