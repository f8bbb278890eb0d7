#include "picker/prompts.h"

#include "console/text.h"

namespace picker {

using enum console::Colour;

std::string search_answer(console::Console& con, std::optional<int> row) {
    con.set_colour(yellow, black);
    con.print_mark(kMarker);
    con.set_colour(white, black);
    if (row) con.move_cursor(*row, 5);
    return con.code_page().lower_case(con.prompt_line());
}

bool okay_question(console::Console& con, std::optional<int> row, bool line_end) {
    con.set_colour(grey, black);
    con.print_text(" Okay? ");
    con.set_colour(white, black);
    if (line_end)
        con.print_line("[y/n] ");
    else
        con.print_text("[y/n] ");
    con.set_colour(grey, black);
    for (;;) {
        con.move_cursor(row, 14);
        const std::string answer = console::left_part(console::lower_case(con.prompt_line()), 1);
        if (answer == "y") return true;
        if (answer == "n") return false;
    }
}

}  // namespace picker
