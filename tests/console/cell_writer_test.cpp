// The cell writer of the Windows console: the glyph and PC attribute of every cell, only
// what changed afterwards, and the cursor and bells as they come.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/cell_writer.h"
#include "console/screen.h"

namespace {

using console::CellUpdate;
using console::CellWriter;
using console::ConsoleCell;
using console::ConsoleCursor;
using console::Screen;

// A console window of 80x25 cells that takes updates as the Windows console does.
struct Grid {
    // Cells lie row by row and rows and columns count from 1, so with 80 columns row 2, column 5
    // is at index 1 * 80 + 5 - 1 = 84.
    std::array<ConsoleCell, console::kRows * console::kColumns> cells{};
    ConsoleCursor cursor;
    int bells = 0;

    ConsoleCell at(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * console::kColumns + column - 1)];
    }
    // The cells of an update are packed row by row to the width of its own rectangle. Too few make
    // at() throw, too many fail the count below. An update without cells must therefore carry an
    // empty rectangle, with bottom above top or right before left.
    void apply(const CellUpdate& update) {
        std::size_t i = 0;
        for (int row = update.top; row <= update.bottom; ++row)
            for (int column = update.left; column <= update.right; ++column)
                cells[static_cast<std::size_t>((row - 1) * console::kColumns + column - 1)] = update.cells.at(i++);
        EXPECT_EQ(i, update.cells.size());
        // An update without a cursor leaves the last one standing, so updates must be applied in
        // the order they were rendered.
        if (update.cursor) cursor = *update.cursor;
        // The count is added up, so an update has to carry the new bells and not the total so far.
        bells += update.bells;
    }
};

// The first differing cell ends this helper but not the test that called it, and the cursors are
// then not compared. Bells are left out of the comparison.
void expect_same(const Grid& a, const Grid& b) {
    for (int row = 1; row <= console::kRows; ++row)
        for (int column = 1; column <= console::kColumns; ++column)
            ASSERT_EQ(a.at(row, column), b.at(row, column)) << "row " << row << ", column " << column;
    EXPECT_EQ(a.cursor, b.cursor);
}

struct CellWriterTest : ::testing::Test {
    Screen screen;
    CellWriter writer;
    Grid grid;
    // The first render sends the whole screen. Taking it here means that each later render in a
    // test holds only what that test changed.
    void SetUp() override { grid.apply(writer.render(screen)); }
};

TEST_F(CellWriterTest, TheFirstRenderSendsEveryCellAsItsGlyphAndPcAttribute) {
    Screen s;
    // The attribute is background * 16 + foreground: 1 * 16 + 14 = 0x1E. Each glyph takes the
    // colours set before it and moves the cursor on, so the four land in columns 5 to 8.
    s.set_colours(14, 1);
    s.place_cursor(2, 5);
    s.put_glyph(16);
    s.set_colours(12, 8);  // background 8 shows as black
    s.put_glyph(0xDB);
    s.set_colours(28, 1);  // blinking light red shows as light red
    s.put_glyph(0xC4);
    s.set_colours(7, 0);
    s.put_glyph(0);
    // The fixture's writer has already drawn once, so only a new one gives a first render.
    CellWriter w;
    const CellUpdate update = w.render(s);
    EXPECT_EQ(update.top, 1);
    EXPECT_EQ(update.left, 1);
    EXPECT_EQ(update.bottom, 25);
    EXPECT_EQ(update.right, 80);
    Grid g;
    g.apply(update);
    EXPECT_EQ(g.at(2, 5), (ConsoleCell{u'\u25BA', 0x1E}));
    EXPECT_EQ(g.at(2, 6), (ConsoleCell{u'\u2588', 0x0C}));
    EXPECT_EQ(g.at(2, 7), (ConsoleCell{u'\u2500', 0x1C}));
    EXPECT_EQ(g.at(2, 8), (ConsoleCell{u' ', 0x07}));  // NUL shows as a blank
    // The last cell was never written and still has to be sent, as a blank in the default colours,
    // 7 on 0.
    EXPECT_EQ(g.at(25, 80), (ConsoleCell{u' ', 0x07}));
}

// A window of 24 rows gets rows 1-24 alone.
TEST(CellWriterRows, AWindowOf24RowsGetsNothingOfRow25) {
    Screen s;
    s.poke(25, 1, 'X');
    CellWriter w;
    w.use_rows(24);
    const CellUpdate update = w.render(s);
    EXPECT_EQ(update.bottom, 24);
    EXPECT_EQ(update.cells.size(), 24u * 80u);
}

TEST_F(CellWriterTest, NothingChangedSendsNothing) {
    EXPECT_TRUE(writer.render(screen).empty());
    screen.place_cursor(screen.row(), screen.column());  // touched, but nothing to see
    EXPECT_TRUE(writer.render(screen).empty());
}

TEST_F(CellWriterTest, OneChangedCellSendsThatCellAlone) {
    screen.poke(5, 10, 'X');
    const CellUpdate update = writer.render(screen);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.bottom, 5);
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.right, 10);
    ASSERT_EQ(update.cells.size(), 1u);
    EXPECT_EQ(update.cells[0], (ConsoleCell{u'X', 0x07}));
}

TEST_F(CellWriterTest, TheRectangleHoldsEveryChangedCell) {
    // Each poke fixes different edges: the first the top, the second the left and the third the
    // right, with the last two sharing the bottom. The rectangle has 5 * 78 = 390 cells, so
    // unchanged cells between them are sent too.
    screen.poke(3, 40, 'a');
    screen.poke(7, 2, 'b');
    screen.poke(7, 79, 'c');
    const CellUpdate update = writer.render(screen);
    EXPECT_EQ(update.top, 3);
    EXPECT_EQ(update.bottom, 7);
    EXPECT_EQ(update.left, 2);
    EXPECT_EQ(update.right, 79);
    grid.apply(update);
    EXPECT_EQ(grid.at(3, 40).character, u'a');
    EXPECT_EQ(grid.at(7, 2).character, u'b');
    EXPECT_EQ(grid.at(7, 79).character, u'c');
}

// Drawn step by step, the console ends up as one full drawing of the same screen shows it.
TEST_F(CellWriterTest, UpdatesKeepTheConsoleAsAFullDrawingWouldShowIt) {
    // The text grows by three bytes a step, up to 7 + 117 = 124 on the last, so later prints run
    // past the 80 columns. Colours, line ends and byte 12 change at different intervals, which
    // mixes their effects.
    for (int i = 0; i < 40; ++i) {
        screen.set_colours(i % 16, i % 8);
        screen.print("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 3), '\xb1'));
        if (i % 3 == 0) screen.line_end();
        if (i % 7 == 0) screen.put_byte(12);
        grid.apply(writer.render(screen));
        // A new writer at every step has nothing to compare with and so sends all, which gives the
        // full drawing to measure the grid against.
        CellWriter fresh;
        Grid full;
        full.apply(fresh.render(screen));
        expect_same(grid, full);
    }
}

TEST_F(CellWriterTest, EachNewBellRingsOnce) {
    screen.ring_bell();
    screen.ring_bell();
    grid.apply(writer.render(screen));
    EXPECT_EQ(grid.bells, 2);
    grid.apply(writer.render(screen));
    screen.poke(1, 1, 'x');
    grid.apply(writer.render(screen));
    // Invalidating makes the cells go out again, but bells already rung must not come with them.
    writer.invalidate();
    grid.apply(writer.render(screen));
    EXPECT_EQ(grid.bells, 2);
    screen.ring_bell();
    grid.apply(writer.render(screen));
    EXPECT_EQ(grid.bells, 3);
}

TEST_F(CellWriterTest, TheCursorComesAndGoesWithThePrompt) {
    EXPECT_FALSE(grid.cursor.visible);
    screen.place_cursor(7, 6);
    screen.set_prompting(true);
    grid.apply(writer.render(screen));
    EXPECT_EQ(grid.cursor, (ConsoleCursor{7, 6, true}));
    // A typed key changes a cell and moves the cursor at once, and one update has to carry both.
    screen.poke(7, 6, 'J');
    screen.place_cursor(7, 7);
    grid.apply(writer.render(screen));
    EXPECT_EQ(grid.cursor, (ConsoleCursor{7, 7, true}));
    screen.set_prompting(false);
    grid.apply(writer.render(screen));
    EXPECT_FALSE(grid.cursor.visible);
}

TEST_F(CellWriterTest, APendingWrapShowsTheCursorInColumn80) {
    screen.place_cursor(4, 80);
    // After a glyph in column 80 the screen stays on row 4 with column 81 and wraps later. The
    // console has no such column, so the cursor is held at 80.
    screen.put_glyph('z');
    screen.set_prompting(true);
    grid.apply(writer.render(screen));
    EXPECT_EQ(screen.column(), 81);
    EXPECT_EQ(grid.cursor, (ConsoleCursor{4, 80, true}));
}

// What a poll asks before it holds a screen back: whether any cell would be sent.
TEST_F(CellWriterTest, CellsChangedOnlyWhenACellWouldBeSent) {
    EXPECT_TRUE(CellWriter{}.cells_changed(screen));  // nothing drawn yet
    EXPECT_FALSE(writer.cells_changed(screen));
    screen.place_cursor(3, 3);  // the cursor alone is no cell
    EXPECT_FALSE(writer.cells_changed(screen));
    screen.poke(3, 3, 'q');
    EXPECT_TRUE(writer.cells_changed(screen));
    grid.apply(writer.render(screen));
    EXPECT_FALSE(writer.cells_changed(screen));
}

TEST_F(CellWriterTest, InvalidateSendsEverythingAfterTheConsoleWasScribbledOn) {
    grid.cells.fill(ConsoleCell{u'#', 0x4F});
    grid.cursor = ConsoleCursor{20, 20, true};
    // The screen itself has not changed, so without this call the next render would send nothing
    // and the scribbles would stay. The cursor has to be sent again as well.
    writer.invalidate();
    grid.apply(writer.render(screen));
    CellWriter fresh;
    Grid full;
    full.apply(fresh.render(screen));
    expect_same(grid, full);
}

}  // namespace
