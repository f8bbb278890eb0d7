// Files read and written in bulk: count_lines, read_lines and read_line on
// files of many buffers give the lines the rules of the PC text file give, on every path of
// the byte scans, and big and small writes mixed keep every byte in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/scan.h"
#include "random.h"
#include "support.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

// The lines read_line gives, taken byte by byte: Ctrl-Z ends the file, NUL is dropped, a
// line ends at a CR (a LF right after it goes with it) or at a LF alone.
std::vector<std::string> model_lines(std::string_view bytes) {
    if (const auto z = bytes.find('\x1a'); z != std::string_view::npos) bytes = bytes.substr(0, z);
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::string line;
        while (i < bytes.size()) {
            const char c = bytes[i++];
            if (c == '\0') continue;
            if (c == '\n') break;
            if (c == '\r') {
                if (i < bytes.size() && bytes[i] == '\n') ++i;
                break;
            }
            line += c;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string letters(testing_support::TestRandom& random, std::size_t size) {
    std::string out;
    for (std::size_t k = 0; k < size; ++k) out += static_cast<char>('a' + random.below(26));
    return out;
}

// About 300 KB of lines: several buffers of the console's reading (64 KiB), with line ends
// falling everywhere in them.
std::string many_lines(std::uint32_t seed, const std::vector<std::string>& ends, std::size_t size = 300000) {
    testing_support::TestRandom random(seed);
    std::string out;
    while (out.size() < size) out += letters(random, random.below(150)) + ends[random.below(static_cast<std::uint32_t>(ends.size()))];
    return out;
}

// A CR as the last byte of each 64 KiB, its LF the first of the next.
std::string split_line_ends() {
    std::string out;
    for (int k = 1; k <= 4; ++k) {
        out += std::string(static_cast<std::size_t>(k) * 65536 - 1 - out.size(), 'x');
        out += "\r\n";
    }
    return out + "end";
}

struct Case {
    const char* name;
    std::string bytes;
};

std::vector<Case> cases() {
    std::string odd_middle = many_lines(3, {"\r\n"}, 100000);
    odd_middle += std::string("a\0b\r\n", 5) + "lone\nlf\r\n" + many_lines(4, {"\r\n"}, 200000);
    std::string ctrl_z = many_lines(5, {"\r\n"}) + "\x1a" + many_lines(6, {"\r\n"}, 1000);
    std::string long_lines = many_lines(7, {"\r\n"}, 50000) + std::string(150000, 'q') + "\r\n" +
                             many_lines(8, {"\r"}, 50000) + std::string(70000, 'w');
    return {
        {"CrLf", many_lines(1, {"\r\n"})},
        {"CrOnly", many_lines(2, {"\r"})},
        {"MixedEnds", many_lines(9, {"\r\n", "\r", "\r\r", "\r\n\r\n"})},
        {"OddBytesEverywhere", many_lines(10, {"\r\n", "\r", "\n", std::string("\0\r", 2), "\n\r", "\n\r\r", "\r\n\n"})},
        {"OddBytesInTheMiddle", odd_middle},
        {"NulHereAndThere", many_lines(15, {"\r\n", "\r\n", "\r\n", std::string("\0\r\n", 3)})},
        {"LoneLfHereAndThere", many_lines(16, {"\r\n", "\r\n", "\r\n", "\n"})},
        {"LfCrHereAndThere", many_lines(17, {"\r\n", "\r\n", "\r\n", "\n\r"})},
        {"CtrlZAfterManyLines", ctrl_z},
        {"LongLines", long_lines},
        {"LineEndsSplitAcrossBuffers", split_line_ends()},
        {"LastLineWithoutEnd", many_lines(11, {"\r\n"}) + "no end"},
        {"EndsWithCr", many_lines(12, {"\r"}) + "\r"},
        {"EmptyFile", ""},
        {"OnlyLineEnds", std::string(200000, '\r')},
    };
}

struct BulkTest : ::testing::Test {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    void SetUp() override { con.install_error_trap(); }
};

TEST_F(BulkTest, EveryWayOfReadingGivesTheLinesOfTheRules) {
    for (const console::ScanPath path : testing_support::scan_paths()) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(console::scan_path_name(path));
            SCOPED_TRACE(c.name);
            console::Console reader{keys, "TEST", "", path};
            reader.install_error_trap();
            write_file("list.txt", c.bytes);
            const std::vector<std::string> want = model_lines(c.bytes);

            reader.open_read("list.txt", 1);
            std::vector<std::string> got;
            std::string line;
            while (!reader.at_end(1)) {
                ASSERT_TRUE(reader.read_line(1, line));
                got.push_back(line);
            }
            reader.close_file(1);
            EXPECT_EQ(got, want);

            reader.open_read("list.txt", 1);
            line = "kept";
            EXPECT_EQ(reader.count_lines(1, line), static_cast<long>(want.size()));
            EXPECT_EQ(line, want.empty() ? "kept" : want.back());
            reader.close_file(1);

            // A row of dots at a time, as the pickers fetch a line.
            for (const long chunk : {1L, 37L, 80L, 5000L}) {
                SCOPED_TRACE(chunk);
                reader.open_read("list.txt", 1);
                long taken = 0;
                while (taken + chunk <= static_cast<long>(want.size())) {
                    reader.read_lines(1, chunk, line);
                    taken += chunk;
                    ASSERT_EQ(line, want[static_cast<std::size_t>(taken - 1)]);
                }
                reader.close_file(1);
            }
            EXPECT_EQ(reader.error_number(), 0);

            // Past the end: the last line read stays, and the failure is recorded.
            reader.open_read("list.txt", 1);
            line = "kept";
            reader.read_lines(1, static_cast<long>(want.size()) + 5, line);
            EXPECT_EQ(line, want.empty() ? "kept" : want.back());
            EXPECT_EQ(reader.error_number(), 62);
            reader.close_file(1);
        }
    }
}

// The whole lines that plain_lines shows, taken with skip_bytes, and read_line after them
// give the lines of the rules; each CR of a view is one line.
TEST_F(BulkTest, PlainLinesTakenWholeGiveTheLinesOfTheRules) {
    for (const console::ScanPath path : testing_support::scan_paths()) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(console::scan_path_name(path));
            SCOPED_TRACE(c.name);
            console::Console reader{keys, "TEST", "", path};
            reader.install_error_trap();
            write_file("list.txt", c.bytes);
            const std::vector<std::string> want = model_lines(c.bytes);
            reader.open_read("list.txt", 1);
            std::vector<std::string> got;
            long viewed = 0;
            std::string line;
            while (!reader.at_end(1)) {
                const std::string_view lines = reader.plain_lines(1);
                ASSERT_EQ(reader.plain_line_count(1), static_cast<long>(console::portable::count_crs(lines)));
                for (std::size_t at = 0; at < lines.size();) {
                    const std::size_t cr = lines.find('\r', at);
                    ASSERT_NE(cr, std::string_view::npos) << "a view that does not end with a line end";
                    got.emplace_back(lines.substr(at, cr - at));
                    at = cr + 1 + (cr + 1 < lines.size() && lines[cr + 1] == '\n' ? 1 : 0);
                    ++viewed;
                }
                reader.skip_bytes(1, lines.size());
                ASSERT_TRUE(reader.read_line(1, line));
                got.push_back(line);
            }
            reader.close_file(1);
            EXPECT_EQ(got, want);
            // Plain lists are taken in views, not a line at a time.
            if (std::string_view(c.name) == "CrLf") {
                EXPECT_GT(viewed, static_cast<long>(want.size()) * 9 / 10);
            }
        }
    }
}

// The scans many bytes at a time, on each path there is, find what the plain loops find,
// wherever the bytes stand: in short texts of a few odd bytes, and in long ones where the
// counts in the lanes run over many rounds.
TEST(ByteScans, AgreeWithTheScansAByteAtATime) {
    const std::string bytes = std::string("ab\r\n\x1a", 5) + '\0';
    for (const console::ScanPath path : testing_support::scan_paths()) {
        SCOPED_TRACE(console::scan_path_name(path));
        testing_support::TestRandom random(31);
        for (int round = 0; round < 20000; ++round) {
            const bool long_one = round % 500 == 0;
            std::string text(long_one ? 100000 + random.below(100000) : random.below(300), long_one ? '\r' : 'x');
            const std::uint32_t odd = long_one ? 20000 : 1 + random.below(40);
            for (char& c : text)
                if (random.below(odd) == 0) c = bytes[random.below(static_cast<std::uint32_t>(bytes.size()))];
            const std::size_t from = text.empty() ? 0 : random.below(static_cast<std::uint32_t>(text.size()));
            const std::string_view view = std::string_view(text).substr(long_one ? from % 64 : from);
            const console::LineBreaker fast = console::first_line_breaker(view, true, path);
            const console::LineBreaker plain = console::portable::first_line_breaker(view);
            ASSERT_EQ(fast.at, plain.at) << round;
            ASSERT_EQ(fast.crs_before, plain.crs_before) << round;
            ASSERT_EQ(console::first_line_breaker(view, false, path).at, plain.at) << round;
            const std::size_t crs = console::portable::count_crs(view);
            ASSERT_EQ(console::count_crs(view, path), crs) << round;
            if (long_one) {
                ASSERT_GT(crs, 90000u);
            }
            const std::size_t n = 1 + random.below(8);
            std::size_t want = view.size() + 1;
            for (std::size_t i = 0, seen = 0; i < view.size(); ++i)
                if (view[i] == '\r' && ++seen == n) {
                    want = i + 1 < view.size() && view[i + 1] == '\n' ? i + 2 : i + 1;
                    break;
                }
            ASSERT_EQ(console::after_nth_line_end(view, n, path), want) << round;
            const std::size_t start = view.empty() ? 0 : random.below(static_cast<std::uint32_t>(view.size()));
            ASSERT_EQ(console::find_either(view, '\r', 'b', start, path), console::portable::find_either(view, '\r', 'b', start)) << round;
            ASSERT_EQ(console::find_either(view, '\x1a', '\0', start, path), console::portable::find_either(view, '\x1a', '\0', start)) << round;
            ASSERT_EQ(console::find_line_stop(view.substr(start), path), console::portable::find_line_stop(view.substr(start))) << round;
        }
    }
    // The portable scans themselves: NUL, a LF not after a CR, a LF at the start, Ctrl-Z.
    EXPECT_EQ(console::portable::first_line_breaker("ab\r\ncd").at, 6u);
    EXPECT_EQ(console::portable::first_line_breaker("ab\r\ncd").crs_before, 1u);
    EXPECT_EQ(console::portable::first_line_breaker("ab\ncd").at, 2u);
    EXPECT_EQ(console::portable::first_line_breaker("\nab").at, 0u);
    EXPECT_EQ(console::portable::first_line_breaker(std::string_view("ab\0", 3)).at, 2u);
    EXPECT_EQ(console::portable::first_line_breaker("a\rb\r\x1a\r").at, 4u);
    EXPECT_EQ(console::portable::first_line_breaker("a\rb\r\x1a\r").crs_before, 2u);
    EXPECT_EQ(console::portable::find_line_stop("abc\x1a\r"), 3u);
    EXPECT_EQ(console::portable::find_line_stop(std::string_view("ab\0\n", 4)), 2u);
    EXPECT_EQ(console::portable::find_line_stop("abc"), 3u);
}

TEST_F(BulkTest, ALfLeftByReadThroughEndsTheNextLine) {
    // A line taken up to its CR alone leaves its LF to the next read, which it ends.
    const std::string rest = "\n\rnext\r\n" + many_lines(14, {"\r\n"}, 1000);
    write_file("m.txt", many_lines(13, {"\r\n"}, 1000) + "tear\r" + rest);
    const std::vector<std::string> want = model_lines(rest);
    for (const long count : {1L, 2L, 10L}) {
        SCOPED_TRACE(count);
        con.open_read("m.txt", 1);
        std::string bytes;
        while (!bytes.ends_with("tear\r")) {
            bytes.clear();
            ASSERT_TRUE(con.read_through(1, '\r', bytes));
        }
        std::string line;
        con.read_lines(1, count, line);
        EXPECT_EQ(line, want[static_cast<std::size_t>(count - 1)]);
        con.close_file(1);
    }
    EXPECT_EQ(want[0], "");
    EXPECT_EQ(want[1], "");
    EXPECT_EQ(want[2], "next");
}

TEST_F(BulkTest, BigAndSmallWritesKeepEveryByteInOrder) {
    testing_support::TestRandom random(21);
    std::string want;
    con.open_write("out.txt", 2);
    for (const std::size_t size : {1u, 70000u, 3u, 200000u, 16383u, 16384u, 65536u, 131072u, 5u, 262144u, 300000u,
                                   2u, 65535u, 262143u, 1u, 40000u, 40000u, 40000u, 7u, 524288u}) {
        const std::string piece = letters(random, size);
        con.write_text(2, piece);
        want += piece;
        con.write_line(2, "line");
        want += "line\r\n";
    }
    EXPECT_TRUE(con.sync_file(2));
    const std::string last = letters(random, 100000) + "tail";
    con.write_text(2, last);
    want += last;
    con.close_file(2);
    EXPECT_EQ(con.error_number(), 0);
    const std::string got = read_file("out.txt");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

}  // namespace
