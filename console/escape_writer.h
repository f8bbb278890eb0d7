// The escape writer turns the screen model into the bytes for a terminal that speaks
// ECMA-48 (the POSIX terminal): it sends what changed since the last time as cursor moves,
// erases, SGR colours and the glyphs in UTF-8. It is pure, so it is tested anywhere.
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

// A ScreenWriter knows what the terminal shows and where its cursor stands, and returns the
// bytes that bring it up to date with the screen model: only the cells that look different
// (a blank by its background alone), rows and the screen erased in the right background
// where that is shorter, rows that moved up moved on the terminal too, and the shortest
// cursor move each time.
class ScreenWriter {
public:
    // Returns everything the first time, and afterwards only what changed; "" when nothing
    // changed.
    std::string render(const Screen& screen);
    // Whether a cell looks different from what the terminal shows.
    bool cells_changed(const Screen& screen) const;
    // Redraws everything next time: the terminal's contents are unknown (it was resized, or
    // the notice was shown).
    void invalidate() { drawn_ = false; }
    // Takes the terminal's size, its rows as use_rows() does. An erase reaches to the end of
    // the terminal's row and screen, so it blanks cells only on a terminal of 80 columns and
    // 24 or 25 rows; on a larger one the blanks are erased cell by cell within the 80
    // columns, and the rest stays untouched.
    void set_terminal_size(int columns, int rows);
    // Takes whether the terminal erases in the background in force (terminfo's bce). One that
    // erases in its own default colours has every blank written instead, and no rows moved.
    void set_background_erase(bool erases);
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

    // The terminal as far as the writer knows it: what it shows, its cursor and colours.
    struct Terminal {
        std::array<Cell, kRows * kColumns> shown{};  // colours masked to what shows; background kUnknown: not known
        int foreground = -1;                         // SGR codes in force; -1 not known
        int background = -1;
        int row = 0;  // the cursor; 0 not known; column kColumns + 1 after a glyph in column 80
        int column = 0;
    };

private:
    std::string draw(Terminal& terminal, const Screen& screen, bool erase_screen, int& rows_drawn) const;

    bool drawn_ = false;
    bool exact_size_ = true;
    bool background_erase_ = true;
    int rows_ = kRows;
    std::uint64_t version_ = 0;
    Terminal terminal_;
    int cursor_shown_ = -1;  // -1 unknown
    int bells_ = 0;
};

}  // namespace console
