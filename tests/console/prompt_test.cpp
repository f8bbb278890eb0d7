// The two answer prompts: editing keys, what the answer is taken to be, and refusals.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support.h"

namespace {

using console::Console;
using K = console::HeadlessBackend;
using testing_support::text;

// Starts every test from a cleared screen with "> " in columns 1 and 2 of row 1, so an answer
// begins in column 3 and has 78 columns left on its first row. keys has to be declared before con,
// because members are built in that order and con is given keys.
struct PromptTest : ::testing::Test {
    K keys;
    Console con{keys, "TEST", ""};
    void SetUp() override {
        con.clear_screen();
        con.print_text("> ");
    }
};

struct LineCase {
    const char* name;
    std::string typed;
    bool refused;
    // Not looked at when refused is set: the test then expects the answer to the second try.
    std::string result;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside LineCase; a
// failing case is then shown by its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one PromptTest already has.
class PromptLineParse : public PromptTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(PromptLineParse, TakesTheAnswerApart) {
    const LineCase& c = GetParam();
    keys.type(c.typed);
    // A refusal makes the same prompt_line call ask again, so a second answer has to be queued
    // before the call. type ends its text with Enter unless told false.
    if (c.refused) keys.type("ok");
    EXPECT_EQ(con.prompt_line(), c.refused ? "ok" : c.result);
    if (c.refused) {
        // Row 1 keeps the refused answer. The new one starts in column 1 of row 3: the "> " came
        // from the fixture, and the prompt does not print it again.
        EXPECT_EQ(text(con.screen(), 2, 3), "Redo from start\nok\n");
    }
}

// Quotes decide what a comma and outer blanks mean: without them the blanks go and a comma refuses
// the answer, inside them both are kept. After a closing quote only blanks may follow.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptLineParse,
    ::testing::Values(LineCase{"BlanksAroundAreDropped", "  Joe Blow  ", false, "Joe Blow"},
                      LineCase{"CommaIsRefused", "Blow, Joe", true, ""},
                      LineCase{"QuotedKeepsCommasAndBlanks", "\" Blow, Joe \"", false, " Blow, Joe "},
                      LineCase{"UnclosedQuoteRunsToTheEnd", "\"a,b", false, "a,b"},
                      LineCase{"TextAfterClosingQuoteIsRefused", "\"a\" b", true, ""},
                      LineCase{"BlanksAfterClosingQuoteAreFine", "\"a\"   ", false, "a"},
                      LineCase{"EnterAloneIsEmpty", "", false, ""},
                      LineCase{"LeadingTabSkipped", "\tword", false, "word"}),
    [](const auto& p) { return std::string(p.param.name); });

struct NumberCase {
    const char* name;
    std::string typed;
    bool refused;
    double value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class PromptNumberParse : public PromptTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(PromptNumberParse, ReadsOneNumber) {
    const NumberCase& c = GetParam();
    keys.type(c.typed);
    if (c.refused) keys.type("7");
    // 7 can only come from the retry, since no case expects it as its own value.
    EXPECT_DOUBLE_EQ(con.prompt_number(), c.refused ? 7.0 : c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PromptNumberParse,
    ::testing::Values(NumberCase{"EnterAloneIsZero", "", false, 0}, NumberCase{"Letters", "abc", true, 0},
                      NumberCase{"NumberThenLetters", "12abc", true, 0},
                      NumberCase{"BlankInsideDigits", "2 0", false, 20}, NumberCase{"Negative", "-3", false, -3},
                      NumberCase{"Fraction", "2.5", false, 2.5}, NumberCase{"SecondValue", "1,2", true, 0},
                      NumberCase{"DExponent", "1D2", false, 100}, NumberCase{"TrailingBlanks", " 5  ", false, 5}),
    [](const auto& p) { return std::string(p.param.name); });

// 1E39 fits easily in a double, so the prompt applies a narrower limit of its own. Unlike other
// refusals, this one puts a line of its own before the usual message.
TEST_F(PromptTest, OverflowIsShownBeforeRedoFromStart) {
    keys.type("1E39");
    keys.type("3");
    EXPECT_EQ(con.prompt_number(), 3);
    EXPECT_EQ(text(con.screen(), 1, 4), "> 1E39\nOverflow\nRedo from start\n3\n");
}

// With a trap installed, a refused answer still does not count as an error: the prompt deals with
// it itself and the number stays 0.
TEST_F(PromptTest, RefusalChangesNoErrorNumber) {
    con.install_error_trap();
    keys.type("x");
    keys.type("1");
    con.prompt_number();
    EXPECT_EQ(con.error_number(), 0);
}

TEST_F(PromptTest, EchoesInCurrentColoursAndLeavesTheCursorAfterTheAnswer) {
    con.set_colour(15, 0);
    keys.type("abc");
    EXPECT_EQ(con.prompt_line(), "abc");
    EXPECT_EQ(text(con.screen(), 1, 1), "> abc\n");
    EXPECT_EQ(testing_support::colours(con.screen(), 1, 3), "15/0");
    EXPECT_EQ(con.screen().row(), 1);
    // "> " fills columns 1 and 2 and abc columns 3 to 5. Enter ends the answer without starting a
    // new row.
    EXPECT_EQ(con.screen().column(), 6);
    EXPECT_FALSE(con.screen().prompting());
}

TEST_F(PromptTest, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string answer;
        std::string row;
    };
    // Typing replaces until Insert is pressed: after abc and two Lefts the cursor is on b, so X
    // gives aXc, or aXbc in insert mode. Tab counts from the start of the answer, not from the
    // screen's edge: ab takes six blanks to reach 8 bytes, and c is the ninth.
    const std::vector<Case> cases = {
        {"ReplaceModeOverwrites", {"a", "b", "c", K::left, K::left, "X"}, "aXc", "> aXc"},
        {"InsertModeInserts", {"a", "b", "c", K::left, K::left, K::insert, "X"}, "aXbc", "> aXbc"},
        {"Backspace", {"a", "b", "c", K::backspace}, "ab", "> ab"},
        {"BackspaceInTheMiddle", {"a", "b", "c", K::left, K::backspace}, "ac", "> ac"},
        {"Delete", {"a", "b", "c", K::home, K::del}, "bc", "> bc"},
        {"HomeAndEnd", {"b", K::home, K::insert, "a", K::end, "c"}, "abc", "> abc"},
        {"EscapeErasesAll", {"a", "b", K::escape, "z"}, "z", "> z"},
        {"TabToMultipleOf8", {"ab", K::tab, "c"}, "ab      c", "> ab      c"},
        {"OtherExtendedKeysDoNothing", {"a", K::f1, K::page_up, K::f12, K::unknown, "\x01", "b"}, "ab", "> ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        K script;
        Console fresh{script, "TEST", ""};
        fresh.print_text("> ");
        for (const auto& k : c.keys) {
            // An extended key is two bytes starting with NUL and must go in as one key. Other
            // strings longer than one byte, such as "ab", are text to be typed, without Enter
            // because it is added after the loop.
            if (k.size() > 1 && k[0] != '\0')
                script.type(k, false);
            else
                script.keys({k});
        }
        script.keys({K::enter});
        EXPECT_EQ(fresh.prompt_line(), c.answer);
        EXPECT_EQ(text(fresh.screen(), 1, 1), c.row + "\n");
    }
}

// The 256th byte is refused with the one beep, and Enter still ends the answer. The rows hold 78 +
// 80 + 80 + 17 = 255 bytes, which leaves the cursor in column 18 of row 4.
TEST_F(PromptTest, AnswerIsLimitedTo255WithABeep) {
    keys.type(std::string(256, 'a'));
    EXPECT_EQ(con.prompt_line(), std::string(255, 'a'));
    EXPECT_EQ(con.screen().bells(), 1);
    // The answer runs on over the following rows, and the cursor stays after it.
    EXPECT_EQ(text(con.screen(), 1, 4), "> " + std::string(78, 'a') + "\n" + std::string(80, 'a') + "\n" +
                                             std::string(80, 'a') + "\n" + std::string(17, 'a') + "\n");
    EXPECT_EQ(con.screen().row(), 4);
    EXPECT_EQ(con.screen().column(), 18);
}

TEST_F(PromptTest, AnswerEndingAtColumn80LeavesTheWrapPending) {
    keys.type(std::string(78, 'b'));
    con.prompt_line();
    EXPECT_EQ(con.screen().row(), 1);
    // The 78 bytes fill columns 3 to 80. Column 81 stands for a wrap not yet made, so the
    // print_line below moves to row 2 and leaves no empty row between.
    EXPECT_EQ(con.screen().column(), 81);
    con.print_line();
    EXPECT_EQ(con.screen().row(), 2);
}

// Where the cursor shows while an answer is typed: after a byte in column 80 at the end of
// the answer, in column 80 of that row, on every row; on a byte of the answer, on that byte.
struct CursorCase {
    const char* name;
    int row;
    int column;  // where the answer starts
    std::vector<std::string> keys;
    int cursor_row;  // at the wait after the last key
    int cursor_column;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class PromptCursor : public ::testing::TestWithParam<CursorCase> {};

// Notes where a cursor drawn at each wait for a key shows.
class CursorNotes : public K {
public:
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        // Noted before the key is fetched, so each entry shows the effect of the keys before it,
        // and the last one is the wait for Enter.
        shown.emplace_back(screen.row(), screen.cursor_column());
        return K::next_key(screen, wait);
    }
    std::vector<std::pair<int, int>> shown;
};

// One string per byte, so that each byte is a key with its own wait.
std::vector<std::string> bytes_of(std::size_t count) { return std::vector<std::string>(count, "a"); }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(PromptCursor, ShowsWhereTheNextKeyActs) {
    const CursorCase& c = GetParam();
    CursorNotes keys;
    for (const auto& key : c.keys) keys.keys({key});
    keys.keys({K::enter});
    Console con{keys, "TEST", ""};
    con.clear_screen();
    con.move_cursor(c.row, c.column);
    con.prompt_line();
    // One wait for each key and one for Enter. Any other count would mean that the last note is
    // not the one the case describes.
    ASSERT_EQ(keys.shown.size(), c.keys.size() + 1);
    EXPECT_EQ(keys.shown.back(), std::make_pair(c.cursor_row, c.cursor_column));
    EXPECT_EQ(con.screen().row(), c.cursor_row);
}

// From column 6, 75 bytes end in column 80 and the cursor shows there. The 76th goes to column 1
// of the next row, with the cursor in column 2; Left puts it on that byte, and Backspace removes
// the byte and returns to column 80 above. 155 bytes fill 75 + 80 columns, and on row 24 a full
// row alone does not scroll.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptCursor,
    ::testing::Values(CursorCase{"Row7EndingInColumn80", 7, 6, bytes_of(75), 7, 80},
                      CursorCase{"Row1EndingInColumn80", 1, 3, bytes_of(78), 1, 80},
                      CursorCase{"SecondRowEndingInColumn80", 22, 6, bytes_of(155), 23, 80},
                      CursorCase{"Row24EndingInColumn80", 24, 6, bytes_of(75), 24, 80},
                      CursorCase{"OneMoreByteGoesOnTheNextRow", 7, 6, bytes_of(76), 8, 2},
                      CursorCase{"OnTheByteInColumn1", 7, 6, bytes_of(76) + std::vector<std::string>{K::left}, 8, 1},
                      CursorCase{"BackToTheEndWithEnd", 7, 6, bytes_of(75) + std::vector<std::string>{K::home, K::end}, 7, 80},
                      CursorCase{"BackspaceFromColumn1", 7, 6, bytes_of(76) + std::vector<std::string>{K::backspace}, 7, 80}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PromptTest, LongAnswerOnRow24Scrolls) {
    con.move_cursor(24, 70);
    keys.type(std::string(20, 'c'));
    EXPECT_EQ(con.prompt_line(), std::string(20, 'c'));
    // Columns 70 to 80 take 11 bytes. The twelfth scrolls the screen, so the first part is now on
    // row 23 and the other 9 bytes are on row 24.
    EXPECT_EQ(text(con.screen(), 23, 24), std::string(69, ' ') + std::string(11, 'c') + "\n" + std::string(9, 'c') + "\n");
    EXPECT_EQ(con.screen().row(), 24);
    EXPECT_EQ(con.screen().column(), 10);
}

TEST_F(PromptTest, CtrlCPrintsBreakAndEndsTheProgram) {
    // No Enter here, so that Ctrl+C arrives while the answer is still open.
    keys.type("ab", false);
    keys.keys({K::ctrl_c});
    EXPECT_THROW(con.prompt_line(), console::ProgramEnd);
    EXPECT_EQ(text(con.screen(), 1, 2), "> ab*Break*\n\n");
}

TEST_F(PromptTest, UnmappableCharacterBeeps) {
    keys.unmappable();
    keys.type("x");
    EXPECT_EQ(con.prompt_line(), "x");
    EXPECT_EQ(con.screen().bells(), 1);
}

// K::none is a poll that finds no key and gives an empty string. The unmappable character uses up
// no poll: the call that meets it goes on and returns q.
TEST_F(PromptTest, PollKeyNeverWaitsAndSkipsUnmappable) {
    keys.keys({K::none, K::up, K::down, K::enter});
    keys.unmappable();
    keys.keys({"q"});
    EXPECT_EQ(con.poll_key(), "");
    // The length is given because a plain literal would end at its leading NUL.
    EXPECT_EQ(con.poll_key(), std::string("\0H", 2));
    EXPECT_EQ(con.poll_key(), std::string("\0P", 2));
    EXPECT_EQ(con.poll_key(), "\r");
    EXPECT_EQ(con.poll_key(), "q");
}

}  // namespace
