// What confirming a tagline makes of timed.msg.
#include <sys/stat.h>
#include <unistd.h>

#include "picker/message.h"
#include "tests/picker/messages.h"
#include "tests/tagline/zasktag_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

const std::string kTag = "... Tag\r\n";
const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd\r\n";
const std::string kKludge = "\x01TAG: ZaskTag v1.01+\r\n";
const std::string kLong(6000, 'L');
const std::string kFull(4999, 'F');  // with its CR a line of exactly 5000 bytes
const std::string kHuge(3 * picker::kHeldBytes, 'H');  // far more than the scanner holds

struct RewriteCase {
    const char* name;
    bool brag;
    std::string message;
    std::string written;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

struct Rewrite : ZaskTagRun {
    // Confirms the one tagline "Tag" in mode 1.
    // `then`: keys after the confirmation (for an error screen).
    bool confirm(const std::string& message, bool brag, const std::string& then = "") {
        write_file("timed.msg", message);
        return confirm_as_it_is(brag, then);
    }
    bool confirm_as_it_is(bool brag, const std::string& then = "") {
        write_file("zasktag.ini", ini("Bob", brag ? "on" : "off"));
        write_file("tag.lin", list_of({"Tag"}));
        keys.keys({K::enter});
        keys.type("y");
        if (!then.empty()) keys.keys({then});
        return run();
    }
};

class RewriteTable : public Rewrite, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTable, WritesTheNewMessage) {
    const RewriteCase& c = GetParam();
    ASSERT_TRUE(confirm(c.message, c.brag));
    EXPECT_EQ(read_file("timed.msg"), c.written);
    EXPECT_FALSE(file_exists("timed.$$$"));
    // Nothing was shown: the confirmation stays on the screen, the colours are grey on black.
    EXPECT_EQ(text(8, 8), " Okay? [y/n] y\n");
    EXPECT_EQ(screen().foreground(), 7);
    EXPECT_EQ(screen().background(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RewriteTable,
    ::testing::Values(
        // The tagline goes in front of a tear line followed by the origin line.
        RewriteCase{"TearAndOriginLast", true, "Hi\rthere\r--- \r * Origin: x (1:2/3)\r",
                    "Hi\rthere\r" + kTag + kBrag + "--- \r * Origin: x (1:2/3)\r\n"},
        RewriteCase{"BragOffWritesTheKludgeLine", false, "Hi\r--- \r * Origin: x\r",
                    kKludge + "Hi\r" + kTag + "--- \r * Origin: x\r\n"},
        RewriteCase{"FirstLineXcHasNoKludgeLine", false, "xc: a\r--- \r * Origin: x\r",
                    "xc: a\r" + kTag + "--- \r * Origin: x\r\n"},
        RewriteCase{"CapitalXcGetsTheKludgeLine", false, "XC: a\r--- \r * Origin: x\r",
                    kKludge + "XC: a\r" + kTag + "--- \r * Origin: x\r\n"},
        RewriteCase{"BragOnIgnoresXc", true, "Hi\r--- \r * Origin: x\r", "Hi\r" + kTag + kBrag + "--- \r * Origin: x\r\n"},
        RewriteCase{"RestAfterTearAndOriginIsKept", true, "Hi\r---\r * Origin: x\r\r> quoted\rmore",
                    "Hi\r" + kTag + kBrag + "---\r * Origin: x\r\n\r> quoted\rmore"},
        RewriteCase{"OriginLastWithoutTearLine", true, "Hi\r * Origin: x\r", "Hi\r" + kTag + kBrag + " * Origin: x\r"},
        RewriteCase{"OriginLastWithoutLineEnd", true, "Hi\r * Origin: x", "Hi\r" + kTag + kBrag + " * Origin: x\r"},
        RewriteCase{"OriginLastEndingInLf", true, "Hi\r * Origin: x\n", "Hi\r" + kTag + kBrag + " * Origin: x\r"},
        RewriteCase{"LineAfterAClosingOriginIsKept", true, "Hi\r * Origin: x\rSeenBy\r",
                    "Hi\r" + kTag + kBrag + "\r\n\r\n * Origin: x\rSeenBy\r\n"},
        // A LF after a closing origin line that belongs to no CR LF is a last line like any other.
        RewriteCase{"LoneLfAfterAClosingOrigin", true, "Hi\r * Origin: x\r\n\n",
                    "Hi\r" + kTag + kBrag + "\r\n\r\n * Origin: x\r\n\n\r\n"},
        RewriteCase{"EmptyLineAfterAClosingOrigin", true, "Hi\r * Origin: x\r\r", "Hi\r" + kTag + kBrag + "\r\n\r\n * Origin: x\r"},
        RewriteCase{"QuotedOriginIsCopied", true, "> * Origin: q\r * Origin: q\rsaid\rmy text\r",
                    "> * Origin: q\r * Origin: q\rsaid\r\nmy text\r" + kTag + kBrag},
        RewriteCase{"DashesThenAnOrdinaryLine", true, "-----\rtext\rend\r", "-----\rtext\r\nend\r" + kTag + kBrag},
        RewriteCase{"FinalLineIsKept", true, "Hello\rBye\r", "Hello\rBye\r" + kTag + kBrag},
        RewriteCase{"FinalLineWithoutLineEndGetsCr", true, "Hello\rBye", "Hello\rBye\r" + kTag + kBrag},
        RewriteCase{"FinalTearLineFollowsTheTagline", true, "Hello\r--- \r", "Hello\r" + kTag + kBrag + "--- \r"},
        RewriteCase{"FinalTearLineWithoutLineEnd", false, "Hello\r---", kKludge + "Hello\r" + kTag + "---\r"},
        RewriteCase{"EmptyMessageBragOff", false, "", kKludge + kTag},
        RewriteCase{"EmptyMessageBragOn", true, "", kTag + kBrag},
        RewriteCase{"CtrlZFirstIsEmpty", false, "\x1a" "Hi\r", kKludge + kTag},
        RewriteCase{"CtrlZEndsTheMessage", true, "Hi\rthere\x1a--- \r * Origin: x\r", "Hi\rthere\r" + kTag + kBrag},
        // CR LF ends a line as a CR alone does; the LF stays with its line.
        RewriteCase{"CrLfTearAndOriginLast", true, "Hi\r\n--- \r\n * Origin: x\r\n",
                    "Hi\r\n" + kTag + kBrag + "--- \r\n * Origin: x\r\n"},
        RewriteCase{"CrLfLinesAfterTearAndOriginAreKept", false, "Hi\r\n--- \r\n * Origin: x\r\n> quoted\r\nmore\r\n",
                    kKludge + "Hi\r\n" + kTag + "--- \r\n * Origin: x\r\n> quoted\r\nmore\r\n"},
        RewriteCase{"CrLfFinalTearLine", true, "Hi\r\n--- \r\n", "Hi\r\n" + kTag + kBrag + "--- \r\n"},
        RewriteCase{"CrLfFinalOriginLine", true, "Hi\r\n * Origin: x\r\n", "Hi\r\n" + kTag + kBrag + " * Origin: x\r\n"},
        RewriteCase{"CrLfOriginLineBeforeTheLastLine", true, "Hi\r\n * Origin: x\r\nBye\r\n",
                    "Hi\r\n" + kTag + kBrag + "\r\n\r\n * Origin: x\r\nBye\r\n"},
        RewriteCase{"CrLfFinalTextLine", true, "Hi\r\nBye\r\n", "Hi\r\nBye\r\n" + kTag + kBrag},
        RewriteCase{"MixedLineEnds", true, "Hi\r\nthere\r--- \r\n * Origin: x\r",
                    "Hi\r\nthere\r" + kTag + kBrag + "--- \r\n * Origin: x\r\n"},
        // A LF that follows no CR ends no line.
        RewriteCase{"LfAloneEndsNoLine", true, "Hi\n--- \r * Origin: x\r", "Hi\n--- \r" + kTag + kBrag + " * Origin: x\r"},
        // One timEd message through both pickers, in either order, and twice through ZaskTag.
        RewriteCase{"TimEdMessage", true, messages::kTimEd, messages::kTagged},
        RewriteCase{"AfterZaskLine", true, messages::kOriginPlaced, messages::kBoth},
        RewriteCase{"OnItsOwnResult", true, messages::kTagged,
                    messages::kBody + kTag + kBrag + kTag + kBrag + messages::kTear + messages::kOldOrigin + "\n"},
        RewriteCase{"LongLineIsCopiedUnchanged", true, "Hi\r" + kLong + "\r--- \r * Origin: x\r",
                    "Hi\r" + kLong + "\r" + kTag + kBrag + "--- \r * Origin: x\r\n"},
        RewriteCase{"LineOfExactly5000Bytes", true, kFull + "\r--- \r * Origin: x\r",
                    kFull + "\r" + kTag + kBrag + "--- \r * Origin: x\r\n"},
        RewriteCase{"HugeFinalOriginLine", true, "Hi\r * Origin: " + kHuge + "\r", "Hi\r" + kTag + kBrag + " * Origin: " + kHuge + "\r"},
        RewriteCase{"HugeFinalOriginLineWithoutCr", true, "Hi\r * Origin: " + kHuge,
                    "Hi\r" + kTag + kBrag + " * Origin: " + kHuge + "\r"},
        RewriteCase{"HugeFinalOriginLineEndedByCrLf", true, "Hi\r * Origin: " + kHuge + "\r\n",
                    "Hi\r" + kTag + kBrag + " * Origin: " + kHuge + "\r\n"},
        RewriteCase{"HugeFinalOriginLineEndedByLf", true, "Hi\r * Origin: " + kHuge + "\n",
                    "Hi\r" + kTag + kBrag + " * Origin: " + kHuge + "\r"},
        RewriteCase{"HugeFirstLineBeginningXc", false, "xc:" + kHuge + "\r--- \r * Origin: x\r",
                    "xc:" + kHuge + "\r" + kTag + "--- \r * Origin: x\r\n"},
        RewriteCase{"ControlBytesAreCopied", true, std::string("\x01" "AREA:X\r\0a\x07\r", 12),
                    std::string("\x01" "AREA:X\r\0a\x07\r", 12) + kTag + kBrag}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Rewrite, SecondRunAddsASecondTagline) {
    ASSERT_TRUE(confirm("Hi\r--- \r * Origin: x\r", false));
    ASSERT_TRUE(confirm(read_file("timed.msg"), false));
    // The second run finds the tear line again and puts its tagline right above it.
    EXPECT_EQ(read_file("timed.msg"), kKludge + kKludge + "Hi\r" + kTag + kTag + "--- \r * Origin: x\r\n");
}

TEST_F(Rewrite, ReplacedMessageKeepsItsPermissions) {
    write_file("timed.msg", "Hi\r");
    ASSERT_EQ(::chmod("timed.msg", 0604), 0);
    ASSERT_TRUE(confirm(read_file("timed.msg"), true));
    struct stat st {};
    ASSERT_EQ(::stat("timed.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(read_file("timed.msg"), "Hi\r" + kTag + kBrag);
}

const std::string kMessage = "Hi\r--- \r * Origin: x\r";

std::string list_error() {
    return " Error reading timEd's text files\n (any key to end ZaskTag)\n";
}

// A write to timed.$$$ that fails (past a limit on the size of files) leaves the message
// as it was.
TEST_F(Rewrite, FailedWriteKeepsTheMessageAndRemovesTheCopy) {
    for (const std::string& message : {kMessage, std::string(200000, 'x') + "\r" + kMessage}) {
        SCOPED_TRACE(message.size());
        testing_support::ScratchDir inner;
        write_file("timed.msg", message);
        // The settings and the list, written next, are smaller.
        const testing_support::FileSizeLimit limit(16);
        ASSERT_TRUE(confirm_as_it_is(true, "x"));
        EXPECT_EQ(text(1, 2), list_error());
        EXPECT_EQ(read_file("timed.msg"), message);
        EXPECT_FALSE(file_exists("timed.$$$"));
        EXPECT_EQ(keys.keys_left(), 0u);
    }
}

// A message that cannot be read (reading the process's own memory at 0 fails; the copy
// cannot be made beside it either) is left as it is, and no copy stays behind.
TEST_F(Rewrite, FailedReadKeepsTheMessageAndRemovesTheCopy) {
    ASSERT_EQ(::symlink("/proc/self/mem", "timed.msg"), 0);
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_FALSE(file_exists("timed.$$$"));
    char target[64] = {};
    ASSERT_GT(::readlink("timed.msg", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/proc/self/mem");
}

TEST_F(Rewrite, MissingMessageShowsTheListErrorScreen) {
    for (const bool brag : {false, true}) {
        SCOPED_TRACE(brag);
        testing_support::ScratchDir inner;
        write_file("zasktag.ini", ini("Bob", brag ? "on" : "off"));
        write_file("tag.lin", list_of({"Tag"}));
        keys.keys({K::enter});
        keys.type("y");
        keys.keys({"x"});
        ASSERT_TRUE(run());
        EXPECT_EQ(text(1, 2), list_error());
        EXPECT_FALSE(file_exists("timed.msg"));
        EXPECT_FALSE(file_exists("timed.$$$"));
    }
}

// A message without write permission may not be deleted, so it is not replaced either:
// the list error screen says that nothing went in, and no copy is left.
TEST_F(Rewrite, ReadOnlyMessageShowsTheListErrorScreen) {
    write_file("timed.msg", kMessage);
    ASSERT_EQ(::chmod("timed.msg", 0444), 0);
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_EQ(read_file("timed.msg"), kMessage);
    EXPECT_FALSE(file_exists("timed.$$$"));
    EXPECT_EQ(keys.keys_left(), 0u);
}

}  // namespace
