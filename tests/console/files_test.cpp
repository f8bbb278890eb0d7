// Text files on channels: the line rules, the end of a file, writing, and the error numbers
// that real failures give.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "tests/console/files_fixture.h"

namespace {

using console::Console;
using files_test::FilesTest;
using testing_support::read_file;
using testing_support::write_file;

TEST_F(FilesTest, ReadLineRules) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"CrLf", "a\r\nb", "a|b|"},
        {"LoneLfEndsALine", "a\nb\r\n", "a|b|"},
        {"LfCrIsTwoLineEnds", "a\n\rb\rc", "a||b|c|"},
        {"LfCrCr", "a\n\r\rb", "a|||b|"},
        {"CrLfLfIsAnEmptyLine", "a\r\n\nb", "a||b|"},
        {"LfAfterANulAfterACrIsAlone", std::string("a\r\0\nb", 5), "a||b|"},
        {"LoneCr", "a\rb\r", "a|b|"},
        {"CrCrIsAnEmptyLine", "a\r\rb", "a||b|"},
        {"NulDropped", std::string("a\0b\r\n", 5), "ab|"},
        {"CtrlZEnds", "a\r\n\x1aXYZ\r\n", "a|"},
        {"CtrlZInsideALine", "ab\x1a" "cd", "ab|"},
        {"LfOnlyFile", "one\ntwo\nthree\n", "one|two|three|"},
        {"LfOnlyFileWithoutLastEnd", "one\ntwo", "one|two|"},
        {"EmptyFile", "", ""},
        {"CtrlZFirst", "\x1a" "abc", ""},
        {"LastLineWithoutEnd", "x\r\ny", "x|y|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.bytes), c.lines);
    }
}

TEST_F(FilesTest, LongLinesAcrossTheBufferAreWhole) {
    // Two such lines with their ends make a file of 400004 bytes, so a line has to be put together
    // from several reads of the buffer, with nothing lost where they meet.
    const std::string big(200000, 'q');
    EXPECT_EQ(lines_of(big + "\r\n" + big + "\r" + "\n"), big + "|" + big + "|");
}

TEST_F(FilesTest, ReadingPastTheEndFailsWith62AndKeepsTheVariable) {
    write_file("e.txt", "");
    con.open_read("e.txt", 1);
    EXPECT_TRUE(con.at_end(1));
    std::string line = "kept";
    EXPECT_FALSE(con.read_line(1, line));
    EXPECT_EQ(con.error_number(), 62);
    EXPECT_EQ(line, "kept");
    con.close_file(1);
}

TEST_F(FilesTest, AtEndIsTrueAfterTheLastLineWithOrWithoutItsLineEnd) {
    // In the first case the LF must be consumed together with its CR. If it were left behind,
    // at_end would still be false and a further line would seem to follow.
    for (const std::string bytes : {"a\r\n", "a"}) {
        write_file("l.txt", bytes);
        con.open_read("l.txt", 1);
        std::string line;
        EXPECT_FALSE(con.at_end(1));
        con.read_line(1, line);
        EXPECT_TRUE(con.at_end(1));
        con.close_file(1);
    }
}

TEST_F(FilesTest, WritingAndEmptying) {
    con.open_write("out.txt", 2);
    // Only write_line adds CR LF. The "ab" therefore shares a line with "cd", and the empty line
    // is a bare CR LF.
    con.write_text(2, "ab");
    con.write_line(2, "cd");
    con.write_line(2, "");
    con.close_file(2);
    EXPECT_EQ(read_file("out.txt"), "abcd\r\n\r\n");
    // Opening for writing empties the file even when nothing is written before the close.
    con.open_write("out.txt", 2);
    con.close_file(2);
    EXPECT_EQ(read_file("out.txt"), "");
    EXPECT_EQ(con.error_number(), 0);
}

// Writes below, at and above the sizes the channel's buffer works with, and syncs in between
// (a sync writes out a buffer that is only partly filled): every byte reaches the file once,
// in order.
TEST_F(FilesTest, WritesAroundSyncsKeepEveryByteOnce) {
    // Zero can serve as the mark because no step writes zero bytes.
    constexpr std::size_t kSync = 0;  // a step that syncs instead of writing
    struct Case {
        const char* name;
        std::vector<std::size_t> steps;  // bytes written, or kSync
    };
    // The sizes lie around powers of two: 262143 and 262145 are one below and one above 262144,
    // and together they make 524288.
    const std::vector<Case> cases = {
        {"WriteAfterASyncOfAPartBuffer", {10, kSync, 70000}},
        {"BigWriteAfterASyncOfAPartBuffer", {10, kSync, 600000}},
        {"SyncOfAnEmptyBuffer", {kSync, 65536, kSync, 1}},
        {"UpToABoundaryAfterASync", {262143, kSync, 262145}},
        {"SyncsBetweenSmallAndBigWrites", {1, kSync, 1, kSync, 262144, kSync, 3, 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        con.open_write("out.txt", 2);
        std::string want;
        for (const std::size_t step : c.steps) {
            if (step == kSync) {
                EXPECT_TRUE(con.sync_file(2));
                continue;
            }
            std::string piece(step, '\0');
            // The letters run on from piece to piece in a cycle of 23, so after a first piece of
            // 10 bytes the next begins with 'k'. As 23 divides no power of two, a lost or doubled
            // block shows: 65536 bytes would shift the letters by 9.
            for (std::size_t i = 0; i < step; ++i) piece[i] = static_cast<char>('a' + (want.size() + i) % 23);
            con.write_text(2, piece);
            want += piece;
        }
        con.close_file(2);
        EXPECT_EQ(con.error_number(), 0);
        const std::string got = read_file("out.txt");
        EXPECT_EQ(got.size(), want.size());
        // Compared as a plain truth value, so that a mismatch does not print hundreds of thousands
        // of bytes.
        EXPECT_TRUE(got == want);
    }
}

TEST_F(FilesTest, CloseOfAClosedChannelIsNoError) {
    con.close_file(7);
    EXPECT_EQ(con.error_number(), 0);
}

TEST_F(FilesTest, ErrorNumbersFromRealFailures) {
    write_file("exists.txt", "x");
    write_file("ro.txt", "x");
    testing_support::make_read_only("ro.txt");
    std::filesystem::create_directory("folder");
    struct Case {
        const char* name;
        std::function<void()> op;
        int error;
    };
    std::string line;
    const std::vector<Case> cases = {
        {"MissingFile", [&] { con.open_read("missing.txt", 1); }, 53},
        {"MissingFolder", [&] { con.open_read("nowhere/x.txt", 1); }, 76},
        {"ReadOnlyForWriting", [&] { con.open_write("ro.txt", 1); }, 75},
        {"FolderForReading", [&] { con.open_read("folder", 1); }, 75},
        {"FolderForWriting", [&] { con.open_write("folder", 1); }, 75},
        {"EmptyName", [&] { con.open_read("", 1); }, 52},
        {"ChannelOutOfRange", [&] { con.open_read("exists.txt", 256); }, 52},
        {"ChannelNotOpen", [&] { con.read_line(9, line); }, 52},
        {"CharOfOutOfRange", [&] { con.char_of(256); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con.set_error_number(0);
        c.op();
        EXPECT_EQ(con.error_number(), c.error);
        EXPECT_FALSE(con.channel_open(1));
    }
    EXPECT_EQ(read_file("exists.txt"), "x");
    EXPECT_EQ(read_file("ro.txt"), "x");
}

TEST_F(FilesTest, OpenFilesAreGuarded) {
    write_file("a.txt", "x");
    con.open_read("a.txt", 1);
    con.open_read("a.txt", 3);  // reading on several channels is fine
    EXPECT_EQ(con.error_number(), 0);
    con.open_read("a.txt", 1);
    EXPECT_EQ(con.error_number(), 55);
    con.set_error_number(0);
    con.open_write("a.txt", 2);
    EXPECT_EQ(con.error_number(), 55);
    EXPECT_EQ(read_file("a.txt"), "x");
    std::string line;
    con.open_write("w.txt", 2);
    con.set_error_number(0);
    con.read_line(2, line);
    EXPECT_EQ(con.error_number(), 54);
    con.set_error_number(0);
    con.write_text(1, "no");
    EXPECT_EQ(con.error_number(), 54);
}

TEST_F(FilesTest, NamesInAnotherCaseAreFound) {
    write_file("TAG.LIN", "first\r\n");
    con.open_read("tag.lin", 1);
    std::string line;
    ASSERT_TRUE(con.read_line(1, line));
    EXPECT_EQ(line, "first");
    con.close_file(1);
    con.open_write("tag.lin", 1);
    con.write_line(1, "second");
    con.close_file(1);
    EXPECT_EQ(read_file("TAG.LIN"), "second\r\n");
    // No second file came beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TAG.LIN"});
}

TEST_F(FilesTest, WithoutATrapAFailureEndsWithTheReport) {
    console::HeadlessBackend script;
    Console untrapped{script, "ZASKCFG", ""};
    // This leaves the cursor in the middle of row 1, which shows that the report begins on a row
    // of its own.
    untrapped.print_text("abc");
    EXPECT_THROW(untrapped.open_read("missing.txt", 1), console::ProgramEnd);
    const std::string row = untrapped.screen().row_text(2);
    EXPECT_EQ(row.substr(0, 44), "File not found in module ZASKCFG  at address");
    // The address itself is not compared, only its shape: a blank at 44, four characters, a colon
    // at 49, four more, and then blanks to the end of the row.
    EXPECT_TRUE(row[44] == ' ' && row[49] == ':' && row.find_first_not_of(' ', 54) == std::string::npos) << row;
    EXPECT_EQ(untrapped.screen().row(), 3);
}

}  // namespace
