// SIGINT, SIGTERM and SIGHUP from outside while a picker waits at its menu, at a prompt,
// at an error screen or in a pause, and every other signal whose default ends a program
// while it waits at its menu: the program ends, the terminal has its modes back and shows
// its cursor, and the message is as it was. ZaskCfg, so ended, writes the answers it has.
#include <signal.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <cctype>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

struct Place {
    const char* name;
    const Picker* picker;
    std::function<void()> arrange;  // what the work folder lacks or holds beyond the lists
    std::vector<std::string> keys;  // from the menu on
    std::string shown;              // text on the screen once the program waits there
};

const std::vector<Place>& places() {
    static const std::vector<Place> all = {
        {"ZaskTagMenu", &zasktag(), [] {}, {}, "Highlight desired option and [ENTER]"},
        {"ZaskTagSearchPrompt", &zasktag(), [] {}, menu(2), "Enter a search string for a random match"},
        {"ZaskTagConfirmation", &zasktag(), [] {}, menu(1), " Okay? [y/n]"},
        {"ZaskTagErrorScreen", &zasktag(), [] { ::unlink(work("zasktag.ini").c_str()); }, {},
         "  (press any key to end)"},
        {"ZaskLineMenu", &zaskline(), [] {}, {}, "Highlight desired option and [ENTER]"},
        {"ZaskLineSearchPrompt", &zaskline(), [] {}, menu(3), " Enter search string"},
        {"ZaskLineNumberPrompt", &zaskline(), [] {}, menu(4), "Choose a number, or [enter] for more >"},
        // The error screen's five seconds.
        {"ZaskLinePause", &zaskline(), [] { ::unlink(work("zaskline.lin").c_str()); }, menu(1),
         "of ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)"},
    };
    return all;
}

struct SignalCase {
    std::size_t place;
    int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << places()[c.place].name << "/" << c.signal; }

class Signalled : public InScratch, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signalled, EndsAndGivesTheTerminalBack) {
    const Place& place = places()[GetParam().place];
    const int sig = GetParam().signal;
    const std::string message = "Hello\r" + kMessageEnd;
    write_lists(*place.picker);
    testing_support::write_file(work("timed.msg"), message);
    place.arrange();

    PaneRun run(launch(place.picker->path()));
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    if (!place.keys.empty()) {
        ASSERT_TRUE(run.tmux().wait_for_text("Highlight desired option and [ENTER]")) << run.tmux().screen();
        send(run.tmux(), place.keys);
    }
    ASSERT_TRUE(run.tmux().wait_for_text(place.shown)) << run.tmux().screen();
    // Waiting there: the terminal is the program's, the cursor hidden.
    EXPECT_EQ(run.cursor_flag(), "0");
    ASSERT_EQ(::kill(pid, sig), 0);

    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 128 + sig);
    EXPECT_TRUE(run.modes_kept()) << read_file("before") << read_file("after");
    EXPECT_EQ(run.cursor_flag(), "1");
    EXPECT_EQ(read_file(work("timed.msg")), message);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

std::vector<SignalCase> signal_cases() {
    std::vector<SignalCase> cases;
    for (std::size_t place = 0; place < places().size(); ++place)
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) cases.push_back({place, sig});
    // The others, at the menus of both pickers in turn.
    const std::size_t menus[] = {0, 4};
    int turn = 0;
    for (const int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                          SIGPWR, SIGSYS, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX})
        cases.push_back({menus[turn++ % 2], sig});
    return cases;
}

// "Sigterm", "Sigrt5".
std::string signal_name(int sig) {
    std::string name = sig >= SIGRTMIN && sig <= SIGRTMAX ? "rt" + std::to_string(sig - SIGRTMIN) : sigabbrev_np(sig);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "Sig" + name;
}

std::string case_name(const ::testing::TestParamInfo<SignalCase>& info) {
    return std::string(places()[info.param.place].name) + signal_name(info.param.signal);
}

INSTANTIATE_TEST_SUITE_P(Waits, Signalled, ::testing::ValuesIn(signal_cases()), case_name);

class ZaskCfgSignalled : public InScratch, public ::testing::WithParamInterface<int> {};

TEST_P(ZaskCfgSignalled, LeavesTheOldSettingsAndGivesTheTerminalBack) {
    const int sig = GetParam();
    const std::string old = "Old\r\noff\r\n50\r\n";
    write_file(work("zasktag.ini"), old);
    ASSERT_EQ(::chmod(work("zasktag.ini").c_str(), 0640), 0);
    PaneRun run(launch(program_path("zaskcfg")));
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.tmux().wait_for_text(" What is your name? ")) << run.tmux().screen();
    send(run.tmux(), typed("Joe Blow") + typed("y"));
    ASSERT_TRUE(run.tmux().wait_for_text(" How many lines per screen do you want? ")) << run.tmux().screen();
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 128 + sig);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(run.cursor_flag(), "1");
    // Two answers given: the old file stays exactly as it was, and no copy is left.
    EXPECT_EQ(read_file(work("zasktag.ini")), old);
    struct stat st {};
    ASSERT_EQ(::stat(work("zasktag.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(file_exists(work("zasktag.$$$")));
}

INSTANTIATE_TEST_SUITE_P(Answers, ZaskCfgSignalled, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGUSR1),
                         [](const auto& p) { return signal_name(p.param); });

}  // namespace
}  // namespace faults
