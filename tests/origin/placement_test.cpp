// The origin line in the message: timed.msg before and after, byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "tests/origin/zaskline_fixture.h"
#include "tests/picker/messages.h"

namespace zaskline_test {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

const std::string kNew = " * Origin: Text (1:2/3)";
// What goes at the end of a message that has no origin line of its own.
const std::string kAppended = "\n\r\r\n--- \r\n" + kNew + "\r\n";

struct ZaskLinePlacement : ZaskLineRun {
    void SetUp() override {
        write_file("zaskline.lin", list_of({"Text"}));
        write_file("zaskline.add", list_of({"1:2/3"}));
    }
    // Picks "Text" and "1:2/3" from the lists and says yes.
    bool pick_and_confirm() {
        keys = std::make_unique<Keys>();
        choose(4);
        answer({"1", "1", "y"});
        return run();
    }
};

struct MessageCase {
    const char* name;
    std::string before;
    std::string after;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineMessages : public ZaskLinePlacement, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ZaskLineMessages, GetTheNewOriginLine) {
    write_file("timed.msg", GetParam().before);
    ASSERT_TRUE(pick_and_confirm());
    EXPECT_EQ(read_file("timed.msg"), GetParam().after);
    EXPECT_FALSE(file_exists("timed.$$$"));
    // Nothing of the rewrite shows: the confirmation stays on the screen.
    EXPECT_EQ(text(1, 1), kNew + "\n");
    EXPECT_EQ(screen().foreground(), 7);
    EXPECT_EQ(screen().background(), 0);
}

const std::string kLong(6000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ZaskLineMessages,
    ::testing::Values(
        MessageCase{"TearAndOriginLineEndTheMessage", "Hi\rthere\r--- \r * Origin: Old (9:9/9)\r",
                    "Hi\rthere\r--- \r" + kNew + "\r\n"},
        MessageCase{"LinesAfterTheTearAndOriginLineStay", "Hi\r--- \r * Origin: Old\rQuoted\rMore\r",
                    "Hi\r--- \r" + kNew + "\r\nQuoted\rMore\r"},
        MessageCase{"FinalOriginLineIsReplaced", "Hi\r * Origin: Old\r", "Hi\r" + kNew + "\r\n"},
        MessageCase{"FinalOriginLineWithoutLineEnd", "Hi\r * Origin: Old", "Hi\r" + kNew + "\r\n"},
        MessageCase{"OriginLineFollowedByOneLineKeepsThatLine", "Hi\r * Origin: Old\rBye\r",
                    "Hi\r * Origin: Old\r" + kNew + "\r\nBye\r\n"},
        MessageCase{"OriginLineFollowedByAnEmptyLine", "Hi\r * Origin: Old\r\r",
                    "Hi\r * Origin: Old\r" + kNew + "\r\n"},
        MessageCase{"QuotedOriginLineInTheBody", "Hi\r * Origin: Quoted\rBody\rEnd\r",
                    "Hi\r * Origin: Quoted\rBody\r\nEnd\r" + kAppended},
        MessageCase{"EmptyMessage", "", kAppended},
        MessageCase{"CtrlZAtTheStart", "\x1aold", kAppended},
        MessageCase{"LastTextLineStays", "Hi\rBye\r", "Hi\rBye\r" + kAppended},
        MessageCase{"LastLineWithoutLineEndGetsCr", "Hi\rBye", "Hi\rBye\r" + kAppended},
        MessageCase{"CtrlZEndsTheMessage", "Hi\rBye\x1a--- \r * Origin: Gone\r", "Hi\rBye\r" + kAppended},
        MessageCase{"FinalTearLineGivesWayToTheNewOne", "Hi\r---\r", "Hi\r" + kAppended},
        MessageCase{"TearLineFollowedByTheLastLine", "Hi\r--- \rBye\r", "Hi\r--- \rBye\r\n" + kAppended},
        MessageCase{"SeparatorRowOfDashes", "Hi\r----------\rText\rBye\r", "Hi\r----------\rText\r\nBye\r" + kAppended},
        // CR LF ends a line as a CR alone does; the LF stays with its line.
        MessageCase{"CrLfTearAndOriginLast", "Hi\r\n--- \r\n * Origin: Old\r\n", "Hi\r\n--- \r\n" + kNew + "\r\n"},
        MessageCase{"CrLfTearLineFirst", "--- \r\n * Origin: Old\r\n", "--- \r\n" + kNew + "\r\n"},
        MessageCase{"CrLfLinesAfterTearAndOriginStay", "Hi\r\n--- \r\n * Origin: Old\r\n> quoted\r\nmore\r\n",
                    "Hi\r\n--- \r\n" + kNew + "\r\n> quoted\r\nmore\r\n"},
        MessageCase{"CrLfFinalTearLineGivesWay", "Hi\r\n--- \r\n", "Hi\r\n" + kAppended},
        MessageCase{"CrLfFinalOriginLine", "Hi\r\n * Origin: Old\r\n", "Hi\r\n" + kNew + "\r\n"},
        MessageCase{"CrLfOriginLineBeforeTheLastLine", "Hi\r\n * Origin: Old\r\nBye\r\n",
                    "Hi\r\n * Origin: Old\r\n" + kNew + "\r\nBye\r\n"},
        MessageCase{"CrLfFinalTextLine", "Hi\r\nBye\r\n", "Hi\r\nBye\r\n" + kAppended},
        MessageCase{"MixedLineEnds", "Hi\r\nthere\r--- \r\n * Origin: Old\r", "Hi\r\nthere\r--- \r\n" + kNew + "\r\n"},
        // A LF that follows no CR ends no line.
        MessageCase{"LfAloneEndsNoLine", "Hi\n--- \r * Origin: Old\r", "Hi\n--- \r" + kNew + "\r\n"},
        MessageCase{"LoneLfAfterAClosingOrigin", "Hi\r * Origin: Old\r\n\n",
                    "Hi\r * Origin: Old\r\n" + kNew + "\r\n\n\r\n"},
        // One timEd message through both pickers, in either order.
        MessageCase{"TimEdMessage", messages::kTimEd, messages::kOriginPlaced},
        MessageCase{"AfterZaskTag", messages::kTagged, messages::kBoth},
        MessageCase{"LineLongerThan5000Bytes", "Hi\r" + kLong + "\r--- \r * Origin: Old\r",
                    "Hi\r" + kLong + "\r--- \r" + kNew + "\r\n"},
        // The appended tear line and origin line are found again: the origin line is replaced.
        MessageCase{"SecondRunAfterAnAppend", "Hi\r" + kAppended, "Hi\r" + kAppended},
        MessageCase{"SecondRunAfterAnAppendToAnotherOrigin", "Hi\r\n\r\r\n--- \r\n * Origin: Other (9:9/9)\r\n",
                    "Hi\r" + kAppended}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZaskLinePlacement, SecondRunReplacesItsOwnOriginLine) {
    write_file("timed.msg", "Hi\r--- \r * Origin: Old\r");
    ASSERT_TRUE(pick_and_confirm());
    write_file("zaskline.lin", list_of({"Other"}));
    ASSERT_TRUE(pick_and_confirm());
    EXPECT_EQ(read_file("timed.msg"), "Hi\r--- \r * Origin: Other (1:2/3)\r\n");
}

TEST_F(ZaskLinePlacement, KeepsThePermissionBits) {
    write_file("timed.msg", "Hi\r");
    ASSERT_EQ(::chmod("timed.msg", 0640), 0);
    ASSERT_TRUE(pick_and_confirm());
    struct stat st {};
    ASSERT_EQ(::stat("timed.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file("timed.msg"), "Hi\r" + kAppended);
}

// Each failure shows the error screen after the answer, and timed.msg stays as it was.
struct FailureCase {
    const char* name;
    std::function<void()> arrange;
    bool copy_in_the_way = false;  // a folder of that name, not the program's copy
    unsigned long long size_limit = 0;  // no file may grow past it (0: no limit)
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineRewriteFailures : public ZaskLinePlacement, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZaskLineRewriteFailures, ShowTheErrorScreenAndLeaveTheMessage) {
    write_file("timed.msg", "Hi\r--- \r * Origin: Old\r");
    GetParam().arrange();
    const std::string before = file_exists("timed.msg") ? read_file("timed.msg") : "(none)";
    std::optional<testing_support::FileSizeLimit> limit;
    if (GetParam().size_limit > 0) limit.emplace(GetParam().size_limit);
    ASSERT_TRUE(pick_and_confirm());
    limit.reset();
    EXPECT_EQ(file_exists("timed.msg") ? read_file("timed.msg") : "(none)", before);
    EXPECT_EQ(file_exists("timed.$$$"), GetParam().copy_in_the_way);
    // Right below the answer " Okay? [y/n] y".
    EXPECT_EQ(text(5, 7), " Okay? [y/n] y\n" + kErrorFirst + "\n" + kErrorSecond + "\n");
    EXPECT_GE(keys->slept(), 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrite, ZaskLineRewriteFailures,
    ::testing::Values(FailureCase{"MessageMissing", [] { ::unlink("timed.msg"); }},
                      FailureCase{"CopyCannotBeCreated", [] { ::mkdir("timed.$$$", 0755); }, true},
                      // A message that may not be deleted is not replaced either.
                      FailureCase{"MessageIsReadOnly", [] { ASSERT_EQ(::chmod("timed.msg", 0444), 0); }},
                      // The copy cannot be written whole.
                      FailureCase{"WriteFails", [] {}, false, 8}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZaskLinePlacement, ErrorLeftByTheAddressListShowsAtTheMessageOpening) {
    write_file("timed.msg", "Hi\r");
    write_file("zaskline.add", list_of({"1:1/1", "2:2/2"}));
    choose(4);
    answer({"1", "2", "y"});
    // The address list loses its second line just before the number is taken.
    keys->before_key(4, [] { write_file("zaskline.add", list_of({"1:1/1"})); });
    ASSERT_TRUE(run());
    // The last line read stands as the address.
    EXPECT_EQ(text(1, 1), " * Origin: Text (1:1/1)\n");
    EXPECT_EQ(text(6, 7), kErrorFirst + "\n" + kErrorSecond + "\n");
    EXPECT_EQ(read_file("timed.msg"), "Hi\r");
}

}  // namespace
}  // namespace zaskline_test
