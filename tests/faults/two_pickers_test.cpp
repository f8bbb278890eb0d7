// Two pickers on one message: one at a time rewrites it, so that whichever comes second
// copies the first one's result, and the message ends with both changes, never with bytes
// of both copies spliced or with one change lost. A picker that waits too long for the
// other one shows its error screen; one that was killed with the lock never blocks the next.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

std::uint64_t checksum(const std::string& bytes) {
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

class BothConfirmed : public InScratch, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BothConfirmed, GiveBothChanges) {
    constexpr int kTrials = 20;
    const std::string message = text_lines(GetParam()) + kMessageEnd;
    write_lists(zasktag());
    write_lists(zaskline());
    // Whichever comes first, the other one works on its result (both orders may well give
    // the same message).
    const std::uint64_t tag_first = checksum(rewritten(zaskline(), rewritten(zasktag(), message)));
    const std::uint64_t line_first = checksum(rewritten(zasktag(), rewritten(zaskline(), message)));
    const std::uint64_t tag_only = checksum(rewritten(zasktag(), message));
    const std::uint64_t line_only = checksum(rewritten(zaskline(), message));
    for (const std::uint64_t both : {tag_first, line_first}) ASSERT_TRUE(both != tag_only && both != line_only);

    int spliced = 0, lost = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        write_file(work("timed.msg"), message);
        PaneRun tag(launch(zasktag().path()), 80, 25, "tag.");
        PaneRun line(launch(zaskline().path()), 80, 25, "line.");
        ASSERT_TRUE(tag.started() && line.started());
        ASSERT_TRUE(at_confirmation(tag, zasktag())) << tag.tmux().screen();
        ASSERT_TRUE(at_confirmation(line, zaskline())) << line.tmux().screen();
        // Both answers typed, then both Enters at once, in turn one first or the other.
        tag.tmux().type("y");
        line.tmux().type("y");
        PaneRun& first = trial % 2 == 0 ? tag : line;
        PaneRun& second = trial % 2 == 0 ? line : tag;
        first.tmux().keys({"Enter"});
        second.tmux().keys({"Enter"});
        ASSERT_TRUE(tag.ended(bound_to_end(30s))) << tag.tmux().screen();
        ASSERT_TRUE(line.ended(bound_to_end(30s))) << line.tmux().screen();
        EXPECT_EQ(tag.status(), 0);
        EXPECT_EQ(line.status(), 0);
        EXPECT_FALSE(file_exists(work("timed.$$$")));

        const std::uint64_t now = checksum(read_file(work("timed.msg")));
        if (now != tag_first && now != line_first) ++(now == tag_only || now == line_only ? lost : spliced);
    }
    EXPECT_EQ(spliced, 0);
    EXPECT_EQ(lost, 0);
}

// The second Enter comes a few milliseconds after the first: the first picker is still at
// its copy (of a few megabytes) or has just put it in place.
INSTANTIATE_TEST_SUITE_P(Messages, BothConfirmed, ::testing::Values(std::size_t{2'000'000}, std::size_t{25'000'000}),
                         [](const auto& p) { return p.param < 10'000'000 ? std::string("TwoMegabytes") : std::string("TwentyFiveMegabytes"); });

// One picker holds the lock (it is stopped in the middle of its copy): a second one waits,
// and goes on with the message as the first one leaves it.
class HeldLock : public InScratch {
protected:
    void SetUp() override {
        write_lists(zasktag());
        write_lists(zaskline());
        message_ = text_lines(64u << 20) + kMessageEnd;
        write_file(work("timed.msg"), message_);
        old_ = checksum(message_);
    }
    // Starts the picker that holds the lock and stops it while it copies.
    void hold(PaneRun& holder, const Picker& picker) {
        holder_pid_ = holder.pid();
        ASSERT_GT(holder_pid_, 0);
        ASSERT_TRUE(confirm(holder, picker)) << holder.tmux().screen();
        ASSERT_TRUE(stopped_while_copying(holder_pid_, work("timed.$$$")));
    }
    std::string message_;
    std::uint64_t old_ = 0;
    pid_t holder_pid_ = 0;
};

TEST_F(HeldLock, ALockFromAKilledPickerDoesNotBlock) {
    PaneRun holder(launch(zasktag().path()), 80, 25, "holder.");
    PaneRun waiter(launch(zaskline().path()), 80, 25, "waiter.");
    ASSERT_TRUE(holder.started() && waiter.started());
    hold(holder, zasktag());
    ASSERT_TRUE(confirm(waiter, zaskline())) << waiter.tmux().screen();
    // The second one waits for the lock, and the message stays as it was meanwhile.
    EXPECT_FALSE(waiter.ended(1500ms));
    EXPECT_EQ(checksum_of_file(work("timed.msg")), old_);

    ::kill(holder_pid_, SIGKILL);
    ASSERT_TRUE(holder.ended());
    EXPECT_EQ(holder.status(), 128 + SIGKILL);
    ASSERT_TRUE(waiter.ended(bound_to_end(30s))) << waiter.tmux().screen();
    EXPECT_EQ(waiter.status(), 0);
    // The killed one's partial copy is gone with the rest of its work.
    EXPECT_EQ(checksum_of_file(work("timed.msg")), checksum(rewritten(zaskline(), message_)));
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

TEST_F(HeldLock, WaitingTooLongShowsTheErrorScreenAndASignalEndsTheWait) {
    PaneRun holder(launch(zaskline().path()), 80, 25, "holder.");
    PaneRun waiter(launch(zasktag().path()), 80, 25, "waiter.");
    PaneRun signalled(launch(zasktag().path()), 80, 25, "signalled.");
    ASSERT_TRUE(holder.started() && waiter.started() && signalled.started());
    hold(holder, zaskline());
    const std::size_t copied = size_of(work("timed.$$$"));
    ASSERT_TRUE(confirm(waiter, zasktag())) << waiter.tmux().screen();
    const auto waiting_since = std::chrono::steady_clock::now();

    // A picker that is told to end while it waits ends soon, and the terminal is its own.
    const pid_t signalled_pid = signalled.pid();
    ASSERT_TRUE(confirm(signalled, zasktag())) << signalled.tmux().screen();
    EXPECT_FALSE(signalled.ended(300ms));
    ::kill(signalled_pid, SIGTERM);
    ASSERT_TRUE(signalled.ended(bound_to_end(2s))) << signalled.tmux().screen();
    EXPECT_EQ(signalled.status(), 128 + SIGTERM);
    EXPECT_TRUE(signalled.modes_kept());

    // The other one gives up after its ten seconds: the message as it was, and the first
    // one's copy as it left it.
    ASSERT_TRUE(error_screen_shown(waiter, zasktag(), bound(20s))) << waiter.tmux().screen();
    EXPECT_GE(std::chrono::steady_clock::now() - waiting_since, 9s);
    EXPECT_EQ(checksum_of_file(work("timed.msg")), old_);
    EXPECT_EQ(size_of(work("timed.$$$")), copied);
    leave_error_screen(waiter, zasktag());
    ASSERT_TRUE(waiter.ended()) << waiter.tmux().screen();

    ::kill(holder_pid_, SIGCONT);
    ASSERT_TRUE(holder.ended(bound_to_end(60s))) << holder.tmux().screen();
    EXPECT_EQ(holder.status(), 0);
    EXPECT_EQ(checksum_of_file(work("timed.msg")), checksum(rewritten(zaskline(), message_)));
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

// The lock held by another process (flock(1) on the message, kept by flock alone): the picker says that it
// waits, in one line. Ctrl+C ends the wait and the program with the message untouched and
// the screen as it was; a lock given up meanwhile lets it go on, the line gone.
struct LockWaitCase {
    const char* name;
    const Picker* picker;
    bool interrupted;  // Ctrl+C, else the lock is given up
};
void PrintTo(const LockWaitCase& c, std::ostream* os) { *os << c.name; }

class LockWait : public InScratch, public ::testing::WithParamInterface<LockWaitCase> {};

TEST_P(LockWait, ShowsOneLineAndCtrlCEndsIt) {
    const LockWaitCase& c = GetParam();
    const std::string kWaitLine = " Waiting for another program that rewrites timed.msg (Ctrl+C ends the wait)";
    const std::string message = "Hello\r" + kMessageEnd;
    write_lists(*c.picker);
    write_file(work("timed.msg"), message);
    PaneRun holder("exec flock -o timed.msg sleep 600", 80, 25, "holder.");
    ASSERT_TRUE(holder.started());
    const pid_t holder_pid = holder.pid();
    ASSERT_GT(holder_pid, 0);
    // Held once the system lists it.
    ASSERT_TRUE(eventually([&] { return read_file("/proc/locks").find(" " + std::to_string(holder_pid) + " ") != std::string::npos; }));

    PaneRun run(launch(c.picker->path()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(at_confirmation(run, *c.picker)) << run.tmux().screen();
    const std::string asked = tmux_screen(run.tmux());
    send(run.tmux(), {"y"});
    ASSERT_TRUE(eventually([&] { return tmux_screen(run.tmux()) != asked; }));
    const std::string confirmed = tmux_screen(run.tmux());
    send(run.tmux(), {K::enter});
    ASSERT_TRUE(run.tmux().wait_for_text(kWaitLine)) << run.tmux().screen();
    EXPECT_EQ(read_file(work("timed.msg")), message);
    if (c.interrupted) {
        run.tmux().keys({"C-c"});
        ASSERT_TRUE(run.ended(bound_to_end(2s))) << run.tmux().screen();
        EXPECT_EQ(run.status(), 130);
        EXPECT_TRUE(run.modes_kept());
        EXPECT_EQ(read_file(work("timed.msg")), message);
        // The screen as it was before the wait, the cursor given back.
        EXPECT_EQ(run.tmux().picture(1, 25), confirmed.substr(0, confirmed.rfind("cursor ")));
    } else {
        ::kill(holder_pid, SIGTERM);
        ASSERT_TRUE(run.ended(bound_to_end(10s))) << run.tmux().screen();
        EXPECT_EQ(run.status(), 0);
        EXPECT_EQ(read_file(work("timed.msg")), rewritten(*c.picker, message));
        EXPECT_EQ(run.tmux().screen().find(kWaitLine), std::string::npos) << run.tmux().screen();
    }
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(Pickers, LockWait,
                         ::testing::Values(LockWaitCase{"ZaskTagCtrlC", &zasktag(), true},
                                           LockWaitCase{"ZaskLineCtrlC", &zaskline(), true},
                                           LockWaitCase{"ZaskTagLockGivenUp", &zasktag(), false},
                                           LockWaitCase{"ZaskLineLockGivenUp", &zaskline(), false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
