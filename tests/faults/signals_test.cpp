// SIGINT, SIGTERM and SIGHUP from outside while a picker waits at its menu, at a prompt,
// at an error screen or in a pause: the program ends, the terminal has its modes back and
// shows its cursor, and the message is as it was.
#include <signal.h>
#include <unistd.h>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;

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
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<SignalCase>& info) {
    const int sig = info.param.signal;
    return std::string(places()[info.param.place].name) +
           (sig == SIGINT ? "Sigint" : sig == SIGTERM ? "Sigterm" : "Sighup");
}

INSTANTIATE_TEST_SUITE_P(Waits, Signalled, ::testing::ValuesIn(signal_cases()), case_name);

}  // namespace
}  // namespace faults
