// Runs a program on the user's terminal: checks that there is one, takes it over, and
// gives it back as it was found however the program ends.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

namespace console {

// program_name: the name in capitals for the failure report. Returns the exit status.
int run_program(int argc, char** argv, const std::string& program_name,
                const std::function<void(Console&)>& program);

// The command line after the program name, as one text.
std::string command_line_tail(int argc, char** argv);

}  // namespace console
