#include "picker/pick.h"

#include <algorithm>

#include "picker/search.h"

namespace picker {

void search_list(console::Console& con, int channel, std::string& line, long& line_counter,
                 const std::string* wanted, std::vector<long>& match_table) {
    match_table.clear();
    if (wanted == nullptr) {
        line_counter += con.count_lines(channel, line);
        return;
    }
    con.read_each_line(channel, line, [&](std::string_view text) {
        if (contains_lowered(text, *wanted)) match_table.push_back(line_counter);
        ++line_counter;
    });
}

long draw(console::Console& con, long count) {
    return static_cast<long>(con.random_fraction() * static_cast<double>(count)) + 1;
}

long random_pick(console::Console& con, long lines, const std::vector<long>* match_table) {
    con.seed_random(con.clock_seconds());
    if (match_table == nullptr) return draw(con, lines);
    const auto matches = static_cast<long>(match_table->size());
    if (matches == 0) return 0;
    if (matches == 1) return match_table->front();
    return (*match_table)[static_cast<std::size_t>(draw(con, matches) - 1)];
}

void fetch_line(console::Console& con, int channel, long number, std::string& line, bool dots) {
    if (!dots) {
        con.read_lines(channel, number, line);
        return;
    }
    // The dots go up to the end of the row at a time: the cells come out as with one print
    // per dot, at a fraction of the cost on a long list.
    for (long left = number; left > 0;) {
        const int column = con.screen().column();
        const long room = column > console::kColumns ? console::kColumns : console::kColumns + 1 - column;
        const long count = std::min(room, left);
        con.set_colour(6, 0);
        con.print_text(std::string(static_cast<std::size_t>(count), '.'));
        con.set_colour(7, 0);
        con.read_lines(channel, count, line);
        left -= count;
    }
}

}  // namespace picker
