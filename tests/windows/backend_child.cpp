// The program that the console backend tests run in a console of their own:
//   backend_child REPORT modes       reports the console's modes, code pages and cursor
//   backend_child REPORT keys        draws the test screen, reports the PC key of each key
//                                    until q, and the cells the console then holds
//   backend_child REPORT break       the same, after a Ctrl+C sent to itself
//   backend_child REPORT abandon     takes the console and ends without finishing
//   backend_child REPORT crash       takes the console and crashes
//   backend_child REPORT abort       takes the console and aborts
//   backend_child REPORT run PROGRAM starts PROGRAM (a program of this build) on the console
//                                    as its standard handles, reports its process number
//                                    and ends
// The report is a text file, one fact a line.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "console/screen.h"
#include "console/windows/console_backend.h"

namespace {

std::FILE* g_report = nullptr;

void report(const std::string& line) {
    std::fputs((line + "\n").c_str(), g_report);
    std::fflush(g_report);
}

std::string hex(unsigned long value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lx", value);
    return buffer;
}

// A console of the tests' own comes without standard handles: take its own.
void use_the_console() {
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) == 0) {
        ::SetStdHandle(STD_INPUT_HANDLE, ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                       nullptr));
    }
    if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                        nullptr));
    }
}

void report_modes(const std::string& when) {
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &in_mode);
    ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &out_mode);
    ::GetConsoleCursorInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &cursor);
    ::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info);
    report(when + " input " + hex(in_mode) + " output " + hex(out_mode) + " code pages " +
           std::to_string(::GetConsoleCP()) + "/" + std::to_string(::GetConsoleOutputCP()) + " cursor " +
           std::to_string(cursor.dwSize) + (cursor.bVisible ? " shown" : " hidden") + " colours " +
           hex(info.wAttributes));
}

// The cells of the window's rows, each as its glyph's code unit and attribute.
void report_cells() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(out, &info);
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    for (int row = 0; row < rows; ++row) {
        std::string line = "row " + std::to_string(row + 1);
        for (int column = 0; column < columns; ++column) {
            WCHAR character = 0;
            WORD attribute = 0;
            DWORD done = 0;
            const COORD at{static_cast<SHORT>(info.srWindow.Left + column), static_cast<SHORT>(info.srWindow.Top + row)};
            ::ReadConsoleOutputCharacterW(out, &character, 1, at, &done);
            ::ReadConsoleOutputAttribute(out, &attribute, 1, at, &done);
            line += " " + hex(character) + "/" + hex(attribute);
        }
        report(line);
    }
    report("cursor at " + std::to_string(info.dwCursorPosition.Y - info.srWindow.Top + 1) + "," +
           std::to_string(info.dwCursorPosition.X - info.srWindow.Left + 1));
}

void draw(console::Screen& screen) {
    screen.set_colours(7, 0);
    screen.clear();
    screen.print("Keys, please");
    screen.set_colours(14, 1);
    screen.place_cursor(2, 5);
    screen.put_glyph(16);
    screen.set_colours(12, 8);
    screen.place_cursor(25, 80);
    screen.put_glyph(0xCD);
    screen.set_colours(15, 0);
    screen.place_cursor(3, 1);
    screen.set_prompting(true);
}

int keys(bool send_break) {
    console::WindowsConsoleBackend backend;
    report_modes("taken");
    console::Screen screen;
    draw(screen);
    backend.flush(screen);
    const auto next = [&] {
        const auto key = backend.next_key(screen, true);
        std::string code;
        for (const unsigned char c : key->code) code += (code.empty() ? "" : " ") + hex(c);
        report("key " + (key->unmappable ? std::string("unmappable") : code));
        return key->code;
    };
    if (send_break) {
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        next();  // before anything is typed: the handler runs when it runs
    }
    report("drawn");
    while (next() != "q") {}
    screen.set_prompting(false);
    backend.finish(screen);
    report_cells();
    return 0;
}

}  // namespace

// A program as a user starts it from a console window: the console is its standard input,
// output and error.
int run(const std::string& program) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
    const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    std::wstring command = L"\"" + path.substr(0, path.find_last_of(L"\\/") + 1) +
                           std::wstring(program.begin(), program.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) == 0)
        return 1;
    report("pid " + std::to_string(process.dwProcessId));
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_report = std::fopen(argv[1], "w");
    if (g_report == nullptr) return 2;
    use_the_console();
    const std::string what = argv[2];
    report_modes("found");
    try {
        if (what == "keys" || what == "break") return keys(what == "break");
        if (what == "run" && argc == 4) return run(argv[3]);
        if (what == "abandon") {
            console::WindowsConsoleBackend backend;
            report_modes("taken");
            throw std::runtime_error("abandoned");
        }
        if (what == "crash") {
            ::SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no dialog, no debugger
            console::WindowsConsoleBackend backend;
            report_modes("taken");
            ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        }
        if (what == "abort") {
            console::WindowsConsoleBackend backend;
            report_modes("taken");
            std::abort();
        }
    } catch (const std::exception& error) {
        report(std::string("ended: ") + error.what());
        return 1;
    }
    return 0;
}
