#include "emulator.h"

#include <vterm.h>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "support.h"

namespace testing_support {

namespace {

using Events = Emulator::Events;

// Other properties are accepted and dropped; returning 1 tells libvterm the change was handled.
int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Events*>(user)->cursor_visible = value->boolean != 0;
    return 1;
}

int on_bell(void* user) {
    ++static_cast<Events*>(user)->bells;
    return 1;
}

// Runs once for a line that leaves the top of the screen, so the count is in lines, not in scroll
// events.
int on_pushline(int, const VTermScreenCell*, void* user) {
    ++static_cast<Events*>(user)->scrolled;
    return 1;
}

// The entries are positional and must follow the member order of VTermScreenCallbacks. libvterm
// keeps the pointer, so the table needs static lifetime.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, on_pushline, nullptr,
};

// The PC colour digit of a terminal colour: only the sixteen indexed ones count.
char pc_digit(const VTermColor& colour, int limit) {
    static const char* digits = "0123456789abcdef";
    // ANSI has red in bit 0 and blue in bit 2, PC colours the reverse. Bright red, index 9, gives
    // kPcOf[1] + 8 = 12, digit 'c'.
    static constexpr int kPcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour))
        return '?';
    const int index = colour.indexed.idx;
    // Backgrounds pass 8 as the limit, so a bright one such as index 12 (SGR 104) reads as '?' and
    // not as a colour.
    if (index >= limit) return '?';
    return digits[kPcOf[index & 7] + (index & 8)];
}

// Encodes one code point. U+2500 takes the three-byte branch and becomes E2 94 80.
std::string utf8(std::uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

}  // namespace

Emulator::Emulator(int rows, int columns) : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Set before the reset, so that what the reset reports already lands in events_. libvterm
    // holds the address of events_ from here on, which is why the object can't be copied.
    vterm_screen_set_callbacks(screen_, &kCallbacks, &events_);
    vterm_screen_reset(screen_, 1);
}

// The screen belongs to vt_ and goes with it; screen_ must not be freed separately.
Emulator::~Emulator() { vterm_free(vt_); }

// The parser keeps its state between calls, so a sequence may be split over two feeds.
void Emulator::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

std::string Emulator::picture(int first, int last) const {
    std::string out;
    for (int row = first; row <= last; ++row) {
        std::string glyphs, fg, bg;
        for (int column = 1; column <= columns_; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
            if (cell.width != 1 && cell.width != 0)
                glyphs += "#";
            else
                glyphs += cell.chars[0] == 0 ? std::string(" ") : utf8(cell.chars[0]);
            // '!' is no hex digit, so a bold cell can't pass for a bright colour set with 90-97.
            fg.push_back(cell.attrs.bold ? '!' : pc_digit(cell.fg, 16));
            bg.push_back(pc_digit(cell.bg, 8));
        }
        out += glyphs + "|" + fg + "|" + bg + "\n";
    }
    return out;
}

std::string Emulator::text(int row) const {
    const std::string line = picture(row, row);
    return line.substr(0, line.find('|'));
}

int Emulator::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Emulator::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

// Reading drains libvterm's output buffer: a second call returns only what was queued in between.
std::string Emulator::answers() const {
    std::string out(vterm_output_get_buffer_current(vt_), '\0');
    if (!out.empty()) vterm_output_read(vt_, out.data(), out.size());
    return out;
}

// Asks the parser state, not a cell, so it works before anything is printed. After SGR 91 alone it
// gives "c/?".
std::string Emulator::pen() const {
    VTermValue fg{}, bg{}, bold{};
    VTermState* state = vterm_obtain_state(vt_);
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
    return std::string(1, bold.boolean ? '!' : pc_digit(fg.color, 16)) + "/" + std::string(1, pc_digit(bg.color, 8));
}

namespace {

VTermColor colour_of(std::uint32_t rgb) {
    VTermColor colour;
    vterm_color_rgb(&colour, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    return colour;
}

// Takes the colour by value because the conversion overwrites it in place, resolving an index
// through the palette.
std::uint32_t rgb_of(const VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return static_cast<std::uint32_t>(colour.rgb.red) << 16 | static_cast<std::uint32_t>(colour.rgb.green) << 8 |
           colour.rgb.blue;
}

}  // namespace

void Emulator::set_palette(const std::array<std::uint32_t, 16>& colours, std::uint32_t unset) {
    VTermState* state = vterm_obtain_state(vt_);
    for (int index = 0; index < 16; ++index) {
        const VTermColor colour = colour_of(colours[static_cast<std::size_t>(index)]);
        vterm_state_set_palette_color(state, index, &colour);
    }
    const VTermColor fallback = colour_of(unset);
    vterm_state_set_default_colors(state, &fallback, &fallback);
}

Emulator::Rgb Emulator::rgb(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return {rgb_of(screen_, cell.fg), rgb_of(screen_, cell.bg)};
}

std::string pen_of(const console::Screen& screen) {
    static const char* digits = "0123456789abcdef";
    // The masks keep both indexes inside the table: 16 foregrounds, 8 backgrounds.
    return std::string(1, digits[screen.foreground() & 15]) + "/" + digits[screen.background() & 7];
}

std::string as_seen(const std::string& picture) {
    std::string out;
    std::size_t start = 0;
    while (start < picture.size()) {
        std::size_t end = picture.find('\n', start);
        if (end == std::string::npos) end = picture.size();
        std::string line = picture.substr(start, end - start);
        const std::size_t bar = line.rfind('|', line.rfind('|') - 1);
        std::size_t column = 0;
        for (std::size_t at = 0; at < bar; ++at) {
            const auto byte = static_cast<unsigned char>(line[at]);
            if ((byte & 0xC0) == 0x80) continue;  // the rest of a glyph
            if (byte == ' ') line[bar + 1 + column] = '-';
            ++column;
        }
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

void expect_shows(const Emulator& terminal, const console::Screen& screen) {
    EXPECT_EQ(as_seen(terminal.picture()), as_seen(testing_support::picture(screen)));
    EXPECT_EQ(terminal.cursor_visible(), screen.cursor_visible());
    if (screen.cursor_visible()) {
        EXPECT_EQ(terminal.cursor_row(), screen.row());
        EXPECT_EQ(terminal.cursor_column(), screen.cursor_column());
    }
    EXPECT_EQ(terminal.answers(), "");
}

}  // namespace testing_support
