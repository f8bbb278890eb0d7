/*
 * Answers a command line that is a single help or version option, and joins arguments into one
 * text. answer_option writes what option_answer builds and turns the outcome into an exit status;
 * nullopt passes through both when the command line is something else.
 */
#include "console/command_line.h"

#include <cstdio>

namespace console {

namespace {

constexpr std::string_view kOptions = R"(
Options, each alone on the command line:
  -h, --help     show this text and end
  -V, --version  show the version and end

The manual: )";

}  // namespace

std::optional<std::string> option_answer(const std::vector<std::string>& arguments, const std::string& name,
                                         std::string_view usage, std::string_view manual) {
    if (arguments.size() != 1) return std::nullopt;
    const std::string_view option = arguments[0];
    if (option == "--help" || option == "-h") return std::string(usage).append(kOptions).append(manual).append("\n");
    if (option == "--version" || option == "-V")
        return name + " (zask) " ZASK_VERSION "\nCopyright (c) 2026 the zask developers; MIT licence.\n";
    return std::nullopt;
}

std::optional<int> answer_option(const std::vector<std::string>& arguments, const std::string& name,
                                 std::string_view usage, std::string_view manual) {
    const auto text = option_answer(arguments, name, usage, manual);
    if (!text) return std::nullopt;
    // The flush belongs to the test: fwrite may only have filled the buffer, and a full disk then
    // shows up first in fflush.
    if (std::fwrite(text->data(), 1, text->size(), stdout) == text->size() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output\n", name.c_str());
    return 1;
}

std::string command_line_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // One space goes between arguments, so {"a", "b c"} gives "a b c" and the bounds between
        // arguments are lost.
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    return tail;
}

}  // namespace console
