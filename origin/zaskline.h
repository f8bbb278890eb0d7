// ZaskLine, the origin-line picker: picks an origin text from its origin list and an
// address from zaskline.add, shows the origin line they make and puts it into timEd's
// message.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "picker/paged_list.h"
#include "picker/pick.h"

namespace origin {

// " * Origin: " + text + " (" + address + ")", nothing trimmed or added.
std::string compose_origin_line(std::string_view text, std::string_view address);

class ZaskLine : private picker::ListScreens {
public:
    explicit ZaskLine(console::Console& con) : con_(con) {}
    // Runs until the program ends (console::ProgramEnd).
    [[noreturn]] void run();

private:
    enum class RandomMode { none, completely_random, random_match };
    enum class ListSearch { show_all, choose_from_matches };

    // The screens, in the order the user meets them.
    void start_pass();
    void option_menu();
    void open_origin_list();
    void list_search_prompt();
    bool random_pick();
    void pick_banner();
    void address_phase_start();
    bool list_page();
    void compose_origin_line();
    bool confirmation();
    [[noreturn]] void place_origin();
    void see_again_question();
    [[noreturn]] void error_screen();
    [[noreturn]] void program_end(int status = console::kExitDone);

    // Opens a list, or ends in the error screen.
    void open_list(std::string_view name);
    // The line of that number; with dots, one for each line read.
    std::string read_up_to(long number, bool dots);

    // The pages of the origin and the address list.
    void page_top() override;
    void entry(long number, std::string_view text) override;
    double number_prompt() override;
    bool answer_void() override;

    console::Console& con_;

    // Taken once per run.
    std::string command_tail_;
    std::string message_name_;  // timed.msg, or the file named on the command line

    // The state of a pass.
    std::string origin_list_name_;
    std::string address_list_name_;
    RandomMode random_mode_ = RandomMode::none;
    ListSearch list_search_choice_ = ListSearch::show_all;
    bool address_phase_ = false;
    long chosen_origin_number_ = 0;
    long chosen_address_number_ = 0;
    std::string random_search_text_;
    bool random_search_flag_ = false;
    std::string list_search_text_;
    bool list_search_flag_ = false;
    picker::ListPosition list_;  // the line counter, the listed and end-of-list flags
    picker::MatchTable match_table_;
    picker::MatchTable::Place pick_;  // a random pick: the line, or a match to find from it
    std::string origin_line_;

    std::string line_;  // the line the list page read last
};

}  // namespace origin
