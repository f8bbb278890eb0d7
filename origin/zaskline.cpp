#include "origin/zaskline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/runs.h"
#include "console/text.h"
#include "picker/menu.h"
#include "picker/message.h"
#include "picker/pick.h"
#include "picker/prompts.h"

namespace origin {

using enum console::Colour;

namespace {

constexpr int kList = 1;  // whichever list is open, later timed.msg
constexpr std::string_view kDefaultOriginList = "zaskline.lin";
constexpr std::string_view kAddressList = "zaskline.add";
constexpr std::string_view kOriginPrefix = " * Origin: ";
constexpr std::string_view kTearLine = "--- ";
constexpr std::string_view kSeparatorLine = "\n\r";  // after the previous CR: an empty line
constexpr std::string_view kBlankLineNotice = "There is a blank line in your list at this location";
constexpr long kPageSize = 20;

const std::array<std::string, 4> kLabels = {
    "Completely random origin line",
    "Random match of a search string",
    "Choose from matches of a search string",
    "Show all origin lines",
};

// What ZaskLine does with each line of the message: the new origin line takes the place of
// the old one, or goes at the end under a new tear line, and no other line is lost.
class OriginActions : public picker::ScanActions {
public:
    explicit OriginActions(const std::string& origin_line) : origin_line_(origin_line) {}

    picker::Next tear_line(picker::MessageCopy& copy, const picker::MessageLine& line,
                           const picker::FollowingLine& following) override {
        copy.write_text(line);
        if (picker::is_origin_line(following.text)) {
            copy.write_line(origin_line_);
            // A reply may go on after the signature; it stays as it was.
            return picker::Next::copy_rest;
        }
        copy.write_line(following.text);
        return picker::Next::next_line;
    }

    picker::Next origin_line(picker::MessageCopy& copy, const picker::MessageLine& line,
                             const picker::FollowingLine& following) override {
        copy.write_text(line);
        // A following line that could not be read, or the last one: the new origin line goes
        // after the old one.
        if (!following.read || following.at_end) {
            copy.write_line(origin_line_);
            if (!following.text.empty()) copy.write_line(following.text);
            return picker::Next::end_scan;
        }
        copy.write_line(following.text);
        return picker::Next::next_line;
    }

    void final_line(picker::MessageCopy& copy, const picker::MessageLine& line) override {
        if (picker::is_origin_line(line)) {
            copy.write_line(origin_line_);
            return;
        }
        // The user's last line stays; a closing tear line gives way to the new one.
        if (!picker::is_tear_line(line)) copy.keep_line(line);
        if (copy.line_ends() == picker::LineEnds::lf) {
            // In a message of LF line ends, the two empty lines that the separator gives.
            copy.write_line("");
            copy.write_line("");
        } else {
            copy.write_line(kSeparatorLine);
        }
        copy.write_line(kTearLine);
        copy.write_line(origin_line_);
    }

private:
    const std::string& origin_line_;
};

}  // namespace

std::string compose_origin_line(std::string_view text, std::string_view address) {
    std::string line(kOriginPrefix);
    line += text;
    line += " (";
    line += address;
    line += ')';
    return line;
}

void ZaskLine::run() {
    const picker::PickerCommand command = picker::picker_command(con_.arguments()).value_or(picker::PickerCommand{});
    message_name_ = command.message.empty() ? std::string(picker::kMessageName) : command.message;
    command_tail_ = command.list;
    for (;;) {
        // start_pass: nothing of an earlier pass is carried over.
        start_pass();
        option_menu();
        list_.line_counter = 1;
        list_.end_of_list = false;
        open_origin_list();
        bool chosen = false;
        if (random_mode_ != RandomMode::none) {
            chosen = random_pick();
            if (chosen) pick_banner();
        } else {
            if (list_search_choice_ == ListSearch::choose_from_matches) list_search_prompt();
            chosen = list_page();
        }
        if (chosen) {
            address_phase_start();
            chosen = list_page();
        }
        if (!chosen) {
            see_again_question();
            continue;
        }
        compose_origin_line();
        if (confirmation()) place_origin();
    }
}

void ZaskLine::start_pass() {
    con_.install_error_trap();
    con_.clear_screen();
    random_mode_ = RandomMode::none;
    list_search_choice_ = ListSearch::show_all;
    address_phase_ = false;
    chosen_origin_number_ = 0;
    chosen_address_number_ = 0;
    random_search_flag_ = false;
    list_search_flag_ = false;
    list_.listed = false;
    origin_list_name_ = command_tail_.empty() ? std::string(kDefaultOriginList) : command_tail_;
    address_list_name_ = kAddressList;
}

void ZaskLine::option_menu() {
    switch (picker::option_menu(con_, kLabels)) {
    case 1: random_mode_ = RandomMode::completely_random; break;
    case 2: random_mode_ = RandomMode::random_match; break;
    case 3: list_search_choice_ = ListSearch::choose_from_matches; break;
    default: list_search_choice_ = ListSearch::show_all; break;
    }
}

void ZaskLine::open_origin_list() {
    open_list(origin_list_name_);
    con_.clear_screen();
    if (random_mode_ != RandomMode::none) return;
    con_.clear_screen();
    con_.set_colour(grey, black);
}

void ZaskLine::list_search_prompt() {
    for (;;) {
        con_.print_line(" Enter search string");
        con_.print_line();
        list_search_text_ = picker::search_answer(con_, 3);
        list_search_flag_ = true;
        if (!list_search_text_.empty()) return;
        con_.close_file(kList);
        open_origin_list();
    }
}

bool ZaskLine::random_pick() {
    for (;;) {
        con_.clear_screen();
        con_.print_line();
        con_.set_colour(grey, black);
        if (random_mode_ != RandomMode::random_match) break;
        con_.print_line(" Enter search string for a random match");
        con_.set_colour(yellow, black);
        con_.print_line();
        random_search_text_ = picker::search_answer(con_, std::nullopt);
        random_search_flag_ = true;
        if (!random_search_text_.empty()) break;
    }
    con_.set_colour(grey, black);
    con_.clear_screen();

    std::string line;
    const picker::SearchText wanted(random_search_text_, con_.code_page());
    picker::search_list(con_, kList, line, list_.line_counter, random_search_flag_ ? &wanted : nullptr, match_table_);
    con_.close_file(kList);
    const long lines = list_.line_counter - 1;
    pick_ = picker::random_pick(con_, lines, random_search_flag_ ? &match_table_ : nullptr);
    chosen_origin_number_ = pick_.line;
    return chosen_origin_number_ > 0;
}

void ZaskLine::pick_banner() {
    open_list(origin_list_name_);
    std::string text;
    // Past a match that the table did not keep, the fetch finds it again.
    chosen_origin_number_ =
        picker::fetch_match(con_, kList, pick_, picker::SearchText(random_search_text_, con_.code_page()), text, true);
    con_.close_file(kList);
    con_.print_line();
    con_.print_line();
    console::print_runs(con_, {{light_red, black, " \xAF", true},
                               {white, black, "\xAF", true},
                               {light_blue, black, "\xAF ", true},
                               {grey, black, text}});
    con_.print_line();
    con_.pause(2);
}

void ZaskLine::address_phase_start() {
    address_phase_ = true;
    list_.end_of_list = false;
    list_.line_counter = 1;
    open_list(address_list_name_);
}

bool ZaskLine::list_page() {
    // Searches look at the lines as read, never at the notice.
    const picker::ListRules rules{kPageSize, kBlankLineNotice, false};
    const long number =
        picker::paged_list(con_, kList, rules, *this, list_, line_, list_search_flag_ ? &list_search_text_ : nullptr);
    if (number == 0) return false;
    if (address_phase_) {
        chosen_address_number_ = number;
    } else {
        chosen_origin_number_ = number;
        list_search_flag_ = false;
    }
    return true;
}

void ZaskLine::page_top() { con_.clear_screen(); }

void ZaskLine::entry(long number, std::string_view text) {
    console::print_runs(con_, {{light_magenta, black, console::number_to_text(static_cast<double>(number))},
                               {yellow, black, " - "},
                               {white, black, text}});
    con_.print_line();
}

double ZaskLine::number_prompt() {
    con_.print_line(" ");
    console::print_runs(con_, {{white, blue, "Choose a number, or [enter] for more > "}, {grey, black, " "}});
    con_.set_colour(white, black);
    return con_.prompt_number();
}

// A read past the end of the list has left the error number standing: the answer does not
// count, and the error is cleared.
bool ZaskLine::answer_void() {
    if (con_.error_number() == 0) return false;
    con_.set_error_number(0);
    return true;
}

void ZaskLine::compose_origin_line() {
    open_list(origin_list_name_);
    const std::string text = read_up_to(chosen_origin_number_, false);
    con_.close_file(kList);
    open_list(address_list_name_);
    const std::string address = read_up_to(chosen_address_number_, false);
    con_.close_file(kList);
    origin_line_ = origin::compose_origin_line(text, address);
}

bool ZaskLine::confirmation() {
    con_.clear_screen();
    con_.set_colour(white, black);
    con_.print_line(origin_line_);
    con_.print_line();
    con_.set_colour(grey, black);
    con_.print_line();
    con_.move_cursor(5, 1);
    return picker::okay_question(con_, 5, true);
}

void ZaskLine::place_origin() {
    // One picker at a time: the message is locked before it is read.
    con_.lock_file(message_name_, picker::kLockSeconds);
    if (con_.error_number() > 0) error_screen();
    con_.open_read(message_name_, picker::kMessageChannel);
    if (con_.error_number() > 0) error_screen();
    con_.set_error_number(0);
    con_.open_copy(picker::copy_name_of(message_name_), picker::kCopyChannel);
    if (con_.error_number() > 0) error_screen();
    con_.set_error_number(0);

    picker::MessageCopy copy(con_, message_name_);
    OriginActions actions(origin_line_);
    copy.scan(actions);
    // A copy that went wrong or could not take the message's place is gone, and timed.msg
    // is as it was: say so.
    if (copy.replace() == picker::Replacement::failed) error_screen();
    program_end();
}

void ZaskLine::see_again_question() {
    con_.close_file(kList);
    con_.clear_screen();
    con_.set_colour(white, blue);
    con_.print_line();
    console::print_runs(con_,
                        {{white, blue, " Would you like to see the list again? "}, {light_magenta, black, " > "}});
    con_.set_colour(grey, black);
    const std::string answer = console::upper_case(console::left_part(con_.prompt_line(), 1));
    if (answer != "Y") program_end();
    address_phase_ = false;
    list_search_flag_ = false;
}

void ZaskLine::error_screen() {
    // A rewrite that has begun goes no further: the next picker need not wait for the pause.
    con_.abandon_rewrite();
    con_.print_line();
    con_.print_text("There seems to be a problem in either finding or reading one");
    con_.print_line("of ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)");
    con_.pause(5);
    con_.close_file(picker::kCopyChannel);
    con_.close_file(kList);
    program_end(console::kExitError);
}

void ZaskLine::program_end(int status) {
    con_.set_colour(grey, black);
    con_.end_program(status);
}

void ZaskLine::open_list(std::string_view name) {
    con_.open_read(name, kList);
    // Also an error left standing by an earlier read ends here.
    if (con_.error_number() > 0) error_screen();
}

std::string ZaskLine::read_up_to(long number, bool dots) {
    std::string line;
    picker::fetch_line(con_, kList, number, line, dots);
    return line;
}

}  // namespace origin
