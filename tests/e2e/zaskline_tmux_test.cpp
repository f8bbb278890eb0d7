// The real zaskline in a real terminal: from the menu through both lists and the
// confirmation to the rewritten message.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "tmux.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

const std::string kProgram = std::string(ZASK_BIN_DIR) + "/zaskline";

// The file done is made last, so once it exists the status and both notes of the terminal modes
// are complete. The sleep keeps the pane open, so its last screen can still be read.
std::string script() {
    return "stty -g > before; " + testing_support::shell_quote(kProgram) +
           "; echo $? > status; stty -g > after; : > done; exec sleep 600";
}

TEST(ZaskLineInTmux, ShowAllToTheRewrittenMessage) {
    testing_support::ScratchDir dir;
    write_file("zaskline.lin", "Sunny Side\r\nQuiet Corner\r\n");
    write_file("zaskline.add", "2:250/1\r\n2:250/2\r\n");
    write_file("timed.msg", "Hello\r--- \r * Origin: Old (1:1/1)\r");
    testing_support::TmuxSession tmux{dir.path(), script()};
    ASSERT_TRUE(tmux.started());

    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();
    EXPECT_EQ(tmux.row(2), "  Completely random origin line" + std::string(49, ' '));
    EXPECT_EQ(tmux.row(5), "  Show all origin lines" + std::string(57, ' '));
    tmux.keys({"Up", "Enter"});

    ASSERT_TRUE(tmux.wait_for_text("Choose a number, or [enter] for more >")) << tmux.screen();
    EXPECT_EQ(tmux.row(1), " 1 - Sunny Side" + std::string(65, ' '));
    EXPECT_EQ(tmux.row(2), " 2 - Quiet Corner" + std::string(63, ' '));
    // Number light magenta, separator yellow, text white (a blank's colour is not seen); the
    // prompt white on blue.
    EXPECT_EQ(tmux.picture(1, 1).substr(0, 80 + 1 + 15), std::string(" 1 - Sunny Side") + std::string(65, ' ') +
                                                              "|-d" + "-e-" + "fffff-ffff");
    const std::string prompt_row = tmux.picture(4, 4);
    EXPECT_EQ(prompt_row.substr(0, 39), "Choose a number, or [enter] for more > ");
    std::string white(39, 'f');
    for (std::size_t i = 0; i < white.size(); ++i)
        if (prompt_row[i] == ' ') white[i] = '-';
    EXPECT_EQ(prompt_row.substr(81, 39), white);
    EXPECT_EQ(prompt_row.substr(162, 39), std::string(39, '1'));
    tmux.type("2");
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text(" 1 - 2:250/1")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for_text("Choose a number")) << tmux.screen();
    tmux.type("1");
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]")) << tmux.screen();
    EXPECT_EQ(tmux.row(1), " * Origin: Quiet Corner (2:250/1)" + std::string(47, ' '));
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("after"), read_file("before"));
    EXPECT_EQ(read_file("timed.msg"), "Hello\r--- \r * Origin: Quiet Corner (2:250/1)\r\n");
    EXPECT_FALSE(testing_support::file_exists("timed.$$$"));
    EXPECT_EQ(tmux.row(5).substr(0, 14), " Okay? [y/n] y");
}

}  // namespace
