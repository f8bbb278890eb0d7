#include "config/zaskcfg.h"

#include "console/runs.h"
#include "console/text.h"

namespace zaskcfg {

using enum console::Colour;

namespace {

constexpr int kChannel = 1;
constexpr std::string_view kSettingsName = "zasktag.ini";
// The new settings while they are written, beside the old ones.
constexpr std::string_view kCopyName = "zasktag.$$$";
// How long another zaskcfg that writes the same file is waited for.
constexpr double kLockSeconds = 10;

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

// The three answers replace the old settings in one step: the old file stays whole until
// the new one, written and flushed beside it, is renamed over it.
void write_settings(console::Console& con, const std::string& name, const std::string& brag, const std::string& lines) {
    con.lock_or_start_file(kSettingsName, kLockSeconds);
    con.open_copy(kCopyName, kChannel);
    con.write_line(kChannel, name);
    con.write_line(kChannel, brag);
    con.write_line(kChannel, lines);
    con.sync_file(kChannel);
    con.close_file(kChannel);
    con.replace_file(kCopyName, kSettingsName);
}

}  // namespace

void run(console::Console& con) {
    con.set_colour(dark_grey, black);
    con.clear_screen();
    for (int i = 0; i < 208; ++i) con.print_text(" ZaskTag  ");
    con.move_cursor(1, 2);

    con.set_colour(white, blue);
    con.print_line("  Zasktag configuration stuff  ");
    con.set_colour(white, black);
    blank_line(con);
    double_blank_line(con);

    con.print_line(" What is your name? ");
    blank_line(con);
    marker(con);
    const std::string name = con.prompt_line();
    double_blank_line(con);

    con.print_line(" Do you want Zasktag to insert a brag line below the tagline? ");
    con.print_line(" Example:  ___ Joe Blow's Zasktag for timEd version 0.02 ");
    blank_line(con);
    marker(con);
    const std::string brag = con.prompt_line();
    con.set_colour(white, black);
    double_blank_line(con);

    con.print_line(" How many lines per screen do you want? ");
    blank_line(con);
    marker(con);
    const double lines = con.prompt_number();
    write_settings(con, name, console::upper_case(console::left_part(brag, 1)) == "Y" ? "on" : "off",
                   console::trim_left(console::trim_right(console::number_to_text(lines))));
    double_blank_line(con);

    console::print_runs(
        con, {{yellow, black, "  Config file"}, {white, black, " ZASKTAG.INI"}, {yellow, black, " created"}});
    con.print_line();
    for (int i = 0; i < 5; ++i) blank_line(con);
    con.end_program();
}

}  // namespace zaskcfg
