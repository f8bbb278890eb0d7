// The paged origin and address lists: what is shown on a page and which answers choose a line.
#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::write_file;

const std::string kSeeAgainShown = "see-again question";

// Where a run stopped: the origin line of the confirmation, the see-again question, or the
// first rows of whatever else is on the screen.
std::string outcome(const console::Screen& screen) {
    const std::string row5 = testing_support::text(screen, 5, 5);
    if (row5.starts_with(" Okay? [y/n]")) return testing_support::text(screen, 1, 1);
    if (testing_support::text(screen, 2, 2).starts_with(kSeeAgain)) return kSeeAgainShown;
    return "other screen:\n" + testing_support::text(screen, 1, 3);
}

// Fifty lines; only lines 3 and 40 hold the word needle.
std::string needle_list() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 50; ++i)
        lines.push_back((i == 3 || i == 40 ? "A Needle " : "Line ") + std::to_string(i));
    return list_of(lines);
}

struct AnswerCase {
    const char* name;
    std::string origin_list;
    int item;
    std::vector<std::string> answers;
    std::string outcome;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineListAnswers : public ZaskLineRun, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ZaskLineListAnswers, ChooseTheLineOfThatNumber) {
    const AnswerCase& c = GetParam();
    write_file("zaskline.lin", c.origin_list);
    write_file("zaskline.add", list_of({"2:2/2"}));
    choose(c.item);
    answer(c.answers);
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(screen()), c.outcome);
}

std::string origin(const std::string& text) { return " * Origin: " + text + " (2:2/2)\n"; }

INSTANTIATE_TEST_SUITE_P(
    Pages, ZaskLineListAnswers,
    ::testing::Values(
        AnswerCase{"NumberOnTheFirstPage", numbered_list(21), 4, {"3", "1"}, origin("Line 3")},
        AnswerCase{"NextUnseenLineIsAccepted", numbered_list(21), 4, {"21", "1"}, origin("Line 21")},
        AnswerCase{"NumberAboveTheCounterIsAskedAgain", numbered_list(21), 4, {"22", "4", "1"}, origin("Line 4")},
        AnswerCase{"LineOfAnEarlierPage", numbered_list(21), 4, {"", "2", "1"}, origin("Line 2")},
        AnswerCase{"ZeroAndNegativeShowTheNextPage", numbered_list(45), 4, {"0", "-3", "45", "1"}, origin("Line 45")},
        AnswerCase{"AboveTheLastLineOnTheLastPage", numbered_list(45), 4, {"", "", "46", "44", "1"}, origin("Line 44")},
        AnswerCase{"EnterOnTheLastPage", numbered_list(20), 4, {""}, kSeeAgainShown},
        AnswerCase{"TwentyLinesAcceptTwenty", numbered_list(20), 4, {"20", "1"}, origin("Line 20")},
        AnswerCase{"FractionIsCutToItsWholePart", numbered_list(20), 4, {"2.5", "1"}, origin("Line 2")},
        AnswerCase{"FractionBelowOneIsEnter", numbered_list(20), 4, {"0.5"}, kSeeAgainShown},
        AnswerCase{"NonMatchingLineByNumber", needle_list(), 3, {"needle", "5", "1"}, origin("Line 5")},
        AnswerCase{"MatchingLineByNumber", needle_list(), 3, {"NEEDLE", "40", "1"}, origin("A Needle 40")},
        AnswerCase{"SearchWithoutAMatch", needle_list(), 3, {"zzz"}, kSeeAgainShown},
        AnswerCase{"BlankLineGivesAnEmptyText", list_of({"A", "B", "C", "D", "", "F"}), 4, {"5", "1"}, origin("")},
        AnswerCase{"OneLineLists", list_of({"Only"}), 4, {"1", "1"}, origin("Only")},
        AnswerCase{"EmptyOriginListAnswerCountsAsZero", "", 4, {"1"}, kSeeAgainShown}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZaskLineRun, TwentyOneLinesMakeTwoPages) {
    write_file("zaskline.lin", numbered_list(21));
    write_file("zaskline.add", list_of({"2:2/2"}));
    choose(4);
    answer({"22", "", "21"});
    EXPECT_FALSE(run());

    const std::string prompt = "Choose a number, or [enter] for more >";  // its blanks trimmed
    std::string entries;
    for (int i = 1; i <= 20; ++i) entries += " " + std::to_string(i) + " - Line " + std::to_string(i) + "\n";
    const std::size_t first = menu(4).size();
    // 20 entries, the blank row, the prompt on row 22.
    EXPECT_EQ(keys->text_at(first), entries + "\n" + prompt + "\n\n\n\n");
    // A number above the counter: the prompt again on the next row, the page left standing.
    EXPECT_EQ(keys->text_at(first + 3), entries + "\n" + prompt + "  22\n" + prompt + "\n\n\n");
    // Enter: entry 21 alone on the next page.
    EXPECT_EQ(keys->text_at(first + 4), " 21 - Line 21\n\n" + prompt + "\n" + std::string(22, '\n'));
    // 21 is accepted there too, and the address list follows.
    EXPECT_EQ(text(1, 3), " 1 - 2:2/2\n\n" + prompt + "\n");
}

TEST_F(ZaskLineRun, AddressListIsShownWholeAfterAFilteredOriginList) {
    write_file("zaskline.lin", list_of({"Line 1", "Needle 2", "Line 3"}));
    write_file("zaskline.add", list_of({"1:1/1", "2:2/2", "3:3/3"}));
    choose(3);
    answer({"needle"});
    EXPECT_FALSE(run());
    EXPECT_EQ(text(1, 1), " 2 - Needle 2\n");
    keys = std::make_unique<Keys>();
    choose(3);
    answer({"needle", "2"});
    EXPECT_FALSE(run());
    EXPECT_EQ(text(1, 3), " 1 - 1:1/1\n 2 - 2:2/2\n 3 - 3:3/3\n");
}

// An empty list, however it is reached, shows one empty entry and asks for a number; the read
// past its end makes the answer count as 0 and is cleared there, so after "y" the next pass
// goes on as usual.
struct EmptyListCase {
    const char* name;
    std::string origin_list;
    std::string address_list;
    int item;
    std::vector<std::string> before;  // the answers up to the empty page
    std::string next_pass;            // the first row of the origin page of the next pass
};
void PrintTo(const EmptyListCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineEmptyList : public ZaskLineRun, public ::testing::WithParamInterface<EmptyListCase> {};

TEST_P(ZaskLineEmptyList, ShowsOneEmptyEntryAndClearsTheError) {
    const EmptyListCase& c = GetParam();
    write_file("zaskline.lin", c.origin_list);
    write_file("zaskline.add", c.address_list);
    choose(c.item);
    answer(c.before);
    std::size_t at_page = menu(c.item).size();
    for (const auto& text : c.before) at_page += text.size() + 1;
    answer({"5", "y"});  // 5 would be refused on a one-line page; here it counts as 0
    choose(4);
    EXPECT_FALSE(run());
    EXPECT_EQ(keys->text_at(at_page), " 1 -\n\nChoose a number, or [enter] for more >\n" + std::string(22, '\n'));
    EXPECT_TRUE(keys->text_at(at_page + 2).starts_with("\n" + kSeeAgain + " >"));
    EXPECT_EQ(text(1, 1), c.next_pass + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ZaskLineEmptyList,
    ::testing::Values(EmptyListCase{"OriginList", "", list_of({"2:2/2"}), 4, {}, " 1 -"},
                      EmptyListCase{"AddressListAfterAChoice", list_of({"Alpha"}), "", 4, {"1"}, " 1 - Alpha"},
                      EmptyListCase{"AddressListAfterARandomDraw", list_of({"Alpha"}), "", 1, {}, " 1 - Alpha"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
// Lists and a message written with a Linux editor: each LF alone ends a line, and the new
// origin line in such a message ends with a LF alone.
TEST_F(ZaskLineRun, LfFilesReadLineByLine) {
    write_file("zaskline.lin", "Line 1\nLine 2\nLine 3\n");
    write_file("zaskline.add", "1:1/1\n2:2/2\n");
    write_file("timed.msg", "Hi\n--- \n * Origin: Old\n");
    choose(4);
    answer({"2"});
    EXPECT_FALSE(run());
    EXPECT_EQ(text(1, 2), " 1 - 1:1/1\n 2 - 2:2/2\n");
    keys = std::make_unique<Keys>();
    choose(4);
    answer({"2", "2", "y"});
    ASSERT_TRUE(run());
    EXPECT_EQ(testing_support::read_file("timed.msg"), "Hi\n--- \n * Origin: Line 2 (2:2/2)\n");
}

}  // namespace zaskline_test
