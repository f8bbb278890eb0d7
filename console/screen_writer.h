// The diffed ANSI writer: turns the screen model into the bytes that bring a terminal (or a
// console with virtual terminal processing) up to date. Used by every backend that shows
// the screen through escape sequences.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

}  // namespace console
