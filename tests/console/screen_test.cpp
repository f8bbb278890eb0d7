// Printing rules of the console screen: fit rule, pending wrap, scrolling, control bytes,
// colours and cursor moves.
#include <gtest/gtest.h>

#include "random.h"
#include "support.h"

namespace {

using console::Console;
using console::HeadlessBackend;
using testing_support::text;

struct ScreenTest : ::testing::Test {
    HeadlessBackend keys;
    Console con{keys, "TEST", ""};
    const console::Screen& screen() const { return con.screen(); }
    std::string row(int r) const { return screen().row_text(r); }
};

TEST_F(ScreenTest, BannerOf208CopiesFillsRows1To24AndLeavesTheWrapPending) {
    con.set_colour(8, 0);
    con.clear_screen();
    for (int i = 0; i < 208; ++i) con.print_text(" ZaskTag  ");
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += " ZaskTag  ";
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), eight) << "row " << r;
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(screen().row(), 24);
    EXPECT_EQ(screen().column(), 81);
    EXPECT_EQ(testing_support::colours(screen(), 24, 2), "8/0");
}

TEST_F(ScreenTest, FullRowFollowedByLineEndMovesDownOneRowOnly) {
    con.clear_screen();
    con.print_text(std::string(80, 'x'));
    EXPECT_EQ(screen().column(), 81);
    con.print_line();
    EXPECT_EQ(screen().row(), 2);
    EXPECT_EQ(screen().column(), 1);
    con.print_text("y");
    EXPECT_EQ(text(screen(), 1, 2), std::string(80, 'x') + "\ny\n");
}

TEST_F(ScreenTest, FitRuleIsJudgedPerCall) {
    struct Case {
        int column;
        int row_after;
        int first_column;
    };
    for (const Case c : {Case{75, 2, 1}, Case{71, 1, 71}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.column);
        con.clear_screen();
        con.move_cursor(1, c.column);
        con.print_text("0123456789");
        EXPECT_EQ(screen().cell(c.row_after, c.first_column).byte, '0');
        EXPECT_EQ(screen().cell(c.row_after, c.first_column + 9).byte, '9');
    }
    // A text longer than a row starts on a fresh row and runs on.
    con.clear_screen();
    con.print_text("ab");
    con.print_text(std::string(85, 'z'));
    EXPECT_EQ(text(screen(), 1, 3), "ab\n" + std::string(80, 'z') + "\nzzzzz\n");
}

TEST_F(ScreenTest, ScrollingMovesRows1To24AndNeverRow25) {
    con.clear_screen();
    con.move_cursor(25, 1);
    con.print_text("bottom");
    con.move_cursor(1, 1);
    for (int i = 1; i <= 30; ++i) con.print_line("line " + std::to_string(i));
    EXPECT_EQ(text(screen(), 1, 1), "line 8\n");
    EXPECT_EQ(text(screen(), 23, 25), "line 30\n\nbottom\n");
    // A line end made on row 25 scrolls rows 1-24 and lands on row 24.
    con.move_cursor(25, 10);
    con.print_line();
    EXPECT_EQ(screen().row(), 24);
    EXPECT_EQ(text(screen(), 22, 25), "line 30\n\n\nbottom\n");
}

TEST_F(ScreenTest, ScrolledInRowTakesTheCurrentColours) {
    con.clear_screen();
    con.move_cursor(24, 1);
    con.set_colour(15, 1);
    con.print_line("x");
    EXPECT_EQ(testing_support::colours(screen(), 24, 40), "15/1");
    EXPECT_EQ(testing_support::colours(screen(), 23, 40), "7/0");
}

TEST_F(ScreenTest, ControlBytesActAndEveryOtherByteIsAGlyph) {
    con.clear_screen();
    con.move_cursor(5, 5);
    con.print_text(std::string("a\x1b\x01\x10\x7f\x00", 6));
    EXPECT_EQ(row(5).substr(4, 6), std::string("a\x1b\x01\x10\x7f\x00", 6));

    con.move_cursor(2, 3);
    con.print_text("\tX");  // tab to column 9
    EXPECT_EQ(screen().cell(2, 9).byte, 'X');
    con.move_cursor(2, 9);
    con.print_text("\tY");  // at a stop: still at least one blank
    EXPECT_EQ(screen().cell(2, 17).byte, 'Y');

    con.move_cursor(13, 3);
    con.print_text("a\rb\nc");
    EXPECT_EQ(text(screen(), 13, 15), "  a\nb\nc\n");

    con.move_cursor(10, 10);
    con.print_text("\x1c\x1c\x1f\x1e\x1e\x1dQ");  // right, right, down, up, up, left
    EXPECT_EQ(screen().cell(9, 11).byte, 'Q');

    const int bells = screen().bells();
    con.print_text("\a");
    EXPECT_EQ(screen().bells(), bells + 1);

    con.move_cursor(25, 1);
    con.print_text("keep");
    con.move_cursor(12, 12);
    con.print_text("\x0b" "K");
    EXPECT_EQ(screen().cell(1, 1).byte, 'K');
    con.print_text("\x0c" "L");
    EXPECT_EQ(text(screen(), 1, 25), "L\n" + std::string(23, '\n') + "keep\n");
}

TEST_F(ScreenTest, ColourRules) {
    con.set_colour(12, 8);
    EXPECT_EQ(con.error_number(), 0);
    con.clear_screen();
    con.print_text("r");
    EXPECT_EQ(testing_support::colours(screen(), 1, 1), "12/8");  // shown as light red on black
    con.install_error_trap();
    con.set_colour(7, 16);
    EXPECT_EQ(con.error_number(), 5);
    con.set_error_number(0);
    con.set_colour(32, 0);
    EXPECT_EQ(con.error_number(), 5);
    con.print_text("s");
    EXPECT_EQ(testing_support::colours(screen(), 1, 2), "12/8");
}

TEST_F(ScreenTest, MoveCursorForms) {
    con.install_error_trap();
    con.move_cursor(3, 7);
    EXPECT_EQ(screen().row(), 3);
    EXPECT_EQ(screen().column(), 7);
    con.move_cursor(std::nullopt, 20);
    EXPECT_EQ(screen().row(), 3);
    EXPECT_EQ(screen().column(), 20);
    con.move_cursor(4, 2, 0, 31);
    EXPECT_EQ(screen().cursor_shape(), (console::CursorShape{31, 31}));
    EXPECT_FALSE(screen().cursor_visible());

    struct Bad {
        int row, column;
    };
    for (const Bad b : {Bad{26, 1}, Bad{1, 81}, Bad{0, 1}, Bad{1, 0}}) {
        SCOPED_TRACE(std::to_string(b.row) + "," + std::to_string(b.column));
        con.set_error_number(0);
        con.move_cursor(b.row, b.column);
        EXPECT_EQ(con.error_number(), 5);
        EXPECT_EQ(screen().row(), 4);
        EXPECT_EQ(screen().column(), 2);
    }
    con.set_error_number(0);
    con.move_cursor(1, 1, 1, std::nullopt, 7);  // a stop line without a start line
    EXPECT_EQ(con.error_number(), 5);
    EXPECT_EQ(screen().row(), 4);
}

TEST_F(ScreenTest, ClearScreenTakesTheBackgroundAndHomesTheCursor) {
    con.set_colour(15, 1);
    con.move_cursor(5, 5);
    con.clear_screen();
    EXPECT_EQ(testing_support::colours(screen(), 25, 80), "15/1");
    EXPECT_EQ(screen().row(), 1);
    EXPECT_EQ(screen().column(), 1);
}

// A text of glyphs is laid out a row at a time, and a long one scrolls rows 1-24 once by
// all the rows it needs: the cells, colours and cursor come out as with the text put on
// the screen byte by byte, from any place and for any length.
TEST(ScreenPrint, LongTextsOfGlyphsLayOutAsByteByByte) {
    testing_support::TestRandom random(11);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random.below(static_cast<std::uint32_t>(n))); };
    const std::size_t lengths[] = {0, 1, 79, 80, 81, 160, 1839, 1840, 1919, 1920, 1921, 2000, 5000};
    for (int round = 0; round < 600; ++round) {
        console::Screen fast;
        console::Screen slow;
        // Both screens hold the same text and colours, then the cursor goes somewhere.
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                const auto byte = static_cast<unsigned char>('A' + below(26));
                const int colour = static_cast<int>(below(16));
                for (console::Screen* screen : {&fast, &slow}) {
                    screen->set_colours(colour, colour / 2);
                    screen->poke(r, c, byte);
                }
            }
        const int row = 1 + static_cast<int>(below(25));
        const int column = 1 + static_cast<int>(below(81));
        const std::size_t length = round < 13 * 4 ? lengths[round % 13] : below(3000);
        // Some texts all dots, as a fetch prints them, some with rows of dots here and there.
        std::string text(length, '.');
        const std::size_t odd = round % 4 == 1 ? 0 : round % 4 == 2 ? 400 : 3;
        for (char& c : text)
            if (odd > 0 && below(odd) == 0) c = static_cast<char>(14 + below(14));  // glyphs, none of them acting
        for (console::Screen* screen : {&fast, &slow}) {
            screen->place_cursor(row, column);
            screen->set_colours(6, 0);
        }
        fast.print(text);
        if (text.size() > static_cast<std::size_t>(81 - column) && column != 1) slow.line_end();
        for (const char c : text) slow.put_byte(static_cast<unsigned char>(c));
        SCOPED_TRACE("from row " + std::to_string(row) + " column " + std::to_string(column) + ", " +
                     std::to_string(length) + " bytes");
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) ASSERT_EQ(fast.cell(r, c), slow.cell(r, c)) << "row " << r << " column " << c;
        ASSERT_EQ(fast.row(), slow.row());
        ASSERT_EQ(fast.column(), slow.column());
    }
}

}  // namespace
