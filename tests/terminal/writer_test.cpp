// The screen writer against a real terminal emulator: whatever the model holds, the
// terminal shows cell for cell, first in full and then through the diffs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "console/cp437.h"
#include "console/escape_writer.h"
#include "emulator.h"
#include "support.h"

namespace {

using console::Screen;
using console::ScreenWriter;
using testing_support::Emulator;
using testing_support::expect_shows;

// Each text is 10 characters and 80 is a multiple of 10, so every full row reads alike. 208 of
// them make 2,080 characters, 26 rows of 80, one row more than the screen has, so the fill also
// scrolls.
void banner(Screen& s) {
    s.set_colours(8, 0);
    s.clear();
    for (int i = 0; i < 208; ++i) s.print(" ZaskTag  ");
}

// One drawing that both Drawing tests run. The name becomes part of the test's name, so it must be
// unique among the cases and hold only letters and digits.
struct DrawCase {
    const char* name;
    std::function<void(Screen&)> draw;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// DrawCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class Drawing : public ::testing::TestWithParam<DrawCase> {};

// A new writer knows nothing of the terminal, so this render has to send the whole screen. The
// bells are compared as counts, since they leave no trace in the cells.
TEST_P(Drawing, TheFirstScreenShowsEveryCell) {
    Screen screen;
    GetParam().draw(screen);
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    EXPECT_EQ(terminal.bells(), screen.bells());
}

// The same writer renders twice, so the second output is a diff against the banner and the title.
// A cell that the diff wrongly skips keeps its old content and shows up in the comparison.
TEST_P(Drawing, ADiffOverAnotherScreenShowsEveryCell) {
    Screen screen;
    banner(screen);
    screen.set_colours(15, 1);
    screen.place_cursor(1, 2);
    screen.print("  Zasktag configuration stuff  ");
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    // The case starts from what is left here: colours 15 on 1, the cursor behind the title, and
    // old text wherever it does not clear. Cases must therefore not count on a blank screen.
    GetParam().draw(screen);
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    EXPECT_EQ(terminal.bells(), screen.bells());
}

// Both ends are included. The counter is an int, so a last byte of 255 still ends the loop, where
// an unsigned char would wrap to 0 and go on for ever.
std::string bytes_from(int first, int last) {
    std::string s;
    for (int b = first; b <= last; ++b) s.push_back(static_cast<char>(b));
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drawing,
    ::testing::Values(
        DrawCase{"Blank", [](Screen&) {}},
        DrawCase{"BannerFillScrolledTwice", banner},
        DrawCase{"RowFilledToColumn80ThenLineEnd",
                 [](Screen& s) {
                     s.clear();
                     // 40 and 40 characters fill the row exactly, so the line end meets a wrap
                     // that is still pending. Handling both would leave an empty row before the
                     // next text.
                     s.print(std::string(40, 'a') + std::string(40, 'b'));
                     s.line_end();
                     s.print("next row");
                 }},
        DrawCase{"ControlByteGlyphs",
                 [](Screen& s) {
                     s.set_colours(14, 0);
                     s.clear();
                     // Drawn, not acted on: the bytes a list file may bring, ESC among them.
                     s.print(std::string("\0\x01\x02\x03\x04\x05\x06\x08\x0e\x0f", 10) + bytes_from(0x10, 0x1b) + "\x7f");
                     s.line_end();
                     // These must appear as text, the ESC as a glyph. Passed through raw, they
                     // would clear the terminal, turn the pen red and show the cursor.
                     s.print("\x1b[2J\x1b[31mnot red\x1b[?25h");
                 }},
        DrawCase{"ActingControlBytes",
                 [](Screen& s) {
                     s.clear();
                     // The literal is split before "down" because d is a hex digit and would be
                     // read as part of the \x1d escape.
                     s.print("a\tb\tc\rline\nnext\x1c\x1c" "right\x1d" "down\x1f\x1fup\x1e");
                 }},
        DrawCase{"All256BytesAsGlyphsUpToRow25Column80",
                 [](Screen& s) {
                     s.set_colours(10, 4);
                     // 320 cells fill rows 22 to 25: i = 0 lands on 22,1 and i = 319 on 25,80 with
                     // byte 63. Bytes 0 to 63 thus come twice, and the corner cell is written
                     // without the screen scrolling.
                     for (int i = 0; i < 320; ++i) s.poke(22 + i / 80, 1 + i % 80, static_cast<unsigned char>(i % 256));
                 }},
        DrawCase{"EveryColourPair",
                 [](Screen& s) {
                     // Blinking foregrounds show their colour; backgrounds 8-15 their low three bits.
                     for (int fg = 0; fg < 32; ++fg)
                         for (int bg = 0; bg < 16; ++bg) {
                             s.set_colours(fg, bg);
                             // The letter tells the backgrounds apart in a failure, A for 0 up to
                             // P for 15.
                             s.put_glyph(static_cast<unsigned char>('A' + bg));
                         }
                 }},
        DrawCase{"ColourChangesInsideARow",
                 [](Screen& s) {
                     s.place_cursor(5, 3);
                     for (int fg : {9, 15, 14, 7, 12, 8}) {
                         // Foreground and background both change at each step: 9 on 1, 15 on 7, 14
                         // on 6, 7 on 7, 12 on 4, 8 on 0. With 7 on 7 the text is invisible, yet
                         // its cells must still match.
                         s.set_colours(fg, fg % 8);
                         s.print("ab");
                     }
                 }},
        DrawCase{"Row25AndScrollingAbove",
                 [](Screen& s) {
                     s.set_colours(7, 1);
                     s.place_cursor(25, 1);
                     s.print(std::string(80, '\xb1'));  // full, the wrap pending in the corner
                     s.set_colours(13, 0);
                     // Only two rows are left from here, so the 30 line ends below have to scroll
                     // while the filled row 25 is on the screen.
                     s.place_cursor(24, 1);
                     for (int i = 0; i < 30; ++i) {
                         s.print("line " + std::to_string(i));
                         s.line_end();
                     }
                 }},
        DrawCase{"PromptCursorWithTheWrapPending",
                 [](Screen& s) {
                     s.place_cursor(10, 75);
                     // These five letters take columns 75 to 79 and the next one column 80, so the
                     // prompt starts with the row full and no column left for the cursor to move
                     // on to.
                     s.print("answe");
                     s.print("r");
                     s.set_prompting(true);
                 }},
        DrawCase{"PromptCursorInsideARow",
                 [](Screen& s) {
                     s.place_cursor(7, 6);
                     s.print("Joe");
                     s.set_prompting(true);
                 }},
        DrawCase{"PromptWithTheShapeBelowTheCellHidesTheCursor",
                 [](Screen& s) {
                     s.set_cursor_shape(console::CursorShape{0, 31});
                     s.set_prompting(true);
                 }},
        DrawCase{"CursorFlagOn",
                 [](Screen& s) {
                     s.set_cursor_flag(true);
                     s.place_cursor(3, 4);
                 }},
        DrawCase{"Bells",
                 [](Screen& s) {
                     // Bells come both from bytes in printed text and from a direct call, and both
                     // must reach the terminal.
                     s.print("\a\a");
                     s.ring_bell();
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

struct WriterTest : ::testing::Test {
    Screen screen;
    ScreenWriter writer;
    Emulator terminal;
    // Every test starts with the model, the writer's memory and the terminal in agreement. A test
    // that goes on to compare the terminal must feed it each output, because the writer takes what
    // it has rendered as shown.
    void SetUp() override {
        banner(screen);
        terminal.feed(writer.render(screen));
    }
};

// On a terminal of 24 rows nothing is sent to row 25: a move there would land on row 24.
TEST(WriterRows, ATerminalOf24RowsGetsNothingOnRow25) {
    Screen screen;
    banner(screen);
    screen.poke(25, 1, 'X');
    ScreenWriter writer;
    writer.use_rows(24);
    Emulator small(24, console::kColumns);
    small.feed(writer.render(screen));
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(small.text(row), std::string(screen.row_text(row))) << row;
    // Grown to 25 rows: row 25 comes with the next full drawing.
    writer.use_rows(25);
    writer.invalidate();
    Emulator large;
    large.feed(writer.render(screen));
    expect_shows(large, screen);
    EXPECT_EQ(large.text(25).substr(0, 1), "X");
}

// The output must be exactly empty: even a repeated colour or cursor sequence would fail.
TEST_F(WriterTest, NothingChangedSendsNothing) {
    EXPECT_EQ(writer.render(screen), "");
    screen.place_cursor(screen.row(), screen.column());  // touched, but nothing to see
    EXPECT_EQ(writer.render(screen), "");
}

// What a poll asks before it holds a screen back: whether any cell would be sent; a blank
// in another foreground would not.
TEST_F(WriterTest, CellsChangedOnlyWhenACellWouldBeSent) {
    EXPECT_FALSE(writer.cells_changed(screen));
    screen.place_cursor(24, 1);
    EXPECT_FALSE(writer.cells_changed(screen));
    screen.set_colours(14, 0);
    screen.print(" ");
    screen.place_cursor(24, 1);
    screen.print(" ");
    EXPECT_FALSE(writer.cells_changed(screen));
    screen.poke(5, 10, 'X');
    EXPECT_TRUE(writer.cells_changed(screen));
    terminal.feed(writer.render(screen));
    EXPECT_FALSE(writer.cells_changed(screen));
}

TEST_F(WriterTest, OneChangedCellSendsAMoveAndThatCell) {
    screen.poke(5, 10, 'X');
    // The output is kept in a variable because a second render would find nothing changed and
    // return an empty string.
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find("\x1b[5;10H"), 0u) << out;
    // The move takes 7 bytes, which leaves at most 24 for colours, the glyph and anything after
    // it. A redraw of the whole 80-column row could not fit.
    EXPECT_LT(out.size(), 32u) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

TEST_F(WriterTest, ChangedCellsFarApartAreEachReachedByAMove) {
    screen.set_colours(15, 0);
    screen.poke(3, 1, 'a');
    screen.poke(3, 40, 'b');
    screen.poke(3, 80, 'c');
    screen.poke(25, 80, 'd');
    const std::string out = writer.render(screen);
    terminal.feed(out);
    expect_shows(terminal, screen);
    EXPECT_LT(out.size(), 60u) << out;
}

// One cell changes, and the model's cursor ends after it, as when a character is typed:
// the terminal's cursor stood at row 10, column 5, and the shortest way there is taken.
struct MoveCase {
    const char* name;
    int row;
    int column;
    std::string bytes;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ShortestMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ShortestMove, ToTheChangedCell) {
    Screen screen;
    screen.set_colours(7, 0);
    screen.clear();
    screen.print("ab");
    screen.place_cursor(10, 5);
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    screen.place_cursor(GetParam().row, GetParam().column);
    screen.print("x");
    const std::string out = writer.render(screen);
    EXPECT_EQ(out, GetParam().bytes);
    terminal.feed(out);
    expect_shows(terminal, screen);
    EXPECT_EQ(terminal.cursor_row(), screen.row());
    EXPECT_EQ(terminal.cursor_column(), screen.cursor_column());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestMove,
                         ::testing::Values(MoveCase{"WhereItStands", 10, 5, "x"},
                                           MoveCase{"OneLeft", 10, 4, "\bx"},
                                           MoveCase{"StartOfTheRow", 10, 1, "\rx"},
                                           MoveCase{"StartOfTheNextRow", 11, 1, "\r\nx"},
                                           MoveCase{"TwoRight", 10, 7, "\x1b[2Cx"},
                                           MoveCase{"TwoUp", 8, 5, "\x1b[2Ax"},
                                           MoveCase{"FarAway", 3, 40, "\x1b[3;40Hx"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A character typed at a prompt whose cursor is seen: the glyph alone, no move and no
// hiding of the cursor.
TEST_F(WriterTest, ACharacterTypedAtTheCursorCostsItsGlyph) {
    screen.place_cursor(7, 6);
    screen.set_prompting(true);
    terminal.feed(writer.render(screen));
    screen.print("J");
    const std::string out = writer.render(screen);
    EXPECT_EQ(out, "J");
    terminal.feed(out);
    expect_shows(terminal, screen);
    EXPECT_TRUE(terminal.cursor_visible());
}

// Blanks look alike whatever their foreground: a blank is sent again only when its
// background changes.
TEST_F(WriterTest, BlanksThatDifferOnlyInTheirForegroundAreNotSent) {
    screen.set_colours(8, 0);
    screen.place_cursor(24, 1);
    screen.print(std::string(80, ' '));
    terminal.feed(writer.render(screen));
    screen.set_colours(14, 0);
    screen.place_cursor(24, 1);
    screen.print(std::string(40, ' '));
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find(' '), std::string::npos) << out;
    EXPECT_EQ(out.find('m'), std::string::npos) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

// Rows and screens of blanks are erased in their background, not written blank by blank.
struct EraseCase {
    const char* name;
    std::function<void(Screen&)> draw;
    std::string erase;  // the erase sent
    std::size_t most;   // bytes at most
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class Erasing : public ::testing::TestWithParam<EraseCase> {};

TEST_P(Erasing, SendsTheEraseAndShowsEveryCell) {
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    GetParam().draw(screen);
    const std::string out = writer.render(screen);
    EXPECT_NE(out.find(GetParam().erase), std::string::npos) << out;
    EXPECT_LE(out.size(), GetParam().most) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Erasing,
    ::testing::Values(EraseCase{"TheScreenClearedInBlue",
                                [](Screen& s) {
                                    s.set_colours(15, 1);
                                    s.clear();
                                },
                                "\x1b[2J", 16},
                      EraseCase{"ANewScreenWithAHeader",
                                [](Screen& s) {
                                    s.set_colours(7, 0);
                                    s.clear();
                                    s.set_colours(15, 0);
                                    s.print("     Bench User's tagline list");
                                },
                                "\x1b[2J", 60},
                      EraseCase{"TheEndOfARowBlankInBlue",
                                [](Screen& s) {
                                    s.set_colours(15, 1);
                                    s.place_cursor(5, 11);
                                    s.print(std::string(70, ' '));
                                },
                                "\x1b[K", 20},
                      EraseCase{"ARowOfTextThenBlanks",
                                [](Screen& s) {
                                    s.set_colours(7, 0);
                                    s.place_cursor(6, 1);
                                    s.print("12 - a tagline" + std::string(66, ' '));
                                },
                                "\x1b[K", 40}),
    [](const auto& p) { return std::string(p.param.name); });

// A list that scrolled up: its rows are moved up on the terminal too, below them only the
// new rows are drawn, and row 25 stays.
TEST(WriterScrolling, RowsThatMovedUpAreMovedNotRedrawn) {
    Screen screen;
    screen.set_colours(7, 0);
    screen.clear();
    for (int row = 1; row <= 24; ++row) {
        screen.place_cursor(row, 1);
        screen.set_colours(row % 2 == 0 ? 15 : 7, row % 3 == 0 ? 1 : 0);
        screen.print(std::to_string(row) + " - the tagline of row " + std::to_string(row));
    }
    screen.set_colours(14, 0);
    screen.place_cursor(25, 1);
    screen.print("row 25 never moves");
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    screen.set_colours(7, 0);
    screen.place_cursor(24, 1);
    for (int i = 0; i < 3; ++i) screen.line_end();
    screen.print("... the chosen line");
    const std::string out = writer.render(screen);
    EXPECT_NE(out.find("\x1b[3M"), std::string::npos) << out;
    EXPECT_LT(out.size(), 80u) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

// A new screen drawn while the prompt's cursor is seen: the cursor is hidden meanwhile and
// shown again at the end.
TEST_F(WriterTest, TheSeenCursorIsHiddenWhileManyRowsAreDrawn) {
    screen.place_cursor(7, 6);
    screen.set_prompting(true);
    terminal.feed(writer.render(screen));
    screen.set_colours(7, 0);
    screen.clear();
    for (int row = 1; row <= 10; ++row) {
        screen.place_cursor(row, 1);
        screen.print("row " + std::to_string(row));
    }
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find("\x1b[?25l"), 0u) << out;
    EXPECT_NE(out.rfind("\x1b[?25h"), std::string::npos) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
    EXPECT_TRUE(terminal.cursor_visible());
}

// A terminal that erases in its own default colours (no bce in its terminfo entry): no
// erase, no rows moved; every blank is written in its colours.
TEST(WriterWithoutBackgroundErase, WritesEveryBlank) {
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    writer.set_background_erase(false);
    Emulator terminal;
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    for (const auto& draw : std::vector<std::function<void(Screen&)>>{
             [](Screen& s) {
                 s.set_colours(15, 1);
                 s.clear();
                 s.print("a blue screen");
             },
             [](Screen& s) {
                 s.set_colours(7, 0);
                 s.place_cursor(24, 1);
                 for (int i = 0; i < 3; ++i) s.line_end();
                 s.print("three rows up");
             }}) {
        draw(screen);
        const std::string out = writer.render(screen);
        for (const char* erase : {"\x1b[2J", "\x1b[K", "X", "M", "L"})
            EXPECT_EQ(out.find(erase), std::string::npos) << erase;
        terminal.feed(out);
        expect_shows(terminal, screen);
    }
}

// On a terminal larger than the screen nothing beyond the 80 columns is touched: blanks are
// erased cell by cell within them.
TEST(WriterOnALargerTerminal, ErasesNothingBeyondTheScreen) {
    Emulator terminal(40, 100);
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    writer.set_terminal_size(100, 40);
    terminal.feed(writer.render(screen));
    for (int row = 1; row <= 40; ++row) terminal.feed("\x1b[0m\x1b[" + std::to_string(row) + ";81H" + std::string(20, 'x'));
    screen.set_colours(7, 1);
    screen.clear();
    screen.print("a new screen");
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << out;
    terminal.feed(out);
    for (int row = 1; row <= 40; ++row) {
        EXPECT_EQ(terminal.text(row).substr(80), std::string(20, 'x')) << row;
        if (row <= 25) {
            EXPECT_EQ(terminal.text(row).substr(0, 80), std::string(screen.row_text(row))) << row;
        }
    }
    EXPECT_EQ(terminal.picture(2, 2).substr(100 + 1 + 100 + 1, 80), std::string(80, '1'));
}

TEST_F(WriterTest, ScrollingRedrawsOnlyWhatMoved) {
    // Many renders in a row, each scrolling once: the terminal keeps up with every one.
    screen.set_colours(7, 0);
    for (int i = 0; i < 30; ++i) {
        // The row grows by a dot each time, up to 35 characters for row 29, so neighbouring rows
        // differ and every scroll really changes cells.
        screen.print("row " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '.'));
        screen.line_end();
        terminal.feed(writer.render(screen));
        // Checked after every step, so that a later redraw cannot hide an earlier mistake.
        expect_shows(terminal, screen);
    }
}

TEST_F(WriterTest, EachNewBellRingsOnce) {
    screen.ring_bell();
    screen.ring_bell();
    terminal.feed(writer.render(screen));
    EXPECT_EQ(terminal.bells(), 2);
    // Neither a render without changes nor one that only redraws a cell may repeat the two bells
    // already sent. The bell added afterwards brings the total to 3, not to 5.
    terminal.feed(writer.render(screen));
    screen.poke(1, 1, 'x');
    terminal.feed(writer.render(screen));
    EXPECT_EQ(terminal.bells(), 2);
    screen.ring_bell();
    terminal.feed(writer.render(screen));
    EXPECT_EQ(terminal.bells(), 3);
}

TEST_F(WriterTest, TheCursorComesAndGoesWithThePrompt) {
    screen.place_cursor(7, 6);
    screen.set_prompting(true);
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    EXPECT_TRUE(terminal.cursor_visible());
    // As when a key is echoed: one render has to bring both the new cell and the new cursor
    // position.
    screen.poke(7, 6, 'J');
    screen.place_cursor(7, 7);
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    screen.set_prompting(false);
    terminal.feed(writer.render(screen));
    EXPECT_FALSE(terminal.cursor_visible());
}

TEST_F(WriterTest, InvalidateRedrawsEverythingAfterTheTerminalWasScribbledOn) {
    terminal.feed("\x1b[0m\x1b[H\x1b[2Jsomething else\x1b[10;10Hmore");
    // The model has not changed since the last render, so without this call the writer would send
    // nothing and the scribble would stay.
    writer.invalidate();
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
}

TEST(WriterOnALargerTerminal, TheFirstScreenClearsEverythingElse) {
    Emulator terminal(40, 100);
    terminal.feed("old shell output\r\n$ zaskcfg\r\n");
    // The fill starts on row 3, so 39 rows of 100 run past row 40. The terminal is covered to its
    // last row and column before the program draws.
    for (int i = 0; i < 39; ++i) terminal.feed(std::string(100, 'x'));
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    terminal.feed(writer.render(screen));
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(terminal.text(row).substr(80), std::string(20, ' ')) << row;
    // Below the 25 rows of the screen nothing may remain; the loop above checks columns 81 to 100
    // beside it. Row 3 is then compared to show that the clearing did not take the screen's own
    // text.
    for (int row = 26; row <= 40; ++row) EXPECT_EQ(terminal.text(row), std::string(100, ' ')) << row;
    EXPECT_EQ(terminal.text(3).substr(0, 80), std::string(screen.row_text(3)));
}

struct FinishCase {
    const char* name;
    std::function<void(Screen&)> draw;
    int row;  // where the shell goes on
    int column;
    // Rows the terminal has scrolled. Zero also makes the test compare rows 1 to 24, which would
    // no longer line up after a scroll.
    int scrolled;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class Finishing : public ::testing::TestWithParam<FinishCase> {};

// The last screen stays; the shell goes on in the terminal's own colours, at the start of
// the program's cursor row, or of the next row when the cursor is not at the start of one.
TEST_P(Finishing, LeavesTheScreenAndGivesTheShellItsColoursOnARowOfItsOwn) {
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    GetParam().draw(screen);
    const std::string rows_before = testing_support::picture(screen, 1, 24);
    terminal.feed(writer.finish(screen));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), GetParam().row);
    EXPECT_EQ(terminal.cursor_column(), GetParam().column);
    EXPECT_EQ(terminal.scrolled(), GetParam().scrolled);
    EXPECT_EQ(terminal.pen(), Emulator().pen());
    if (GetParam().scrolled == 0) {
        EXPECT_EQ(testing_support::as_seen(terminal.picture(1, 24)), testing_support::as_seen(rows_before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Finishing,
    ::testing::Values(FinishCase{"AtTheCursor",
                                 [](Screen& s) {
                                     s.set_colours(14, 0);
                                     s.place_cursor(18, 1);
                                     s.print("  Config file created");
                                     s.line_end();
                                 },
                                 19, 1, 0},
                      FinishCase{"AfterAnAnswerGoesToTheNextRow",
                                 [](Screen& s) {
                                     s.set_colours(7, 0);
                                     s.place_cursor(8, 1);
                                     s.print(" Okay? [y/n] y");
                                 },
                                 9, 1, 0},
                      FinishCase{"WrapPendingGoesToTheNextRow",
                                 [](Screen& s) {
                                     s.set_colours(12, 9);
                                     s.place_cursor(10, 71);
                                     s.print("0123456789");
                                 },
                                 11, 1, 0},
                      FinishCase{"WrapPendingInTheCornerScrollsOnce",
                                 [](Screen& s) {
                                     s.set_colours(14, 0);
                                     s.place_cursor(25, 71);
                                     s.print("0123456789");
                                 },
                                 25, 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// What a terminal shows for each PC colour, on a terminal with the Linux console's colours.
TEST(Colours, EachPcColourShowsAsItsNamesake) {
    // The index is the PC colour number as set_colours takes it.
    const struct {
        const char* name;
        std::uint32_t rgb;
    } pc[16] = {{"black", 0x000000},     {"blue", 0x0000AA},          {"green", 0x00AA00},       {"cyan", 0x00AAAA},
                {"red", 0xAA0000},       {"magenta", 0xAA00AA},       {"brown", 0xAA5500},       {"light grey", 0xAAAAAA},
                {"dark grey", 0x555555}, {"light blue", 0x5555FF},    {"light green", 0x55FF55}, {"light cyan", 0x55FFFF},
                {"light red", 0xFF5555}, {"light magenta", 0xFF55FF}, {"yellow", 0xFFFF55},      {"white", 0xFFFFFF}};
    // The Linux console's palette: black, red, green, brown, blue, magenta, cyan, grey, then
    // the bright ones.
    const std::array<std::uint32_t, 16> console_palette = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                                           0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                                           0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    // It equals none of the 16 colours, so a cell left in the terminal's defaults fails even where
    // black or light grey is expected.
    constexpr std::uint32_t kUnset = 0x123456;  // the terminal's own default colours: never to be seen
    Screen screen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            screen.set_colours(fg, bg);
            // The position encodes the pair: yellow (14) on red (4) stands at row 5, column 15.
            // The checking loops read it back the same way.
            screen.place_cursor(bg + 1, fg + 1);
            screen.print("X");
        }
    Emulator terminal;
    // The palette is in the terminal's order, where red and blue have changed places: PC blue 1 is
    // entry 4, brown 6 is entry 3, light blue 9 is entry 12. A writer that sent PC numbers
    // unchanged would fail here.
    terminal.set_palette(console_palette, kUnset);
    ScreenWriter writer;
    terminal.feed(writer.render(screen));
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            SCOPED_TRACE(std::string(pc[fg].name) + " on " + pc[bg].name);
            const Emulator::Rgb shown = terminal.rgb(bg + 1, fg + 1);
            EXPECT_EQ(shown.foreground, pc[fg].rgb) << std::hex << shown.foreground;
            EXPECT_EQ(shown.background, pc[bg].rgb) << std::hex << shown.background;
        }
}

}  // namespace
