#include "picker/menu.h"

#include <string_view>

#include "console/pc_keys.h"

namespace picker {

using enum console::Colour;

namespace {

constexpr std::string_view kHint = "  Highlight desired option and [ENTER]";
// Has to equal the size of the labels array, since the wrap-around below relies on it to stay
// within bounds.
constexpr int kItems = 4;

std::string ruler() {
    std::string text = " ";
    text.append(45, '\xC4');
    return text;
}

}  // namespace

int option_menu(console::Console& con, const std::array<std::string, 4>& labels) {
    con.clear_screen();
    const std::string up = con.char_of(0) + static_cast<char>(console::ScanCode::up);
    const std::string down = con.char_of(0) + static_cast<char>(console::ScanCode::down);
    const std::string enter = con.char_of(13);

    con.set_colour(grey, black);
    con.print_line();
    for (const auto& label : labels) con.print_line("  " + label);
    con.set_colour(light_blue, black);
    con.print_mark(ruler());
    con.print_line();
    con.set_colour(grey, black);
    con.print_line();
    con.print_line(kHint);

    int item = 1;
    for (;;) {
        const int row = item + 1;
        const std::string& label = labels[static_cast<std::size_t>(item - 1)];
        con.move_cursor(row, 2, 0, 31, 31);
        // In the colour left in force, so the bar's first cell turns blue on the next round.
        con.print_text(" ");
        con.set_colour(white, blue);
        con.print_line(label);
        const std::string key = con.poll_key();
        if (key == console::keys::ctrl_c) con.break_program();
        if (key == enter) {
            con.move_cursor(15, 3);
            con.set_colour(grey, black);
            return item;
        }
        if (key == down || key == up) {
            con.set_colour(grey, black);
            con.move_cursor(row, 2);
            con.print_line(" " + label);
            item = key == down ? item % kItems + 1 : (item + kItems - 2) % kItems + 1;
        }
    }
}

}  // namespace picker
