// The numbered list that both pickers show a page at a time, chosen from by number.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace picker {

// Where a pass stands in the list it pages through; it runs on over all pages of the pass.
struct ListPosition {
    long line_counter = 1;     // the number of the next line to read; the last one's at the end
    bool end_of_list = false;  // the last line of the file has been read
    bool listed = false;       // an entry has been shown in this pass
};

// How a program's list treats its lines.
struct ListRules {
    long page_size;  // entries on a page; none are shown when it is less than 1
    std::string_view blank_line_notice;  // what an empty line other than the last is shown as
    // Whether the notice takes the place of the empty line itself, and so is what a search
    // looks at, or is only shown.
    bool notice_replaces_line;
};

// What a program's pages look like.
class ListScreens {
public:
    virtual ~ListScreens() = default;
    // Clears the screen and draws what stands above the entries.
    virtual void page_top() = 0;
    // One entry: the line's number, the separator and the text, then a line end.
    virtual void entry(long number, std::string_view text) = 0;
    // What comes after the entries, before the number prompt.
    virtual void page_end() {}
    // Prints the number prompt and reads the answer.
    virtual double number_prompt() = 0;
    // Whether the answer just read counts as 0 whatever was typed.
    virtual bool answer_void() { return false; }
};

// Shows the list open on `channel` page by page, reading each line into `line`; with a search
// text (lower case) only the lines that contain it. After each page the user types a number
// from 1 to the line counter (the next, unseen line included; a fraction counts by its whole
// part), or 0, a negative number or Enter for the next page. Returns the chosen number, with
// the list closed; or 0 when the list ended without a choice, or nothing was ever shown.
long paged_list(console::Console& con, int channel, const ListRules& rules, ListScreens& screens,
                ListPosition& position, std::string& line, const std::string* wanted);

}  // namespace picker
