// The command line as every program takes it, on any system: the options answered before
// anything else, and the tail that the programs read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/code_page.h"

namespace console {

// What --help (-h) or --version (-V) writes on standard output when it is the whole command
// line (the program name left out); nullopt for any other command line, which keeps its
// meaning (a list name for the pickers). name: the program's name in lower case; usage: what
// the program does and the files it uses; the options and where the manual is (`manual`)
// follow it.
std::optional<std::string> option_answer(const std::vector<std::string>& arguments, const std::string& name,
                                         std::string_view usage, std::string_view manual);

// Writes that answer on standard output, before any file or the screen is touched: the exit
// status (0, or 1 when it cannot be written); nullopt when the command line is no option.
std::optional<int> answer_option(const std::vector<std::string>& arguments, const std::string& name,
                                 std::string_view usage, std::string_view manual);

// The code page that ZASK_CODEPAGE (`value`, nullptr when it is not set) names, `fallback`
// when it is not set or empty; nullptr, with one line on standard error that says so and
// lists the code pages there are, when it names none. name: the program's name.
const CodePage* code_page_setting(const char* value, const CodePage& fallback, const std::string& name);

// The command line after the program name, as one text.
std::string command_line_tail(const std::vector<std::string>& arguments);

}  // namespace console
