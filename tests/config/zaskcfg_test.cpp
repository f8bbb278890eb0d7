// The configurator in-process: its whole screen, the file it writes, and how it ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/zaskcfg.h"
#include "support.h"

namespace {

using console::Console;
using K = console::HeadlessBackend;
using testing_support::read_file;

// The order of the members matters: con is built on keys, so keys must come first, and dir is
// there before either and outlives both. Each test gets a fresh set, so no settings file or typed
// key carries over to the next.
struct ZaskcfgTest : ::testing::Test {
    testing_support::ScratchDir dir;
    K keys;
    // The name given here is the module name that the error report of the last test shows.
    Console con{keys, "ZASKCFG", ""};
    bool run() { return testing_support::run_headless(con, zaskcfg::run); }
};

// Rows 1-25: glyphs | foreground per cell | background per cell.
const char* const kFinalScreen = R"(   Zasktag configuration stuff  askTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |8fffffffffffffffffffffffffffffff888888888888888888888888888888888888888888888888|01111111111111111111111111111111000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 What is your name?  ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |ffffffffffffffffffff888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
  ─► Joe Blow kTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |99999fffffffff888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 Do you want Zasktag to insert a brag line below the tagline? askTag   ZaskTag  |ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 Example:  ___ Joe Blow's Zasktag for timEd version 0.02 g   ZaskTag   ZaskTag  |fffffffffffffffffffffffffffffffffffffffffffffffffffffffff88888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
  ─► yes   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |99999ffff88888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 How many lines per screen do you want?  ZaskTag   ZaskTag   ZaskTag   ZaskTag  |ffffffffffffffffffffffffffffffffffffffff8888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
  ─► 20    ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |99999fff888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |f8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
  Config file ZASKTAG.INI createdskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |eeeeeeeeeeeeeffffffffffffeeeeeeee88888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |e8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |e8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |e8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |e8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |e8888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
 ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |88888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
                                                                                |88888888888888888888888888888888888888888888888888888888888888888888888888888888|00000000000000000000000000000000000000000000000000000000000000000000000000000000
)";

// Follows one plain run from the typed answers to the last cell. The answers overwrite only their
// own part of the banner, so pieces of it remain behind them, as "askTag" does after the title,
// and the comparison catches a cell too many or too few.
TEST_F(ZaskcfgTest, WholeScreenAfterJoeBlowYes20) {
    keys.type("Joe Blow");
    keys.type("yes");
    keys.type("20");
    ASSERT_TRUE(run());
    // Colours are one hexadecimal digit a cell: the e in the lower rows is foreground 14, the same
    // value that the cursor checks below expect to be still in force.
    EXPECT_EQ(testing_support::picture(con.screen()), kFinalScreen);
    // The typed "yes" is stored as "on", the exact word that brag_switch_on looks for, and the
    // three lines stand in the order in which ZaskTag::read_settings takes them.
    EXPECT_EQ(read_file("zasktag.ini"), "Joe Blow\r\non\r\n20\r\n");
    // The program ends on row 24 with yellow in force for whatever comes next.
    EXPECT_EQ(con.screen().row(), 24);
    EXPECT_EQ(con.screen().column(), 1);
    EXPECT_EQ(con.screen().foreground(), 14);
    EXPECT_EQ(con.screen().background(), 0);
    EXPECT_TRUE(con.screen().cursor_shape().inside_cell());
}

// One run of the configurator: what is typed, and every byte the file must then hold. There are
// more than three answers where one is refused and the question comes again, as in
// CommaInBragAskedAgain with its four.
struct FileCase {
    const char* name;
    std::vector<std::string> answers;
    std::string file;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FileCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture to the table, so that every row runs as a test of its own with its own folder
// and console.
class ZaskcfgAnswers : public ZaskcfgTest, public ::testing::WithParamInterface<FileCase> {};

// The answers are queued before the program starts, so a refused one must use up exactly one
// entry. If "x, y" were accepted, the "y" after it would answer the question about lines and the
// file would differ.
TEST_P(ZaskcfgAnswers, WriteTheFile) {
    for (const auto& answer : GetParam().answers) keys.type(answer);
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file("zasktag.ini"), GetParam().file);
}

// The brag switch follows the first character that is not blank: "   y" and "yo" are on, "x" and
// an empty answer are off. Numbers are stored in the console's own form and not as typed, so "1e2"
// becomes 100 and "0.5" becomes .5, while Enter alone gives 0. Quotes let a name keep its comma
// and outer blanks. The last argument turns the case names into test names, which GoogleTest wants
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ZaskcfgAnswers,
    ::testing::Values(
        FileCase{"EmptyBragIsOff", {"Ann", "", "25"}, "Ann\r\noff\r\n25\r\n"},
        FileCase{"NIsOff", {"Ann", "n", "25"}, "Ann\r\noff\r\n25\r\n"},
        FileCase{"XIsOff", {"Ann", "x", "25"}, "Ann\r\noff\r\n25\r\n"},
        FileCase{"SmallYIsOn", {"Ann", "y", "25"}, "Ann\r\non\r\n25\r\n"},
        FileCase{"CapitalYIsOn", {"Ann", "Y", "25"}, "Ann\r\non\r\n25\r\n"},
        FileCase{"YoIsOn", {"Ann", "yo", "25"}, "Ann\r\non\r\n25\r\n"},
        FileCase{"BlanksThenYIsOn", {"Ann", "   y", "25"}, "Ann\r\non\r\n25\r\n"},
        FileCase{"CommaInBragAskedAgain", {"Ann", "x, y", "y", "25"}, "Ann\r\non\r\n25\r\n"},
        FileCase{"EnterAloneWritesZero", {"Ann", "y", ""}, "Ann\r\non\r\n0\r\n"},
        FileCase{"Negative", {"Ann", "y", "-3"}, "Ann\r\non\r\n-3\r\n"},
        FileCase{"Fraction", {"Ann", "y", "2.5"}, "Ann\r\non\r\n2.5\r\n"},
        FileCase{"FractionBelowOne", {"Ann", "y", "0.5"}, "Ann\r\non\r\n.5\r\n"},
        FileCase{"Exponent", {"Ann", "y", "1e2"}, "Ann\r\non\r\n100\r\n"},
        FileCase{"NotANumberAskedAgain", {"Ann", "y", "abc", "43"}, "Ann\r\non\r\n43\r\n"},
        FileCase{"QuotedNameKeepsCommasAndBlanks", {"\"  Blow, Joe \"", "n", "25"}, "  Blow, Joe \r\noff\r\n25\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// The row numbers come from the plain run, where the third answer stands in row 16 and the closing
// report in row 18. The refused answer adds two rows and the screen scrolls by two, so "abc" is
// found in row 14, its message in 15 and the new answer in 16, while the report is back in row 18.
TEST_F(ZaskcfgTest, RefusedAnswerIsAskedAgainTwoRowsLowerWithoutTheMarker) {
    keys.type("Ann");
    keys.type("y");
    keys.type("abc");
    keys.type("25");
    ASSERT_TRUE(run());
    // Two rows more than usual: the closing blank lines scroll the screen up twice.
    EXPECT_EQ(con.screen().row_text(14).substr(0, 10), "  \xC4\x10 abc  ");
    EXPECT_EQ(con.screen().row_text(15).substr(0, 15), "Redo from start");
    // The new answer starts in the first column; the marker is not printed a second time.
    EXPECT_EQ(con.screen().row_text(16).substr(0, 3), "25 ");
    EXPECT_EQ(con.screen().row_text(18).substr(0, 33), "  Config file ZASKTAG.INI created");
    // This question stands in row 5 of the plain run, so row 3 confirms the scroll of two.
    EXPECT_EQ(con.screen().row_text(3).substr(0, 20), " What is your name? ");
}

// Ctrl+C at any question leaves the old file exactly as it was, or no file when there was
// none; and no copy beside it.
struct BreakCase {
    const char* name;
    std::vector<std::string> answers;  // typed before the Ctrl+C
    int break_row;                     // where the *Break* shows
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class ZaskcfgBreak : public ZaskcfgTest, public ::testing::WithParamInterface<BreakCase> {
protected:
    void break_in() {
        for (const std::string& answer : GetParam().answers) keys.type(answer);
        keys.type("Jo", false);
        keys.keys({K::ctrl_c});
        ASSERT_TRUE(run());
        EXPECT_EQ(con.screen().row_text(GetParam().break_row).substr(0, 14), "  \xC4\x10 Jo*Break*");
        EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
    }
};

TEST_P(ZaskcfgBreak, LeavesTheOldFileAsItWas) {
    testing_support::write_file("zasktag.ini", "Old\r\non\r\n50\r\n");
    break_in();
    EXPECT_EQ(read_file("zasktag.ini"), "Old\r\non\r\n50\r\n");
}

TEST_P(ZaskcfgBreak, LeavesNoFileWhenThereWasNone) {
    break_in();
    EXPECT_FALSE(testing_support::file_exists("zasktag.ini"));
}

INSTANTIATE_TEST_SUITE_P(Questions, ZaskcfgBreak,
                         ::testing::Values(BreakCase{"Name", {}, 7}, BreakCase{"Brag", {"Ann"}, 12},
                                           BreakCase{"Lines", {"Ann", "y"}, 16}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
