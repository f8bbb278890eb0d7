#include "console/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "console/terminal.h"
#include "console/terminfo.h"
#include "console/text.h"

namespace console {

namespace {

// --help and --version, only as the whole command line: any other one keeps its meaning
// (a list name for the pickers). Answered before any file or the terminal is touched.
std::optional<int> answer_option(int argc, char** argv, const std::string& name, std::string_view usage) {
    if (argc != 2) return std::nullopt;
    const std::string_view option = argv[1];
    std::string text;
    if (option == "--help" || option == "-h")
        text = usage;
    else if (option == "--version" || option == "-V")
        text = name + " (zask) " ZASK_VERSION "\nCopyright (c) 2026 the zask developers; MIT licence.\n";
    else
        return std::nullopt;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output\n", name.c_str());
    return 1;
}

const char* environment(const char* variable) { return std::getenv(variable); }

}  // namespace

std::string command_line_tail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

int run_program(int argc, char** argv, const std::string& program_name, std::string_view usage,
                const std::function<void(Console&)>& program) {
    const std::string name = lower_case(program_name);
    if (const auto status = answer_option(argc, argv, name, usage)) return *status;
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
        TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
        Console con(backend, program_name, command_line_tail(argc, argv));
        try {
            program(con);
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        backend.finish(con.screen());
    } catch (const std::exception& error) {
        // The backend has given the terminal back by now.
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
    // Ended because a signal asked: the channels are closed and written, the terminal is
    // given back, and the program ends as the signal says.
    if (const int sig = TerminalBackend::ending_signal()) TerminalBackend::end_with(sig);
    return status;
}

}  // namespace console
