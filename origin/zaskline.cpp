#include "origin/zaskline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/text.h"
#include "picker/menu.h"
#include "picker/message.h"
#include "picker/search.h"

namespace origin {

namespace {

constexpr int kList = 1;  // whichever list is open, later timed.msg
constexpr std::string_view kDefaultOriginList = "zaskline.lin";
constexpr std::string_view kAddressList = "zaskline.add";
constexpr std::string_view kOriginPrefix = " * Origin: ";
constexpr std::string_view kTearLine = "--- ";
constexpr std::string_view kSeparatorLine = "\n\r";  // after the previous CR: an empty line
constexpr std::string_view kBlankLineNotice = "There is a blank line in your list at this location";
constexpr std::string_view kMarker = " \xC4\x10 ";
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

    picker::Next tear_line(picker::MessageCopy& copy, std::string_view line,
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

    picker::Next origin_line(picker::MessageCopy& copy, std::string_view line,
                             const picker::FollowingLine& following) override {
        copy.write_text(line);
        // The error number was cleared after the openings, so any failure so far counts.
        if (copy.console().error_number() > 0 || following.at_end) {
            copy.write_line(origin_line_);
            if (!following.text.empty()) copy.write_line(following.text);
            return picker::Next::end_scan;
        }
        copy.write_line(following.text);
        return picker::Next::next_line;
    }


    void final_line(picker::MessageCopy& copy, std::string_view line) override {
        if (picker::is_origin_line(line)) {
            copy.write_line(origin_line_);
            return;
        }
        // The user's last line stays; a closing tear line gives way to the new one.
        if (!picker::is_tear_line(line)) copy.keep_line(line);
        copy.write_line(kSeparatorLine);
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
    command_tail_ = console::trim(con_.raw_tail());
    for (;;) {
        // start_pass: nothing of an earlier pass is carried over.
        start_pass();
        option_menu();
        line_counter_ = 1;
        end_of_list_ = false;
        open_origin_list();
        bool chosen = false;
        if (random_mode_ > 0) {
            chosen = random_pick();
            if (chosen) pick_banner();
        } else {
            if (list_search_choice_ == 1) list_search_prompt();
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
    con_.reset_screen();
    random_mode_ = 0;
    list_search_choice_ = 0;
    address_phase_ = false;
    chosen_origin_number_ = 0;
    chosen_address_number_ = 0;
    random_pick_flag_ = false;
    random_search_flag_ = false;
    list_search_flag_ = false;
    listed_ = false;
    origin_list_name_ = command_tail_.empty() ? std::string(kDefaultOriginList) : command_tail_;
    address_list_name_ = kAddressList;
}

void ZaskLine::option_menu() {
    switch (picker::option_menu(con_, kLabels)) {
    case 1: random_mode_ = 1; break;
    case 2: random_mode_ = 2; break;
    case 3: list_search_choice_ = 1; break;
    default: list_search_choice_ = 0; break;
    }
}

void ZaskLine::open_origin_list() {
    open_list(origin_list_name_);
    con_.clear_screen();
    if (random_mode_ > 0) return;
    con_.clear_screen();
    con_.set_colour(7, 0);
}

void ZaskLine::list_search_prompt() {
    for (;;) {
        con_.print_line(" Enter search string");
        con_.print_line();
        con_.set_colour(14, 0);
        con_.print_text(kMarker);
        con_.set_colour(15, 0);
        con_.move_cursor(3, 5);
        list_search_text_ = console::lower_case(con_.prompt_line());
        list_search_flag_ = true;
        if (!list_search_text_.empty()) return;
        con_.close_file(kList);
        open_origin_list();
    }
}

bool ZaskLine::random_pick() {
    for (;;) {
        con_.clear_screen();
        random_pick_flag_ = true;
        con_.print_line();
        con_.set_colour(7, 0);
        if (random_mode_ != 2) break;
        con_.print_line(" Enter search string for a random match");
        con_.set_colour(14, 0);
        con_.print_line();
        con_.print_text(kMarker);
        con_.set_colour(15, 0);
        random_search_text_ = console::lower_case(con_.prompt_line());
        random_search_flag_ = true;
        if (!random_search_text_.empty()) break;
    }
    con_.set_colour(7, 0);
    con_.clear_screen();

    // One pass over the list; only the numbers of the matching lines are kept.
    match_table_.clear();
    std::string line;
    if (random_search_flag_) {
        con_.read_each_line(kList, line, [&](std::string_view text) {
            if (matches(text, random_search_text_)) match_table_.push_back(line_counter_);
            ++line_counter_;
        });
    } else {
        line_counter_ += con_.count_lines(kList, line);
    }
    con_.close_file(kList);
    const long lines = line_counter_ - 1;

    con_.seed_random(con_.clock_seconds());
    const auto draw = [&](std::size_t count) {
        return static_cast<std::size_t>(con_.random_fraction() * static_cast<double>(count));
    };
    if (random_search_flag_) {
        if (match_table_.empty()) return false;
        chosen_origin_number_ = match_table_[draw(match_table_.size())];
    } else {
        chosen_origin_number_ = static_cast<long>(draw(static_cast<std::size_t>(lines))) + 1;
    }
    return true;
}

void ZaskLine::pick_banner() {
    open_list(origin_list_name_);
    const std::string text = read_up_to(chosen_origin_number_, true);
    con_.close_file(kList);
    con_.print_line();
    con_.print_line();
    con_.set_colour(12, 0);
    con_.print_text(" \xAF");
    con_.set_colour(15, 0);
    con_.print_text("\xAF");
    con_.set_colour(9, 0);
    con_.print_text("\xAF ");
    con_.set_colour(7, 0);
    con_.print_line(text);
    con_.pause(2);
}

void ZaskLine::address_phase_start() {
    address_phase_ = true;
    end_of_list_ = false;
    line_counter_ = 1;
    open_list(address_list_name_);
}

bool ZaskLine::list_page() {
    const bool filtered = list_search_flag_;
    for (;;) {
        con_.clear_screen();
        // The list stays open and each page goes on where the last one stopped.
        for (long shown = 1; shown <= kPageSize;) {
            const bool got = con_.read_line(kList, line_);
            if (con_.at_end(kList)) {
                end_of_list_ = true;
                // An empty list delivers no line, so there is nothing to show.
                if (got && (!filtered || matches(line_, list_search_text_))) {
                    show_entry(line_);
                    listed_ = true;
                }
                break;
            }
            if (filtered && !matches(line_, list_search_text_)) {
                ++line_counter_;
                continue;
            }
            show_entry(line_.empty() ? kBlankLineNotice : std::string_view(line_));
            listed_ = true;
            ++line_counter_;
            ++shown;
        }

        for (;;) {
            if (!listed_) return false;
            con_.print_line(" ");
            con_.set_colour(15, 1);
            con_.print_text("Choose a number, or [enter] for more > ");
            con_.set_colour(7, 0);
            con_.print_text(" ");
            con_.set_colour(15, 0);
            // A fraction is cut to its whole part: 2.5 is line 2, and 0.5 is Enter.
            double answer = std::trunc(con_.prompt_number());
            if (con_.error_number() > 0) {
                // A read past the end of the list: the answer does not count.
                answer = 0;
                con_.set_error_number(0);
            } else if (answer > static_cast<double>(line_counter_)) {
                continue;
            }
            if (answer > 0) {
                const auto number = static_cast<long>(answer);
                if (address_phase_) {
                    chosen_address_number_ = number;
                } else {
                    chosen_origin_number_ = number;
                    list_search_flag_ = false;
                }
                con_.close_file(kList);
                return true;
            }
            if (end_of_list_) return false;
            break;
        }
    }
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
    con_.set_colour(15, 0);
    con_.print_line(origin_line_);
    con_.print_line();
    con_.set_colour(7, 0);
    con_.print_line();
    con_.move_cursor(5, 1);
    con_.print_text(" Okay? ");
    con_.set_colour(15, 0);
    con_.print_line("[y/n] ");
    con_.set_colour(7, 0);
    for (;;) {
        con_.move_cursor(5, 14);
        const std::string answer = console::left_part(console::lower_case(con_.prompt_line()), 1);
        if (answer == "y") return true;
        if (answer == "n") return false;
    }
}

void ZaskLine::place_origin() {
    con_.open_read(picker::kMessageName, picker::kMessageChannel);
    if (con_.error_number() > 0) error_screen();
    con_.set_error_number(0);
    con_.open_write(picker::kCopyName, picker::kCopyChannel);
    if (con_.error_number() > 0) error_screen();
    con_.set_error_number(0);

    picker::MessageCopy copy(con_);
    OriginActions actions(origin_line_);
    copy.scan(actions);
    // A copy that went wrong is gone and timed.msg is as it was: say so.
    if (copy.replace() == picker::Replacement::failed) error_screen();
    program_end();
}

void ZaskLine::see_again_question() {
    con_.close_file(kList);
    con_.clear_screen();
    con_.set_colour(15, 1);
    con_.print_line();
    con_.print_text(" Would you like to see the list again? ");
    con_.set_colour(13, 0);
    con_.print_text(" > ");
    con_.set_colour(7, 0);
    const std::string answer = console::upper_case(console::left_part(con_.prompt_line(), 1));
    if (answer != "Y") program_end();
    address_phase_ = false;
    list_search_flag_ = false;
}

void ZaskLine::error_screen() {
    con_.print_line();
    con_.print_text("There seems to be a problem in either finding or reading one");
    con_.print_line("of ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)");
    con_.pause(5);
    con_.close_file(picker::kCopyChannel);
    con_.close_file(kList);
    program_end();
}

void ZaskLine::program_end() {
    con_.set_colour(7, 0);
    con_.end_program();
}

void ZaskLine::open_list(std::string_view name) {
    con_.open_read(name, kList);
    // Also an error left standing by an earlier read ends here.
    if (con_.error_number() > 0) error_screen();
}

std::string ZaskLine::read_up_to(long number, bool dots) {
    std::string line;
    if (!dots) {
        con_.read_lines(kList, number, line);
        return line;
    }
    // One brown dot per line read, printed up to the end of the row at a time: the cells
    // come out as with one print per dot, at a fraction of the cost on a long list.
    for (long left = number; left > 0;) {
        const int column = con_.screen().column();
        const long room = column > console::kColumns ? console::kColumns : console::kColumns + 1 - column;
        const long lines = std::min(room, left);
        con_.read_lines(kList, lines, line);
        con_.set_colour(6, 0);
        con_.print_text(std::string(static_cast<std::size_t>(lines), '.'));
        con_.set_colour(7, 0);
        left -= lines;
    }
    return line;
}

void ZaskLine::show_entry(std::string_view text) {
    con_.set_colour(13, 0);
    con_.print_text(console::number_to_text(static_cast<double>(line_counter_)));
    con_.set_colour(14, 0);
    con_.print_text(" - ");
    con_.set_colour(15, 0);
    con_.print_line(text);
}

bool ZaskLine::matches(std::string_view line, std::string_view wanted) {
    return picker::contains_lowered(line, wanted);
}

}  // namespace origin
