// ZaskLine, the origin-line picker: picks an origin text from its origin list and an
// address from zaskline.add, shows the origin line they make and puts it into timEd's
// message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace origin {

// " * Origin: " + text + " (" + address + ")", nothing trimmed or added.
std::string compose_origin_line(std::string_view text, std::string_view address);

class ZaskLine {
public:
    explicit ZaskLine(console::Console& con) : con_(con) {}
    // Runs until the program ends (console::ProgramEnd).
    [[noreturn]] void run();

private:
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
    [[noreturn]] void program_end();

    void open_list(std::string_view name);
    std::string read_up_to(long number, bool dots);
    void show_entry(std::string_view text);
    bool matches(std::string_view line, std::string_view wanted);

    console::Console& con_;

    // Taken once per run.
    std::string command_tail_;

    // The state of a pass.
    std::string origin_list_name_;
    std::string address_list_name_;
    int random_mode_ = 0;          // 0 a list mode, 1 completely random, 2 random match
    int list_search_choice_ = 0;   // 1 choose from matches, 0 show all
    bool address_phase_ = false;
    long chosen_origin_number_ = 0;
    long chosen_address_number_ = 0;
    bool random_pick_flag_ = false;
    std::string random_search_text_;
    bool random_search_flag_ = false;
    std::string list_search_text_;
    bool list_search_flag_ = false;
    long line_counter_ = 1;
    bool end_of_list_ = false;
    bool listed_ = false;
    std::vector<long> match_table_;
    std::string origin_line_;

    std::string line_;  // the line the list page read last
};

}  // namespace origin
