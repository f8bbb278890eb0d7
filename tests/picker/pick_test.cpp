// The random match of both pickers: a table of a fixed size whatever the number of matches,
// every match still within reach of the fetch, one dot for each line it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "picker/pick.h"
#include "support.h"

namespace {

using testing_support::write_file;

struct PickTest : ::testing::Test {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    void SetUp() override { con.install_error_trap(); }

    // The numbers of the lines of list.txt that contain the text, by the plain rule.
    std::vector<long> matching(const std::string& text, std::vector<std::string>* lines = nullptr) {
        std::vector<long> found;
        std::string line;
        con.open_read("list.txt", 1);
        for (long number = 1; !con.at_end(1); ++number) {
            con.read_line(1, line);
            if (lines != nullptr) lines->push_back(line);
            if (console::find_text(console::lower_case(line), text) > 0) found.push_back(number);
        }
        con.close_file(1);
        return found;
    }
    void search(const picker::SearchText& wanted, picker::MatchTable& table) {
        std::string line;
        long counter = 1;
        con.open_read("list.txt", 1);
        picker::search_list(con, 1, line, counter, &wanted, table);
        con.close_file(1);
    }
    long fetch(picker::MatchTable::Place place, const picker::SearchText& wanted, std::string& line, bool dots) {
        con.open_read("list.txt", 1);
        const long number = picker::fetch_match(con, 1, place, wanted, line, dots);
        con.close_file(1);
        return number;
    }
    // The dots on the screen since it was cleared, and whether all of them are brown.
    long dots(bool& brown) const {
        long count = 0;
        brown = true;
        for (int row = 1; row <= console::kRows; ++row)
            for (int column = 1; column <= console::kColumns; ++column)
                if (con.screen().cell(row, column).byte == '.') {
                    ++count;
                    brown = brown && testing_support::colours(con.screen(), row, column) == "6/0";
                }
        return count;
    }
};

// Far more matches than the table's 5000 places, some of them in lines that the buffer
// search leaves to read_line (a NUL, a lone LF): each one, drawn, is the line fetched.
TEST_F(PickTest, EveryMatchOfManyThousandsCanBePicked) {
    std::string list;
    for (int n = 1; n <= 14000; ++n) {
        if (n % 7 == 3) list += "no match here";
        else if (n % 97 == 0) list += std::string("a Wom\0bat", 9);
        else if (n % 89 == 0) list += "WOMBAT\nand a lone LF";
        else list += (n % 2 == 0 ? "Wombat " : "wOmBaT ") + std::to_string(n);
        list += "\r\n";
    }
    write_file("list.txt", list);
    std::vector<std::string> lines;
    const std::vector<long> want = matching("wombat", &lines);
    ASSERT_GT(want.size(), 10000u);

    const picker::SearchText wanted("wombat");
    picker::MatchTable table;
    search(wanted, table);
    ASSERT_EQ(table.count(), static_cast<long>(want.size()));
    for (long k = 1; k <= table.count(); ++k) {
        std::string line = "kept";
        const long number = fetch(table.place(k), wanted, line, false);
        ASSERT_EQ(number, want[static_cast<std::size_t>(k - 1)]) << "match " << k;
        ASSERT_EQ(line, lines[static_cast<std::size_t>(number - 1)]) << "match " << k;
    }
    EXPECT_EQ(con.error_number(), 0);
}

// In a table of four places every match but a few is found again from a kept one; the
// dots are one for each line read, up to the match and no further.
TEST_F(PickTest, OneDotForEachLineReadUpToTheMatch) {
    std::string list;
    for (int n = 1; n <= 60; ++n) list += (n % 3 == 0 ? "x" : "a match ") + std::to_string(n) + "\r\n";
    write_file("list.txt", list);
    const std::vector<long> want = matching("match");
    const picker::SearchText wanted("match");
    picker::MatchTable table(4);
    search(wanted, table);
    ASSERT_EQ(table.count(), 40);
    ASSERT_GT(table.place(40).further, 0);
    for (long k = 1; k <= table.count(); ++k) {
        con.clear_screen();
        std::string line;
        const long number = fetch(table.place(k), wanted, line, true);
        bool brown = false;
        EXPECT_EQ(number, want[static_cast<std::size_t>(k - 1)]) << "match " << k;
        EXPECT_EQ(dots(brown), number) << "match " << k;
        EXPECT_TRUE(brown);
        EXPECT_EQ(line, "a match " + std::to_string(number));
    }
}

// The list changes between the search and the fetch: the fetch ends, one dot for each line
// it read, on the match it finds there, on the last line when the matches ran out, or where
// the list ran out before the kept line, as a fetch by number does.
TEST_F(PickTest, AListChangedBetweenTheReadsEndsTheFetchWhereItEnds) {
    std::string list;
    for (int n = 1; n <= 60; ++n) list += "match " + std::to_string(n) + "\r\n";
    write_file("list.txt", list);
    const picker::SearchText wanted("match");
    picker::MatchTable table(4);
    search(wanted, table);
    const picker::MatchTable::Place place = table.place(59);
    ASSERT_GT(place.further, 2);

    struct Case {
        const char* name;
        std::string list;
        long number;       // the line fetched
        std::string line;  // and its text
        int error;
    };
    std::string fewer;
    for (int n = 1; n <= 60; ++n) fewer += (n <= place.line ? "match " : "gone ") + std::to_string(n) + "\r\n";
    std::string shifted = "match 0\r\n" + list;
    std::string shorter;
    for (int n = 1; n < place.line / 2; ++n) shorter += "match " + std::to_string(n) + "\r\n";
    const std::vector<Case> cases = {
        {"FewerMatches", fewer, 60, "gone 60", 0},
        {"ALineMoreInFront", shifted, place.line + place.further, "match " + std::to_string(place.line + place.further - 1), 0},
        {"ShorterThanTheKeptLine", shorter, place.line, "match " + std::to_string(place.line / 2 - 1), 62},
        {"Emptied", "", place.line, "kept", 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("list.txt", c.list);
        con.set_error_number(0);
        con.clear_screen();
        std::string line = "kept";
        EXPECT_EQ(fetch(place, wanted, line, true), c.number);
        EXPECT_EQ(line, c.line);
        bool brown = false;
        EXPECT_EQ(dots(brown), c.number);
        EXPECT_EQ(con.error_number(), c.error);
    }
}

}  // namespace
