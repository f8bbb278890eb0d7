// The programs of the Windows build (build/windows) under Wine, in tmux at 80x25: what the
// console window shows is what the model holds, the keys arrive as the PC keys, and the
// files come out byte for byte as on POSIX. Run by make test-windows.
//
// Wine's console differs from a real one in what it sends: Home and End as tmux sends them
// (ESC [ 1 ~, ESC [ 4 ~) arrive as keys of nothing, so they are sent as ESC [ H and ESC [ F;
// Escape and a letter in one burst arrive as Alt and the letter, so Escape is sent alone;
// Ctrl+C arrives as the console's break event, which the program takes as the key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support.h"
#include "timing.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::colours_of;
using testing_support::seen_foreground;
using testing_support::read_file;
using testing_support::ruler;
using testing_support::write_file;

// Each screen and each end of a program under Wine: Wine starts a console and its own
// processes first, the first screen of a program most of all.
const auto kStep = testing_support::bound_under_wine(10s);
const auto kStart = testing_support::bound_under_wine(30s);

// The program under Wine in the prefix of the Windows build, then its exit status.
std::string script(const std::string& program, const std::string& arguments = "") {
    return testing_support::shell_quote(ZASK_WINE_RUN) + " " + testing_support::shell_quote(ZASK_WINE_PREFIX) + " " +
           testing_support::shell_quote(std::string(ZASK_WINDOWS_BIN) + "/" + program + ".exe") + " " + arguments +
           "; echo $? > status; : > done; exec sleep 600";
}

// A row without its trailing blanks: Wine's console sends blank cells at the end of a row as
// an erase, which the pane may or may not hold as blanks.
std::string row(const testing_support::TmuxSession& tmux, int n) {
    std::string text = tmux.row(n);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(ZaskTagUnderWine, RandomMatchToTheRewrittenMessage) {
    testing_support::ScratchDir dir;
    write_file("zasktag.ini", "Bob\r\non\r\n25\r\n");
    write_file("tag.lin", "First line\r\nA quiet byte\r\nThe modem sings\r\n");
    write_file("timed.msg", "Hello\r--- \r * Origin: Here (1:1/1)\r");
    testing_support::TmuxSession tmux{dir.path(), script("zasktag", "tag.lin")};
    ASSERT_TRUE(tmux.started());

    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]", kStart)) << tmux.screen();
    EXPECT_EQ(row(tmux, 2), "  Completely random tagline");
    EXPECT_EQ(row(tmux, 5), "  Show all taglines");
    EXPECT_EQ(row(tmux, 6), ruler());
    tmux.keys({"Down"});
    // The bar moves to item 2: white on blue from column 2 to the end of the label.
    ASSERT_TRUE(tmux.wait_for([&](const std::string&) {
        const std::string row = tmux.picture(3, 3);
        return colours_of(row, 1).substr(1, 32) == seen_foreground(row.substr(1, 32), std::string(32, 'f')) &&
               colours_of(row, 2).substr(1, 32) == std::string(32, '1');
    }, kStep)) << tmux.picture(2, 3);
    EXPECT_NE(colours_of(tmux.picture(2, 2), 2).substr(2, 25), std::string(25, '1'));
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text("Enter a search string for a random match", kStep)) << tmux.screen();
    const std::string header = "Bob's ZaskTag tagline utility for timEd, version 1.01+";
    EXPECT_EQ(row(tmux, 1), header);
    EXPECT_EQ(colours_of(tmux.picture(1, 1), 1).substr(0, 54),
              seen_foreground(header, std::string(5, 'f') + std::string(44, 'a') + std::string(5, 'f')));
    tmux.type("MODEM");
    tmux.keys({"Enter"});

    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]", kStep)) << tmux.screen();
    // The banner in light red, white and light blue, then a brown dot for each line read.
    EXPECT_EQ(row(tmux, 3), "\u00bb\u00bb\u00bb Choosing a random tagline ...");
    EXPECT_EQ(colours_of(tmux.picture(3, 3), 1).substr(0, 33),
              "cf9" + seen_foreground(" Choosing a random tagline ", std::string(27, 'f')) + "666");
    EXPECT_EQ(row(tmux, 6), "... The modem sings");
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("timed.msg"),
              "Hello\r... The modem sings\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Here (1:1/1)\r\n");
    EXPECT_FALSE(testing_support::file_exists("timed.$$$"));
    EXPECT_EQ(row(tmux, 8).substr(0, 14), " Okay? [y/n] y");
}

// As GoldED+ on Windows calls it: a message with CR LF line ends and kludges, named with
// --message in a folder whose name holds a blank (one argument, as the system splits the
// command line), from a current folder that holds the lists.
TEST(ZaskTagUnderWine, AMessageNamedOnTheCommandLine) {
    testing_support::ScratchDir dir;
    ASSERT_EQ(::mkdir("lists", 0755), 0);
    ASSERT_EQ(::mkdir("my mail", 0755), 0);
    write_file("lists/zasktag.ini", "Bob\r\non\r\n25\r\n");
    write_file("lists/tag.lin", "The modem sings\r\n");
    write_file("my mail/golded.msg",
               "\x01MSGID: 2:250/17 5f3a9c21\r\nHello Sam,\r\n\r\n--- GoldED+/W32\r\n * Origin: Here (2:250/17)\r\n");
    testing_support::TmuxSession tmux{dir.path() + "/lists", script("zasktag", "--message '..\\my mail\\golded.msg'")};
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]", kStart)) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]", kStep)) << tmux.screen();
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("lists/done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("lists/status"), "0\n");
    EXPECT_EQ(read_file("my mail/golded.msg"),
              "\x01MSGID: 2:250/17 5f3a9c21\r\nHello Sam,\r\n\r\n... The modem sings\r\n"
              "___ Bob's ZaskTag v1.01+ for timEd\r\n--- GoldED+/W32\r\n * Origin: Here (2:250/17)\r\n");
    EXPECT_FALSE(testing_support::file_exists("my mail/golded.$$$"));
}

// In a console whose code page is 866, without ZASK_CODEPAGE: a CP866 list named in Cyrillic
// on the command line, its lines in Cyrillic on the screen, a Cyrillic search typed in small
// letters that finds its capital, and the line's bytes in the message.
TEST(ZaskTagUnderWine, TheConsolesCodePage866) {
    testing_support::ScratchDir dir;
    write_file("zasktag.ini", "Bob\r\noff\r\n25\r\n");
    // Кот в сапогах (Puss in Boots), in 866, in a list named кот.lin.
    const std::string cat = "\x8A\xAE\xE2 \xA2 \xE1\xA0\xAF\xAE\xA3\xA0\xE5";
    write_file("\u043A\u043E\u0442.lin", "A dog's life\r\n" + cat + "\r\nCats\r\n");
    write_file("timed.msg", "Hi\r--- \r * Origin: x\r");
    std::string program = "Z:" + std::string(ZASK_WINDOWS_BIN) + "/zasktag.exe";
    for (char& c : program)
        if (c == '/') c = '\\';
    const std::string command = testing_support::shell_quote(ZASK_WINE_RUN) + " " + testing_support::shell_quote(ZASK_WINE_PREFIX) +
                                " cmd.exe /c " + testing_support::shell_quote("chcp 866 > nul & " + program + " \u043A\u043E\u0442.lin") +
                                "; echo $? > status; : > done; exec sleep 600";
    testing_support::TmuxSession tmux{dir.path(), command};
    ASSERT_TRUE(tmux.started());

    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]", kStart)) << tmux.screen();
    EXPECT_EQ(row(tmux, 6), ruler());
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Enter a search string for a random match", kStep)) << tmux.screen();
    tmux.type("\u043A\u043E\u0442");
    ASSERT_TRUE(tmux.wait_for_text("\u2500\u25BA \u043A\u043E\u0442", kStep)) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]", kStep)) << tmux.screen();
    // The banner's guillemets are the PC's in every code page.
    EXPECT_EQ(row(tmux, 3).substr(0, 6), "\u00bb\u00bb\u00bb");
    EXPECT_NE(tmux.screen().find("... \u041A\u043E\u0442 \u0432 \u0441\u0430\u043F\u043E\u0433\u0430\u0445"), std::string::npos)
        << tmux.screen();
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("timed.msg"), "\x01TAG: ZaskTag v1.01+\r\nHi\r... " + cat + "\r\n--- \r * Origin: x\r\n");
}

// A completely random origin text (either of the two), an address by number, and the
// message with the new origin line in the place of the old one.
TEST(ZaskLineUnderWine, RandomPickToTheRewrittenMessage) {
    testing_support::ScratchDir dir;
    write_file("zaskline.lin", "Sunny Side\r\nQuiet Corner\r\n");
    write_file("zaskline.add", "2:250/1\r\n2:250/2\r\n");
    write_file("timed.msg", "Hello\r--- \r * Origin: Old (1:1/1)\r");
    testing_support::TmuxSession tmux{dir.path(), script("zaskline")};
    ASSERT_TRUE(tmux.started());

    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]", kStart)) << tmux.screen();
    EXPECT_EQ(row(tmux, 2), "  Completely random origin line");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Choose a number", kStep)) << tmux.screen();
    EXPECT_NE(tmux.screen().find(" 1 - 2:250/1"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.screen().find(" 2 - 2:250/2"), std::string::npos) << tmux.screen();
    tmux.type("2");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]", kStep)) << tmux.screen();
    const bool sunny = tmux.screen().find(" * Origin: Sunny Side (2:250/2)") != std::string::npos;
    const bool quiet = tmux.screen().find(" * Origin: Quiet Corner (2:250/2)") != std::string::npos;
    ASSERT_TRUE(sunny != quiet) << tmux.screen();
    tmux.type("y");
    tmux.keys({"Enter"});

    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("timed.msg"), std::string("Hello\r--- \r * Origin: ") + (sunny ? "Sunny Side" : "Quiet Corner") +
                                          " (2:250/2)\r\n");
    EXPECT_FALSE(testing_support::file_exists("timed.$$$"));
}

// Every editing key of the prompt, and the three answers in zasktag.ini.
TEST(ZaskcfgUnderWine, EditedAnswersInTheSettings) {
    testing_support::ScratchDir dir;
    testing_support::TmuxSession tmux{dir.path(), script("zaskcfg")};
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("What is your name?", kStart)) << tmux.screen();
    tmux.type("wrong");
    tmux.keys({"Escape"});
    tmux.type("xJoe Blxow");
    tmux.keys({"Left", "Left", "BSpace"});
    tmux.bytes("\x1b[H");  // Home
    tmux.keys({"DC"});
    tmux.bytes("\x1b[F");  // End
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Do you want Zasktag to insert a brag line", kStep)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("\u2500\u25ba Joe Blow"), std::string::npos) << tmux.screen();
    tmux.type("yes");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("How many lines per screen do you want?", kStep)) << tmux.screen();
    tmux.type("20");
    tmux.keys({"Enter"});
    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("zasktag.ini"), "Joe Blow\r\non\r\n20\r\n");
    EXPECT_NE(tmux.screen().find("Config file ZASKTAG.INI created"), std::string::npos) << tmux.screen();
}

// Ctrl+C at a prompt: *Break*, and the program ends with the file as far as it was written.
// A console of 80x24, the size most terminals open at: the screen's rows 1-24, no notice,
// and the program works in full.
TEST(ZaskTagUnderWine, WorksInAConsoleOf80x24) {
    testing_support::ScratchDir dir;
    write_file("zasktag.ini", "Bob\r\non\r\n25\r\n");
    write_file("tag.lin", "The modem sings\r\n");
    write_file("timed.msg", "Hello\r--- \r * Origin: Here (1:1/1)\r");
    testing_support::TmuxSession tmux{dir.path(), script("zasktag", "tag.lin"), 80, 24};
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]", kStart)) << tmux.screen();
    EXPECT_EQ(row(tmux, 2), "  Completely random tagline");
    EXPECT_EQ(row(tmux, 6), ruler());
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text(" Okay? [y/n]", kStep)) << tmux.screen();
    tmux.type("y");
    tmux.keys({"Enter"});
    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "0\n");
    EXPECT_EQ(read_file("timed.msg"),
              "Hello\r... The modem sings\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Here (1:1/1)\r\n");
}

TEST(ZaskcfgUnderWine, CtrlCAtTheFirstQuestionWritesNoFile) {
    testing_support::ScratchDir dir;
    testing_support::TmuxSession tmux{dir.path(), script("zaskcfg")};
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("What is your name?", kStart)) << tmux.screen();
    tmux.type("Jo");
    ASSERT_TRUE(tmux.wait_for_text("Jo", kStep)) << tmux.screen();
    tmux.keys({"C-c"});
    ASSERT_TRUE(testing_support::wait_for_file("done", kStart)) << tmux.screen();
    EXPECT_EQ(read_file("status"), "130\n");
    EXPECT_FALSE(testing_support::file_exists("zasktag.ini"));
    EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
    EXPECT_NE(tmux.screen().find("Jo*Break*"), std::string::npos) << tmux.screen();
}

}  // namespace
