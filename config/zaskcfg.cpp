#include "config/zaskcfg.h"

#include "console/runs.h"
#include "console/text.h"

namespace zaskcfg {

using enum console::Colour;

namespace {

constexpr int kChannel = 1;

void blank_line(console::Console& con) { con.print_line(" "); }

void double_blank_line(console::Console& con) {
    blank_line(con);
    blank_line(con);
}

void marker(console::Console& con) {
    con.set_colour(light_blue, black);
    con.print_mark("  \xC4\x10 ");
    con.set_colour(white, black);
}

}  // namespace

void run(console::Console& con) {
    con.set_colour(dark_grey, black);
    con.clear_screen();
    for (int i = 0; i < 208; ++i) con.print_text(" ZaskTag  ");
    con.move_cursor(1, 2);

    // The file is emptied before the first question, and filled answer by answer.
    con.open_write("zasktag.ini", kChannel);

    con.set_colour(white, blue);
    con.print_line("  Zasktag configuration stuff  ");
    con.set_colour(white, black);
    blank_line(con);
    double_blank_line(con);

    con.print_line(" What is your name? ");
    blank_line(con);
    marker(con);
    const std::string name = con.prompt_line();
    con.write_line(kChannel, name);
    double_blank_line(con);

    con.print_line(" Do you want Zasktag to insert a brag line below the tagline? ");
    con.print_line(" Example:  ___ Joe Blow's Zasktag for timEd version 0.02 ");
    blank_line(con);
    marker(con);
    const std::string brag = con.prompt_line();
    con.write_line(kChannel, console::upper_case(console::left_part(brag, 1)) == "Y" ? "on" : "off");
    con.set_colour(white, black);
    double_blank_line(con);

    con.print_line(" How many lines per screen do you want? ");
    blank_line(con);
    marker(con);
    const double lines = con.prompt_number();
    con.write_line(kChannel, console::trim_left(console::trim_right(console::number_to_text(lines))));
    con.close_file(kChannel);
    double_blank_line(con);

    console::print_runs(con, {{yellow, black, "  Config file"}, {white, black, " ZASKTAG.INI"}, {yellow, black, " created"}});
    con.print_line();
    for (int i = 0; i < 5; ++i) blank_line(con);
    con.end_program();
}

}  // namespace zaskcfg
