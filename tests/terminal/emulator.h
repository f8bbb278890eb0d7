// A terminal emulator (libvterm) to feed the backend's output into and read back what a
// user would see: glyphs, colours, the cursor, bells, and whether anything scrolled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

struct VTerm;
struct VTermScreen;

namespace testing_support {

class Emulator {
public:
    explicit Emulator(int rows = console::kRows, int columns = console::kColumns);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes);

    // Rows first..last in the format of picture(): glyphs|foreground|background with PC
    // colour digits. A cell in a terminal default colour (never drawn) shows "?", a bold
    // one "!", a cell wider than one column "#" in place of its glyph.
    std::string picture(int first = 1, int last = console::kRows) const;
    std::string text(int row) const;
    int cursor_row() const;     // 1-based
    int cursor_column() const;  // 1-based
    bool cursor_visible() const { return events_.cursor_visible; }
    int bells() const { return events_.bells; }
    int scrolled() const { return events_.scrolled; }
    // What the terminal would have answered (to a query): nothing, ever.
    std::string answers() const;
    // The colours text typed now would get, as "fg/bg" PC numbers.
    std::string pen() const;

    // Gives the terminal these sixteen colours (0xRRGGBB, in the order of SGR 30-37 and
    // 90-97) and a default foreground and background of `unset`.
    void set_palette(const std::array<std::uint32_t, 16>& colours, std::uint32_t unset);
    // What a cell shows, as 0xRRGGBB through the terminal's palette.
    struct Rgb {
        std::uint32_t foreground;
        std::uint32_t background;
    };
    Rgb rgb(int row, int column) const;

    // What the emulator's callbacks report.
    struct Events {
        bool cursor_visible = true;
        int bells = 0;
        int scrolled = 0;
    };

private:
    int rows_;
    int columns_;
    VTerm* vt_;
    VTermScreen* screen_;
    Events events_;
};

// The model's current colours in the form of Emulator::pen().
std::string pen_of(const console::Screen& screen);

// A picture as a user sees it: the foreground of a blank cell shows as "-", since nobody
// can see it.
std::string as_seen(const std::string& picture);

// Expects the emulator to show exactly the model: every cell (a blank by its background),
// the cursor when it is visible, nothing asked of the terminal. Rows that the writer moves
// up count as scrolled in libvterm, which keeps every row that leaves the top row.
void expect_shows(const Emulator& terminal, const console::Screen& screen);

}  // namespace testing_support
