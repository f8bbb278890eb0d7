#include "picker/paged_list.h"

#include <cmath>

#include "picker/pick.h"
#include "picker/search.h"

namespace picker {

namespace {

// One page: up to page-size entries, the list left where it stopped. A search looks
// through all of each line; what is shown of it is cut to kKeptBytes.
void show_page(console::Console& con, int channel, const ListRules& rules, ListScreens& screens, ListPosition& position,
               std::string& line, const std::string* wanted) {
    PieceSearch piece_search(wanted != nullptr ? std::string_view(*wanted) : std::string_view(), con.code_page());
    const console::Channel::Pieces look = [&](std::string_view piece) { piece_search.add(piece); };
    for (long shown = 1; shown <= rules.page_size;) {
        piece_search.restart();
        const bool got = wanted == nullptr ? con.read_line(channel, line, kKeptBytes)
                                           : con.read_line(channel, line, kKeptBytes, look);
        if (con.at_end(channel)) {
            // The last line: shown as it is, even when empty, and the counter stays on it. An
            // empty list has none: its entry is empty, not what an earlier read left standing.
            const std::string_view last = got ? std::string_view(line) : std::string_view();
            if (wanted == nullptr || (got && piece_search.found())) {
                screens.entry(position.line_counter, last);
                position.listed = true;
            }
            position.end_of_list = true;
            return;
        }
        const bool replaced = line.empty() && rules.notice_replaces_line;
        if (replaced) line = rules.blank_line_notice;
        const std::string_view text = line.empty() ? rules.blank_line_notice : std::string_view(line);
        // A line that was not read is looked at as it stands.
        const bool matches = wanted == nullptr || (got && !replaced ? piece_search.found()
                                                                    : contains_lowered(line, *wanted, con.code_page()));
        if (matches) {
            screens.entry(position.line_counter, text);
            position.listed = true;
            ++shown;
        }
        ++position.line_counter;
        // A search that finds little goes through much of the list without a change of
        // the screen.
        con.working();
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
