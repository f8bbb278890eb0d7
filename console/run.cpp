// Placeholder until the terminal backend lands: runs nothing.
#include "console/run.h"

#include <cstdio>

namespace console {

std::string command_line_tail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

int run_program(int, char**, const std::string&, const std::function<void(Console&)>&) {
    std::fputs("no terminal backend yet\n", stderr);
    return 1;
}

}  // namespace console
