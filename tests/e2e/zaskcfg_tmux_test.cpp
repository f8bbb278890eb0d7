// The real zaskcfg in a real terminal: typed answers, the screen tmux shows, the file
// written, and the terminal's modes given back as they were.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::read_file;

const std::string kProgram = std::string(ZASK_BIN_DIR) + "/zaskcfg";

// The pane's shell notes the modes before and after the program, then stays so the last
// screen can be read.
std::string script() {
    return "stty -g > before; " + testing_support::shell_quote(kProgram) +
           "; echo $? > status; stty -g > after; : > done; exec sleep 600";
}

struct ZaskcfgInTmux : ::testing::Test {
    testing_support::ScratchDir dir;
    testing_support::TmuxSession tmux{dir.path(), script()};

    void SetUp() override { ASSERT_TRUE(tmux.started()); }

    void answer(const std::string& question, const std::string& typed) {
        ASSERT_TRUE(tmux.wait_for_text(question)) << tmux.screen();
        tmux.type(typed);
        tmux.keys({"Enter"});
    }

    void expect_ended_with_modes_given_back(int status = 0) {
        ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
        EXPECT_EQ(read_file("status"), std::to_string(status) + "\n");
        EXPECT_FALSE(read_file("before").empty());
        EXPECT_EQ(read_file("after"), read_file("before"));
    }
};

const std::string kBanner = " ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ";

TEST_F(ZaskcfgInTmux, JoeBlowYes20) {
    answer("What is your name?", "Joe Blow");
    answer("Do you want Zasktag to insert a brag line", "yes");
    answer("How many lines per screen do you want?", "20");
    expect_ended_with_modes_given_back();

    EXPECT_EQ(read_file("zasktag.ini"), "Joe Blow\r\non\r\n20\r\n");
    EXPECT_EQ(tmux.row(1), "   Zasktag configuration stuff  askTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(7), "  ─► Joe Blow kTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(18), "  Config file ZASKTAG.INI createdskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(23), kBanner);
    // Row 25 was cleared in dark grey on black and never written.
    const auto expect_row = [&](int row, const std::string& wanted) {
        const std::string seen = tmux.picture(row, row);
        EXPECT_EQ(seen, testing_support::as_captured(wanted, seen));
    };
    expect_row(25, std::string(80, ' ') + "|" + std::string(80, '8') + "|" + std::string(80, '0') + "\n");
    // The title in white on blue from column 2, the banner dark grey, the answer white,
    // the marker light blue, the closing words yellow around the white file name.
    expect_row(1,
              "   Zasktag configuration stuff  askTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |8" +
                  std::string(31, 'f') + std::string(48, '8') + "|0" + std::string(31, '1') + std::string(48, '0') + "\n");
    expect_row(7, "  ─► Joe Blow kTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |99999" +
                                      std::string(9, 'f') + std::string(66, '8') + "|" + std::string(80, '0') + "\n");
    expect_row(18, "  Config file ZASKTAG.INI createdskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  |" +
                                        std::string(13, 'e') + std::string(12, 'f') + std::string(8, 'e') +
                                        std::string(47, '8') + "|" + std::string(80, '0') + "\n");
}

// The size most terminals open at: rows 1-24 are the screen, and it works in full.
TEST(ZaskcfgAt80x24, ShowsTheScreenAndWritesTheFile) {
    testing_support::ScratchDir dir;
    testing_support::TmuxSession tmux{dir.path(), script(), 80, 24};
    ASSERT_TRUE(tmux.started());
    for (const auto& [question, typed] : {std::pair{"What is your name?", "Joe Blow"},
                                          std::pair{"Do you want Zasktag to insert a brag line", "yes"},
                                          std::pair{"How many lines per screen do you want?", "20"}}) {
        ASSERT_TRUE(tmux.wait_for_text(question)) << tmux.screen();
        tmux.type(typed);
        tmux.keys({"Enter"});
    }
    ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("zasktag.ini"), "Joe Blow\r\non\r\n20\r\n");
    EXPECT_EQ(tmux.row(1), "   Zasktag configuration stuff  askTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(7), "  ─► Joe Blow kTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(18), "  Config file ZASKTAG.INI createdskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  ");
    EXPECT_EQ(tmux.row(23), kBanner);
}

TEST_F(ZaskcfgInTmux, CtrlCAtTheFirstQuestionWritesNoFile) {
    ASSERT_TRUE(tmux.wait_for_text("What is your name?")) << tmux.screen();
    tmux.type("Jo");
    tmux.keys({"C-c"});
    expect_ended_with_modes_given_back(130);

    EXPECT_FALSE(testing_support::file_exists("zasktag.ini"));
    EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
    EXPECT_EQ(tmux.row(7).substr(0, std::string("  ─► Jo*Break*").size()), "  ─► Jo*Break*");
}

TEST_F(ZaskcfgInTmux, EditingKeysReachThePrompt) {
    // Typed, then Escape erases it all; arrows, Home, Delete and Backspace edit the rest.
    ASSERT_TRUE(tmux.wait_for_text("What is your name?")) << tmux.screen();
    tmux.type("wrong");
    tmux.keys({"Escape"});
    tmux.type("xJoe Blxow");
    tmux.keys({"Left", "Left", "BSpace", "Home", "DC", "End", "Enter"});
    answer("Do you want Zasktag to insert a brag line", "n");
    answer("How many lines per screen do you want?", "25");
    expect_ended_with_modes_given_back();
    EXPECT_EQ(read_file("zasktag.ini"), "Joe Blow\r\noff\r\n25\r\n");
}

// st's keypad in numeric mode sends Delete as ESC [ P and Insert as ESC [ 4 h; keys the
// prompt has no use for (F11, F12, the keypad's 5 of st and of the Linux console) come as
// one key each and type nothing.
TEST_F(ZaskcfgInTmux, StDeleteAndInsertAndOtherKeysAtThePrompt) {
    ASSERT_TRUE(tmux.wait_for_text("What is your name?")) << tmux.screen();
    tmux.type("xJoe Blow");
    tmux.keys({"Home"});
    tmux.bytes("\x1b[P");
    tmux.bytes("\x1b[4h");
    tmux.type("Mr ");
    tmux.keys({"F11", "F12"});
    tmux.bytes("\x1b[E");
    tmux.bytes("\x1b[G");
    tmux.keys({"Enter"});
    answer("Do you want Zasktag to insert a brag line", "n");
    answer("How many lines per screen do you want?", "25");
    expect_ended_with_modes_given_back();
    EXPECT_EQ(read_file("zasktag.ini"), "Mr Joe Blow\r\noff\r\n25\r\n");
    EXPECT_EQ(tmux.row(7).substr(0, std::string("  ─► Mr Joe Blow ").size()), "  ─► Mr Joe Blow ");
}

// A name typed up to column 80 of row 7: the cursor stays in column 80 of row 7 (tmux
// counts from 0); one byte more and it stands after it on row 8.
TEST_F(ZaskcfgInTmux, CursorAfterColumn80StaysInColumn80) {
    ASSERT_TRUE(tmux.wait_for_text("What is your name?")) << tmux.screen();
    // The cells and the cursor come in one write: once the rows show the answer, the
    // cursor stands where it goes.
    const std::string answer_row = "  \u2500\u25ba " + std::string(75, 'a');
    // (Row 8 holds the banner's letters, never a "b" in column 1.)
    const auto cursor_once = [&](bool b_on_row_8) {
        EXPECT_TRUE(tmux.wait_for(
            [&](const std::string&) { return tmux.row(7) == answer_row && tmux.row(8).starts_with("b") == b_on_row_8; }, testing_support::bound(5s)))
            << tmux.screen();
        return tmux.format("#{cursor_x},#{cursor_y}");
    };
    tmux.type(std::string(75, 'a'));
    EXPECT_EQ(cursor_once(false), "79,6");
    tmux.type("b");
    EXPECT_EQ(cursor_once(true), "1,7");
    tmux.keys({"BSpace"});
    EXPECT_EQ(cursor_once(false), "79,6");
    tmux.keys({"Enter"});
    answer("Do you want Zasktag to insert a brag line", "n");
    answer("How many lines per screen do you want?", "25");
    expect_ended_with_modes_given_back();
    EXPECT_EQ(read_file("zasktag.ini"), std::string(75, 'a') + "\r\noff\r\n25\r\n");
}

TEST(ZaskcfgWithoutTerminal, SaysSoOnStderrAndTouchesNoFile) {
    testing_support::ScratchDir dir;
    const auto result = testing_support::run_command({kProgram});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "zaskcfg: standard input and output must be a terminal\n");
    EXPECT_FALSE(testing_support::file_exists("zasktag.ini"));
}

// With ZASK_CODEPAGE=866 the name is typed in Cyrillic and kept in 866; a character that
// 866 does not have (é) is refused and leaves nothing in the answer.
TEST(ZaskcfgCodePage, TheNameIsKeptInTheCodePage) {
    testing_support::ScratchDir dir;
    testing_support::TmuxSession tmux{dir.path(), "export ZASK_CODEPAGE=866; " + script()};
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("What is your name?")) << tmux.screen();
    tmux.type("\u041A\u043E\u0442\u00E9 \u041A\u043E\u0442\u043E\u0432");
    ASSERT_TRUE(tmux.wait_for_text("\u2500\u25BA \u041A\u043E\u0442 \u041A\u043E\u0442\u043E\u0432")) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Do you want Zasktag to insert a brag line")) << tmux.screen();
    tmux.type("yes");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("How many lines per screen do you want?")) << tmux.screen();
    tmux.type("25");
    tmux.keys({"Enter"});
    ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("zasktag.ini"), "\x8A\xAE\xE2 \x8A\xAE\xE2\xAE\xA2\r\non\r\n25\r\n");
}

}  // namespace
