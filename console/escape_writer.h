// The escape writer turns the screen model into the bytes for a terminal that speaks
// ECMA-48 (the POSIX terminal): it sends what changed since the last time as cursor moves,
// SGR colours and code page 437 glyphs in UTF-8. It is pure, so it is tested anywhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace console {

inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
// The terminal gets these bytes on the way out when the last screen is not drawn: they set
// the default colours, show the cursor and start a fresh row.
inline constexpr char kGiveBackText[] = "\x1b[0m\x1b[?25h\r\n";

// Return the SGR codes that show a PC colour: foreground 30-37 or 90-97, background 40-47.
int ansi_foreground(int pc_colour);
int ansi_background(int pc_colour);

// A ScreenWriter knows what the terminal shows and returns the bytes that bring it up to
// date with the screen model, so it can be tested without a terminal.
class ScreenWriter {
public:
    // Returns everything after a clear the first time, and afterwards only the cells that
    // changed, each run of them after an absolute cursor move; "" when nothing changed.
    std::string render(const Screen& screen);
    // Redraws everything next time: the terminal's contents are unknown (it was resized, or
    // the notice was shown).
    void invalidate() { drawn_ = false; }
    // How many rows the terminal has: only the screen's rows it has are drawn (a terminal
    // of 24 rows would scroll at a move to row 25).
    void use_rows(int rows) { rows_ = std::clamp(rows, 1, kRows); }
    // Returns the last screen with the cursor shown at the program's cursor and the
    // terminal's own colours in force (SGR 0). A cursor that is not at the start of a row
    // adds a line end, so that the shell starts on a row of its own.
    std::string finish(const Screen& screen);
    // Returns the notice that stands in for the screen while the terminal is smaller than
    // 80x24.
    static std::string notice(int columns, int rows);

private:
    // Sends the cells that differ from what the terminal shows; returns false when none do.
    bool draw_cells(std::string& out, const Screen& screen, bool full);
    void draw_run(std::string& out, const Screen& screen, int row, int first, int last);
    void show_cursor(std::string& out, const Screen& screen, bool wrote);
    void colours(std::string& out, const Cell& cell);
    void cursor_to(std::string& out, int row, int column);

    bool drawn_ = false;
    int rows_ = kRows;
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
