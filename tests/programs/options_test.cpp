// --help and --version of the real programs: answered on standard output before anything
// else, even without a terminal, and no file touched; any other command line keeps its
// meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "tmux.h"

namespace {

using testing_support::run_command;

const std::vector<std::string> kPrograms = {"zasktag", "zaskline", "zaskcfg"};

std::string program_path(const std::string& name) { return std::string(ZASK_BIN_DIR) + "/" + name; }

// The folder as the programs would find it in use; the options must leave it as it is.
void put_files() {
    // These bytes, and the three file names, are spelt out again in the checks of both tests that
    // call this, so a change here has to be made there too.
    testing_support::write_file("zasktag.ini", "Sam Sample\r\non\r\n25\r\n");
    testing_support::write_file("tag.lin", "A tagline\r\n");
    testing_support::write_file("timed.msg", "Hello\r---\r * Origin: Here (1:2/3)\r");
}

// Directory iteration comes in no fixed order, so the names are sorted to compare equal to a
// literal list. It reads the current folder, which a live ScratchDir has to have set.
std::vector<std::string> folder_listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Options, HelpAndVersionWithoutATerminal) {
    for (const auto& program : kPrograms) {
        for (const std::string option : {"--help", "-h", "--version", "-V"}) {
            // A new folder for each of the twelve runs, so that a file left behind by one cannot
            // show up in the listing of the next.
            testing_support::ScratchDir dir;
            put_files();
            const auto result = run_command({program_path(program), option});
            const std::string what = program + " " + option;
            EXPECT_EQ(result.status, 0) << what;
            EXPECT_EQ(result.err, "") << what;
            if (option == "--version" || option == "-V") {
                // The whole output is compared, so one extra line or a missing line end fails;
                // ZASK_VERSION is joined in as a string literal.
                EXPECT_EQ(result.out, program + " (zask) " ZASK_VERSION "\nCopyright (c) 2026 the zask developers; MIT licence.\n")
                    << what;
            } else {
                // Either form of the first line will do, with or without a LIST argument; the line
                // end is part of both, so nothing else may follow on that line.
                EXPECT_TRUE(result.out.starts_with("Usage: " + program + "\n") ||
                            result.out.starts_with("Usage: " + program + " [LIST]\n"))
                    << what << ": " << result.out;
                EXPECT_TRUE(result.out.ends_with("The manual: man " + program + "\n")) << what;
                EXPECT_NE(result.out.find("-h, --help"), std::string::npos) << what;
                EXPECT_NE(result.out.find("-V, --version"), std::string::npos) << what;
                EXPECT_NE(result.out.find(program == "zaskline" ? "zaskline.add" : "zasktag.ini"), std::string::npos)
                    << what;
            }
            // The listing must match exactly, in sorted order: a file created, removed or renamed
            // by the run fails here.
            EXPECT_EQ(folder_listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
            EXPECT_EQ(testing_support::read_file("zasktag.ini"), "Sam Sample\r\non\r\n25\r\n") << what;
            EXPECT_EQ(testing_support::read_file("timed.msg"), "Hello\r---\r * Origin: Here (1:2/3)\r") << what;
        }
    }
}

// Only the whole command line is an option: anything else is a list name (or ignored), so
// without a terminal the program refuses as always.
TEST(Options, OtherCommandLinesKeepTheirMeaning) {
    // Each case is a near miss: a word after the option, a longer word, the wrong case (twice),
    // two short options in one, and an option that is not the first word.
    const std::vector<std::vector<std::string>> lines = {
        {"--help", "extra"}, {"--helpme"}, {"-v"}, {"--Version"}, {"-hV"}, {"list.lin", "--version"}};
    for (const auto& program : kPrograms) {
        for (const auto& line : lines) {
            testing_support::ScratchDir dir;
            put_files();
            std::vector<std::string> argv = {program_path(program)};
            argv.insert(argv.end(), line.begin(), line.end());
            const auto result = run_command(argv);
            const std::string what = program + " " + line.front();
            // An option taken by mistake would end with status 0 and text on standard output;
            // status 1 with the terminal message shows that the words were not answered as one.
            EXPECT_EQ(result.status, 1) << what;
            EXPECT_EQ(result.out, "") << what;
            EXPECT_EQ(result.err, program + ": standard input and output must be a terminal\n") << what;
            EXPECT_EQ(testing_support::read_file("zasktag.ini"), "Sam Sample\r\non\r\n25\r\n") << what;
        }
    }
}

// A picker's --message without a file name is refused before the terminal is looked at;
// with one, the program goes on to look for the terminal as always.
TEST(Options, MessageNeedsAFileName) {
    struct Line {
        std::vector<std::string> words;
        bool refused;
    };
    const std::vector<Line> lines = {{{"--message"}, true},         {{"-m"}, true},
                                     {{"--message="}, true},        {{"--message", ""}, true},
                                     {{"--message", "x.msg"}, false}, {{"-m", "x.msg", "tag.lin"}, false},
                                     {{"--message=x.msg"}, false}};
    for (const std::string program : {"zasktag", "zaskline"}) {
        for (const auto& line : lines) {
            testing_support::ScratchDir dir;
            put_files();
            std::vector<std::string> argv = {program_path(program)};
            argv.insert(argv.end(), line.words.begin(), line.words.end());
            const auto result = run_command(argv);
            const std::string what = program + " " + line.words.front();
            EXPECT_EQ(result.status, 1) << what;
            EXPECT_EQ(result.out, "") << what;
            EXPECT_EQ(result.err, program + (line.refused ? ": --message needs the name of the message file\n"
                                                          : ": standard input and output must be a terminal\n"))
                << what;
            EXPECT_EQ(folder_listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
        }
    }
}

// --help names the setting of the code page and every value it takes.
TEST(Options, HelpNamesTheCodePageSetting) {
    for (const auto& program : kPrograms) {
        const auto result = run_command({program_path(program), "--help"});
        EXPECT_EQ(result.status, 0) << program;
        EXPECT_NE(result.out.find("\nEnvironment:\n  ZASK_CODEPAGE  the code page of the screen, the keys and the files: 437,\n"
                                  "                 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865,\n"
                                  "                 866, 869, 1125 (the default: 437)\n\nThe manual: man " + program + "\n"),
                  std::string::npos)
            << result.out;
    }
}

TEST(Options, AFailedWriteIsAnError) {
    for (const auto& program : kPrograms) {
        for (const std::string option : {"--help", "--version"}) {
            // Opening /dev/full succeeds and writing to it fails with "no space left", which may
            // surface only when buffered output is flushed. The shell is there for the
            // redirection, and exec puts the program in its place, so the status is the program's
            // own.
            const auto result =
                run_command({"sh", "-c", "exec " + testing_support::shell_quote(program_path(program)) + " " + option +
                                             " >/dev/full"});
            EXPECT_EQ(result.status, 1) << program << " " << option;
            EXPECT_EQ(result.err, program + ": cannot write to standard output\n") << program << " " << option;
        }
    }
}

}  // namespace
