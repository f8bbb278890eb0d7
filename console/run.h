// Runs a program on the user's terminal (or console window): answers --help and --version,
// checks that there is a terminal that can show the screen, takes it over, and gives it
// back as it was found however the program ends. One half for each system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

// What is wrong with a command line, said on standard error before the terminal is touched
// (exit status 1); empty when the program may run.
using CommandCheck = std::function<std::string(const std::vector<std::string>& arguments)>;

// program_name: the name in capitals for the failure report. usage: what --help (or -h)
// shows, from the synopsis to the files the program uses; the options and where the manual
// is follow it. Returns the exit status.
int run_program(int argc, char** argv, const std::string& program_name, std::string_view usage,
                const std::function<void(Console&)>& program, const CommandCheck& check = {});

}  // namespace console
