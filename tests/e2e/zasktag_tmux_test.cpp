// The real zasktag in a real terminal: from the menu through a search to the rewritten
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "tmux.h"

namespace {

using testing_support::colours_of;
using testing_support::read_file;
using testing_support::ruler;
using testing_support::seen_foreground;
using testing_support::write_file;

const std::string kProgram = std::string(ZASK_BIN_DIR) + "/zasktag";

std::string script() {
    return "stty -g > before; " + testing_support::shell_quote(kProgram) +
           " tag.lin; echo $? > status; stty -g > after; printf 'PROMPT$'; : > done; exec sleep 600";
}

TEST(ZaskTagInTmux, RandomMatchToTheRewrittenMessage) {
    testing_support::ScratchDir dir;
    write_file("zasktag.ini", "Bob\r\non\r\n25\r\n");
    write_file("tag.lin", "First line\r\nA quiet byte\r\nThe modem sings\r\n");
    write_file("timed.msg", "Hello\r--- \r * Origin: Here (1:1/1)\r");
    testing_support::TmuxSession tmux{dir.path(), script()};
    ASSERT_TRUE(tmux.started());

    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();
    EXPECT_EQ(tmux.row(2), "  Completely random tagline" + std::string(53, ' '));
    EXPECT_EQ(tmux.row(5), "  Show all taglines" + std::string(61, ' '));
    EXPECT_EQ(tmux.row(6), ruler() + std::string(34, ' '));
    tmux.keys({"Down"});
    // The bar moves to item 2: white on blue from column 2 to the end of the label.
    ASSERT_TRUE(tmux.wait_for([&](const std::string&) {
        const std::string row = tmux.picture(3, 3);
        return colours_of(row, 1).substr(1, 32) == seen_foreground(row.substr(1, 32), std::string(32, 'f')) &&
               colours_of(row, 2).substr(1, 32) == std::string(32, '1');
    })) << tmux.picture(2, 3);
    EXPECT_NE(colours_of(tmux.picture(2, 2), 2).substr(2, 25), std::string(25, '1'));
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text("Enter a search string for a random match")) << tmux.screen();
    // The header: the name and the version in white, the title in light green.
    const std::string header = "Bob's ZaskTag tagline utility for timEd, version 1.01+";
    EXPECT_EQ(tmux.row(1), header + std::string(80 - header.size(), ' '));
    EXPECT_EQ(colours_of(tmux.picture(1, 1), 1).substr(0, 54),
              seen_foreground(header, std::string(5, 'f') + std::string(44, 'a') + std::string(5, 'f')));
    tmux.type("MODEM");
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]")) << tmux.screen();
    // The banner in light red, white and light blue, then a brown dot for each line read.
    EXPECT_EQ(tmux.row(3), "\u00bb\u00bb\u00bb Choosing a random tagline ... " + std::string(46, ' '));
    EXPECT_EQ(colours_of(tmux.picture(3, 3), 1).substr(0, 33),
              "cf9" + seen_foreground(" Choosing a random tagline ", std::string(27, 'f')) + "666");
    EXPECT_EQ(tmux.row(6), "... The modem sings" + std::string(61, ' '));
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("after"), read_file("before"));
    EXPECT_EQ(read_file("timed.msg"),
              "Hello\r... The modem sings\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Here (1:1/1)\r\n");
    EXPECT_FALSE(testing_support::file_exists("timed.$$$"));
    EXPECT_EQ(tmux.row(8).substr(0, 14), " Okay? [y/n] y");
    // What the shell writes next starts on a row of its own, in the terminal's own colours
    // (the picture shows them as "?"), not in the program's grey on black.
    ASSERT_TRUE(tmux.wait_for_text("PROMPT$")) << tmux.screen();
    EXPECT_EQ(tmux.row(9).substr(0, 7), "PROMPT$");
    const std::string prompt_row = tmux.picture(9, 9);
    EXPECT_EQ(colours_of(prompt_row, 1).substr(0, 7) + colours_of(prompt_row, 2).substr(0, 7), std::string(14, '?'));
}

// The waits for any key end on any key, also one that names nothing the programs know.
TEST(ZaskTagInTmux, AnyKeyEndsTheSettingsErrorScreen) {
    const struct {
        const char* name;
        std::string key;  // a tmux key name, or raw bytes when it begins with ESC
    } cases[] = {{"F11", "F11"}, {"F12", "F12"}, {"StKeypad5", "\x1b[E"}, {"LinuxKeypad5", "\x1b[G"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScratchDir dir;
        write_file("tag.lin", "One\r\n");
        testing_support::TmuxSession tmux{dir.path(), script()};
        ASSERT_TRUE(tmux.started());
        ASSERT_TRUE(tmux.wait_for_text("(press any key to end)")) << tmux.screen();
        if (c.key[0] == '\x1b')
            tmux.bytes(c.key);
        else
            tmux.keys({c.key});
        ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
        EXPECT_EQ(read_file("status"), "1\n");
        EXPECT_EQ(read_file("after"), read_file("before"));
    }
}

// With ZASK_CODEPAGE, a list in that code page: its lines in their own letters in the paged
// list and at the pick, a search typed in small letters that finds its capitals, and the
// list's bytes in the message; the marks (the ruler, the arrow, the guillemets) as in 437.
TEST(ZaskTagInTmux, ACodePageOfItsOwn) {
    struct Case {
        std::string code_page;
        std::string line;     // in the code page
        std::string shown;    // what the terminal shows of it
        std::string typed;    // the search, typed in UTF-8
    };
    const std::vector<Case> cases = {
        // Кот в сапогах (Puss in Boots), typed "кот".
        {"866", "\x8A\xAE\xE2 \xA2 \xE1\xA0\xAF\xAE\xA3\xA0\xE5", "\u041A\u043E\u0442 \u0432 \u0441\u0430\u043F\u043E\u0433\u0430\u0445",
         "\u043A\u043E\u0442"},
        // CAFÉ CRÈME, typed "é".
        {"850", "CAF\x90 CR\xD4ME", "CAF\u00C9 CR\u00C8ME", "\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_page);
        testing_support::ScratchDir dir;
        write_file("zasktag.ini", "Bob\r\noff\r\n25\r\n");
        write_file("tag.lin", "A dog's life\r\n" + c.line + "\r\nCats\r\n");
        write_file("timed.msg", "Hi\r--- \r * Origin: x\r");
        testing_support::TmuxSession tmux{dir.path(), "export ZASK_CODEPAGE=" + c.code_page + "; " + script()};
        ASSERT_TRUE(tmux.started());

        ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();
        EXPECT_EQ(tmux.row(6), ruler() + std::string(34, ' '));
        // The whole list first, line 2 taken from it and declined: back to the menu.
        tmux.keys({"Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(tmux.wait_for_text("Choose a number")) << tmux.screen();
        EXPECT_NE(tmux.screen().find(c.shown), std::string::npos) << tmux.screen();
        tmux.type("2");
        tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]")) << tmux.screen();
        EXPECT_NE(tmux.screen().find("... " + c.shown), std::string::npos) << tmux.screen();
        tmux.type("n");
        tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();

        tmux.keys({"Down", "Enter"});
        ASSERT_TRUE(tmux.wait_for_text("Enter a search string for a random match")) << tmux.screen();
        tmux.type(c.typed);
        ASSERT_TRUE(tmux.wait_for_text("\u2500\u25BA " + c.typed)) << tmux.screen();
        tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]")) << tmux.screen();
        EXPECT_EQ(tmux.row(3).substr(0, 6), "\u00bb\u00bb\u00bb") << tmux.screen();
        EXPECT_NE(tmux.screen().find("... " + c.shown), std::string::npos) << tmux.screen();
        tmux.type("y");
        tmux.keys({"Enter"});
        ASSERT_TRUE(testing_support::wait_for_file("done")) << tmux.screen();
        EXPECT_EQ(read_file("status"), "0\n");
        EXPECT_EQ(read_file("timed.msg"), "\x01TAG: ZaskTag v1.01+\r\nHi\r... " + c.line + "\r\n--- \r * Origin: x\r\n");
    }
}

}  // namespace
