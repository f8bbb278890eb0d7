// The four ways of picking a tagline, the confirmation and the see-again question, run
// in-process with scripted keys.
#include <algorithm>

#include "random.h"
#include "tests/tagline/zasktag_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::read_file;
using testing_support::write_file;

const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd\r\n";
const std::string kMarker = " \xC4\x10 ";

std::string banner(int dots) {
    return paint::row({{12, 0, "\xAF"},
                       {15, 0, "\xAF"},
                       {9, 0, "\xAF"},
                       {15, 0, " Choosing a random tagline "},
                       {6, 0, std::string(static_cast<std::size_t>(dots), '.')},
                       {7, 0, " "}});
}

std::string okay(const std::string& answer = "") {
    return paint::row({{7, 0, " Okay? "}, {15, 0, "[y/n] "}, {7, 0, answer}});
}

std::string entry(int number, const std::string& text) {
    return paint::row({{15, 1, std::to_string(number)}, {13, 0, " - "}, {7, 0, text}});
}

std::string number_prompt(const std::string& answer = "") {
    return paint::row({{15, 1, "Choose a number, or [enter] for more "}, {14, 0, " > "}, {15, 0, answer}});
}

std::string see_again(const std::string& answer = "") {
    return paint::row({{15, 1, "Would you like to see the list again? (y/n) "}, {14, 0, " > "}, {7, 0, answer}});
}

std::vector<std::string> numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("t" + std::to_string(i));
    return lines;
}

struct Modes : ZaskTagRun {
    void files(const std::vector<std::string>& list, const std::string& lines = "25") {
        write_file("zasktag.ini", ini("Bob", "on", lines));
        write_file("tag.lin", list_of(list));
        write_file("timed.msg", "");
    }
    std::size_t mark() const { return keys.keys_left(); }
    // The keys that take the menu to item 1-4 and choose it.
    void choose(int item) {
        for (int i = 1; i < item; ++i) keys.keys({K::down});
        keys.keys({K::enter});
    }
    // What the confirmed tagline made of the empty message.
    std::string written() const { return read_file("timed.msg"); }
};

TEST_F(Modes, CompletelyRandomWithOneLine) {
    files({"Hello there"});
    keys.keys({K::enter});
    const auto at_answer = mark();
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(keys.at(at_answer), header() + paint::plain() + banner(1) + paint::plain() + paint::plain() +
                                      paint::plain("... Hello there") + paint::plain() + okay() +
                                      testing_support::picture(screen(), 9, 25));
    EXPECT_EQ(rows(8, 8), okay("y"));
    EXPECT_EQ(written(), "... Hello there\r\n" + kBrag);
    EXPECT_EQ(screen().foreground(), 7);
    EXPECT_EQ(screen().background(), 0);
}

TEST_F(Modes, RandomMatchAsksForTheTextAndPicksAmongTheMatches) {
    const std::vector<std::string> list = {"Apple pie", "banana split", "plum", "Cherry APPLE tart", "apricot"};
    files(list);
    keys.keys({K::down, K::enter});
    keys.type("");  // an empty answer clears the screen (in the typing colour) and asks again
    keys.type("aPPLE", false);
    const auto at_enter = mark();
    keys.keys({K::enter});
    const auto at_answer = mark();
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(rows_of(keys.at(at_enter), 1, 5),
              paint::row({{15, 0, "Bob's"}, {10, 0, " ZaskTag tagline utility for timEd, version "}, {15, 0, "1.01+"}}, 15) +
                  paint::row({}, 15) + paint::row({{7, 0, " Enter a search string for a random match"}}, 15) +
                  paint::row({}, 15) + paint::row({{14, 0, kMarker}, {15, 0, "aPPLE"}}, 15));
    // Either match may be drawn; the screen shows the one that goes into the message.
    const int line = written() == "... Cherry APPLE tart\r\n" + kBrag ? 4 : 1;
    const std::string tagline = "... " + list[static_cast<std::size_t>(line - 1)];
    EXPECT_EQ(written(), tagline + "\r\n" + kBrag);
    EXPECT_EQ(rows_of(keys.at(at_answer), 1, 8), header() + paint::plain() + banner(line) + paint::plain() +
                                                     paint::plain() + paint::plain(tagline) + paint::plain() + okay());
}

// Which lines the random modes draw, over many runs, each at a clock of its own.
struct DrawCase {
    const char* name;
    std::vector<std::string> list;
    std::string search;          // "" for the completely random mode
    std::vector<long> drawable;  // the line numbers that may be drawn, each as often as the others
    int runs;
    int groups;  // ranges of `drawable` counted apart (0: every line)
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class Draws : public Modes, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(Draws, EveryDrawableLineAlike) {
    const DrawCase& c = GetParam();
    files(c.list);
    testing_support::expect_even_draws(
        static_cast<long>(c.drawable.size()), c.runs,
        [&](double clock) -> long {
            keys.set_clock(clock);
            choose(c.search.empty() ? 1 : 2);
            if (!c.search.empty()) keys.type(c.search);
            if (run()) return 0;
            // The run waits at " Okay? "; the chosen tagline is two rows above it.
            const std::string shown = text(1, console::kRows);
            const std::size_t okay_row = shown.rfind("\n Okay? [y/n]");
            const std::size_t tagline = shown.rfind("\n", shown.rfind("\n", okay_row - 1) - 1) + 1;
            const std::string chosen = shown.substr(tagline, shown.find('\n', tagline) - tagline);
            for (std::size_t k = 0; k < c.drawable.size(); ++k) {
                const long line = c.drawable[k];
                if (chosen != "... " + c.list[static_cast<std::size_t>(line - 1)]) continue;
                // One dot for each line read on the way to it.
                if (line < 50) {
                    EXPECT_EQ(text(3, 3), "\xC2\xBB\xC2\xBB\xC2\xBB Choosing a random tagline " +
                                              std::string(static_cast<std::size_t>(line), '.') + "\n");
                }
                return static_cast<long>(k) + 1;
            }
            ADD_FAILURE() << "chosen: " << chosen;
            return 0;
        },
        c.groups);
}

std::vector<long> lines_from_to(long first, long last) {
    std::vector<long> out;
    for (long n = first; n <= last; ++n) out.push_back(n);
    return out;
}

// 10500 lines, every 21st without the search text: 10000 matches.
std::vector<std::string> many_matches() {
    std::vector<std::string> out;
    for (int n = 1; n <= 10500; ++n) out.push_back((n % 21 == 0 ? "plain " : "Match ") + std::to_string(n));
    return out;
}

std::vector<long> lines_of_many_matches() {
    std::vector<long> out;
    for (long n = 1; n <= 10500; ++n)
        if (n % 21 != 0) out.push_back(n);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Draws,
    ::testing::Values(
        DrawCase{"CompletelyRandomOverThreeLines", {"first", "second", "third"}, "", lines_from_to(1, 3), 300, 0},
        DrawCase{"RandomMatchOverTwoMatches",
                 {"Apple pie", "banana split", "plum", "Cherry APPLE tart", "apricot"}, "aPPLE", {1, 4}, 100, 0},
        // Beyond the 5000th match as often as before it.
        DrawCase{"RandomMatchOverTenThousandMatches", many_matches(), "MATCH", lines_of_many_matches(), 40, 2}),
    [](const auto& p) { return std::string(p.param.name); });

// Lists where a random mode has only one line to give, at any clock.
struct OnlyCase {
    const char* name;
    std::vector<std::string> list;
    std::string search;  // "" for the completely random mode
    std::string tagline;
};

void PrintTo(const OnlyCase& c, std::ostream* os) { *os << c.name; }

class OnlyChoice : public Modes, public ::testing::WithParamInterface<OnlyCase> {};

TEST_P(OnlyChoice, IsAlwaysTheOneOffered) {
    const OnlyCase& c = GetParam();
    for (const double clock : {1000.0, 30000.0, 86000.0}) {
        SCOPED_TRACE(clock);
        testing_support::ScratchDir inner;
        files(c.list);
        keys.set_clock(clock);
        choose(c.search.empty() ? 1 : 2);
        if (!c.search.empty()) keys.type(c.search);
        keys.type("y");
        ASSERT_TRUE(run());
        EXPECT_EQ(rows(6, 6), paint::plain(c.tagline));
        EXPECT_EQ(written(), c.tagline + "\r\n" + kBrag);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RandomModes, OnlyChoice,
    ::testing::Values(OnlyCase{"OneLine", {"Hello there"}, "", "... Hello there"},
                      OnlyCase{"EmptyListOffersThePrefixAlone", {}, "", "... "},
                      OnlyCase{"OneMatch", {"one", "two", "three", "four", "five"}, "HRE", "... three"}),
    [](const auto& p) { return std::string(p.param.name); });

// A list of many buffers: the one match near its end is found and fetched again, a dot for
// every line read on the way.
TEST_F(Modes, RandomMatchThroughABigList) {
    std::vector<std::string> list;
    for (int n = 1; n <= 6000; ++n) list.push_back(std::string(static_cast<std::size_t>(n * 7 % 90), 'k') + " line " + std::to_string(n));
    list[5990] += " Needle";
    files(list);
    keys.keys({K::down, K::enter});
    keys.type("nEEDLE");
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(written(), "... " + list[5990] + "\r\n" + kBrag);
    // The dots scrolled the banner away. After its 30 columns the banner's row took 50 of the
    // 5991 dots, every later row 80; the last row of dots (row 18, above two empty rows, the
    // tagline on two rows and an empty row) holds the rest and the blank.
    EXPECT_EQ(text(24, 24), " Okay? [y/n] y\n");
    EXPECT_EQ(text(17, 18), std::string(80, '.') + "\n" + std::string((5991 - 50) % 80, '.') + "\n");
}

TEST_F(Modes, RandomMatchWithoutAMatchAsksToSeeTheListAgain) {
    files({"one", "two"});
    keys.keys({K::down, K::enter});
    keys.type("zebra");
    const auto at_answer = mark();
    keys.type("N");
    ASSERT_TRUE(run());
    EXPECT_EQ(rows_of(keys.at(at_answer), 1, 1), see_again());
    EXPECT_EQ(rows(1, 1), see_again("N"));
    EXPECT_EQ(written(), "");
}

// Answers to " Okay? " and to the see-again question.
TEST_F(Modes, ConfirmationAsksAgainUntilYOrN) {
    files({"Tag"});
    keys.keys({K::enter});
    keys.type("xyz");
    keys.type("");
    keys.type("Yes");
    ASSERT_TRUE(run());
    // Each answer is typed over the last one at column 14.
    EXPECT_EQ(rows(8, 8), okay("Yes"));
    EXPECT_EQ(written(), "... Tag\r\n" + kBrag);
}

TEST_F(Modes, ConfirmationLeavesOldCharactersBeyondTheNewAnswer) {
    files({"Tag"});
    keys.keys({K::enter});
    keys.type("xyz");
    keys.type("n");
    const auto at_menu = mark();
    keys.keys({K::enter});
    keys.type("y");
    ASSERT_TRUE(run());
    // "n" starts over at the menu; the second pass writes the one tagline.
    // The full restart sets white on black again, in which the menu clears the screen.
    EXPECT_EQ(rows_of(keys.at(at_menu), 2, 2), paint::row({{7, 0, "  "}, {15, 1, "Completely random tagline"}}, 15));
    EXPECT_EQ(written(), "... Tag\r\n" + kBrag);
}

TEST_F(Modes, SeeAgainAsksAgainThenRestartsWithTheSettings) {
    files({"one"});
    keys.keys({K::down, K::enter});
    keys.type("zebra");
    keys.type("");
    const auto at_second = mark();
    keys.type("maybe");
    keys.type("yes");
    const auto at_menu = mark();
    keys.keys({K::enter});
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(rows_of(keys.at(at_second), 1, 1), see_again());
    EXPECT_EQ(rows_of(keys.at(at_menu), 2, 2), paint::row({{7, 0, "  "}, {15, 1, "Completely random tagline"}}));
    EXPECT_EQ(written(), "... one\r\n" + kBrag);
}

// The list modes.
struct ListCase {
    const char* name;
    int mode;
    const char* screen_lines;
    std::vector<std::string> list;
    std::vector<std::string> answers;  // each typed and ended with Enter; mode 3 starts with the search
    std::string chosen;                // "" when the see-again question follows
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kFruit = {"Apple pie", "banana", "", "cherry apple", "plum", "", "APPLE juice"};

class ListModes : public Modes, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListModes, ChooseByNumber) {
    const ListCase& c = GetParam();
    files(c.list, c.screen_lines);
    choose(c.mode);
    for (const auto& answer : c.answers) keys.type(answer);
    if (c.chosen.empty()) {
        ASSERT_FALSE(run());
        EXPECT_EQ(text(1, 1), "Would you like to see the list again? (y/n)  >\n");
        return;
    }
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(written(), c.chosen + "\r\n" + kBrag);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ListModes,
    ::testing::Values(
        ListCase{"AllPagesThenSeeAgain", 4, "10", numbered(14), {"", "", ""}, ""},
        ListCase{"NextUnshownLineIsAccepted", 4, "10", numbered(14), {"7"}, "... t7"},
        ListCase{"BeyondTheNextLineIsRefused", 4, "10", numbered(14), {"8", "3"}, "... t3"},
        ListCase{"LastLineAfterTheEnd", 4, "10", numbered(14), {"", "", "15", "14"}, "... t14"},
        ListCase{"LaterPage", 4, "10", numbered(14), {"", "9"}, "... t9"},
        ListCase{"NegativeIsLikeEnter", 4, "10", numbered(14), {"-2", "-1", "-5"}, ""},
        ListCase{"FractionTakesItsWholePart", 4, "10", numbered(14), {"2.9"}, "... t2"},
        ListCase{"FractionBelowOneIsLikeEnter", 4, "10", numbered(14), {"0.5", "12"}, "... t12"},
        ListCase{"OneLineList", 4, "25", {"only"}, {"1"}, "... only"},
        ListCase{"EmptyListOffersLineOne", 4, "25", {}, {"1"}, "... "},
        ListCase{"BlankLineIsChosenAsItIs", 4, "25", kFruit, {"3"}, "... "},
        ListCase{"SearchInCapitalsFindsAnyCase", 3, "25", kFruit, {"APPLE", "7"}, "... APPLE juice"},
        ListCase{"AnyNumberWithinTheBound", 3, "25", kFruit, {"apple", "2"}, "... banana"},
        ListCase{"EmptySearchAsksAgain", 3, "25", kFruit, {"", "plum", "5"}, "... plum"},
        ListCase{"NoMatchGoesToSeeAgain", 3, "25", kFruit, {"kiwi"}, ""},
        ListCase{"EmptyListInModeThree", 3, "25", {}, {"a"}, ""},
        ListCase{"NoRoomForEntries", 3, "4", kFruit, {"apple"}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Modes, ShowAllPagesGolden) {
    files(numbered(14), "10");
    keys.keys({K::down, K::down, K::down, K::enter});
    keys.type("8");
    const auto at_second = mark();
    keys.type("3");
    const auto at_answer = mark();
    keys.type("y");
    ASSERT_TRUE(run());
    std::string page = header("Bob's", "     ") + paint::plain();
    for (int i = 1; i <= 6; ++i) page += entry(i, "t" + std::to_string(i));
    page += paint::plain();
    // The refused 8 stays; the prompt follows it and its mark no longer fits on the row.
    EXPECT_EQ(rows_of(keys.at(at_second), 1, 11),
              page + paint::row({{15, 1, "Choose a number, or [enter] for more "},
                                 {14, 0, " > "},
                                 {15, 0, "8"},
                                 {15, 1, "Choose a number, or [enter] for more "}}) +
                  paint::row({{14, 0, " > "}}));
    EXPECT_EQ(rows_of(keys.at(at_answer), 1, 14),
              page + paint::row({{15, 1, "Choose a number, or [enter] for more "},
                                 {14, 0, " > "},
                                 {15, 0, "8"},
                                 {15, 1, "Choose a number, or [enter] for more "}}) +
                  paint::row({{14, 0, " > "}, {15, 0, "3"}}) + paint::plain("... t3") + paint::plain() + okay());
    EXPECT_EQ(written(), "... t3\r\n" + kBrag);
}

TEST_F(Modes, ChooseFromMatchesGolden) {
    files(kFruit, "25");
    keys.keys({K::down, K::down, K::enter});
    keys.type("Apple", false);
    const auto at_search = mark();
    keys.keys({K::enter});
    const auto at_number = mark();
    keys.type("4");
    keys.type("y");
    ASSERT_TRUE(run());
    const std::string top = header("Bob's", "     ") + paint::plain();
    EXPECT_EQ(rows_of(keys.at(at_search), 1, 6),
              top + paint::plain() + paint::plain(" Enter a search string") + paint::plain() +
                  paint::row({{14, 0, kMarker}, {15, 0, "Apple"}}));
    EXPECT_EQ(rows_of(keys.at(at_number), 1, 8),
              top + entry(1, "Apple pie") + entry(4, "cherry apple") + entry(7, "APPLE juice") + paint::plain() +
                  number_prompt() + paint::plain());
    EXPECT_EQ(rows(7, 10), number_prompt("4") + paint::plain("... cherry apple") + paint::plain() + okay("y"));
}

// The first page of a list mode: which lines it shows, and how.
struct PageCase {
    const char* name;
    std::vector<std::string> list;
    std::string search;  // "" for show all
    std::string rows;    // rows 3 on, as many as given
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class FirstPage : public Modes, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FirstPage, ShowsTheLinesOfTheMode) {
    const PageCase& c = GetParam();
    files(c.list, "25");
    choose(c.search.empty() ? 4 : 3);
    if (!c.search.empty()) keys.type(c.search);
    ASSERT_FALSE(run());
    const int rows_given = static_cast<int>(std::count(c.rows.begin(), c.rows.end(), '\n'));
    EXPECT_EQ(rows(3, 2 + rows_given), c.rows);
}

const std::string kNotice = "There is a blank line in your tagline list at this location";
const std::string kLong(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lists, FirstPage,
    ::testing::Values(
        PageCase{"BlankLinesShowTheNoticeExceptTheLast", {"a", "", "b", ""}, "",
                 entry(1, "a") + entry(2, kNotice) + entry(3, "b") + entry(4, "") + paint::plain()},
        // Matches at every place of long lines, in any mix of capitals, and near-misses at their ends.
        PageCase{"SearchFindsTheTextAnywhereInLongLines",
                 {kLong + "AppLe", kLong + "app le", "an APPLE in the middle of a rather long line", kLong + "APPL",
                  "Apple" + kLong, kLong + "aapplEyy", kLong + "apPle", "12345678901Apple", "1234567890Apple"},
                 "aPPle",
                 entry(1, kLong + "AppLe") + entry(3, "an APPLE in the middle of a rather long line") +
                     entry(5, "Apple" + kLong) + entry(6, kLong + "aapplEyy") + entry(7, kLong + "apPle") +
                     entry(8, "12345678901Apple") + entry(9, "1234567890Apple") + paint::plain()},
        PageCase{"SearchForBlankListsTheEmptyLines", kFruit, "BLANK", entry(3, kNotice) + entry(6, kNotice) + paint::plain()}),
    [](const auto& p) { return std::string(p.param.name); });

// Files written with a Linux editor: each LF alone ends a line, in the settings, the list
// and the message, and the lines written into such a message end with a LF alone.
TEST_F(Modes, LfFilesReadLineByLine) {
    write_file("zasktag.ini", "Bob\non\n10\n");
    write_file("tag.lin", "t1\nt2\nt3\nt4\nt5\n");
    write_file("timed.msg", "Hi\n--- \n * Origin: x\n");
    keys.keys({K::down, K::down, K::down, K::enter});
    keys.type("3");
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(text(1, 9),
              "     Bob's ZaskTag tagline utility for timEd, version 1.01+\n\n1 - t1\n2 - t2\n3 - t3\n4 - t4\n5 - t5\n\n"
              "Choose a number, or [enter] for more  > 3\n");
    EXPECT_EQ(read_file("timed.msg"), "Hi\n... t3\n___ Bob's ZaskTag v1.01+ for timEd\n--- \n * Origin: x\n");
}

// At the option menu Escape and q do nothing, as before; Ctrl+C ends the program there with
// the message untouched.
TEST_F(Modes, OnlyCtrlCEndsTheMenu) {
    files({"Hello there"});
    write_file("timed.msg", "Hi\r");
    keys.keys({K::escape});
    keys.type("q", false);
    keys.keys({K::down});
    keys.keys({K::ctrl_c});
    ASSERT_TRUE(run());
    // Every key was taken, and the bar (white on blue) stands on the second item, where
    // Down took it.
    EXPECT_EQ(keys.keys_left(), 0u);
    const std::string row = rows(3, 3);
    EXPECT_EQ(text(3, 3), "  Random match of a search string\n");
    EXPECT_EQ(row.substr(row.rfind('|') + 1, 4), "0011");
    EXPECT_EQ(written(), "Hi\r");
}

}  // namespace
