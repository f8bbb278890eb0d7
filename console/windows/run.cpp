// The Windows half of run_program (console/run.h), a twin of the POSIX one: the console
// window in place of the terminal.
#include "console/run.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
// shellapi.h needs the names of windows.h.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "console/command_line.h"
#include "console/text.h"
#include "console/windows/console_backend.h"

namespace console {

namespace {

// The command line as the user typed it, in bytes of the code page: the system hands it
// over in UTF-16, where the C library's own arguments would have gone through the ANSI code
// page. A character without a byte of its own becomes "?", which no file name takes, so a
// list named with one is not found rather than another file read in its place.
std::vector<std::string> arguments_of(int argc, char** argv, const CodePage& page) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const std::wstring_view argument = wide[i];
        arguments.push_back(page.from_utf16(std::u16string(argument.begin(), argument.end()), '?'));
    }
    ::LocalFree(wide);
    return arguments;
}

bool is_console(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

int run_program(int argc, char** argv, const std::string& program_name, std::string_view usage,
                const std::function<void(Console&)>& program, const CommandCheck& check) {
    const std::string name = lower_case(program_name);
    // Without a setting, what a DOS program showed in this console: its own code page.
    const CodePage* console_page = CodePage::find(static_cast<int>(::GetConsoleOutputCP()));
    const CodePage* page =
        code_page_setting(std::getenv("ZASK_CODEPAGE"), console_page ? *console_page : CodePage::pc(), name);
    if (page == nullptr) return 1;
    const std::vector<std::string> arguments = arguments_of(argc, argv, *page);
    // There are no manual pages on Windows: the README comes with the programs.
    if (const auto status = answer_option(arguments, name, usage, "README.md, beside the program")) return *status;
    if (const std::string refusal = check ? check(arguments) : std::string(); !refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), refusal.c_str());
        return 1;
    }
    // Every console window can show the screen: there is nothing like TERM to look at.
    if (!is_console(STD_INPUT_HANDLE) || !is_console(STD_OUTPUT_HANDLE)) {
        std::fprintf(stderr, "%s: standard input and output must be a console window\n", name.c_str());
        return 1;
    }
    int status = 0;
    try {
        WindowsConsoleBackend backend(*page);
        status = run_on(backend, program_name, arguments, program);
    } catch (const std::exception& error) {
        // The backend has given the console back by now.
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
    // Ended because the window closed: the channels are closed and written, the console is
    // given back, and the program ends as the console's programs end then.
    if (WindowsConsoleBackend::ending_event()) WindowsConsoleBackend::end_for_event();
    return status;
}

}  // namespace console
