// What a Windows console (or Wine's) shows and sends, found out by trying:
//   console_probe modes  LOG   the console's modes, code pages, cursor and window, once
//   console_probe events LOG   every input event as the console reports it, until q
//   console_probe screen LOG   the console backend draws every glyph in every colour and
//                              logs the PC key of each key pressed, until q
//   console_probe idle LOG     rings the bell, then polls for keys 5 s and sleeps 5 s,
//                              logging the processor time each took
// Each writes what it finds to LOG (console_probe.log when left out).
#define WIN32_LEAN_AND_MEAN
// NOMINMAX has to be defined before windows.h is included, or that header defines min and max as
// macros that clash with std::min and std::max.
#define NOMINMAX 1
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/screen.h"
#include "console/windows/console_backend.h"

namespace {

// Two hex digits a byte with a space between: the bytes 00 and 48 hex give "00 48", and an empty
// string gives an empty one. The loop variable is unsigned so that a byte such as e9 is not
// sign-extended to ffffffe9, which would not fit the buffer of two digits and a terminator.
std::string hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (const unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        if (!out.empty()) out += ' ';
        out += buffer;
    }
    return out;
}

void log_modes(std::FILE* log, const char* when) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Everything starts at zero, so when a handle is redirected and its queries fail, the line
    // still prints defined values beside "no console".
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const BOOL in_ok = ::GetConsoleMode(in, &in_mode);
    const BOOL out_ok = ::GetConsoleMode(out, &out_mode);
    ::GetConsoleCursorInfo(out, &cursor);
    ::GetConsoleScreenBufferInfo(out, &info);
    std::fprintf(log,
                 "%s: input %s mode %#lx, output %s mode %#lx, code pages %u/%u, cursor %lu%% %s, buffer %dx%d, "
                 "window %d,%d-%d,%d, cursor at %d,%d\n",
                 when, in_ok ? "console" : "no console", in_mode, out_ok ? "console" : "no console", out_mode,
                 ::GetConsoleCP(), ::GetConsoleOutputCP(), cursor.dwSize, cursor.bVisible ? "shown" : "hidden",
                 info.dwSize.X, info.dwSize.Y, info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                 info.srWindow.Bottom, info.dwCursorPosition.X, info.dwCursorPosition.Y);
    std::fflush(log);
}

// The system passes a control handler nothing but the event, so the log reaches log_control
// through this global.
std::FILE* g_log = nullptr;

// Windows runs this on a thread of its own. Returning TRUE for Ctrl+C and Ctrl+Break keeps the
// default handler from ending the process; for the other events, such as closing the window, FALSE
// passes them on.
BOOL WINAPI log_control(DWORD event) {
    std::fprintf(g_log, "control event %lu\n", event);
    std::fflush(g_log);
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Reads the raw records with line input, echo and processed input switched off, so keys arrive one
// at a time and Ctrl+C comes as a key record, while Ctrl+Break still goes to log_control. The
// saved input mode is put back at the end.
int events(std::FILE* log) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    ::GetConsoleMode(in, &saved);
    // Set before the handler is registered, since a control event may call it at once and it
    // writes to g_log unchecked.
    g_log = log;
    ::SetConsoleCtrlHandler(log_control, TRUE);
    ::SetConsoleMode(in, ENABLE_WINDOW_INPUT | (saved & ENABLE_EXTENDED_FLAGS));
    log_modes(log, "reading");
    for (bool done = false; !done;) {
        if (::WaitForSingleObject(in, INFINITE) != WAIT_OBJECT_0) break;
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (::ReadConsoleInputW(in, records, 16, &count) == 0) break;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
                std::fprintf(log, "key %s repeat %u virtual key %#x scan %#x character %#x control keys %#lx\n",
                             k.bKeyDown ? "down" : "up", k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                             static_cast<unsigned>(k.uChar.UnicodeChar), k.dwControlKeyState);
                // Only the press of a small q counts, not its release. The rest of the batch is
                // still logged before the outer loop ends.
                if (k.bKeyDown && k.uChar.UnicodeChar == L'q') done = true;
            } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                std::fprintf(log, "size %dx%d\n", r.Event.WindowBufferSizeEvent.dwSize.X,
                             r.Event.WindowBufferSizeEvent.dwSize.Y);
            } else {
                std::fprintf(log, "event type %u\n", r.EventType);
            }
        }
        std::fflush(log);
    }
    ::SetConsoleMode(in, saved);
    log_modes(log, "after");
    return 0;
}

// Every byte in rows 1-16, sixteen to a row, foreground by row and background by column;
// the last cell of the screen is filled too, so a wrong wrap there shows as a scroll.
void draw(console::Screen& screen) {
    screen.clear();
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            // Sixteen foregrounds but eight backgrounds: column 9 gets background 1 again, the
            // same as column 1.
            screen.set_colours(row, column & 7);
            screen.place_cursor(row + 1, column * 2 + 1);
            // Row 4, column 1 gives 4 * 16 + 1 = 65, the letter A, placed at screen row 5, column
            // 3; the blank column between glyphs keeps neighbours apart.
            screen.put_glyph(static_cast<unsigned char>(row * 16 + column));
        }
    }
    screen.set_colours(15, 1);
    screen.place_cursor(18, 1);
    screen.print("Press keys; q ends. Last key:");
    screen.set_colours(14, 4);
    screen.place_cursor(25, 1);
    screen.print(std::string(80, '\xcd'));
    screen.set_colours(7, 0);
    screen.place_cursor(18, 40);
}

int screen(std::FILE* log) {
    log_modes(log, "before");
    {
        // The backend lives in an inner block so that its destructor has run by the time the
        // "given back" modes are logged.
        console::WindowsConsoleBackend backend;
        log_modes(log, "taken");
        console::Screen model;
        draw(model);
        backend.flush(model);
        for (;;) {
            const auto key = backend.next_key(model, true);
            // Even a waiting call can come back without a key, so the loop simply asks again.
            if (!key) continue;
            const std::string shown = key->unmappable ? std::string("unmappable") : hex(key->code);
            std::fprintf(log, "PC key %s\n", shown.c_str());
            std::fflush(log);
            model.place_cursor(18, 31);
            model.set_colours(15, 0);
            // Padded and cut to exactly 20 cells, so a short code such as "71" wipes out a longer
            // "unmappable" shown before it.
            model.print((shown + std::string(20, ' ')).substr(0, 20));
            backend.flush(model);
            // Tested after logging and drawing, so the q that ends the loop is recorded too.
            if (key->code == "q") break;
        }
        backend.finish(model);
    }
    log_modes(log, "given back");
    return 0;
}

double cpu_seconds() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        // A FILETIME counts units of 100 ns in two 32-bit halves, so 25,000,000 units are 2.5 s.
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

int idle(std::FILE* log) {
    console::WindowsConsoleBackend backend;
    console::Screen model;
    model.clear();
    model.print("Idle: a bell, then 5 s of polling and 5 s of sleep.");
    model.ring_bell();
    backend.flush(model);
    const ULONGLONG start = ::GetTickCount64();
    const double cpu = cpu_seconds();
    long polls = 0;
    while (::GetTickCount64() - start < 5000) {
        // Called without waiting and with its result dropped: only the cost of asking matters
        // here, so q does not end this mode early.
        backend.next_key(model, false);
        ++polls;
    }
    std::fprintf(log, "polling: %ld polls in 5 s, %.3f s of processor time\n", polls, cpu_seconds() - cpu);
    // A fresh baseline, so that writing the polling line to the log is not counted as part of the
    // sleep.
    const double before_sleep = cpu_seconds();
    backend.sleep(model, 5.0);
    std::fprintf(log, "sleep: 5 s, %.3f s of processor time\n", cpu_seconds() - before_sleep);
    backend.finish(model);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No argument means "modes", and so does a word that none of the branches below knows.
    const std::string what = argc > 1 ? argv[1] : "modes";
    std::FILE* log = std::fopen(argc > 2 ? argv[2] : "console_probe.log", "w");
    if (log == nullptr) return 2;
    int status = 0;
    try {
        if (what == "events")
            status = events(log);
        else if (what == "screen")
            status = screen(log);
        else if (what == "idle")
            status = idle(log);
        else
            log_modes(log, "now");
    } catch (const std::exception& error) {
        // By now unwinding has destroyed any backend that a probe had built, and the reason goes
        // to the log with exit status 1; status 2 is kept for a log that cannot be opened.
        std::fprintf(log, "failed: %s\n", error.what());
        status = 1;
    }
    std::fclose(log);
    return status;
}
