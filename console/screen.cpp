#include "console/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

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

void Screen::set_code_page(const CodePage& page) {
    code_page_ = &page;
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
    cells_[index(row, column)] =
        Cell{byte, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_), marking_};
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
    case 7: ring_bell(); return;
    case 9: {
        // At least one blank, then up to the next stop (9, 17, ... 73, and past 80).
        do {
            put_glyph(' ');
        } while (column_ <= kColumns && (column_ - 1) % 8 != 0);
        return;
    }
    case 10:
    case 13: line_end(); return;
    case 11: place_cursor(1, 1); return;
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
    default: put_glyph(byte);
    }
}

namespace {

// The bytes that act instead of being shown.
constexpr std::array<bool, 256> kActing = [] {
    std::array<bool, 256> acting{};
    for (const int byte : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) acting[static_cast<std::size_t>(byte)] = true;
    return acting;
}();

bool acts(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 && kActing[byte];
}

// Whether a byte of the text acts: eight bytes at a time, as most texts have no byte below
// 32 at all (none of bits 5-7 set), and the eight that have one are looked at closer.
bool any_acting(std::string_view text) {
    constexpr std::uint64_t kTopBits = 0xE0E0E0E0E0E0E0E0u;
    constexpr std::uint64_t kBitFive = 0x2020202020202020u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        // Bits 5-7 of each byte gathered into its bit 5, which bytes below 32 leave clear.
        word &= kTopBits;
        if (((word | word >> 1 | word >> 2) & kBitFive) != kBitFive &&
            std::any_of(text.begin() + at, text.begin() + at + 8, acts))
            return true;
    }
    return std::any_of(text.begin() + at, text.end(), acts);
}

}  // namespace

void Screen::print(std::string_view text) {
    const auto room = static_cast<std::size_t>(kColumns + 1 - column_);
    if (text.size() > room && column_ != 1) line_end();
    if (!any_acting(text)) {
        put_glyphs(text);
        return;
    }
    for (const char c : text) put_byte(static_cast<unsigned char>(c));
}

void Screen::put_run(int row, int column, std::string_view bytes) {
    const auto foreground = static_cast<std::uint8_t>(foreground_);
    const auto background = static_cast<std::uint8_t>(background_);
    Cell* cell = &cells_[index(row, column)];
    for (const char c : bytes) *cell++ = Cell{static_cast<unsigned char>(c), foreground, background, marking_};
}

void Screen::move_up(int rows) {
    std::copy(cells_.begin() + rows * kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
}

// What put_glyph byte by byte would do, a row at a time: a long text moves rows 1-24 up
// once by all the rows it needs, and only what stays in view of it is written.
void Screen::put_glyphs(std::string_view text) {
    if (text.empty()) return;
    std::size_t at = 0;
    if (column_ <= kColumns) {
        at = std::min(text.size(), static_cast<std::size_t>(kColumns + 1 - column_));
        put_run(row_, column_, text.substr(0, at));
        column_ += static_cast<int>(at);
    }
    if (at < text.size()) {
        // Each further row begins with a wrap: down a row, or rows 1-24 up one from row 24
        // (and from row 25, which then leaves the cursor on row 24).
        const std::size_t rows = (text.size() - at + kColumns - 1) / kColumns;
        const std::size_t free = row_ < kScrollRows ? static_cast<std::size_t>(kScrollRows - row_) : 0;
        const std::size_t scrolls = rows > free ? rows - free : 0;
        // The rows that scroll in are all written below, but for the rest of the last one,
        // which is blank.
        if (scrolls > 0) move_up(static_cast<int>(std::min<std::size_t>(scrolls, kScrollRows)));
        const int last_row = scrolls > 0 ? kScrollRows : row_ + static_cast<int>(rows);
        // Row r of them ends up on last_row - (rows - 1 - r); those above row 1 are gone.
        const std::size_t first =
            rows > static_cast<std::size_t>(last_row) ? rows - static_cast<std::size_t>(last_row) : 0;
        for (std::size_t r = first; r < rows; ++r) {
            const int row = last_row - static_cast<int>(rows - 1 - r);
            const std::string_view piece = text.substr(at + r * kColumns, kColumns);
            // A row of the same bytes as the one above it (a row of dots) is that row again.
            if (r > first && piece.size() == kColumns && piece == text.substr(at + (r - 1) * kColumns, kColumns))
                std::copy_n(cells_.begin() + index(row - 1, 1), kColumns, cells_.begin() + index(row, 1));
            else
                put_run(row, 1, piece);
        }
        const std::size_t last_length = text.size() - at - (rows - 1) * kColumns;
        if (scrolls > 0) {
            const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
            std::fill(cells_.begin() + index(last_row, 1) + static_cast<int>(last_length),
                      cells_.begin() + index(last_row + 1, 1), blank);
        }
        row_ = last_row;
        column_ = 1 + static_cast<int>(last_length);
    }
    touch();
}

void Screen::restore(const Screen& earlier) {
    // The version goes on counting: a backend must see a change, never an old number.
    const std::uint64_t version = version_;
    *this = earlier;
    version_ = version;
    touch();
}

}  // namespace console
