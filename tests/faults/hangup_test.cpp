// The terminal goes away under a program that ignores SIGHUP (as one started by nohup-like
// starters does): its window is closed, or only its input ends while the screen stays.
// The program ends within two seconds instead of reading nothing for ever, gives back a
// terminal that is left, and keeps the message whole; ZaskCfg writes the answers it has.
// So it does in the middle of a long pass over a list and of the copy of the message.
// And a hang-up or SIGTERM in the middle of a rewrite: the rewrite is finished or its copy
// removed, never both files left behind.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

const std::string kMessage = "Hello\r" + kMessageEnd;
const std::string kIgnoreHangUps = "trap '' HUP";

struct Place {
    const char* name;
    std::string program;              // zasktag, zaskline or zaskcfg
    std::vector<std::string> keys;    // from the start
    std::string shown;                // once the program waits there
    bool no_settings = false;         // no zasktag.ini afterwards (there was none)
};
void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

void arrange(const Place& place) {
    write_lists(zasktag());
    write_lists(zaskline());
    write_file(work("timed.msg"), kMessage);
    if (place.no_settings) ::unlink(work("zasktag.ini").c_str());
    // The error screen's pause of five seconds, for ZaskLine.
    if (place.shown.find("ZASKLINE's data files") != std::string::npos) ::unlink(work("zaskline.add").c_str());
}

void check_files(const Place& place) {
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
    if (place.no_settings) {
        EXPECT_FALSE(file_exists(work("zasktag.ini")));
        EXPECT_FALSE(file_exists(work("zasktag.$$$")));
    }
}

const std::vector<Place>& places() {
    static const std::vector<Place> all = {
        {"ZaskTagMenu", "zasktag", {}, "Highlight desired option and [ENTER]"},
        {"ZaskTagConfirmation", "zasktag", menu(1), " Okay? [y/n]"},
        {"ZaskLineNumberPrompt", "zaskline", menu(4), "Choose a number, or [enter] for more >"},
        {"ZaskLinePause", "zaskline", menu(4) + typed("1"), "of ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)"},
        // Two answers given, the third question left: no file is written.
        {"ZaskCfgPrompt", "zaskcfg", typed("Joe Blow") + typed("y"), " How many lines per screen do you want? ", true},
    };
    return all;
}

bool reach(PaneRun& run, const Place& place) {
    auto& tmux = run.tmux();
    if (place.program == "zaskcfg") {
        if (!tmux.wait_for_text(" What is your name? ")) return false;
    } else if (!tmux.wait_for_text("Highlight desired option and [ENTER]")) {
        return false;
    }
    send(tmux, place.keys);
    return tmux.wait_for_text(place.shown);
}

class TerminalClosed : public InScratch, public ::testing::WithParamInterface<Place> {};

TEST_P(TerminalClosed, EndsTheProgramWithinTwoSeconds) {
    const Place& place = GetParam();
    arrange(place);
    // The pane's shell outlives the hang-up and waits for the program. When it died first,
    // the program's process group would be orphaned, and under AddressSanitizer the
    // kernel's SIGCONT to an orphaned group that is stopped would undo the stop by which
    // the leak checker holds the program at exit: the checker would then wait for ever.
    PaneRun run(launch(program_path(place.program), "", kIgnoreHangUps), 80, 25, "", kIgnoreHangUps);
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(reach(run, place)) << run.tmux().screen();
    run.close_terminal();
    EXPECT_TRUE(eventually([&] { return !running(pid); }, bound_to_end(2s))) << place.name << " still runs";
    if (running(pid)) ::kill(pid, SIGKILL);
    check_files(place);
}

INSTANTIATE_TEST_SUITE_P(Places, TerminalClosed, ::testing::ValuesIn(places()),
                         [](const auto& p) { return std::string(p.param.name); });

// How far a process has read the file of that name, on the first descriptor that leads to
// it (0 when none does).
long long read_position(pid_t pid, const std::string& name) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 0; fd < 64; ++fd) {
        char target[4096] = {};
        const std::string link = fds + "/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || !std::string(target).ends_with("/" + name)) continue;
        std::istringstream info(read_file("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd)));
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("pos:")) return std::atoll(line.c_str() + 4);
    }
    return 0;
}

// The terminal closed while "Choose from matches" goes through twenty-four million lines
// that do not hold the search text: the pass looks at the terminal where the screen is
// paced, although the screen does not change, and the program ends within two seconds
// instead of after the pass.
TEST_F(InScratch, TerminalClosedDuringALongPassEndsTheProgramWithinTwoSeconds) {
    write_lists(zasktag());
    {
        std::ofstream list(work("tag.lin"), std::ios::binary);
        std::string lines;
        for (int i = 0; i < 1'000'000; ++i) lines += std::to_string(i % 10) + "\r\n";
        for (int i = 0; i < 24; ++i) list << lines;
    }
    write_file(work("timed.msg"), kMessage);
    PaneRun run(launch(program_path("zasktag"), "", kIgnoreHangUps));
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.tmux().wait_for_text("Highlight desired option and [ENTER]")) << run.tmux().screen();
    send(run.tmux(), menu(3));
    ASSERT_TRUE(run.tmux().wait_for_text(" Enter a search string")) << run.tmux().screen();
    send(run.tmux(), typed("x"));
    // The pass has begun: the list is being read.
    ASSERT_TRUE(eventually([&] { return read_position(pid, "tag.lin") > (1 << 20); }, bound(10s), 1ms));
    run.close_terminal();
    EXPECT_TRUE(eventually([&] { return !running(pid); }, bound_to_end(2s))) << "still runs";
    if (running(pid)) ::kill(pid, SIGKILL);
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
}

// The terminal closed while the message is copied (the picker stopped there meanwhile):
// the copy sees it where it looks at the terminal, and the program ends within two
// seconds with the old message or the whole new one, and no copy left.
TEST_F(InScratch, TerminalClosedDuringTheCopyEndsTheProgramWithTheMessageWhole) {
    const Picker& picker = zasktag();
    write_lists(picker);
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    write_file(work("timed.msg"), message);
    Checksum old_sum, new_sum;
    old_sum.add(message);
    new_sum.add(rewritten(picker, message));
    PaneRun run(launch(picker.path(), "", kIgnoreHangUps));
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
    ASSERT_TRUE(stopped_while_copying(pid, work("timed.$$$")));
    run.close_terminal();
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(eventually([&] { return !running(pid); }, bound_to_end(2s))) << "still runs";
    if (running(pid)) ::kill(pid, SIGKILL);
    const auto sum = checksum_of_file(work("timed.msg"));
    EXPECT_TRUE(sum == old_sum.value() || sum == new_sum.value());
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

// The program's input comes from a second terminal, which is closed; its screen, the
// first terminal, stays: it gets its cursor back and keeps its modes.
class InputClosed : public InScratch, public ::testing::WithParamInterface<Place> {};

TEST_P(InputClosed, EndsTheProgramAndLeavesTheScreenAsItWas) {
    const Place& place = GetParam();
    arrange(place);
    auto input = std::make_unique<testing_support::TmuxSession>(here(), "exec sleep 600");
    ASSERT_TRUE(input->started());
    const std::string input_tty = input->format("#{pane_tty}");
    ASSERT_FALSE(input_tty.empty());
    PaneRun run(launch(program_path(place.program), "< " + shell_quote(input_tty), kIgnoreHangUps));
    ASSERT_TRUE(run.started());
    // Typed at the input terminal, seen on the screen terminal.
    auto& screen = run.tmux();
    const auto wait_for = [&](const std::string& text) { return screen.wait_for_text(text); };
    ASSERT_TRUE(wait_for(place.program == "zaskcfg" ? " What is your name? " : "Highlight desired option and [ENTER]"))
        << screen.screen();
    send(*input, place.keys);
    ASSERT_TRUE(wait_for(place.shown)) << screen.screen();
    input.reset();
    ASSERT_TRUE(run.ended(bound_to_end(2s))) << screen.screen();
    // The terminal went away: nothing was done, and the status says so.
    EXPECT_EQ(run.status(), 1);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(run.cursor_flag(), "1");
    check_files(place);
}

INSTANTIATE_TEST_SUITE_P(Places, InputClosed, ::testing::ValuesIn(places()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- a hang-up or SIGTERM while the message is rewritten --------------------------------

struct RewriteCase {
    const char* name;
    const Picker* picker;
    int signal;
    // Stopped again at once and kept stopped past the second in which a program asked to
    // end must have ended: then it ends at once, its copy removed.
    bool held_past_the_time;
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

bool pending(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
            const unsigned long long mask = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
            if ((mask >> (sig - 1)) & 1) return true;
        }
    }
    return false;
}

class SignalledWhileRewriting : public InScratch, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(SignalledWhileRewriting, FinishesOrRemovesTheCopy) {
    const RewriteCase& c = GetParam();
    const Picker& picker = *c.picker;
    write_lists(picker);
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    Checksum old_sum, new_sum;
    old_sum.add(message);
    new_sum.add(rewritten(picker, message));
    const std::string copy = work("timed.$$$");

    // To be held, the program must be stopped again before it has finished its copy. On a
    // busy machine it now and then finishes first, within its second, while the test waits
    // for a processor: then that run counts as one that was not held, and the test tries
    // again.
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        write_file(work("timed.msg"), message);
        PaneRun run(launch(picker.path()));
        ASSERT_TRUE(run.started());
        const pid_t pid = run.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
        ASSERT_TRUE(stopped_while_copying(pid, copy));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        bool held = false;
        if (c.held_past_the_time) {
            // Once the signal has reached the program, it is stopped again for a while.
            ASSERT_TRUE(eventually([&] { return !pending(pid, c.signal); }, bound(5s), 100us));
            held = stopped_while_copying(pid, copy);
            std::this_thread::sleep_for(1500ms);
            ::kill(pid, SIGCONT);
        }
        ASSERT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
        EXPECT_EQ(run.status(), 128 + c.signal);
        EXPECT_TRUE(run.modes_kept());
        EXPECT_EQ(run.cursor_flag(), "1");
        const auto sum = checksum_of_file(work("timed.msg"));
        if (held) {
            EXPECT_EQ(sum, old_sum.value());
        } else {
            EXPECT_TRUE(sum == old_sum.value() || sum == new_sum.value());
        }
        EXPECT_FALSE(file_exists(copy));
        if (!c.held_past_the_time || held) return;
        ASSERT_LT(attempt, kAttempts) << "the program finished its copy before it was stopped again, each time";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalledWhileRewriting,
    ::testing::Values(RewriteCase{"ZaskTagSigterm", &zasktag(), SIGTERM, false},
                      RewriteCase{"ZaskLineSighup", &zaskline(), SIGHUP, false},
                      RewriteCase{"ZaskTagSighupHeld", &zasktag(), SIGHUP, true},
                      RewriteCase{"ZaskLineSigtermHeld", &zaskline(), SIGTERM, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
