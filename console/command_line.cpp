#include "console/command_line.h"

namespace console {

std::optional<std::string> option_answer(const std::vector<std::string>& arguments, const std::string& name,
                                         std::string_view usage) {
    if (arguments.size() != 1) return std::nullopt;
    const std::string_view option = arguments[0];
    if (option == "--help" || option == "-h") return std::string(usage);
    if (option == "--version" || option == "-V")
        return name + " (zask) " ZASK_VERSION "\nCopyright (c) 2026 the zask developers; MIT licence.\n";
    return std::nullopt;
}

std::string command_line_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    return tail;
}

}  // namespace console
