// A message of many buffers through the scanner: every tear line and origin line reaches
// its action, wherever in the buffers it stands, and every other byte is copied in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picker/message.h"
#include "random.h"
#include "support.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

// Marks what each action was given.
class Marks : public picker::ScanActions {
public:
    picker::Next tear_line(picker::MessageCopy& copy, const picker::MessageLine& line, const picker::FollowingLine& f) override {
        copy.write_text("<T>");
        copy.write_text(line);
        copy.write_text("<F>");
        copy.write_line(f.text);
        return picker::Next::next_line;
    }
    picker::Next origin_line(picker::MessageCopy& copy, const picker::MessageLine& line, const picker::FollowingLine& f) override {
        copy.write_text("<O>");
        copy.write_text(line);
        copy.write_text("<F>");
        copy.write_line(f.text);
        return picker::Next::next_line;
    }
    picker::Next other_line(picker::MessageCopy& copy, const picker::MessageLine& line) override {
        copy.write_text(line);
        return picker::Next::next_line;
    }
    void final_line(picker::MessageCopy& copy, const picker::MessageLine& line) override {
        copy.write_text("<E>");
        copy.write_text(line);
    }
};

// What the scanner makes of a message of lines ended by CR or CR LF (no other LF, no NUL
// or Ctrl-Z), line by line.
std::string expected(const std::string& message) {
    std::string out;
    std::size_t at = 0;
    const auto line_from = [&](std::size_t from) {
        const auto cr = message.find('\r', from);
        if (cr == std::string::npos) return message.size();
        return cr + 1 < message.size() && message[cr + 1] == '\n' ? cr + 2 : cr + 1;
    };
    for (;;) {
        if (at == message.size()) return out + "<E>";
        const std::size_t end = line_from(at);
        const std::string line = message.substr(at, end - at);
        if (end == message.size()) return out + "<E>" + line;
        if (picker::is_tear_line(line) || picker::is_origin_line(line)) {
            const std::size_t next_end = line_from(end);
            std::string following = message.substr(end, next_end - end);
            if (following.ends_with("\r\n")) following.resize(following.size() - 2);
            if (following.ends_with("\r")) following.pop_back();
            out += (picker::is_tear_line(line) ? "<T>" : "<O>") + line + "<F>" + following + "\r\n";
            at = next_end;
        } else {
            out += line;
            at = end;
        }
    }
}

const std::vector<std::string> kLines = {
    "Hello Bob, how is the modem?", " BB> I think it is fine", "- milk", "- bread", "--", "-- ", "-- Ann",
    "---",  "--- timEd 1.10+", "----------", " * Origin: The Bench Board (3:633/267)", " *", " * Orig", " * Origin",
    "",     "-",  " ", "*", "*bold* words", " * not an origin", "A line with -- two dashes and * a star",
    "Words --- with a dash run inside", "x * Origin: inside a line",
};

enum class Ends { cr, crlf, mixed };

std::string message_of(std::uint32_t seed, std::size_t size, bool closing_cr, Ends ends = Ends::cr) {
    testing_support::TestRandom random(seed);
    std::string out;
    while (out.size() < size) {
        const std::size_t pick = random.below(40);
        const bool crlf = ends == Ends::crlf || (ends == Ends::mixed && random.below(2) == 0);
        out += (pick < kLines.size() ? kLines[pick] : "Plain words of an ordinary reply, nothing more") +
               std::string(crlf ? "\r\n" : "\r");
    }
    if (!closing_cr) out += "the last words";
    return out;
}

// A tear line or origin line starting a few bytes before, at and after each 64 KiB (the
// console reads that much at a time), every line ended by `end`: with CR LF, one of them
// follows a CR that ends a buffer and a LF that begins the next.
std::string special_lines_at_the_buffer_edges(const std::string& end) {
    std::string out;
    int k = 0;
    for (const std::string special : {"--- tear", " * Origin: edge (1:2/3)"}) {
        for (int shift = -3; shift <= 3; ++shift) {
            const auto start = static_cast<std::size_t>(++k * 65536 + shift);
            while (out.size() + end.size() < start)
                out += std::string(std::min<std::size_t>(60, start - out.size() - end.size()), 'x') + end;
            if (out.size() < start) out += "\r";
            out += special + end + "after it" + end;
        }
    }
    return out + "done" + end;
}

struct LongMessage : ::testing::Test {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    void SetUp() override { con.install_error_trap(); }

    std::string scan(const std::string& message) {
        write_file("timed.msg", message);
        con.open_read("timed.msg", 1);
        con.open_write("copy.out", 2);
        picker::MessageCopy copy(con);
        Marks marks;
        copy.scan(marks);
        EXPECT_FALSE(copy.failed());
        con.close_file(1);
        con.close_file(2);
        return read_file("copy.out");
    }
};

TEST_F(LongMessage, EveryLineReachesItsAction) {
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"Lines", message_of(1, 300000, true)},
        {"LinesWithoutAClosingCr", message_of(2, 300000, false)},
        {"CrLfLines", message_of(3, 300000, true, Ends::crlf)},
        {"MixedLineEnds", message_of(4, 300000, false, Ends::mixed)},
        {"SpecialLinesAtTheBufferEdges", special_lines_at_the_buffer_edges("\r")},
        {"CrLfSpecialLinesAtTheBufferEdges", special_lines_at_the_buffer_edges("\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string want = expected(c.message);
        ASSERT_GT(want.size(), 200000u);
        EXPECT_TRUE(scan(c.message) == want);
    }
}

}  // namespace
