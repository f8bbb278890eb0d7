// The console on a real terminal: raw keys in, ECMA-48 with UTF-8 glyphs out, and the
// terminal given back as it was found however the program ends.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/flush_pacer.h"
#include "console/keys.h"
#include "console/screen.h"

namespace console {

// The SGR codes a PC colour is shown with: foreground 30-37 or 90-97, background 40-47.
int ansi_foreground(int pc_colour);
int ansi_background(int pc_colour);

// Knows what the terminal shows and writes the bytes that bring it up to date with the
// screen model. Pure: it returns the bytes, so it can be tested without a terminal.
class ScreenWriter {
public:
    // Everything after a clear the first time, afterwards only the cells that changed,
    // each run of them starting with an absolute cursor move. "" when nothing changed.
    std::string render(const Screen& screen);
    // The terminal's contents are unknown now (resized, notice shown): redraw everything.
    void invalidate() { drawn_ = false; }
    // The last screen, the cursor at the program's cursor and shown, the program's colours
    // in force; a line end when a wrap is pending, so the shell starts on a fresh row.
    std::string finish(const Screen& screen);
    // Shown instead of the screen while the terminal is smaller than 80x25.
    static std::string notice(int columns, int rows);

private:
    // Sends the cells that differ from what the terminal shows; false when none do.
    bool draw_cells(std::string& out, const Screen& screen, bool full);
    void draw_run(std::string& out, const Screen& screen, int row, int first, int last);
    void show_cursor(std::string& out, const Screen& screen, bool wrote);
    void colours(std::string& out, const Cell& cell);
    void cursor_to(std::string& out, int row, int column);

    bool drawn_ = false;
    std::uint64_t version_ = 0;
    std::array<Cell, kRows * kColumns> shown_{};
    int sgr_foreground_ = -1;  // in force on the terminal; -1 unknown
    int sgr_background_ = -1;
    int cursor_row_ = 0;  // where the terminal's cursor stands; 0 unknown
    int cursor_column_ = 0;
    int cursor_shown_ = -1;  // -1 unknown
    int bells_ = 0;
};

class TerminalBackend : public Backend {
public:
    // Takes over the terminal: raw mode (Ctrl+C arrives as a key), signal handlers that
    // give it back. Throws std::runtime_error when input is no terminal.
    // The screen shows, and the keys arrive in, the code page given.
    explicit TerminalBackend(int input_fd = 0, int output_fd = 1, const CodePage& page = CodePage::pc());
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void screen_changed(const Screen& screen) override;
    void flush(const Screen& screen) override;
    std::optional<Key> next_key(const Screen& screen, bool wait) override;
    double clock_seconds() override;
    void sleep(const Screen& screen, double seconds) override;
    void finish(const Screen& screen) override;
    const CodePage& code_page() const override { return *code_page_; }

    // The signal that asked the program to end (0 when none came): once the program has
    // come to its end and given the terminal back, it ends with end_with that signal, so
    // that whoever started it learns what ended it.
    static int ending_signal();
    static void end_with(int sig);

private:
    // A signal has asked the program to end: it ends as end_program would (ProgramEnd).
    static void end_if_asked();
    void handle_signals(const Screen& screen);
    void read_size();
    void wait_input(int timeout_ms);
    void catch_up_clock();
    void write_all(const std::string& bytes);
    void give_back();

    int in_;
    int out_;
    const CodePage* code_page_;
    termios saved_{};
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::int64_t start_ms_;
    bool small_ = false;
    bool notice_shown_ = false;
    bool given_back_ = false;
    int columns_ = kColumns;
    int rows_ = kRows;
    FlushPacer pacer_;
    // For the sleep of a poll: the flushes since the last poll wrote something, and the
    // last poll found no key.
    bool flush_wrote_ = true;
    bool polled_empty_ = false;
};

}  // namespace console
