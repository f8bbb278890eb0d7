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

// Knows what the terminal shows and where its cursor stands, and writes the bytes that bring
// it up to date with the screen model: only the cells that look different (a blank by its
// background alone), rows and the screen erased in the right background where that is
// shorter, and the shortest cursor move each time. Pure: it returns the bytes, so it can be
// tested without a terminal.
class ScreenWriter {
public:
    // Everything after a clear the first time, afterwards only what changed. "" when
    // nothing changed.
    std::string render(const Screen& screen);
    // Whether a cell looks different from what the terminal shows.
    bool cells_changed(const Screen& screen) const;
    // The terminal's contents are unknown now (resized, notice shown): redraw everything.
    void invalidate() { drawn_ = false; }
    // The terminal's size. An erase reaches to the end of the terminal's row and screen, so
    // it is used to blank cells only on a terminal of exactly 80x25; a larger one has its
    // blanks erased cell by cell within the 80 columns, and the rest stays untouched.
    void set_terminal_size(int columns, int rows);
    // The last screen, the cursor at the program's cursor and shown, the program's colours
    // in force; a line end when a wrap is pending, so the shell starts on a fresh row.
    std::string finish(const Screen& screen);
    // Shown instead of the screen while the terminal is smaller than 80x25.
    static std::string notice(int columns, int rows);

    // What the terminal shows and the state of its cursor and colours, as far as known.
    struct Terminal {
        std::array<Cell, kRows * kColumns> shown{};  // colours masked to what shows; background kUnknown: not known
        int foreground = -1;  // SGR codes in force; -1 not known
        int background = -1;
        int row = 0;  // the cursor; 0 not known; column kColumns + 1 after a glyph in column 80
        int column = 0;
    };

private:
    std::string draw(Terminal& terminal, const Screen& screen, bool erase_screen, int& rows_drawn) const;

    bool drawn_ = false;
    bool exact_size_ = true;
    std::uint64_t version_ = 0;
    Terminal terminal_;
    int cursor_shown_ = -1;  // -1 unknown
    int bells_ = 0;
};

}  // namespace console
