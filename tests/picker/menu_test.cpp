// The option menu: what each key does to the bar, and what the caller gets back.
#include <gtest/gtest.h>

#include <vector>

#include "picker/menu.h"
#include "support.h"
#include "tests/picker/paint.h"

namespace {

using K = console::HeadlessBackend;
using testing_support::picture;

// Order matters: item n shows entry n - 1, and the number expected back from option_menu is n,
// from 1 to 4.
const std::array<std::string, 4> kLabels = {"Completely random tagline", "Random match of a search string",
                                            "Choose from matches of a search string", "Show all taglines"};

// Keeps a picture of rows 1-8 at every poll of the keyboard.
class RecordingBackend : public K {
public:
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        // The picture is taken before the base class answers, so it shows the bar as the previous
        // key left it, and the first entry shows the menu before any key.
        seen.push_back(picture(screen, 1, 8));
        return K::next_key(screen, wait);
    }
    std::vector<std::string> seen;
};

// 0xC4 is the horizontal line of code page 437; the leading blank puts the rule in columns 2 to
// 46.
std::string ruler() { return " " + std::string(45, '\xC4'); }

// The menu with item `bar` highlighted (0: none), its first cell blue or still grey.
std::string menu_picture(int bar, bool blue_blank) {
    // Builds eight rows to match picture(screen, 1, 8): a blank, four items, the rule, a blank and
    // the prompt.
    std::string out = paint::plain();
    for (int item = 1; item <= 4; ++item) {
        const std::string& label = kLabels[static_cast<std::size_t>(item - 1)];
        // Column 1 stays grey on black, column 2 takes the colours blue_blank selects, and the
        // label starts in column 3, as it does in an unhighlighted row.
        if (item == bar)
            out += paint::row({{7, 0, " "}, {blue_blank ? 15 : 7, blue_blank ? 1 : 0, " "}, {15, 1, label}});
        else
            out += paint::plain("  " + label);
    }
    out += paint::row({{9, 0, ruler()}});
    out += paint::plain();
    out += paint::plain("  Highlight desired option and [ENTER]");
    return out;
}

struct MenuCase {
    const char* name;
    std::vector<std::string> keys;
    int chosen;
    // For example, down, down, up goes 1, 2, 3, 2 with Enter right after the move, so false; down,
    // "x" stays on item 2 for one more key, so true.
    bool blue_blank;  // the bar was drawn more than once before Enter
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class OptionMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(OptionMenu, MovesOneBarAndReturnsTheChosenItem) {
    const MenuCase& c = GetParam();
    RecordingBackend keys;
    console::Console con{keys, "TEST", ""};
    // The whole script is queued before option_menu runs, since the call returns only once an item
    // is chosen.
    for (const auto& key : c.keys) keys.keys({key});

    EXPECT_EQ(picker::option_menu(con, kLabels), c.chosen);

    EXPECT_EQ(picture(con.screen(), 1, 8), menu_picture(c.chosen, c.blue_blank));
    EXPECT_EQ(con.screen().row(), 15);
    EXPECT_EQ(con.screen().column(), 3);
    EXPECT_EQ(con.screen().foreground(), 7);
    EXPECT_EQ(con.screen().background(), 0);
    EXPECT_FALSE(con.screen().cursor_visible());
    // At every poll exactly one item is highlighted and every other row is as first drawn.
    for (std::size_t i = 0; i < keys.seen.size(); ++i) {
        SCOPED_TRACE("poll " + std::to_string(i + 1));
        bool one = false;
        // Either colour of the blank is accepted, as a poll may follow a first or a repeated
        // drawing. Counting from 1 makes a picture without a bar fail.
        for (int bar = 1; bar <= 4 && !one; ++bar)
            one = keys.seen[i] == menu_picture(bar, false) || keys.seen[i] == menu_picture(bar, true);
        EXPECT_TRUE(one) << keys.seen[i];
    }
}

// The case names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, OptionMenu,
    ::testing::Values(MenuCase{"EnterAtOnceIsCompletelyRandom", {K::enter}, 1, false},
                      MenuCase{"DownFromItemFourWrapsToOne", {K::down, K::down, K::down, K::down, K::none, K::enter}, 1, true},
                      MenuCase{"UpFromItemOneWrapsToFour", {K::up, K::none, K::enter}, 4, true},
                      MenuCase{"DownDownUpIsItemTwo", {K::down, K::down, K::up, K::enter}, 2, false},
                      MenuCase{"OtherKeysLeaveTheBar", {"a", "7", K::escape, K::left, K::right, K::f1, K::f12, K::unknown, K::enter}, 1, true},
                      MenuCase{"DownThenOtherKeyIsItemTwo", {K::down, "x", K::enter}, 2, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The first and last labels differ from kLabels, so a menu with built-in texts would fail here.
TEST(OptionMenuLabels, ShowsTheCallersLabels) {
    K keys;
    console::Console con{keys, "TEST", ""};
    keys.keys({K::enter});
    const std::array<std::string, 4> origin = {"Completely random origin line", "Random match of a search string",
                                               "Choose from matches of a search string", "Show all origin lines"};
    picker::option_menu(con, origin);
    EXPECT_EQ(testing_support::text(con.screen(), 2, 5),
              "  Completely random origin line\n  Random match of a search string\n"
              "  Choose from matches of a search string\n  Show all origin lines\n");
}

}  // namespace
