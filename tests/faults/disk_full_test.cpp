// A copy of the message that cannot be written whole (a limit on the size of files, as a
// full disk would refuse it): the message keeps every byte, no copy stays behind, and the
// error screen says so.
#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;

enum class Limit {
    first_piece,   // the first write of the copy already fails
    old_size,      // everything but the last piece fits
    one_byte_short // only the last byte of the new message is refused
};

struct LimitCase {
    const char* name;
    const Picker* picker;
    Limit limit;
    bool signal_ignored;  // SIGXFSZ ignored by the shell, or at its default (ends the process)
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// About a megabyte of text lines.
std::string long_body() {
    std::string body;
    for (int i = 1; body.size() < (1u << 20); ++i) body += "Line " + std::to_string(i) + " of a long message\r";
    return body;
}

class FileSizeLimit : public InScratch, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimit, KeepsTheMessageAndShowsTheErrorScreen) {
    const LimitCase& c = GetParam();
    const std::string message = long_body() + kMessageEnd;
    write_lists(*c.picker);
    testing_support::write_file(work("timed.msg"), message);
    const std::size_t new_size = new_message(*c.picker, long_body()).size();
    const std::size_t limit = c.limit == Limit::first_piece ? 4096 : c.limit == Limit::old_size ? message.size() : new_size - 1;

    PaneRun run(launch("prlimit", "--fsize=" + std::to_string(limit) + " " + shell_quote(c.picker->path()),
                   c.signal_ignored ? "trap '' XFSZ" : ""));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, *c.picker)) << run.tmux().screen();
    ASSERT_TRUE(error_screen_shown(run, *c.picker)) << run.tmux().screen();
    EXPECT_TRUE(read_file(work("timed.msg")) == message);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
    leave_error_screen(run, *c.picker);
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 1);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(run.cursor_flag(), "1");
    EXPECT_TRUE(read_file(work("timed.msg")) == message);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, FileSizeLimit,
    ::testing::Values(LimitCase{"ZaskTagFirstPiece", &zasktag(), Limit::first_piece, true},
                      LimitCase{"ZaskTagAllButTheLastPiece", &zasktag(), Limit::old_size, true},
                      LimitCase{"ZaskTagOneByteShort", &zasktag(), Limit::one_byte_short, true},
                      LimitCase{"ZaskTagSignalAtItsDefault", &zasktag(), Limit::old_size, false},
                      LimitCase{"ZaskLineFirstPiece", &zaskline(), Limit::first_piece, true},
                      LimitCase{"ZaskLineAllButTheLastPiece", &zaskline(), Limit::old_size, true},
                      LimitCase{"ZaskLineOneByteShort", &zaskline(), Limit::one_byte_short, true},
                      LimitCase{"ZaskLineSignalAtItsDefault", &zaskline(), Limit::first_piece, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
