#include "console/cell_writer.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

ConsoleCell console_cell(const Cell& cell, const CodePage& page) {
    // Every glyph of the code pages lies in the basic plane: one code unit each.
    const char32_t glyph = cell.mark ? cp437_glyph(cell.byte) : page.glyph(cell.byte);
    return ConsoleCell{static_cast<char16_t>(glyph),
                       static_cast<std::uint16_t>((cell.foreground & 15) | ((cell.background & 7) << 4))};
}

bool CellWriter::cells_changed(const Screen& screen) const {
    if (!drawn_) return true;
    if (screen.version() == version_) return false;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            if (console_cell(screen.cell(row, column)) !=
                shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)])
                return true;
    return false;
}

CellUpdate CellWriter::render(const Screen& screen) {
    CellUpdate update;
    const bool full = !drawn_;
    if (full || screen.version() != version_) {
        int top = kRows + 1, bottom = 0, left = kColumns + 1, right = 0;
        for (int row = 1; row <= rows_; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                const ConsoleCell cell = console_cell(screen.cell(row, column), screen.code_page());
                ConsoleCell& shown = shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
                if (!full && cell == shown) continue;
                shown = cell;
                top = std::min(top, row);
                bottom = std::max(bottom, row);
                left = std::min(left, column);
                right = std::max(right, column);
            }
        }
        if (bottom > 0) {
            update.top = top;
            update.bottom = bottom;
            update.left = left;
            update.right = right;
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    update.cells.push_back(shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]);
        }
    }
    if (full) cursor_.reset();
    drawn_ = true;
    version_ = screen.version();

    const ConsoleCursor cursor{screen.row(), screen.cursor_column(), screen.cursor_visible()};
    if (cursor_ != cursor) update.cursor = cursor_ = cursor;
    if (screen.bells() < bells_) bells_ = screen.bells();
    update.bells = screen.bells() - bells_;
    bells_ = screen.bells();
    return update;
}

}  // namespace console
