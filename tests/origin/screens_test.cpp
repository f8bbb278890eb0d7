// ZaskLine's screens as the user sees them: text and colours of the rows that matter.
#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::file_exists;
using testing_support::write_file;

// These are raw screen bytes, as picture() gives them; text() returns such cells in UTF-8, so the
// constant fits only comparisons of pictures.
const std::string kMarker = " \xC4\x10 ";

struct ZaskLineScreens : ZaskLineRun {
    void SetUp() override { write_file("zaskline.add", list_of({"1:2/3", "4:5/6"})); }
};

TEST_F(ZaskLineScreens, MenuRowsCarryTheOriginLabels) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    choose(4);
    EXPECT_FALSE(run());
    // The picture for key 0 is kept before that key acts, so item 1 is still highlighted although
    // the run goes on to item 4.
    const std::string first = keys->at(0);
    EXPECT_EQ(rows_of(first, 1, 1), paint::plain());
    EXPECT_EQ(rows_of(first, 2, 2), paint::row({{7, 0, "  "}, {15, 1, "Completely random origin line"}}));
    EXPECT_EQ(rows_of(first, 3, 5), paint::plain("  Random match of a search string") +
                                        paint::plain("  Choose from matches of a search string") +
                                        paint::plain("  Show all origin lines"));
}

TEST_F(ZaskLineScreens, OriginAndAddressListPages) {
    // The empty entry keeps its number and shows a substitute text, while the two trailing blanks
    // of the third entry must survive into the picture.
    write_file("zaskline.lin", list_of({"Alpha", "", "Gamma  "}));
    choose(4);
    answer({"1"});
    EXPECT_FALSE(run());
    // Three entries, a blank row, the prompt and 20 cleared rows make up all 25 rows, so anything
    // left over from the menu fails the comparison.
    const std::string origin_page =
        paint::row({{13, 0, " 1"}, {14, 0, " - "}, {15, 0, "Alpha"}}) +
        paint::row({{13, 0, " 2"}, {14, 0, " - "}, {15, 0, "There is a blank line in your list at this location"}}) +
        paint::row({{13, 0, " 3"}, {14, 0, " - "}, {15, 0, "Gamma  "}}) + paint::row({{15, 0, " "}}) +
        paint::row({{15, 1, kChoose}, {7, 0, " "}}) + repeat(paint::plain(), 20);
    // Keys count from 0: up and Enter choose the menu item, so key 2 is the typed 1 and key 3 is
    // the Enter after it.
    EXPECT_EQ(keys->at(2), origin_page);
    // The answer is typed in white after the two blanks.
    EXPECT_EQ(rows_of(keys->at(3), 5, 5), paint::row({{15, 1, kChoose}, {7, 0, " "}, {15, 0, "1"}}));
    // The address list follows, cleared in the white of the answer.
    const std::string address_page = row_on(15, {{13, 0, " 1"}, {14, 0, " - "}, {15, 0, "1:2/3"}}) +
                                      row_on(15, {{13, 0, " 2"}, {14, 0, " - "}, {15, 0, "4:5/6"}}) +
                                      blank_on(15) + row_on(15, {{15, 1, kChoose}, {7, 0, " "}}) +
                                      repeat(blank_on(15), 21);
    EXPECT_EQ(testing_support::picture(screen()), address_page);
}

TEST_F(ZaskLineScreens, SearchPrompts) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    struct Case {
        int item;
        std::string before;  // rows 1-4 when the first key of the answer is taken
        std::string after;   // rows 1-4 once it is typed
    };
    const Case cases[] = {
        {3, paint::plain(" Enter search string") + paint::plain() + paint::row({{14, 0, kMarker}}) + paint::plain(),
         paint::plain(" Enter search string") + paint::plain() + paint::row({{14, 0, kMarker}, {15, 0, "z"}}) +
             paint::plain()},
        {2, paint::plain() + paint::plain(" Enter search string for a random match") + paint::plain() +
                paint::row({{14, 0, kMarker}}),
         paint::plain() + paint::plain(" Enter search string for a random match") + paint::plain() +
             paint::row({{14, 0, kMarker}, {15, 0, "z"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("menu item " + std::to_string(c.item));
        // A fresh Keys starts its pictures and its key count at 0 again; otherwise the indexes
        // below would point into the previous case.
        keys = std::make_unique<Keys>();
        choose(c.item);
        answer({"zz"});
        run();
        // Menu item 3 takes three keys, so its first z is key 3; item 2 takes two, so there it is
        // key 2. One key later exactly one z is on the screen.
        const std::size_t typed = menu(c.item).size();
        EXPECT_EQ(rows_of(keys->at(typed), 1, 4), c.before);
        EXPECT_EQ(rows_of(keys->at(typed + 1), 1, 4), c.after);
    }
}

TEST_F(ZaskLineScreens, PickBannerDuringItsPause) {
    write_file("zaskline.lin", list_of({"Hello world"}));
    choose(1);
    EXPECT_FALSE(run());
    ASSERT_FALSE(keys->paused.empty());
    EXPECT_EQ(rows_of(keys->paused.front(), 1, 4),
              paint::row({{6, 0, "."}}) + paint::plain() +
                  paint::row({{12, 0, " \xAF"}, {15, 0, "\xAF"}, {9, 0, "\xAF "}, {7, 0, "Hello world"}}) +
                  paint::plain());
    EXPECT_GE(keys->slept(), 2.0);
    EXPECT_LT(keys->slept(), 2.1);
    // Then the address list.
    EXPECT_EQ(text(1, 2), " 1 - 1:2/3\n 2 - 4:5/6\n");
}

TEST_F(ZaskLineScreens, DrawOfLine150PutsTheBannerOnRow4) {
    std::vector<std::string> lines;
    for (int i = 1; i < 150; ++i) lines.push_back("Line " + std::to_string(i));
    lines.push_back("Target");
    write_file("zaskline.lin", list_of(lines));
    choose(2);
    answer({"TARGET"});
    EXPECT_FALSE(run());
    ASSERT_FALSE(keys->paused.empty());
    // The 150 dots, one for each line up to the drawn one, wrap at 80 columns into rows of 80 and
    // 70, which pushes the banner from row 3 to row 4.
    EXPECT_EQ(rows_of(keys->paused.front(), 1, 5),
              paint::row({{6, 0, std::string(80, '.')}}) + paint::row({{6, 0, std::string(70, '.')}}) +
                  paint::plain() +
                  paint::row({{12, 0, " \xAF"}, {15, 0, "\xAF"}, {9, 0, "\xAF "}, {7, 0, "Target"}}) +
                  paint::plain());
}

TEST_F(ZaskLineScreens, Confirmation) {
    write_file("zaskline.lin", list_of({"Text  "}));
    choose(4);
    // Two menu keys and two answers of two keys each come first, so q is key 6 and its Enter key
    // 7. As q means neither yes nor no, the run stays at the question.
    answer({"1", "1", "q"});
    EXPECT_FALSE(run());
    const std::string question = row_on(15, {{15, 0, " * Origin: Text   (1:2/3)"}}) + repeat(blank_on(15), 3) +
                                 row_on(15, {{7, 0, " Okay? "}, {15, 0, "[y/n] "}});
    EXPECT_EQ(rows_of(keys->at(6), 1, 5), question);
    // The answer goes in grey at column 14; another answer is asked for in the same place.
    EXPECT_EQ(rows_of(keys->at(7), 5, 5), row_on(15, {{7, 0, " Okay? "}, {15, 0, "[y/n] "}, {7, 0, "q"}}));
    EXPECT_EQ(screen().row(), 5);
    // The question fills 7 + 6 = 13 cells, so the answer begins in column 14.
    EXPECT_EQ(screen().column(), 14);
}

TEST_F(ZaskLineScreens, SeeAgainQuestion) {
    write_file("zaskline.lin", list_of({"Alpha"}));
    choose(2);
    answer({"zzz", "nope"});
    EXPECT_TRUE(run());
    const std::string question =
        paint::plain() + paint::row({{15, 1, kSeeAgain}, {13, 0, " > "}}) + repeat(paint::plain(), 23);
    // The search text zzz and its Enter are keys 2 to 5, so key 6 is the n of nope.
    EXPECT_EQ(keys->at(6), question);
    EXPECT_EQ(rows_of(keys->at(7), 2, 2), paint::row({{15, 1, kSeeAgain}, {13, 0, " > "}, {7, 0, "n"}}));
    EXPECT_FALSE(file_exists("timed.msg"));
}

struct ErrorClock {
    const char* name;
    double clock;
};
// gtest finds this overload through the namespace of ErrorClock; without it a failure would print
// the raw bytes of the struct instead of the name.
void PrintTo(const ErrorClock& c, std::ostream* os) { *os << c.name; }

// Built on ZaskLineRun and not on ZaskLineScreens, whose SetUp writes an address list: here
// neither list exists.
class ZaskLineErrorScreen : public ZaskLineRun, public ::testing::WithParamInterface<ErrorClock> {};

TEST_P(ZaskLineErrorScreen, BelowTheMenuForFiveSeconds) {
    keys = std::make_unique<Keys>(GetParam().clock);
    write_file("timed.msg", "Hi\r");
    choose(4);
    ASSERT_TRUE(run("missing.lin"));
    const std::string menu_rows = rows_of(testing_support::picture(screen()), 1, 8);
    EXPECT_NE(menu_rows.find("Show all origin lines"), std::string::npos);
    EXPECT_EQ(rows(9, 18), repeat(paint::plain(), 7) + paint::plain(kErrorFirst) + paint::plain(kErrorSecond) +
                               paint::plain());
    EXPECT_GE(keys->slept(), 5.0);
    EXPECT_LT(keys->slept(), 5.1);
    // Nothing changes after the pause, and the program ends in grey on black.
    ASSERT_FALSE(keys->paused.empty());
    EXPECT_EQ(keys->paused.back(), testing_support::picture(screen()));
    EXPECT_EQ(screen().foreground(), 7);
    EXPECT_EQ(testing_support::read_file("timed.msg"), "Hi\r");
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// The second clock starts 2.5 seconds before the end of the day, so the five-second pause runs
// across midnight.
INSTANTIATE_TEST_SUITE_P(Clocks, ZaskLineErrorScreen,
                         ::testing::Values(ErrorClock{"AtNoon", 12 * 3600.0},
                                           ErrorClock{"AcrossMidnight", 86400.0 - 2.5}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zaskline_test
