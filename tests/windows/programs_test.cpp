// The real programs of the Windows build on their command line: --help and --version on
// standard output before anything else, and without a console one line on standard error,
// status 1 and no file touched.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;

// A bound for the calls that wait in milliseconds, scaled for Wine and a busy machine.
DWORD within(std::chrono::milliseconds plain) { return static_cast<DWORD>(testing_support::bound(plain).count()); }

// The folder of the running test, with its trailing separator: C:\t\tests.exe gives C:\t\. The
// programs are started from there by full path, so the current directory plays no part in finding
// them.
std::wstring here() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Widens char by char without a code page, which is right for ASCII only; the program names and
// arguments used below are all ASCII.
std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct Result {
    // Stays -1 when the program can't be started or doesn't end in time, so a test that expects 0
    // or 1 fails.
    int status = -1;
    std::string out;
    std::string err;
};

// Everything a pipe brings until it is closed.
std::string drain(HANDLE pipe) {
    std::string all;
    char buffer[4096];
    // ReadFile fails once the pipe is empty and its last write handle is closed; that failure is
    // the normal end of the loop.
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) all.append(buffer, got);
    return all;
}

// Runs the program with pipes for its standard input, output and error.
Result run(const std::string& program, const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    ::CreatePipe(&in_read, &in_write, &inherit, 0);
    ::CreatePipe(&out_read, &out_write, &inherit, 0);
    ::CreatePipe(&err_read, &err_write, &inherit, 0);
    for (HANDLE ours : {in_write, out_read, err_read}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    std::wstring command = L"\"" + here() + widen(program) + L".exe\"" + (arguments.empty() ? L"" : L" " + widen(arguments));
    PROCESS_INFORMATION process{};
    Result result;
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &process);
    for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);
    ::CloseHandle(in_write);
    if (started != 0) {
        std::string err;
        std::thread errors([&] { err = drain(err_read); });
        result.out = drain(out_read);
        errors.join();
        result.err = err;
        DWORD status = 0;
        if (::WaitForSingleObject(process.hProcess, within(20s)) == WAIT_OBJECT_0 &&
            ::GetExitCodeProcess(process.hProcess, &status) != 0)
            result.status = static_cast<int>(status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    return result;
}

const std::vector<std::string> kPrograms = {"zasktag", "zaskline", "zaskcfg"};

// Expects the scratch directory to be current. expect_untouched repeats these names and bytes, so
// change both together.
void put_files() {
    testing_support::write_file("zasktag.ini", "Sam Sample\r\non\r\n25\r\n");
    testing_support::write_file("tag.lin", "A tagline\r\n");
    testing_support::write_file("timed.msg", "Hello\r---\r * Origin: Here (1:2/3)\r");
}

std::vector<std::string> folder_listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets the list be compared with a literal.
    std::sort(names.begin(), names.end());
    return names;
}

// Comparing the whole listing also catches a file that was added, not just one changed or removed.
void expect_untouched(const std::string& what) {
    EXPECT_EQ(folder_listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
    EXPECT_EQ(testing_support::read_file("zasktag.ini"), "Sam Sample\r\non\r\n25\r\n") << what;
    EXPECT_EQ(testing_support::read_file("timed.msg"), "Hello\r---\r * Origin: Here (1:2/3)\r") << what;
}

// The same texts as on POSIX, with the line ends of Windows text.
TEST(Programs, HelpAndVersionWithoutAConsole) {
    for (const auto& program : kPrograms) {
        for (const std::string option : {"--help", "-h", "--version", "-V"}) {
            testing_support::ScratchDir dir;
            put_files();
            const Result result = run(program, option);
            const std::string what = program + " " + option;
            EXPECT_EQ(result.status, 0) << what;
            EXPECT_EQ(result.err, "") << what;
            if (option == "--version" || option == "-V") {
                EXPECT_EQ(result.out,
                          program + " (zask) " ZASK_VERSION "\r\nCopyright (c) 2026 the zask developers; MIT licence.\r\n")
                    << what;
            } else {
                // Either usage line will do for each program, as some take a LIST argument.
                EXPECT_TRUE(result.out.starts_with("Usage: " + program + "\r\n") ||
                            result.out.starts_with("Usage: " + program + " [LIST]\r\n"))
                    << what << ": " << result.out;
                EXPECT_TRUE(result.out.ends_with("The manual: README.md, beside the program\r\n")) << what;
                EXPECT_NE(result.out.find("-V, --version"), std::string::npos) << what;
            }
            expect_untouched(what);
        }
    }
}

// Standard input and output are pipes here, no console: nothing is drawn, nothing read or
// written. A list name keeps its meaning, an option among other words too.
TEST(Programs, WithoutAConsoleEndAtOnceWithOneLine) {
    for (const auto& program : kPrograms) {
        // No argument, a list name, and an option that isn't alone: "--help extra" must end with
        // status 1 and not print the help.
        for (const std::string arguments : {"", "tag.lin", "--help extra"}) {
            testing_support::ScratchDir dir;
            put_files();
            const Result result = run(program, arguments);
            const std::string what = program + " " + arguments;
            EXPECT_EQ(result.status, 1) << what;
            EXPECT_EQ(result.out, "") << what;
            EXPECT_EQ(result.err, program + ": standard input and output must be a console window\r\n") << what;
            expect_untouched(what);
        }
    }
}

}  // namespace
