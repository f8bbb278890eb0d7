// A picker runs on the user's terminal as every program does; its --help names the message
// files too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/run.h"
#include "picker/message.h"

namespace picker {

// Both pickers' --help names the two files so, at the end of its list of files.
inline constexpr std::string_view kMessageFilesHelp =
    "  timed.msg     the message, or FILE; replaced by the new one once you confirm\n"
    "  timed.$$$     the new message while it is being written, beside the message\n"
    "                (FILE's stem and .$$$, or such a name with six letters more)\n";

// Runs a picker as console::run_program does; its --help ends with the message files. A
// --message without a file name is refused before the terminal is touched.
inline int run_picker(int argc, char** argv, const std::string& program_name, std::string_view usage,
                      const std::function<void(console::Console&)>& program) {
    const auto check = [](const std::vector<std::string>& arguments) {
        return picker_command(arguments) ? std::string() : std::string("--message needs the name of the message file");
    };
    return console::run_program(argc, argv, program_name, std::string(usage).append(kMessageFilesHelp), program, check);
}

}  // namespace picker
