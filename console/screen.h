// The 25x80 PC text screen as a pure model: printing changes cells, nothing here
// talks to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/code_page.h"
#include "console/cp437.h"

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollRows = 24;  // rows 1-24 scroll, row 25 never moves
// The rows a terminal needs: printing scrolls rows 1-24 and the programs never place the
// cursor on row 25, so a terminal of 24 rows shows everything they draw.
inline constexpr int kLeastRows = kScrollRows;

// The sixteen colours of the PC palette by their numbers, as set_colour and the coloured
// runs take them. A background shows only as the colour of its low three bits.
enum Colour : int {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    white,
};

struct Cell {
    unsigned char byte = ' ';
    std::uint8_t foreground = 7;  // 0-31 (16-31 blink)
    std::uint8_t background = 0;  // 0-15 as set; only the low three bits show
    bool mark = false;            // a mark of the program's own: the PC's glyph in every code page

    bool operator==(const Cell&) const = default;
};

struct CursorShape {
    int start = 6;
    int stop = 7;
    bool operator==(const CursorShape&) const = default;
    // A shape whose start line lies below a 16-line character cell is never seen.
    bool inside_cell() const { return start <= 15; }
};

class Screen {
public:
    Screen();

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    // The row's bytes, columns 1-80, for tests and pictures.
    std::string row_text(int row) const;

    int row() const { return row_; }
    int column() const { return column_; }  // 81 while a wrap is pending
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    bool cursor_flag() const { return show_flag_; }
    CursorShape cursor_shape() const { return shape_; }
    // True while a prompt edits an answer: the cursor then shows in its shape.
    bool prompting() const { return prompting_; }
    // Where a cursor drawn now appears (column 80 while the wrap is pending).
    int cursor_column() const { return column_ > kColumns ? kColumns : column_; }
    bool cursor_visible() const { return (show_flag_ || prompting_) && shape_.inside_cell(); }
    int bells() const { return bells_; }
    // Bumped on every change, so a backend can tell cheaply whether to redraw.
    std::uint64_t version() const { return version_; }
    // The code page whose characters the bytes show as; the marks show as in 437.
    const CodePage& code_page() const { return *code_page_; }
    char32_t glyph(const Cell& cell) const { return cell.mark ? cp437_glyph(cell.byte) : code_page_->glyph(cell.byte); }
    const std::string& utf8(const Cell& cell) const {
        return cell.mark ? cp437_utf8(cell.byte) : code_page_->utf8(cell.byte);
    }

    // The raw operations of the console layer; range checks belong to the caller.
    void clear();
    void set_colours(int foreground, int background);
    void place_cursor(int row, int column);
    void set_cursor_flag(bool on);
    void set_cursor_shape(CursorShape shape);
    void set_prompting(bool on);
    void set_code_page(const CodePage& page);
    // While on, what is printed is the program's own marks.
    void set_marking(bool on) { marking_ = on; }
    void print(std::string_view text);  // with the fit rule
    void line_end();
    void put_byte(unsigned char byte);   // one byte, control bytes acting
    void put_glyph(unsigned char byte);  // one byte drawn as its glyph, even a control byte
    void ring_bell();
    // Prompt support: write a cell without moving the cursor.
    void poke(int row, int column, unsigned char byte);
    void scroll_up();
    // Everything as `earlier` shows it (a copy of this screen taken before), as one change.
    void restore(const Screen& earlier);

private:
    static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
    void advance_for_glyph();
    void put_glyphs(std::string_view text);  // bytes that are all shown as glyphs
    void put_run(int row, int column, std::string_view bytes);
    void move_up(int rows);  // rows 1-24 up by `rows`, the rows below left as they were
    void touch() { ++version_; }

    std::array<Cell, kRows * kColumns> cells_{};
    int row_ = 1;
    int column_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    bool show_flag_ = false;
    bool prompting_ = false;
    bool marking_ = false;
    const CodePage* code_page_ = &CodePage::pc();
    CursorShape shape_{};
    int bells_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace console
