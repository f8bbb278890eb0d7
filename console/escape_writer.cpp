#include "console/escape_writer.h"

#include <cstring>


namespace console {

namespace {

// The ANSI colour of the same name for each PC colour number (its low three bits).
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kBridgeCells = 3;  // resending a few unchanged cells is cheaper than a move

void append_number(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

int ansi_foreground(int pc_colour) {
    const int ansi = kAnsiOf[static_cast<std::size_t>(pc_colour & 7)];
    return (pc_colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int ansi_background(int pc_colour) { return 40 + kAnsiOf[static_cast<std::size_t>(pc_colour & 7)]; }

void ScreenWriter::colours(std::string& out, const Cell& cell) {
    const int fg = ansi_foreground(cell.foreground & 15);
    const int bg = ansi_background(cell.background & 7);
    if (fg == sgr_foreground_ && bg == sgr_background_) return;
    out += "\x1b[";
    // The Linux console turns bold on with 90-97 and keeps it through 30-37, showing colours
    // 0-7 bright: a dark colour after a bright one ends the bold first.
    if (fg < 90 && sgr_foreground_ >= 90) out += "22;";
    if (fg != sgr_foreground_) append_number(out, fg);
    if (fg != sgr_foreground_ && bg != sgr_background_) out += ';';
    if (bg != sgr_background_) append_number(out, bg);
    out += 'm';
    sgr_foreground_ = fg;
    sgr_background_ = bg;
}

void ScreenWriter::cursor_to(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

std::string ScreenWriter::render(const Screen& screen) {
    if (drawn_ && screen.version() == version_) return {};
    std::string out;
    const bool full = !drawn_;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        sgr_foreground_ = sgr_background_ = -1;
        cursor_row_ = cursor_column_ = 0;
        cursor_shown_ = -1;
    }
    drawn_ = true;
    version_ = screen.version();
    const bool wrote = draw_cells(out, screen, full);
    show_cursor(out, screen, wrote);
    if (screen.bells() < bells_) bells_ = screen.bells();
    for (; bells_ < screen.bells(); ++bells_) out += '\a';
    return out;
}

bool ScreenWriter::draw_cells(std::string& out, const Screen& screen, bool full) {
    const auto changed = [&](int row, int column) {
        return full || screen.cell(row, column) != shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
    };
    // A program that waits at a menu prints the same cells again and again: one look at all
    // of them finds that there is nothing to send. Cells have no padding, so their bytes
    // compare as the cells do.
    static_assert(sizeof(Cell) == 4);
    if (!full && std::memcmp(shown_.data(), &screen.cell(1, 1), sizeof shown_) == 0) return false;
    bool wrote = false;
    for (int row = 1; row <= rows_; ++row) {
        int column = 1;
        while (column <= kColumns) {
            if (!changed(row, column)) {
                ++column;
                continue;
            }
            int last = column;
            for (int next = column + 1; next <= kColumns && next - last <= kBridgeCells + 1; ++next)
                if (changed(row, next)) last = next;
            if (!wrote && cursor_shown_ != 0) {
                out += kHideCursor;  // no cursor flickering across the screen while drawing
                cursor_shown_ = 0;
            }
            wrote = true;
            draw_run(out, screen, row, column, last);
            column = last + 1;
        }
    }
    return wrote;
}

void ScreenWriter::draw_run(std::string& out, const Screen& screen, int row, int first, int last) {
    cursor_to(out, row, first);
    for (int c = first; c <= last; ++c) {
        const Cell& cell = screen.cell(row, c);
        colours(out, cell);
        out += screen.utf8(cell);
        shown_[static_cast<std::size_t>((row - 1) * kColumns + c - 1)] = cell;
    }
    cursor_row_ = cursor_column_ = 0;
}

// After drawing, the terminal's cursor always goes back to the model's, so that nothing
// follows a glyph in column 80 without a move first (row 25 would scroll).
void ScreenWriter::show_cursor(std::string& out, const Screen& screen, bool wrote) {
    const int row = screen.row();
    const int column = screen.cursor_column();
    const bool visible = screen.cursor_visible();
    if (wrote || (visible && (cursor_row_ != row || cursor_column_ != column))) cursor_to(out, row, column);
    if (visible && cursor_shown_ != 1) {
        out += kShowCursor;
        cursor_shown_ = 1;
    } else if (!visible && cursor_shown_ != 0) {
        out += kHideCursor;
        cursor_shown_ = 0;
    }
}

std::string ScreenWriter::finish(const Screen& screen) {
    std::string out = render(screen);
    cursor_to(out, screen.row(), screen.cursor_column());
    // The terminal's own colours again, and the shell's prompt on a row of its own.
    out += "\x1b[0m";
    if (screen.column() != 1) out += "\r\n";
    out += kShowCursor;
    cursor_shown_ = 1;
    return out;
}

std::string ScreenWriter::notice(int columns, int rows) {
    return "\x1b[0m\x1b[H\x1b[2JPlease make this terminal at least 80x24 (it is " + std::to_string(columns) + "x" +
           std::to_string(rows) + ").";
}

}  // namespace console
