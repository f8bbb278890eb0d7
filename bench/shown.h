// What an 80x25 terminal shows, read back from a terminal emulator (libvterm): the glyph
// and the PC colours of every cell and the cursor. The programs' screens and the curses
// reference's are compared in this form, and the reference is handed the screens to draw
// in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace bench {

inline constexpr int kShownRows = 25;
inline constexpr int kShownColumns = 80;

struct ShownCell {
    std::uint32_t glyph = ' ';
    std::int8_t foreground = -1;  // PC colour 0-15, -1 for the terminal's own default
    std::int8_t background = -1;  // PC colour 0-7, -1 likewise
    bool operator==(const ShownCell&) const = default;
};

struct Shown {
    std::array<ShownCell, kShownRows * kShownColumns> cells{};
    std::int32_t row = 1;  // the cursor, from 1
    std::int32_t column = 1;
    std::int32_t cursor_visible = 0;

    const ShownCell& at(int row_, int column_) const {
        return cells[static_cast<std::size_t>((row_ - 1) * kShownColumns + column_ - 1)];
    }
    // The same cells, and the same cursor where one is seen.
    bool same_as(const Shown& other) const {
        return cells == other.cells && cursor_visible == other.cursor_visible &&
               (!cursor_visible || (row == other.row && column == other.column));
    }
    std::string text(int row_) const;  // the row's glyphs in UTF-8
    bool contains(std::string_view utf8) const;
};

// The screens one after the other in a file, for the reference to draw.
void write_screens(const std::string& name, const std::vector<Shown>& screens);
std::vector<Shown> read_screens(const std::string& name);

class Emulator {
public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes);
    Shown shown() const;

private:
    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_visible_ = true;
};

}  // namespace bench
