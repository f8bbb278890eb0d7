// The paged list and the two questions the pickers share, through a small stand-in for a
// program's screens: what each page shows, which answers choose, turn the page or are asked
// again, and what the questions give back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "picker/paged_list.h"
#include "picker/prompts.h"
#include "support.h"
#include "tests/picker/paint.h"

namespace {

using K = console::HeadlessBackend;
using testing_support::picture;
using testing_support::write_file;

constexpr int kChannel = 1;

// A program's pages at their plainest: a title, "N - text" entries, a closing line and
// the number prompt "> ". The void answers are given as a flag.
class PlainScreens : public picker::ListScreens {
public:
    PlainScreens(console::Console& con, bool void_answers) : con_(con), void_answers_(void_answers) {}

    void page_top() override {
        ++pages;
        con_.clear_screen();
        con_.print_line("List");
    }
    void entry(long number, std::string_view text) override {
        con_.print_line(std::to_string(number) + " - " + std::string(text));
    }
    void page_end() override { con_.print_line("--"); }
    double number_prompt() override {
        con_.print_text("> ");
        return con_.prompt_number();
    }
    bool answer_void() override { return void_answers_; }

    int pages = 0;

private:
    console::Console& con_;
    bool void_answers_;
};

// The rows of the screen down to the last one with text, each with its line end.
std::string shown(const console::Screen& screen) {
    std::string rows = testing_support::text(screen, 1, console::kRows);
    while (rows.size() >= 2 && rows[rows.size() - 2] == '\n') rows.pop_back();
    return rows;
}

struct PageCase {
    const char* name;
    std::string list;  // the bytes of the list file
    long page_size;
    std::optional<std::string> wanted;  // the search text, lower case
    std::vector<std::string> answers;   // each typed, then Enter
    long chosen;
    int pages;
    std::string last_page;
    std::string blank_notice = "(empty)";
    bool notice_replaces_line = false;
    bool void_answers = false;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const std::string kFour = "a\r\nb\r\nc\r\nd\r\n";

class PagedList : public ::testing::TestWithParam<PageCase> {};

TEST_P(PagedList, ShowsThePagesAndTakesTheAnswers) {
    const PageCase& c = GetParam();
    testing_support::ScratchDir dir;
    write_file("list.txt", c.list);
    K keys;
    console::Console con{keys, "TEST", ""};
    con.install_error_trap();
    for (const std::string& answer : c.answers) keys.type(answer);
    con.open_read("list.txt", kChannel);

    PlainScreens screens(con, c.void_answers);
    const picker::ListRules rules{c.page_size, c.blank_notice, c.notice_replaces_line};
    picker::ListPosition position;
    std::string line;
    const long chosen =
        picker::paged_list(con, kChannel, rules, screens, position, line, c.wanted ? &*c.wanted : nullptr);

    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(screens.pages, c.pages);
    EXPECT_EQ(shown(con.screen()), c.last_page);
    EXPECT_EQ(keys.keys_left(), 0u);
    // A choice closes the list; without one the caller still holds it open.
    EXPECT_EQ(con.channel_open(kChannel), chosen == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PagedList,
    ::testing::Values(
        PageCase{"EnterTurnsThePageThenANumberChooses", "a\r\nb\r\nc\r\n", 2, {}, {"", "3"}, 3, 2,
                 "List\n3 - c\n--\n> 3\n"},
        PageCase{"TheNextUnseenLineCanBeChosen", kFour, 2, {}, {"3"}, 3, 1, "List\n1 - a\n2 - b\n--\n> 3\n"},
        PageCase{"ANumberPastItIsAskedForAgainInPlace", kFour, 2, {}, {"4", "2"}, 2, 1,
                 "List\n1 - a\n2 - b\n--\n> 4> 2\n"},
        PageCase{"AFractionCountsByItsWholePart", kFour, 2, {}, {"2.9"}, 2, 1, "List\n1 - a\n2 - b\n--\n> 2.9\n"},
        PageCase{"NegativeTurnsThePageAndZeroAtTheEndChoosesNothing", kFour, 2, {}, {"-1", "0"}, 0, 2,
                 "List\n3 - c\n4 - d\n--\n> 0\n"},
        PageCase{"EnterOnTheLastPageChoosesNothing", "a\r\nb", 5, {}, {""}, 0, 1, "List\n1 - a\n2 - b\n--\n>\n"},
        PageCase{"ASearchShowsTheLinesThatHoldItWithTheirNumbers", "apple\r\nBanana\r\ncherry\r\nbandana\r\n", 5,
                 "an", {"4"}, 4, 1, "List\n2 - Banana\n4 - bandana\n--\n> 4\n"},
        PageCase{"ASearchThatFindsNothingAsksNothing", kFour, 5, "zz", {}, 0, 1, "List\n--\n"},
        PageCase{"AnEmptyLineShowsTheNotice", "a\r\n\r\nc", 5, {}, {"2"}, 2, 1,
                 "List\n1 - a\n2 - (empty)\n3 - c\n--\n> 2\n"},
        PageCase{"ANoticeThatOnlyShowsIsNotSearched", "a\r\n\r\nc", 5, "empty", {}, 0, 1, "List\n--\n"},
        PageCase{"ANoticeInThePlaceOfTheLineIsSearched", "a\r\n\r\nc", 5, "empty", {"2"}, 2, 1,
                 "List\n2 - (empty)\n--\n> 2\n", "(empty)", true},
        PageCase{"AnEmptyListShowsOneEmptyEntry", "", 5, {}, {"1"}, 1, 1, "List\n1 -\n--\n> 1\n"},
        PageCase{"APageOfNoEntriesAsksNothing", kFour, 0, {}, {}, 0, 1, "List\n--\n"},
        PageCase{"AVoidAnswerTurnsThePage", kFour, 2, {}, {"3", "1"}, 0, 2, "List\n3 - c\n4 - d\n--\n> 1\n", "(empty)",
                 false, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct OkayCase {
    const char* name;
    std::vector<std::string> answers;
    bool yes;
    std::string shown;  // the answer as it stands at column 14
};

void PrintTo(const OkayCase& c, std::ostream* os) { *os << c.name; }

class OkayQuestion : public ::testing::TestWithParam<OkayCase> {};

TEST_P(OkayQuestion, AsksAtColumnFourteenUntilTheAnswerBeginsWithYOrN) {
    const OkayCase& c = GetParam();
    for (const bool line_end : {false, true}) {
        SCOPED_TRACE(line_end ? "with a line end" : "on one row");
        K keys;
        console::Console con{keys, "TEST", ""};
        for (const std::string& answer : c.answers) keys.type(answer);
        con.move_cursor(3, 1);

        EXPECT_EQ(picker::okay_question(con, line_end ? std::nullopt : std::optional<int>(3), line_end), c.yes);

        const std::string question = paint::row({{7, 0, " Okay? "}, {15, 0, "[y/n] "}, {7, 0, line_end ? "" : c.shown}});
        const std::string answer_row = paint::row({{7, 0, "             "}, {7, 0, c.shown}});
        EXPECT_EQ(picture(con.screen(), 3, 4), line_end ? question + answer_row : question + paint::plain());
        EXPECT_EQ(keys.keys_left(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OkayQuestion,
    ::testing::Values(OkayCase{"YIsYes", {"y"}, true, "y"}, OkayCase{"CapitalNIsNo", {"N"}, false, "N"},
                      OkayCase{"OnlyTheFirstLetterCounts", {"yes please"}, true, "yes please"},
                      OkayCase{"OtherAnswersAreAskedAgainInPlace", {"x", "", "nope"}, false, "nope"}),
    [](const auto& p) { return std::string(p.param.name); });

struct SearchCase {
    const char* name;
    std::optional<int> row;  // where the answer goes
    std::string typed;
    std::string result;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchAnswer : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchAnswer, ShowsTheMarkAndGivesTheTextInLowerCase) {
    const SearchCase& c = GetParam();
    K keys;
    console::Console con{keys, "TEST", ""};
    keys.type(c.typed);
    con.move_cursor(2, 1);

    EXPECT_EQ(picker::search_answer(con, c.row), c.result);

    const std::string mark = paint::row({{14, 0, picker::kMarker}});
    const std::string typed = paint::row({{7, 0, "    "}, {15, 0, c.typed}});
    const std::string mark_and_typed = paint::row({{14, 0, picker::kMarker}, {15, 0, c.typed}});
    if (!c.row || *c.row == 2) {
        EXPECT_EQ(picture(con.screen(), 2, 2), mark_and_typed);
    } else {
        EXPECT_EQ(picture(con.screen(), 2, 2), mark);
        EXPECT_EQ(picture(con.screen(), *c.row, *c.row), typed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SearchAnswer,
    ::testing::Values(SearchCase{"AfterTheMark", std::nullopt, "Tea Pot", "tea pot"},
                      SearchCase{"OnTheRowOfTheMark", 2, "MODEM", "modem"},
                      SearchCase{"OnARowOfItsOwn", 6, "Fido", "fido"}, SearchCase{"Nothing", std::nullopt, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
