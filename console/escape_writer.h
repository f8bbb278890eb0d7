// The screen model as the bytes of a terminal that speaks ECMA-48 (the POSIX terminal):
// what changed since the last time, as cursor moves, SGR colours and code page 437 glyphs
// in UTF-8. Pure, so it is tested anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace console {

inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
// What the terminal gets on the way out without the last screen: default colours, a
// cursor, a fresh row.
inline constexpr char kGiveBackText[] = "\x1b[0m\x1b[?25h\r\n";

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

}  // namespace console
