#include "tagline/zasktag.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/pc_keys.h"
#include "console/runs.h"
#include "console/text.h"
#include "picker/menu.h"
#include "picker/message.h"
#include "picker/pick.h"
#include "picker/prompts.h"

namespace tagline {

using enum console::Colour;

namespace {

constexpr int kList = 1;  // zasktag.ini, then the tagline list
constexpr std::string_view kSettingsName = "zasktag.ini";
constexpr std::string_view kDefaultList = "tag.lin";
constexpr std::string_view kVersion = "1.01+";
constexpr std::string_view kTitle = " ZaskTag tagline utility for timEd, version ";
constexpr std::string_view kTaglinePrefix = "... ";
constexpr std::string_view kBlankLineNotice = "There is a blank line in your tagline list at this location";

// The order is that of ZaskTag::Mode. choose_mode takes the menu's answer as a mode unchanged and
// Mode counts from 1, so the third label stands for choose_from_matches; a label moved here
// without its enumerator would start the wrong kind of search.
const std::array<std::string, 4> kLabels = {
    "Completely random tagline",
    "Random match of a search string",
    "Choose from matches of a search string",
    "Show all taglines",
};

// What ZaskTag does with each line of the message: the tagline goes in front of the tear
// line, and no byte of the message is lost on the way.
class TaglineActions : public picker::ScanActions {
public:
    // Both arguments are kept by address, so the strings must outlive the scan. A null brag leaves
    // the brag line out.
    TaglineActions(const std::string& tagline, const std::string* brag) : tagline_(tagline), brag_(brag) {}

    // A tear line counts as the closing one when an origin line comes right after it. The tagline
    // then goes in above the pair and the scan gives way to a plain copy; any other tear line is
    // copied with its follower and the search goes on.
    picker::Next tear_line(picker::MessageCopy& copy, const picker::MessageLine& line,
                           const picker::FollowingLine& following) override {
        const bool origin_follows = picker::is_origin_line(following.text);
        if (origin_follows) insert(copy);
        copy.write_text(line);
        copy.write_line(following.text);
        // Whatever comes after the origin line (a quote, a second signature) stays.
        return origin_follows ? picker::Next::copy_rest : picker::Next::next_line;
    }

    picker::Next origin_line(picker::MessageCopy& copy, const picker::MessageLine& line,
                             const picker::FollowingLine& following) override {
        if (following.read && !following.at_end) {
            copy.write_text(line);
            copy.write_line(following.text);
            return picker::Next::next_line;
        }
        insert(copy);
        copy.write_line("");
        copy.write_line("");
        copy.write_text(line);
        // The last line stays behind the origin line.
        if (!following.text.empty()) copy.write_line(following.text);
        return picker::Next::end_scan;
    }

    void final_line(picker::MessageCopy& copy, const picker::MessageLine& line) override {
        if (picker::is_origin_line(line)) {
            insert(copy);
            // Ended by one CR, or by the CR LF it came with (in a message of LF line ends,
            // by any line end it came with).
            const bool lf_ends = copy.line_ends() == picker::LineEnds::lf;
            if (line.back() == '\r' || line.ends_with("\r\n") || (lf_ends && line.back() == '\n')) {
                copy.write_text(line);
                return;
            }
            copy.write_text(line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
            copy.write_text(copy.last_line_end());
            return;
        }
        // The user's last line of text stays in front of the tagline; a closing tear line
        // stays behind it.
        const bool tear = picker::is_tear_line(line);
        if (tear) insert(copy);
        copy.keep_line(line);
        if (!tear) insert(copy);
    }

private:
    void insert(picker::MessageCopy& copy) {
        copy.write_line(tagline_);
        if (brag_ != nullptr) copy.write_line(*brag_);
    }

    const std::string& tagline_;
    const std::string* brag_;
};

}  // namespace

// A name ending in s or S takes the apostrophe alone: "Ann" gives "Ann's", "Jess" gives "Jess'".
std::string possessive_name(std::string_view user_name) {
    const std::string last = console::right_part(user_name, 1);
    return std::string(user_name) + (last == "s" || last == "S" ? "'" : "'s");
}

// Expects the possessive form, not the bare name: "Ann's" gives "___ Ann's ZaskTag v1.01+ for
// timEd".
std::string brag_line(std::string_view possessive) {
    return "___ " + std::string(possessive) + " ZaskTag v" + std::string(kVersion) + " for timEd";
}

// The match is exact, so "On" or "on" with a blank after it counts as off, as does every other
// text.
bool brag_switch_on(std::string_view line) { return line == "on"; }

long page_size_of(std::string_view line) {
    // The screen has 25 rows: a longer page would scroll its first entries away before
    // they could be read.
    constexpr long kLongestPage = 21;
    const double lines = std::clamp(console::text_to_number(line), -1e9, 1e9);
    return std::min(static_cast<long>(lines) - 4, kLongestPage);
}

void ZaskTag::run() {
    const picker::PickerCommand command = picker::picker_command(con_.arguments()).value_or(picker::PickerCommand{});
    message_name_ = command.message.empty() ? std::string(picker::kMessageName) : command.message;
    list_name_ = command.list;
    if (list_name_.empty()) list_name_ = kDefaultList;

    Restart restart = Restart::full_restart;
    for (;;) {
        if (restart == Restart::full_restart) {
            con_.install_error_trap();
            con_.set_colour(white, black);
        }
        // settings_restart: the settings are read again and the list opened again.
        read_settings();
        list_ = picker::ListPosition{};
        chosen_line_ = 0;
        mode_ = 0;
        search_text_.clear();
        list_begun_ = false;
        match_table_.clear();
        open_list();

        choose_mode();
        if (mode_ == completely_random || mode_ == random_match)
            random_selection();
        else
            paged_list();
        if (chosen_line_ == 0) {
            see_again_question();
            restart = Restart::settings_restart;
            continue;
        }
        show_chosen_line();
        if (confirmation_prompt()) insert_tagline();
        restart = Restart::full_restart;
    }
}

void ZaskTag::read_settings() {
    con_.open_read(kSettingsName, kList);
    if (!con_.channel_open(kList)) settings_error_screen();
    std::string name, brag, lines;
    if (!con_.read_line(kList, name, picker::kKeptBytes) || !con_.read_line(kList, brag, picker::kKeptBytes) ||
        !con_.read_line(kList, lines, picker::kKeptBytes))
        settings_error_screen();
    con_.close_file(kList);

    user_name_ = console::trim(name);
    possessive_ = possessive_name(user_name_);
    brag_switch_ = brag_switch_on(brag);
    page_size_ = page_size_of(lines);
    kludge_line_ = con_.char_of(1) + "TAG: ZaskTag v" + std::string(kVersion);
    brag_line_ = brag_line(possessive_);
}

void ZaskTag::settings_error_screen() {
    con_.clear_screen();
    con_.print_line("  zasktag.ini not found, run zaskcfg.exe before running Zasktag");
    con_.print_text("  (press any key to end) ");
    wait_any_key();
    orderly_end(console::kExitError);
}

void ZaskTag::open_list() {
    con_.open_read(list_name_, kList);
    if (!con_.channel_open(kList)) list_error_screen();
}

void ZaskTag::list_error_screen() {
    // A rewrite that has begun goes no further: the next picker need not wait for the key.
    con_.abandon_rewrite();
    con_.clear_screen();
    con_.print_line(" Error reading timEd's text files");
    con_.print_line(" (any key to end ZaskTag)");
    wait_any_key();
    orderly_end(console::kExitError);
}

void ZaskTag::choose_mode() { mode_ = picker::option_menu(con_, kLabels); }

void ZaskTag::random_selection() {
    for (;;) {
        con_.clear_screen();
        header_line();
        con_.print_line();
        con_.set_colour(grey, black);
        if (mode_ != random_match) break;
        con_.print_line(" Enter a search string for a random match");
        con_.print_line();
        search_text_ = picker::search_answer(con_, 5);
        if (!search_text_.empty()) break;
    }
    con_.set_colour(grey, black);
    con_.print_line();
    con_.clear_screen();

    const bool searching = mode_ == random_match;
    const picker::SearchText wanted(search_text_, con_.code_page());
    picker::search_list(con_, kList, line_text_, list_.line_counter, searching ? &wanted : nullptr, match_table_);
    const long lines = list_.line_counter - 1;
    con_.close_file(kList);
    pick_ = picker::random_pick(con_, lines, searching ? &match_table_ : nullptr);
    chosen_line_ = pick_.line;

    header_line();
    con_.print_line();
    // Background 8 shows as black.
    console::print_runs(con_, {{light_red, dark_grey, "\xAF", true},
                               {white, dark_grey, "\xAF", true},
                               {light_blue, dark_grey, "\xAF", true},
                               {white, black, " Choosing a random tagline "}});
    con_.set_colour(grey, black);
}

void ZaskTag::paged_list() {
    // The first screen of the pass: the search question (choose from matches), or nothing.
    while (!list_begun_) {
        page_top();
        if (mode_ == choose_from_matches) {
            con_.print_line();
            con_.print_line(" Enter a search string");
            con_.print_line();
            search_text_ = picker::search_answer(con_, 6);
            if (search_text_.empty()) continue;
        }
        con_.set_colour(grey, black);
        list_begun_ = true;
    }
    // The notice stands in for an empty line, so a search for a word of it lists them.
    const picker::ListRules rules{page_size_, kBlankLineNotice, true};
    chosen_line_ = picker::paged_list(con_, kList, rules, *this, list_, line_text_,
                                      mode_ == choose_from_matches ? &search_text_ : nullptr);
}

void ZaskTag::page_top() {
    con_.clear_screen();
    con_.set_colour(white, black);
    con_.print_text("     ");
    header_line();
    con_.set_colour(grey, black);
    con_.print_line();
}

void ZaskTag::entry(long number, std::string_view text) {
    console::print_runs(con_,
                        {{white, blue, std::to_string(number)}, {light_magenta, black, " - "}, {grey, black, text}});
    con_.print_line();
}

void ZaskTag::page_end() { con_.print_line(); }

double ZaskTag::number_prompt() {
    console::print_runs(con_, {{white, blue, "Choose a number, or [enter] for more "}, {yellow, black, " > "}});
    con_.set_colour(white, black);
    return con_.prompt_number();
}

void ZaskTag::show_chosen_line() {
    const bool random = mode_ == completely_random || mode_ == random_match;
    con_.open_read(list_name_, kList);
    if (random)
        chosen_line_ = picker::fetch_match(con_, kList, pick_, picker::SearchText(search_text_, con_.code_page()),
                                           line_text_, true);
    else
        picker::fetch_line(con_, kList, chosen_line_, line_text_, false);
    if (random) {
        con_.print_line(" ");
        con_.print_line();
    }
    chosen_tagline_ = std::string(kTaglinePrefix) + line_text_;
    con_.set_colour(grey, black);
    con_.print_line();
    con_.print_line(chosen_tagline_);
    con_.close_file(kList);
    con_.print_line();
}

bool ZaskTag::confirmation_prompt() { return picker::okay_question(con_, std::nullopt, false); }

void ZaskTag::see_again_question() {
    for (;;) {
        con_.clear_screen();
        console::print_runs(con_,
                            {{white, blue, "Would you like to see the list again? (y/n) "}, {yellow, black, " > "}});
        con_.set_colour(grey, black);
        const std::string answer = console::upper_case(console::left_part(con_.prompt_line(), 1));
        if (answer == "Y") {
            con_.close_file(kList);
            return;
        }
        if (answer == "N") orderly_end();
    }
}

void ZaskTag::insert_tagline() {
    // One picker at a time: the message is locked before it is first looked at, so that the
    // look and the copy see the same message, the one a picker before this one left.
    if (!con_.lock_file(message_name_, picker::kLockSeconds)) list_error_screen();
    bool kludge_suppressed = false;
    if (!brag_switch_) {
        con_.open_read(message_name_, picker::kMessageChannel);
        if (!con_.channel_open(picker::kMessageChannel)) list_error_screen();
        // Three bytes tell; a first line of any length is not held whole.
        std::string first;
        con_.read_line(picker::kMessageChannel, first, 3);
        kludge_suppressed = first.starts_with("xc:");
        con_.close_file(picker::kMessageChannel);
    }
    con_.open_read(message_name_, picker::kMessageChannel);
    if (!con_.channel_open(picker::kMessageChannel)) list_error_screen();
    con_.open_copy(picker::copy_name_of(message_name_), picker::kCopyChannel);
    if (!con_.channel_open(picker::kCopyChannel)) list_error_screen();

    picker::MessageCopy copy(con_, message_name_);
    if (!brag_switch_ && !kludge_suppressed) copy.write_line(kludge_line_);
    TaglineActions actions(chosen_tagline_, brag_switch_ ? &brag_line_ : nullptr);
    copy.scan(actions);
    // The message as it was, and nothing beside it: say so.
    if (copy.replace() == picker::Replacement::failed) list_error_screen();
    orderly_end();
}

void ZaskTag::orderly_end(int status) {
    con_.set_colour(grey, black);
    con_.end_program(status);
}

void ZaskTag::header_line() {
    console::print_runs(con_, {{white, black, possessive_}, {light_green, black, kTitle}, {white, black, kVersion}});
    con_.print_line();
}

void ZaskTag::wait_any_key() {
    std::string key;
    while ((key = con_.poll_key()).empty()) {
    }
    if (key == console::keys::ctrl_c) con_.break_program();
}

}  // namespace tagline
