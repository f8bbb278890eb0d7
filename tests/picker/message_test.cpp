// The message scanner and the safe replacement of timed.msg.
#include <gtest/gtest.h>

#include <vector>

#include "picker/message.h"
#include "support.h"
#include "tests/picker/message_fixture.h"

namespace {

using message_test::Fixture;
using message_test::Recorder;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

struct ScanCase {
    const char* name;
    std::string message;
    std::vector<std::string> seen;
    std::string copied;  // the new timed.msg
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class Scanner : public Fixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scanner, HandsEachLineToOneAction) {
    const ScanCase& c = GetParam();
    write_file("timed.msg", c.message);
    Recorder recorder;
    EXPECT_EQ(copy_with(recorder), picker::Replacement::replaced);
    EXPECT_EQ(recorder.seen, c.seen);
    EXPECT_EQ(read_file("timed.msg"), c.copied);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Scanner,
    ::testing::Values(
        ScanCase{"EmptyMessageIsAnEmptyFinalLine", "", {"final "}, ""},
        ScanCase{"CtrlZFirstIsAnEmptyMessage", "\x1a" "a\r", {"final "}, ""},
        ScanCase{"LastCrEndsTheFinalLine", "a\rb\r", {"final b\r"}, "a\rb\r"},
        ScanCase{"CtrlZEndsTheMessage", "a\rb\x1a" "c\r", {"final b"}, "a\rb"},
        ScanCase{"NulBytesAreKept", std::string("a\0b\rc", 5), {"final c"}, std::string("a\0b\rc", 5)},
        ScanCase{"TearLineReadsTheNextLine", "---\rnext\rlast", {"tear ---\r+next", "final last"},
                 "---\rnext\r\nlast"},
        ScanCase{"TwoHyphensAreNoTearLine", "--\rlast", {"final last"}, "--\rlast"},
        ScanCase{"OriginLineBeforeTheLastLine", " * Origin: x\rlast\r", {"origin  * Origin: x\r+last (end)", "final "},
                 " * Origin: x\rlast\r\n"},
        ScanCase{"OriginWithoutColonIsOther", " * Origin\rx", {"final x"}, " * Origin\rx"},
        ScanCase{"SmallOIsNoOrigin", " * origin: x\ry", {"final y"}, " * origin: x\ry"},
        // A CR and the LF right after it end a line together; the line after a tear line
        // is read whole, its CR LF with it.
        ScanCase{"CrLfEndsALine", "a\r\n---\r\nb\r\nc", {"tear ---\r\n+b", "final c"}, "a\r\n---\r\nb\r\nc"},
        ScanCase{"CrLfEndsTheFinalLine", "a\r\nb\r\n", {"final b\r\n"}, "a\r\nb\r\n"},
        ScanCase{"CrLfTearLineLast", "a\r\n---\r\n", {"final ---\r\n"}, "a\r\n---\r\n"},
        ScanCase{"CrLfOriginLineLast", "a\r\n * Origin: o\r\n", {"final  * Origin: o\r\n"}, "a\r\n * Origin: o\r\n"},
        // Only one LF belongs to the CR: the next one ends an empty line.
        ScanCase{"OnlyOneLfBelongsToTheCr", "a\r\n\n---\rb", {"tear ---\r+b (end)", "final "}, "a\r\n\n---\rb\r\n"},
        // A LF alone ends a line; in a message whose first line end is a LF alone, the
        // lines written end with a LF alone too.
        ScanCase{"LfAloneEndsALine", "a\n---\rb\n", {"tear ---\r+b (end)", "final "}, "a\n---\rb\n"},
        ScanCase{"LfMessage", "a\n---\nb\nc\n", {"tear ---\n+b", "final c\n"}, "a\n---\nb\nc\n"},
        ScanCase{"LfMessageOriginLast", "a\n---\n * Origin: o", {"tear ---\n+ * Origin: o (end)", "final "},
                 "a\n---\n * Origin: o\n"},
        // The first line end decides: a CR LF message with a LF alone further on.
        ScanCase{"CrLfMessageWithALfAlone", "a\r\nb\n---\nc", {"tear ---\n+c (end)", "final "}, "a\r\nb\n---\nc\r\n"},
        // The line after a tear line is read as a list line is: LF CR ends two lines there.
        ScanCase{"LineAfterATearLineIsReadAsAListLine", "---\r\n\n\r * Origin: o\r",
                 {"tear ---\r\n+", "final  * Origin: o\r"}, "---\r\n\r\n\r * Origin: o\r"},
        ScanCase{"OtherLinesUpToATearLine", "a\rb\rc\r---\rd\r", {"tear ---\r+d (end)", "final "},
                 "a\rb\rc\r---\rd\r\n"},
        // No piece of a long line counts as a line of its own.
        ScanCase{"LongLineIsOneLine", "x" + std::string(6000, '-') + "\r---\r * Origin: o\r",
                 {"tear ---\r+ * Origin: o (end)", "final "}, "x" + std::string(6000, '-') + "\r---\r * Origin: o\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Lines far longer than the scanner keeps in memory, of every kind, and the line read whole
// after a tear or origin line: each is classed by its first bytes and copied in pieces from
// the message, byte for byte (the line read whole without its NULs, ended by CR LF).
TEST_F(Fixture, LongLinesOfEveryKindAreCopiedWhole) {
    const std::size_t n = 3 * picker::kHeldBytes + 17;
    const std::string x(n, 'x');
    std::string text;  // with NULs, to be read whole
    while (text.size() < n) text += std::string("ab\0cd", 5);
    std::string read_whole;
    for (const char c : text)
        if (c != '\0') read_whole += c;
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> kinds;
        std::string copied;
    };
    const std::vector<Case> cases = {
        {"Other", x + "\r---\r * Origin: o\r", {"tear", "final"}, x + "\r---\r * Origin: o\r\n"},
        {"Tear", "---" + x + "\rnext\rlast", {"tear", "final"}, "---" + x + "\rnext\r\nlast"},
        {"Origin", " * Origin: " + x + "\rnext\rmore\r", {"origin", "final"}, " * Origin: " + x + "\rnext\r\nmore\r"},
        {"ReadWholeAfterATear", "---\r" + text + "\rlast\r", {"tear", "final"}, "---\r" + read_whole + "\r\nlast\r"},
        {"ReadWholeOriginAfterATear", "---\r * Origin: " + x + "\r", {"tear", "final"}, "---\r * Origin: " + x + "\r\n"},
        {"FinalWithoutCr", "a\r" + x, {"final"}, "a\r" + x},
        {"FinalWithCr", "a\r" + x + "\r", {"final"}, "a\r" + x + "\r"},
        {"FinalWithCrLf", "a\r" + x + "\r\n", {"final"}, "a\r" + x + "\r\n"},
        {"OriginWithCrLf", "---\r\n * Origin: " + x + "\r\nmore", {"tear", "final"}, "---\r\n * Origin: " + x + "\r\nmore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("timed.msg", c.message);
        Recorder recorder;
        EXPECT_EQ(copy_with(recorder), picker::Replacement::replaced);
        std::vector<std::string> kinds;
        for (const std::string& seen : recorder.seen) kinds.push_back(seen.substr(0, seen.find(' ')));
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_TRUE(read_file("timed.msg") == c.copied);
        EXPECT_FALSE(file_exists("timed.$$$"));
    }
}

// Many buffers' worth of lines of every length, some beginning like a tear or an origin
// line, with NUL, LF and other control bytes: every byte comes out as it went in.
TEST_F(Fixture, BigMessageIsCopiedByteForByte) {
    std::string message;
    for (int n = 0; message.size() < 400000; ++n) {
        std::string line(static_cast<std::size_t>(n * 37 % 301), static_cast<char>('a' + n % 26));
        if (n % 7 == 0) line.insert(0, "-");
        if (n % 11 == 0) line.insert(0, " ");
        if (n % 13 == 0 && !line.empty()) line[line.size() / 2] = '\0';
        if (n % 17 == 0) line += "\n\x07";
        message += line + "\r";
    }
    message += "last words";
    // Also with a Ctrl-Z a few buffers in: nothing from it on is copied.
    for (const std::size_t cut : {message.size(), std::size_t{300001}}) {
        SCOPED_TRACE(cut);
        const std::string whole = message.substr(0, cut) + (cut < message.size() ? "\x1a" + message.substr(cut) : "");
        write_file("timed.msg", whole);
        Recorder recorder;
        EXPECT_EQ(copy_with(recorder), picker::Replacement::replaced);
        EXPECT_EQ(read_file("timed.msg"), message.substr(0, cut));
        const std::size_t last_cr = message.rfind('\r', cut - 1);
        EXPECT_EQ(recorder.seen.back(), "final " + message.substr(last_cr + 1, cut - last_cr - 1));
    }
}

TEST_F(Fixture, EndScanDropsTheRestAndCopyRestKeepsIt) {
    const std::string message = "t\r---\r * Origin: o\rafter\r\nmore";
    for (const auto next : {picker::Next::end_scan, picker::Next::copy_rest}) {
        SCOPED_TRACE(next == picker::Next::end_scan ? "end_scan" : "copy_rest");
        write_file("timed.msg", message);
        Recorder recorder(next);
        EXPECT_EQ(copy_with(recorder), picker::Replacement::replaced);
        const std::string head = "t\r---\r * Origin: o\r\n";
        EXPECT_EQ(read_file("timed.msg"), next == picker::Next::end_scan ? head : head + "after\r\nmore");
        EXPECT_EQ(recorder.seen, std::vector<std::string>{"tear ---\r+ * Origin: o"});
    }
}

// A message that may not be deleted is not replaced either; no copy is made.
TEST_F(Fixture, ReadOnlyMessageStaysAndNoCopyIsLeft) {
    write_file("timed.msg", "a\rb\r");
    testing_support::make_read_only("timed.msg");
    Recorder recorder;
    EXPECT_EQ(copy_with(recorder), picker::Replacement::failed);
    EXPECT_EQ(read_file("timed.msg"), "a\rb\r");
    EXPECT_FALSE(file_exists("timed.$$$"));
    EXPECT_EQ(con.error_number(), console::kPathFileAccessError);
}

}  // namespace
