// The origin line in the message: timed.msg before and after, byte for byte.
#include <filesystem>
#include <memory>

#include "tests/origin/placement_fixture.h"
#include "tests/picker/messages.h"

namespace zaskline_test {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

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
        // A LF that follows no CR ends a line; when it is the first line end of the
        // message, the lines written end with a LF alone.
        MessageCase{"LfAloneEndsALine", "Hi\n--- \r * Origin: Old\r", "Hi\n--- \r" + kNew + "\n"},
        MessageCase{"LoneLfAfterAClosingOrigin", "Hi\r * Origin: Old\r\n\n", "Hi\r * Origin: Old\r\n" + kNew + "\r\n"},
        MessageCase{"LfMessage", messages::with_lf(messages::kTimEd), messages::with_lf(messages::kOriginPlaced)},
        MessageCase{"LfMessageAfterZaskTag", messages::with_lf(messages::kTagged), messages::with_lf(messages::kBoth)},
        MessageCase{"LfFinalTextLine", "Hi\nBye", messages::with_lf("Hi\nBye\r" + kAppended)},
        MessageCase{"LfFinalTearLineGivesWay", "Hi\n--- \n", messages::with_lf("Hi\r" + kAppended)},
        MessageCase{"LfSecondRunAfterAnAppend", messages::with_lf("Hi\r" + kAppended), messages::with_lf("Hi\r" + kAppended)},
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

TEST_P(ZaskLineRewriteFailures, ShowTheErrorScreenAndLeaveTheMessage) {
    write_file("timed.msg", "Hi\r--- \r * Origin: Old\r");
    GetParam().arrange();
    const std::string before = file_exists("timed.msg") ? read_file("timed.msg") : "(none)";
    std::shared_ptr<void> in_force = GetParam().in_force ? GetParam().in_force() : nullptr;
    ASSERT_TRUE(pick_and_confirm());
    in_force.reset();
    EXPECT_EQ(file_exists("timed.msg") ? read_file("timed.msg") : "(none)", before);
    EXPECT_EQ(file_exists("timed.$$$"), GetParam().copy_in_the_way);
    // Right below the answer " Okay? [y/n] y".
    EXPECT_EQ(text(5, 7), " Okay? [y/n] y\n" + kErrorFirst + "\n" + kErrorSecond + "\n");
    EXPECT_GE(keys->slept(), 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrite, ZaskLineRewriteFailures,
    ::testing::Values(FailureCase{"MessageMissing", [] { std::filesystem::remove("timed.msg"); }},
                      // A message that may not be deleted is not replaced either.
                      FailureCase{"MessageIsReadOnly", [] { testing_support::make_read_only("timed.msg"); }}),
    [](const auto& p) { return std::string(p.param.name); });

// Anything but a leftover copy under the copy's name stays where it is, and the copy takes
// another name of the same stem.
TEST_F(ZaskLinePlacement, AFolderUnderTheCopysNameStaysAndTheMessageIsReplaced) {
    write_file("timed.msg", "Hi\r--- \r * Origin: Old\r");
    std::filesystem::create_directory("timed.$$$");
    ASSERT_TRUE(pick_and_confirm());
    EXPECT_EQ(read_file("timed.msg"), "Hi\r--- \r * Origin: Text (1:2/3)\r\n");
    EXPECT_TRUE(std::filesystem::is_directory("timed.$$$"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"timed.$$$", "timed.msg", "zaskline.add", "zaskline.lin"}));
}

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
