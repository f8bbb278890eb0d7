#include "bench/shown.h"

#include <vterm.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "console/cp437.h"

namespace bench {

namespace {

// The PC colour of one of the sixteen indexed terminal colours; -1 for any other.
std::int8_t pc_colour(const VTermColor& colour, int limit) {
    static constexpr int kPcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour))
        return -1;
    const int index = colour.indexed.idx;
    if (index >= limit) return -1;
    return static_cast<std::int8_t>(kPcOf[index & 7] + (index & 8));
}

int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
    return 1;
}

const VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, on_settermprop, nullptr, nullptr, nullptr, nullptr};

}  // namespace

std::string Shown::text(int row_) const {
    std::string out;
    for (int column_ = 1; column_ <= kShownColumns; ++column_) out += console::utf8_of(at(row_, column_).glyph);
    return out;
}

bool Shown::contains(std::string_view utf8) const {
    for (int row_ = 1; row_ <= kShownRows; ++row_)
        if (text(row_).find(utf8) != std::string::npos) return true;
    return false;
}

void write_screens(const std::string& name, const std::vector<Shown>& screens) {
    std::ofstream out(name, std::ios::binary);
    for (const Shown& screen : screens) out.write(reinterpret_cast<const char*>(&screen), sizeof screen);
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::vector<Shown> read_screens(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<Shown> screens;
    Shown screen;
    while (in.read(reinterpret_cast<char*>(&screen), sizeof screen)) screens.push_back(screen);
    return screens;
}

Emulator::Emulator() : vt_(vterm_new(kShownRows, kShownColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, &cursor_visible_);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() { vterm_free(vt_); }

void Emulator::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

Shown Emulator::shown() const {
    Shown out;
    for (int row = 0; row < kShownRows; ++row)
        for (int column = 0; column < kShownColumns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
            ShownCell& shown = out.cells[static_cast<std::size_t>(row * kShownColumns + column)];
            shown.glyph = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            // Nobody sees the foreground of a blank.
            shown.foreground = cell.attrs.bold || shown.glyph == ' ' ? -1 : pc_colour(cell.fg, 16);
            shown.background = pc_colour(cell.bg, 8);
        }
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    out.row = pos.row + 1;
    out.column = pos.col + 1;
    out.cursor_visible = cursor_visible_ ? 1 : 0;
    return out;
}

}  // namespace bench
