// Texts printed one after the other on the screen, each in colours of its own.
#pragma once

#include <initializer_list>
#include <string_view>

#include "console/console.h"

namespace console {

struct Run {
    Colour foreground;
    Colour background;
    std::string_view text;
    bool mark = false;  // a mark of the program's own (see Console::print_mark)
};

// Each text with print_text in its colours; the colours of the last stay in force.
inline void print_runs(Console& con, std::initializer_list<Run> runs) {
    for (const Run& run : runs) {
        con.set_colour(run.foreground, run.background);
        if (run.mark)
            con.print_mark(run.text);
        else
            con.print_text(run.text);
    }
}

}  // namespace console
