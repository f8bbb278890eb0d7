#include "console/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "console/command_line.h"
#include "console/posix/signals.h"
#include "console/posix/terminal.h"
#include "console/posix/terminfo.h"
#include "console/text.h"

namespace console {

namespace {

const char* environment(const char* variable) { return std::getenv(variable); }

}  // namespace

int run_program(int argc, char** argv, const std::string& program_name, std::string_view usage,
                const std::function<void(Console&)>& program, const CommandCheck& check) {
    const std::string name = lower_case(program_name);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CodePage* page = code_page_setting(std::getenv("ZASK_CODEPAGE"), CodePage::pc(), name);
    if (page == nullptr) return 1;
    if (const auto status = answer_option(arguments, name, usage, "man " + name)) return *status;
    if (const std::string refusal = check ? check(arguments) : std::string(); !refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), refusal.c_str());
        return 1;
    }
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", name.c_str());
        return 1;
    }
    if (const std::string refusal = terminal_refusal(std::getenv("TERM"), terminfo_folders(environment));
        !refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), refusal.c_str());
        return 1;
    }
    // A write past the file size limit then fails like one to a full disk, which the
    // programs handle, instead of ending the program with its files half written.
    ::signal(SIGXFSZ, SIG_IGN);
    int status = 0;
    try {
        TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, *page);
        status = run_on(backend, program_name, arguments, program);
    } catch (const std::exception& error) {
        // The backend has given the terminal back by now.
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
    // Ended because a signal asked: the channels are closed and written, the terminal is
    // given back, and the program ends as the signal says.
    if (const int sig = ending_signal()) raise_with_default(sig);
    return status;
}

}  // namespace console
