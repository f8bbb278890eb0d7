// What confirming a tagline makes of timed.msg.
#include "picker/message.h"
#include "tests/picker/messages.h"
#include "tests/tagline/rewrite_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

struct RewriteCase {
    const char* name;
    bool brag;
    std::string message;
    std::string written;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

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
        // The LF after a closing origin line's CR LF ends an empty last line, as a CR would.
        RewriteCase{"LoneLfAfterAClosingOrigin", true, "Hi\r * Origin: x\r\n\n",
                    "Hi\r" + kTag + kBrag + "\r\n\r\n * Origin: x\r\n"},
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
        // A LF alone ends a line; the first line end is a LF alone, so the lines written
        // end with one.
        RewriteCase{"LfAloneEndsALine", true, "Hi\n--- \r * Origin: x\r",
                    "Hi\n" + messages::with_lf(kTag + kBrag) + "--- \r * Origin: x\n"},
        RewriteCase{"LfMessage", true, messages::with_lf(messages::kTimEd), messages::with_lf(messages::kTagged)},
        RewriteCase{"LfMessageBragOff", false, "Hi\n--- \n * Origin: x\n",
                    messages::with_lf(kKludge) + "Hi\n" + messages::with_lf(kTag) + "--- \n * Origin: x\n"},
        RewriteCase{"LfMessageFinalOriginLine", true, "Hi\n * Origin: x",
                    "Hi\n" + messages::with_lf(kTag + kBrag) + " * Origin: x\n"},
        RewriteCase{"LfMessageClosingOriginLine", true, "Hi\n * Origin: x\nBye",
                    "Hi\n" + messages::with_lf(kTag + kBrag) + "\n\n * Origin: x\nBye\n"},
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
