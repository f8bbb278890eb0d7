// Both pickers show a numbered list a page at a time, and the user chooses from it by number.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace picker {

// A ListPosition says where a pass stands in the list it pages through; it runs on over all
// pages of the pass.
struct ListPosition {
    long line_counter = 1;     // the number of the next line to read; the last one's at the end
    bool end_of_list = false;  // the last line of the file has been read
    bool listed = false;       // an entry has been shown in this pass
};

// ListRules say how a program's list treats its lines.
struct ListRules {
    long page_size;                      // entries on a page; none are shown when it is less than 1
    std::string_view blank_line_notice;  // what an empty line other than the last is shown as
    // True when the notice takes the place of the empty line itself, so that a search looks
    // at the notice; false when the notice is only shown.
    bool notice_replaces_line;
};

// A program draws its pages through ListScreens.
class ListScreens {
public:
    virtual ~ListScreens() = default;
    // Clears the screen and draws what stands above the entries.
    virtual void page_top() = 0;
    // Prints one entry: the line's number, the separator and the text, then a line end.
    virtual void entry(long number, std::string_view text) = 0;
    // Prints what comes after the entries, before the number prompt.
    virtual void page_end() {}
    // Prints the number prompt and reads the answer.
    virtual double number_prompt() = 0;
    // Returns true when the answer just read counts as 0 whatever was typed.
    virtual bool answer_void() { return false; }
};

// Shows the list open on `channel` page by page and reads each line into `line`; with a
// search text (lower case) it shows only the lines that contain it. After each page the user
// types a number from 1 to the line counter (the next, unseen line included; a fraction
// counts by its whole part), or 0, a negative number or Enter for the next page. Returns the
// chosen number and closes the list; returns 0 when the list ended without a choice, or
// when nothing was ever shown.
long paged_list(console::Console& con, int channel, const ListRules& rules, ListScreens& screens,
                ListPosition& position, std::string& line, const std::string* wanted);

}  // namespace picker
