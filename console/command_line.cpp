#include "console/command_line.h"

#include <cstdio>

#include "console/code_page.h"

namespace console {

namespace {

constexpr std::string_view kOptions = R"(
Options, each alone on the command line:
  -h, --help     show this text and end
  -V, --version  show the version and end
)";

#ifdef _WIN32
constexpr std::string_view kDefaultCodePage = "the console's own where it is one of these, else 437";
#else
constexpr std::string_view kDefaultCodePage = "437";
#endif

// The paragraph on ZASK_CODEPAGE, its values filled into lines of at most 78 columns.
std::string environment_text() {
    std::string text = "\nEnvironment:\n";
    std::string line = "  ZASK_CODEPAGE  the code page of the screen, the keys and the files:";
    const std::string indent(17, ' ');
    const auto add = [&](const std::string& word) {
        if (line.size() + 1 + word.size() > 78) {
            text += line + "\n";
            line = indent + word;
        } else {
            line += " " + word;
        }
    };
    const std::string list = code_page_list();
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find(' ', at);
        add(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    add("(the default:");
    for (std::size_t at = 0; at < kDefaultCodePage.size();) {
        const std::size_t end = kDefaultCodePage.find(' ', at);
        add(std::string(
                kDefaultCodePage.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)) +
            (end == std::string_view::npos ? ")" : ""));
        at = end == std::string_view::npos ? kDefaultCodePage.size() : end + 1;
    }
    return text + line + "\n";
}

}  // namespace

const CodePage* code_page_setting(const char* value, const CodePage& fallback, const std::string& name) {
    const CodePage* page = chosen_code_page(value, fallback);
    if (page == nullptr)
        std::fprintf(stderr, "%s: ZASK_CODEPAGE=%s names no code page known here (%s)\n", name.c_str(), value,
                     code_page_list().c_str());
    return page;
}

std::optional<std::string> option_answer(const std::vector<std::string>& arguments, const std::string& name,
                                         std::string_view usage, std::string_view manual) {
    if (arguments.size() != 1) return std::nullopt;
    const std::string_view option = arguments[0];
    if (option == "--help" || option == "-h")
        return std::string(usage)
            .append(kOptions)
            .append(environment_text())
            .append("\nThe manual: ")
            .append(manual)
            .append("\n");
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
