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

void banner(Screen& s) {
    s.set_colours(8, 0);
    s.clear();
    for (int i = 0; i < 208; ++i) s.print(" ZaskTag  ");
}

struct DrawCase {
    const char* name;
    std::function<void(Screen&)> draw;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class Drawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Drawing, TheFirstScreenShowsEveryCell) {
    Screen screen;
    GetParam().draw(screen);
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    EXPECT_EQ(terminal.bells(), screen.bells());
}

TEST_P(Drawing, ADiffOverAnotherScreenShowsEveryCell) {
    Screen screen;
    banner(screen);
    screen.set_colours(15, 1);
    screen.place_cursor(1, 2);
    screen.print("  Zasktag configuration stuff  ");
    ScreenWriter writer;
    Emulator terminal;
    terminal.feed(writer.render(screen));
    GetParam().draw(screen);
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
    EXPECT_EQ(terminal.bells(), screen.bells());
}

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
                     s.print("\x1b[2J\x1b[31mnot red\x1b[?25h");
                 }},
        DrawCase{"ActingControlBytes",
                 [](Screen& s) {
                     s.clear();
                     s.print("a\tb\tc\rline\nnext\x1c\x1c" "right\x1d" "down\x1f\x1fup\x1e");
                 }},
        DrawCase{"All256BytesAsGlyphsUpToRow25Column80",
                 [](Screen& s) {
                     s.set_colours(10, 4);
                     for (int i = 0; i < 320; ++i) s.poke(22 + i / 80, 1 + i % 80, static_cast<unsigned char>(i % 256));
                 }},
        DrawCase{"EveryColourPair",
                 [](Screen& s) {
                     // Blinking foregrounds show their colour; backgrounds 8-15 their low three bits.
                     for (int fg = 0; fg < 32; ++fg)
                         for (int bg = 0; bg < 16; ++bg) {
                             s.set_colours(fg, bg);
                             s.put_glyph(static_cast<unsigned char>('A' + bg));
                         }
                 }},
        DrawCase{"ColourChangesInsideARow",
                 [](Screen& s) {
                     s.place_cursor(5, 3);
                     for (int fg : {9, 15, 14, 7, 12, 8}) {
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
                     s.place_cursor(24, 1);
                     for (int i = 0; i < 30; ++i) {
                         s.print("line " + std::to_string(i));
                         s.line_end();
                     }
                 }},
        DrawCase{"PromptCursorWithTheWrapPending",
                 [](Screen& s) {
                     s.place_cursor(10, 75);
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
                     s.print("\a\a");
                     s.ring_bell();
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

struct WriterTest : ::testing::Test {
    Screen screen;
    ScreenWriter writer;
    Emulator terminal;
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
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find("\x1b[25;"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[24;"), std::string::npos) << out;
    // Grown to 25 rows: row 25 comes with the next full drawing.
    writer.use_rows(25);
    writer.invalidate();
    EXPECT_NE(writer.render(screen).find("\x1b[25;1H"), std::string::npos);
}

TEST_F(WriterTest, NothingChangedSendsNothing) {
    EXPECT_EQ(writer.render(screen), "");
    screen.place_cursor(screen.row(), screen.column());  // touched, but nothing to see
    EXPECT_EQ(writer.render(screen), "");
}

TEST_F(WriterTest, OneChangedCellSendsAMoveAndThatCell) {
    screen.poke(5, 10, 'X');
    const std::string out = writer.render(screen);
    EXPECT_EQ(out.find("\x1b[5;10H"), 0u) << out;
    EXPECT_LT(out.size(), 32u) << out;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

TEST_F(WriterTest, EveryChangedRunStartsWithACursorMove) {
    screen.set_colours(15, 0);
    screen.poke(3, 1, 'a');
    screen.poke(3, 40, 'b');
    screen.poke(3, 80, 'c');
    screen.poke(25, 80, 'd');
    const std::string out = writer.render(screen);
    for (const char* move : {"\x1b[3;1H", "\x1b[3;40H", "\x1b[3;80H", "\x1b[25;80H"})
        EXPECT_NE(out.find(move), std::string::npos) << move;
    terminal.feed(out);
    expect_shows(terminal, screen);
}

TEST_F(WriterTest, ScrollingRedrawsOnlyWhatMoved) {
    // Many renders in a row, each scrolling once: the terminal keeps up with every one.
    screen.set_colours(7, 0);
    for (int i = 0; i < 30; ++i) {
        screen.print("row " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '.'));
        screen.line_end();
        terminal.feed(writer.render(screen));
        expect_shows(terminal, screen);
    }
}

TEST_F(WriterTest, EachNewBellRingsOnce) {
    screen.ring_bell();
    screen.ring_bell();
    terminal.feed(writer.render(screen));
    EXPECT_EQ(terminal.bells(), 2);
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
    writer.invalidate();
    terminal.feed(writer.render(screen));
    expect_shows(terminal, screen);
}

TEST(WriterOnALargerTerminal, TheFirstScreenClearsEverythingElse) {
    Emulator terminal(40, 100);
    terminal.feed("old shell output\r\n$ zaskcfg\r\n");
    for (int i = 0; i < 39; ++i) terminal.feed(std::string(100, 'x'));
    Screen screen;
    banner(screen);
    ScreenWriter writer;
    terminal.feed(writer.render(screen));
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(terminal.text(row).substr(80), std::string(20, ' ')) << row;
    for (int row = 26; row <= 40; ++row) EXPECT_EQ(terminal.text(row), std::string(100, ' ')) << row;
    EXPECT_EQ(terminal.text(3).substr(0, 80), std::string(screen.row_text(3)));
}

struct FinishCase {
    const char* name;
    std::function<void(Screen&)> draw;
    int row;  // where the shell goes on
    int column;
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
        EXPECT_EQ(terminal.picture(1, 24), rows_before);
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
    constexpr std::uint32_t kUnset = 0x123456;  // the terminal's own default colours: never to be seen
    Screen screen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            screen.set_colours(fg, bg);
            screen.place_cursor(bg + 1, fg + 1);
            screen.print("X");
        }
    Emulator terminal;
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
