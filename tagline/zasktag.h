// ZaskTag, the tagline picker: reads zasktag.ini, lets the user pick a line of the
// tagline list in one of four ways and writes it into timEd's message.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "picker/paged_list.h"
#include "picker/pick.h"

namespace tagline {

// The settings texts as zasktag.ini's lines give them.
std::string possessive_name(std::string_view user_name);
std::string brag_line(std::string_view possessive);
bool brag_switch_on(std::string_view line);
long page_size_of(std::string_view line);

class ZaskTag : private picker::ListScreens {
public:
    explicit ZaskTag(console::Console& con) : con_(con) {}
    // Runs until the program ends (console::ProgramEnd).
    [[noreturn]] void run();

private:
    enum class Restart { full_restart, settings_restart };
    enum Mode : int { completely_random = 1, random_match = 2, choose_from_matches = 3, show_all = 4 };

    // The screens, in the order the user meets them.
    void read_settings();
    [[noreturn]] void settings_error_screen();
    void open_list();
    [[noreturn]] void list_error_screen();
    void choose_mode();
    void random_selection();
    void paged_list();
    void show_chosen_line();
    bool confirmation_prompt();
    void see_again_question();
    [[noreturn]] void insert_tagline();
    [[noreturn]] void orderly_end(int status = console::kExitDone);

    // The pages of the list modes.
    void page_top() override;
    void entry(long number, std::string_view text) override;
    void page_end() override;
    double number_prompt() override;

    void header_line();
    void wait_any_key();

    console::Console& con_;

    // Taken once per run.
    std::string list_name_;
    std::string message_name_;  // timed.msg, or the file named on the command line

    // Read from zasktag.ini at the start of every pass.
    std::string user_name_;
    std::string possessive_;
    bool brag_switch_ = false;
    long page_size_ = 0;
    std::string kludge_line_;
    std::string brag_line_;

    // The state of a pass.
    int mode_ = 0;
    std::string search_text_;
    picker::ListPosition list_;  // the line counter, the listed and end-of-list flags
    std::string line_text_;      // kept from pass to pass, as a failed read leaves it
    picker::MatchTable match_table_;
    picker::MatchTable::Place pick_;  // a random pick: the line, or a match to find from it
    long chosen_line_ = 0;
    std::string chosen_tagline_;
    bool list_begun_ = false;
};

}  // namespace tagline
