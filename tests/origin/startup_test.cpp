// Start-up, the origin line and the confirmation: which list is read, what the line says,
// and where each answer leads.
#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

struct ComposeCase {
    // Becomes part of the test's name through the generator below, so it must be unique within the
    // suite and free of blanks.
    const char* name;
    std::string text;
    std::string address;
    std::string line;
};
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

// The function under test works on strings alone, so this suite needs no console, keys or scratch
// folder.
class ZaskLineCompose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ZaskLineCompose, PrefixTextBlankAndAddressInParentheses) {
    EXPECT_EQ(origin::compose_origin_line(GetParam().text, GetParam().address), GetParam().line);
}

// The fixed parts stay when a piece is empty: no text leaves two blanks between the colon and the
// parenthesis, and no address leaves an empty pair of parentheses.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ZaskLineCompose,
    ::testing::Values(ComposeCase{"Plain", "Sunny Side BBS", "2:250/1", " * Origin: Sunny Side BBS (2:250/1)"},
                      ComposeCase{"EmptyText", "", "2:250/1", " * Origin:  (2:250/1)"},
                      ComposeCase{"TrailingBlanksStay", "Side  ", "2:250/1", " * Origin: Side   (2:250/1)"},
                      ComposeCase{"LeadingBlanksStay", "  Side", "2:250/1", " * Origin:   Side (2:250/1)"},
                      ComposeCase{"EmptyAddress", "Side", "", " * Origin: Side ()"}),
    [](const auto& p) { return std::string(p.param.name); });

struct TailCase {
    const char* name;
    std::string tail;
    std::string first_entry;
};
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineCommandLine : public ZaskLineRun, public ::testing::WithParamInterface<TailCase> {};

TEST_P(ZaskLineCommandLine, NamesTheOriginList) {
    // The only entry of each list names its own file, so the first row of the page tells which
    // list was read.
    write_file("zaskline.lin", list_of({"From zaskline.lin"}));
    write_file("other.lin", list_of({"From other.lin"}));
    write_file("my list.lin", list_of({"From my list.lin"}));
    write_file("zaskline.add", list_of({"2:2/2"}));
    choose(4);
    EXPECT_FALSE(run(GetParam().tail));
    EXPECT_EQ(text(1, 1), GetParam().first_entry + "\n");
}

// Blanks around the tail are dropped, but those inside belong to the file name. A tail of nothing
// but blanks falls back to zaskline.lin, and OTHER.LIN must open the file written as other.lin.
INSTANTIATE_TEST_SUITE_P(
    Tails, ZaskLineCommandLine,
    ::testing::Values(TailCase{"None", "", " 1 - From zaskline.lin"},
                      TailCase{"OnlyBlanks", "   ", " 1 - From zaskline.lin"},
                      TailCase{"Named", "other.lin", " 1 - From other.lin"},
                      TailCase{"TrimmedWithBlanksInside", "  my list.lin  ", " 1 - From my list.lin"},
                      TailCase{"OtherLetterCase", "OTHER.LIN", " 1 - From other.lin"}),
    [](const auto& p) { return std::string(p.param.name); });

// The fixture itself writes no zaskline.add, and its absence goes unnoticed until the drawn line
// has been shown.
TEST_F(ZaskLineRun, MissingAddressListShowsWhenTheAddressPhaseBegins) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    choose(1);
    ASSERT_TRUE(run());
    // After the banner.
    EXPECT_EQ(text(3, 6), " \xC2\xBB\xC2\xBB\xC2\xBB Alpha\n\n" + kErrorFirst + "\n" + kErrorSecond + "\n");
    // Two seconds for the banner plus five for the error screen.
    EXPECT_GE(keys->slept(), 7.0);
}

struct AnswerCase {
    const char* name;
    std::vector<std::string> answers;  // at the confirmation
    const char* leads_to;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineConfirmation : public ZaskLineRun, public ::testing::WithParamInterface<AnswerCase> {};

// Where the run stands once the answers are used up.
std::string place(const console::Screen& screen) {
    // Both checks look at fixed rows, row 2 for the menu and row 5 for the confirmation, so moving
    // either screen turns the result into "elsewhere".
    if (testing_support::text(screen, 2, 2).starts_with("  Completely random origin line")) return "menu";
    if (testing_support::text(screen, 5, 5).starts_with(" Okay? [y/n]")) return "confirmation";
    return "elsewhere";
}

TEST_P(ZaskLineConfirmation, LeadOnOrAskAgain) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    write_file("zaskline.add", list_of({"2:2/2"}));
    write_file("timed.msg", "Hi\r");
    choose(4);
    answer({"1", "1"});
    answer(GetParam().answers);
    const bool ended = run();
    // Any change to the timed.msg prepared above counts as written; what was put into it is not
    // checked here.
    const std::string where = ended ? (read_file("timed.msg") == "Hi\r" ? "ended untouched" : "written")
                                    : place(screen());
    EXPECT_EQ(where, GetParam().leads_to);
    if (where == "confirmation") {
        EXPECT_EQ(screen().row(), 5);
        EXPECT_EQ(screen().column(), 14);
    }
}

// The first letter decides, in either case: Yes counts as y and No thanks as n. The other answers
// here, the empty one included, keep the question up.
INSTANTIATE_TEST_SUITE_P(
    Answers, ZaskLineConfirmation,
    ::testing::Values(AnswerCase{"SmallY", {"y"}, "written"},
                      AnswerCase{"CapitalYes", {"Yes"}, "written"},
                      AnswerCase{"SmallN", {"n"}, "menu"},
                      AnswerCase{"CapitalNo", {"No thanks"}, "menu"},
                      AnswerCase{"OtherText", {"maybe"}, "confirmation"},
                      AnswerCase{"Empty", {""}, "confirmation"},
                      AnswerCase{"AskedAgainThenYes", {"x", "", "y"}, "written"}),
    [](const auto& p) { return std::string(p.param.name); });

// "n" starts a pass with nothing carried over: the list search does not filter the next list.
TEST_F(ZaskLineRun, NoAtTheConfirmationForgetsThePass) {
    write_file("zaskline.lin", list_of({"Alpha", "Needle"}));
    write_file("zaskline.add", list_of({"2:2/2"}));
    choose(3);
    // Search text, origin number, address number, then the refusal. If the search lived on, Alpha
    // would be missing from the list that item 4 shows.
    answer({"needle", "2", "1", "n"});
    choose(4);
    EXPECT_FALSE(run());
    EXPECT_EQ(text(1, 2), " 1 - Alpha\n 2 - Needle\n");
}

TEST_F(ZaskLineRun, SeeAgainAnswers) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    write_file("zaskline.add", list_of({"2:2/2"}));
    write_file("timed.msg", "Hi\r");
    struct Case {
        std::string answer;
        bool new_pass;
    };
    // Unlike the confirmation, this question does not ask again: an empty answer or an x ends the
    // program just as n does.
    const Case cases[] = {{"y", true}, {"Yes please", true}, {"n", false}, {"", false}, {"x", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("answer '" + c.answer + "'");
        keys = std::make_unique<Keys>();
        choose(2);
        answer({"zzz", c.answer});
        // A new pass waits at the menu for more keys, so run() gives false there and true where
        // the program ended.
        EXPECT_EQ(run(), !c.new_pass);
        EXPECT_EQ(place(screen()), c.new_pass ? "menu" : "elsewhere");
        // timed.msg is written once, before the loop, so a change made in one case would also fail
        // the cases after it.
        EXPECT_EQ(read_file("timed.msg"), "Hi\r");
        EXPECT_FALSE(file_exists("timed.$$$"));
    }
}

}  // namespace
}  // namespace zaskline_test
