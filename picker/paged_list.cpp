#include "picker/paged_list.h"

#include <cmath>

#include "picker/search.h"

namespace picker {

namespace {

// One page: up to page-size entries, the list left where it stopped.
void show_page(console::Console& con, int channel, const ListRules& rules, ListScreens& screens,
               ListPosition& position, std::string& line, const std::string* wanted) {
    const auto shown_if_wanted = [&](std::string_view searched) {
        return wanted == nullptr || contains_lowered(searched, *wanted, con.code_page());
    };
    for (long shown = 1; shown <= rules.page_size;) {
        const bool got = con.read_line(channel, line);
        if (con.at_end(channel)) {
            // The last line: shown as it is, even when empty, and the counter stays on it. An
            // empty list has none: its entry is empty, not what an earlier read left standing.
            const std::string_view last = got ? std::string_view(line) : std::string_view();
            if (shown_if_wanted(last)) {
                screens.entry(position.line_counter, last);
                position.listed = true;
            }
            position.end_of_list = true;
            return;
        }
        if (line.empty() && rules.notice_replaces_line) line = rules.blank_line_notice;
        const std::string_view text = line.empty() ? rules.blank_line_notice : std::string_view(line);
        if (shown_if_wanted(line)) {
            screens.entry(position.line_counter, text);
            position.listed = true;
            ++shown;
        }
        ++position.line_counter;
    }
}

}  // namespace

long paged_list(console::Console& con, int channel, const ListRules& rules, ListScreens& screens,
                ListPosition& position, std::string& line, const std::string* wanted) {
    for (;;) {
        screens.page_top();
        show_page(con, channel, rules, screens, position, line, wanted);
        screens.page_end();
        for (;;) {
            if (!position.listed) return 0;
            double answer = std::trunc(screens.number_prompt());
            if (screens.answer_void())
                answer = 0;
            else if (answer > static_cast<double>(position.line_counter))
                continue;  // refused: the prompt again where the cursor stands
            if (answer > 0) {
                con.close_file(channel);
                return static_cast<long>(answer);
            }
            if (position.end_of_list) return 0;
            break;
        }
    }
}

}  // namespace picker
