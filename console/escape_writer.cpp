#include "console/escape_writer.h"

#include <cstring>

namespace console {

namespace {

using Terminal = ScreenWriter::Terminal;

// PC colour number (low three bits) to the ANSI colour of the same name.
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kUnknown = 0xFF;  // the background of a cell whose look is not known
// An erase to the end of the row costs three bytes: it pays from three changed cells on.
constexpr int kEraseCells = 3;
// A screen with fewer changed cells than this is not worth trying to erase as a whole.
constexpr int kEraseScreenCells = 240;

void append_number(std::string& out, int n) { out += std::to_string(n); }

std::size_t index(int row, int column) { return static_cast<std::size_t>((row - 1) * kColumns + column - 1); }

// Bytes 0 and 32 both show as a blank, whose foreground nobody can see.
bool blank(const Cell& cell) { return cell.byte == ' ' || cell.byte == 0; }

Cell blank_in(int background) { return Cell{' ', 7, static_cast<std::uint8_t>(background), false}; }

// The cell as the terminal shows it: the colours that show, a blank as a blank.
Cell shown_as(const Cell& cell) {
    if (blank(cell)) return blank_in(cell.background & 7);
    return Cell{cell.byte, static_cast<std::uint8_t>(cell.foreground & 15),
                static_cast<std::uint8_t>(cell.background & 7), cell.mark};
}

bool looks_same(const Cell& wanted, const Cell& shown) {
    if (shown.background == kUnknown) return false;
    return shown_as(wanted) == shown;
}

// The foreground and background a cell needs; a blank needs its background alone (-1).
int foreground_code(const Cell& cell) { return blank(cell) ? -1 : ansi_foreground(cell.foreground & 15); }

void colours(std::string& out, Terminal& t, int fg, int bg) {
    const bool new_fg = fg >= 0 && fg != t.foreground;
    const bool new_bg = bg != t.background;
    if (!new_fg && !new_bg) return;
    out += "\x1b[";
    // The Linux console turns bold on with 90-97 and keeps it through 30-37, showing colours
    // 0-7 bright: a dark colour after a bright one ends the bold first.
    if (new_fg && fg < 90 && t.foreground >= 90) out += "22;";
    if (new_fg) append_number(out, fg);
    if (new_fg && new_bg) out += ';';
    if (new_bg) append_number(out, bg);
    out += 'm';
    if (new_fg) t.foreground = fg;
    t.background = bg;
}

std::string relative(int n, char up, char down) {
    if (n == 0) return {};
    const char final = n < 0 ? up : down;
    const int count = n < 0 ? -n : n;
    return count == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(count) + final;
}

// The shortest way from where the cursor stands: an absolute move, or a carriage return,
// line feeds and relative moves. A line feed never leaves row 25, so nothing scrolls.
void move_to(std::string& out, Terminal& t, int row, int column) {
    if (t.row == row && t.column == column) return;
    std::string best = row == 1 && column == 1 ? std::string("\x1b[H")
                       : column == 1           ? "\x1b[" + std::to_string(row) + "H"
                                               : "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    if (t.row > 0) {
        const int down = row - t.row;
        const std::string vertical =
            down > 0 && down <= 3 ? std::string(static_cast<std::size_t>(down), '\n') : relative(down, 'A', 'B');
        // From the start of the row.
        const std::string from_start = "\r" + vertical + relative(column - 1, 'D', 'C');
        if (from_start.size() < best.size()) best = from_start;
        // From the column it stands in; not after a glyph in column 80, where terminals
        // differ on where the cursor is.
        if (t.column >= 1 && t.column <= kColumns) {
            const int right = column - t.column;
            const std::string across = right < 0 && right >= -2 ? std::string(static_cast<std::size_t>(-right), '\b')
                                                                : relative(right, 'D', 'C');
            if (vertical.size() + across.size() < best.size()) best = vertical + across;
        }
    }
    out += best;
    t.row = row;
    t.column = column;
}

void put(std::string& out, Terminal& t, const Screen& screen, const Cell& cell, int row, int column) {
    colours(out, t, foreground_code(cell), ansi_background(cell.background & 7));
    out += blank(cell) ? std::string(" ") : screen.utf8(cell);
    t.shown[index(row, column)] = shown_as(cell);
    t.column = column + 1;  // kColumns + 1 after the last column: the wrap is pending
}

// Whether the unchanged cells first..last may be sent again instead of a move over them:
// they need no colour change and their glyphs are shorter than the move.
bool bridge(const Terminal& t, const Screen& screen, int row, int first, int last) {
    std::size_t bytes = 0;
    for (int column = first; column <= last; ++column) {
        const Cell& cell = screen.cell(row, column);
        const int fg = foreground_code(cell);
        if ((fg >= 0 && fg != t.foreground) || ansi_background(cell.background & 7) != t.background) return false;
        bytes += blank(cell) ? 1 : screen.utf8(cell).size();
    }
    return bytes <= (last == first ? 3u : 4u);
}

// Brings one row up to date; true when anything was sent.
// `erase_to_end`: the row's end is erased with EL, not cell by cell with ECH; `erases`: the
// terminal erases in the background in force at all.
bool draw_row(std::string& out, Terminal& t, const Screen& screen, int row, bool erase_to_end, bool erases) {
    const auto same = [&](int column) { return looks_same(screen.cell(row, column), t.shown[index(row, column)]); };
    // The blanks in one background that end the row, from `tail` on.
    int tail = kColumns + 1;
    int tail_background = 0;
    if (blank(screen.cell(row, kColumns))) {
        tail_background = screen.cell(row, kColumns).background & 7;
        tail = kColumns;
        while (tail > 1 && blank(screen.cell(row, tail - 1)) &&
               (screen.cell(row, tail - 1).background & 7) == tail_background)
            --tail;
    }
    int erase_from = tail;
    while (erase_from <= kColumns && same(erase_from)) ++erase_from;
    int changed_in_tail = 0;
    for (int column = erase_from; column <= kColumns; ++column) changed_in_tail += same(column) ? 0 : 1;
    const bool erase = erases && changed_in_tail >= kEraseCells;
    const int end = erase ? erase_from - 1 : kColumns;

    bool sent = false;
    int column = 1;
    while (column <= end) {
        if (same(column)) {
            ++column;
            continue;
        }
        move_to(out, t, row, column);
        sent = true;
        for (;;) {
            put(out, t, screen, screen.cell(row, column), row, column);
            ++column;
            if (column > end) break;
            if (!same(column)) continue;
            int next = column;
            while (next <= end && same(next)) ++next;
            if (next > end || !bridge(t, screen, row, column, next - 1)) break;
        }
    }
    if (erase) {
        move_to(out, t, row, erase_from);
        colours(out, t, -1, ansi_background(tail_background));
        if (erase_to_end) {
            out += "\x1b[K";
        } else {
            out += "\x1b[";
            append_number(out, kColumns + 1 - erase_from);
            out += 'X';
        }
        for (int c = erase_from; c <= kColumns; ++c) t.shown[index(row, c)] = blank_in(tail_background);
        sent = true;
    }
    return sent;
}

// The background most of the blanks of the screen's first `rows` rows have.
int common_background(const Screen& screen, int rows) {
    std::array<int, 8> count{};
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            if (blank(screen.cell(row, column)))
                ++count[static_cast<std::size_t>(screen.cell(row, column).background & 7)];
    int best = 0;
    for (int bg = 1; bg < 8; ++bg)
        if (count[static_cast<std::size_t>(bg)] > count[static_cast<std::size_t>(best)]) best = bg;
    return best;
}

bool row_looks_same(const Screen& screen, int row, const Terminal& t, int shown_row) {
    for (int column = 1; column <= kColumns; ++column)
        if (!looks_same(screen.cell(row, column), t.shown[index(shown_row, column)])) return false;
    return true;
}

bool blank_row(const Screen& screen, int row) {
    for (int column = 1; column <= kColumns; ++column)
        if (!blank(screen.cell(row, column))) return false;
    return true;
}

// How far rows 1-24 have moved up since they were shown (0 when they have not): the
// distance that brings the most rows with text back into place.
int scrolled_by(const Screen& screen, const Terminal& t) {
    int best = 0;
    int best_rows = 1;  // one row is not worth the lines deleted and inserted
    for (int by = 1; by < kRows - 1; ++by) {
        int rows = 0;
        for (int row = 1; row + by <= kRows - 1; ++row)
            if (!blank_row(screen, row) && !row_looks_same(screen, row, t, row) &&
                row_looks_same(screen, row, t, row + by))
                ++rows;
        if (rows > best_rows) {
            best = by;
            best_rows = rows;
        }
    }
    return best;
}

// Moves rows 1-24 up: the top rows deleted, which brings row 25 up too, and as many blank
// rows inserted above it, which puts it back. No scrolling region is set, and nothing
// goes into the terminal's scrollback.
std::string scroll_up(Terminal& t, int by, int background) {
    std::string out;
    colours(out, t, -1, ansi_background(background));
    out += "\x1b[H\x1b[";
    append_number(out, by);
    out += "M\x1b[";
    append_number(out, kRows - by);
    out += "H\x1b[";
    append_number(out, by);
    out += 'L';
    for (int row = 1; row + by <= kRows - 1; ++row)
        for (int column = 1; column <= kColumns; ++column)
            t.shown[index(row, column)] = t.shown[index(row + by, column)];
    for (int row = kRows - by; row <= kRows - 1; ++row)
        for (int column = 1; column <= kColumns; ++column) t.shown[index(row, column)] = blank_in(background);
    // Terminals differ on the column the insert leaves the cursor in.
    t.row = t.column = 0;
    return out;
}

}  // namespace

int ansi_foreground(int pc_colour) {
    const int ansi = kAnsiOf[static_cast<std::size_t>(pc_colour & 7)];
    return (pc_colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int ansi_background(int pc_colour) { return 40 + kAnsiOf[static_cast<std::size_t>(pc_colour & 7)]; }

void ScreenWriter::set_background_erase(bool erases) {
    if (erases != background_erase_) drawn_ = false;
    background_erase_ = erases;
}

void ScreenWriter::set_terminal_size(int columns, int rows) {
    use_rows(rows);
    const bool exact = columns == kColumns && rows <= kRows;
    if (exact != exact_size_) drawn_ = false;
    exact_size_ = exact;
}

std::string ScreenWriter::draw(Terminal& t, const Screen& screen, bool erase_screen, int& rows_drawn) const {
    std::string out;
    if (erase_screen) {
        const int bg = common_background(screen, rows_);
        colours(out, t, -1, ansi_background(bg));
        out += "\x1b[2J";
        t.shown.fill(blank_in(bg));
    }
    rows_drawn = 0;
    for (int row = 1; row <= rows_; ++row)
        rows_drawn += draw_row(out, t, screen, row, exact_size_, background_erase_) ? 1 : 0;
    return out;
}

bool ScreenWriter::cells_changed(const Screen& screen) const {
    if (!drawn_) return true;
    if (screen.version() == version_) return false;
    for (int row = 1; row <= rows_; ++row)
        for (int column = 1; column <= kColumns; ++column)
            if (!looks_same(screen.cell(row, column), terminal_.shown[index(row, column)])) return true;
    return false;
}

std::string ScreenWriter::render(const Screen& screen) {
    if (drawn_ && screen.version() == version_) return {};
    std::string out;
    const bool full = !drawn_;
    if (full) {
        // Default colours, the cursor home, everything erased: on a terminal of another size
        // every cell is then drawn.
        out += "\x1b[0m\x1b[H";
        terminal_ = Terminal{};
        terminal_.row = terminal_.column = 1;
        if (!exact_size_ || !background_erase_) {
            out += "\x1b[2J";
            terminal_.shown.fill(blank_in(kUnknown));
        } else {
            terminal_.shown.fill(blank_in(kUnknown));
        }
        cursor_shown_ = -1;
    }
    drawn_ = true;
    version_ = screen.version();

    // A program that waits at a menu prints the same cells again and again: one look at all
    // of them finds that nothing is to be sent.
    int changed = 0;
    for (int row = 1; row <= rows_; ++row)
        for (int column = 1; column <= kColumns; ++column)
            changed += looks_same(screen.cell(row, column), terminal_.shown[index(row, column)]) ? 0 : 1;

    std::string body;
    int rows_drawn = 0;
    if (changed > 0) {
        Terminal kept = terminal_;
        body = draw(kept, screen, false, rows_drawn);
        // Rows that moved up (a list that scrolled) are moved on the terminal too.
        if (exact_size_ && background_erase_ && changed >= kColumns) {
            if (const int by = scrolled_by(screen, terminal_); by > 0) {
                Terminal moved = terminal_;
                int moved_rows = 0;
                std::string over_move = scroll_up(moved, by, screen.cell(kRows - 1, kColumns).background & 7);
                over_move += draw(moved, screen, false, moved_rows);
                if (over_move.size() < body.size()) {
                    body = std::move(over_move);
                    kept = moved;
                    rows_drawn = moved_rows;
                }
            }
        }
        // A new screen is often cheaper drawn over an erased one.
        if (exact_size_ && background_erase_ && changed >= kEraseScreenCells) {
            Terminal erased = terminal_;
            int erased_rows = 0;
            std::string over_erase = draw(erased, screen, true, erased_rows);
            if (over_erase.size() < body.size()) {
                body = std::move(over_erase);
                kept = erased;
                rows_drawn = erased_rows;
            }
        }
        terminal_ = kept;
    }

    const bool visible = screen.cursor_visible();
    // No cursor seen flitting across the screen while more than one row is drawn.
    const bool hide = cursor_shown_ != 0 && (!visible || rows_drawn > 1);
    if (hide) {
        out += kHideCursor;
        cursor_shown_ = 0;
    }
    out += body;
    // The terminal's cursor goes back to the model's, so that the shell goes on there
    // whenever the program ends. After a glyph in column 80 an unseen cursor already stands
    // there; a seen one is put into column 80, where every terminal shows it.
    const int row = screen.row();
    const int column = screen.cursor_column();
    if (visible || !(terminal_.row == row && column == kColumns && terminal_.column == kColumns + 1))
        move_to(out, terminal_, row, column);
    if (visible && cursor_shown_ != 1) {
        out += kShowCursor;
        cursor_shown_ = 1;
    }
    if (screen.bells() < bells_) bells_ = screen.bells();
    for (; bells_ < screen.bells(); ++bells_) out += '\a';
    return out;
}

std::string ScreenWriter::finish(const Screen& screen) {
    std::string out = render(screen);
    out += "\x1b[";
    append_number(out, screen.row());
    out += ';';
    append_number(out, screen.cursor_column());
    out += 'H';
    // The terminal's own colours again, and the shell's prompt on a row of its own.
    out += "\x1b[0m";
    if (screen.column() != 1) out += "\r\n";
    out += kShowCursor;
    cursor_shown_ = 1;
    terminal_.row = terminal_.column = 0;
    terminal_.foreground = terminal_.background = -1;
    return out;
}

std::string ScreenWriter::notice(int columns, int rows) {
    return "\x1b[0m\x1b[H\x1b[2JPlease make this terminal at least 80x24 (it is " + std::to_string(columns) + "x" +
           std::to_string(rows) + ").";
}

}  // namespace console
