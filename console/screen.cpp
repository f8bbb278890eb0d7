#include "console/screen.h"

#include <algorithm>

namespace console {

Screen::Screen() { cells_.fill(Cell{}); }

std::string Screen::row_text(int row) const {
    std::string text(kColumns, ' ');
    for (int column = 1; column <= kColumns; ++column) text[column - 1] = static_cast<char>(cell(row, column).byte);
    return text;
}

void Screen::clear() {
    const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    cells_.fill(blank);
    row_ = 1;
    column_ = 1;
    touch();
}

void Screen::set_colours(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void Screen::place_cursor(int row, int column) {
    row_ = row;
    column_ = column;
    touch();
}

void Screen::set_cursor_flag(bool on) {
    show_flag_ = on;
    touch();
}

void Screen::set_cursor_shape(CursorShape shape) {
    shape_ = shape;
    touch();
}

void Screen::set_prompting(bool on) {
    prompting_ = on;
    touch();
}

void Screen::ring_bell() {
    ++bells_;
    touch();
}

void Screen::scroll_up() {
    std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
    const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns, blank);
    touch();
}

void Screen::line_end() {
    column_ = 1;
    if (row_ >= kScrollRows) {
        scroll_up();
        row_ = kScrollRows;
    } else {
        ++row_;
    }
    touch();
}

void Screen::poke(int row, int column, unsigned char byte) {
    cells_[index(row, column)] = Cell{byte, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    touch();
}

void Screen::advance_for_glyph() {
    if (column_ > kColumns) line_end();
}

void Screen::put_glyph(unsigned char byte) {
    advance_for_glyph();
    poke(row_, column_, byte);
    ++column_;
}

void Screen::put_byte(unsigned char byte) {
    switch (byte) {
    case 7:
        ring_bell();
        return;
    case 9: {
        // At least one blank, then up to the next stop (9, 17, ... 73, and past 80).
        do {
            put_glyph(' ');
        } while (column_ <= kColumns && (column_ - 1) % 8 != 0);
        return;
    }
    case 10:
    case 13:
        line_end();
        return;
    case 11:
        place_cursor(1, 1);
        return;
    case 12: {
        const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
        std::fill(cells_.begin(), cells_.begin() + kScrollRows * kColumns, blank);
        place_cursor(1, 1);
        return;
    }
    case 28:
        if (column_ < kColumns) place_cursor(row_, column_ + 1);
        return;
    case 29:
        if (column_ > 1) place_cursor(row_, std::min(column_, kColumns + 1) - 1);
        return;
    case 30:
        if (row_ > 1) place_cursor(row_ - 1, std::min(column_, kColumns));
        return;
    case 31:
        if (row_ < kScrollRows) place_cursor(row_ + 1, std::min(column_, kColumns));
        return;
    default:
        put_glyph(byte);
    }
}

void Screen::print(std::string_view text) {
    const auto room = static_cast<std::size_t>(kColumns + 1 - column_);
    if (text.size() > room && column_ != 1) line_end();
    for (const char c : text) put_byte(static_cast<unsigned char>(c));
}

}  // namespace console
