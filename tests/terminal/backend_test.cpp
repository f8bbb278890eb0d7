// The terminal backend on a pseudo-terminal: raw mode and its undoing, what reaches the
// screen, keys typed at the terminal, a terminal too small, and every way out by signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "console/console.h"
#include "console/run.h"
#include "console/posix/terminal.h"
#include "emulator.h"
#include "support.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using console::Screen;
using console::TerminalBackend;
using testing_support::Emulator;

// A pseudo-terminal whose output is read all the time, so the program never blocks on it.
class Pty {
public:
    explicit Pty(int columns = 80, int rows = 25) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        resize(columns, rows);
        reader_ = std::thread([this] { read_all(); });
    }
    ~Pty() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return slave_ >= 0; }
    int fd() const { return slave_; }
    // Forks a child with the reader stopped: a child of a process with threads would wait
    // for ever for a lock (the allocator's) that the reader held at the fork.
    pid_t fork_quietly() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        stop_ = false;
        const pid_t child = ::fork();
        if (child != 0) reader_ = std::thread([this] { read_all(); });
        return child;
    }
    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    void type(const std::string& bytes) {
        if (::write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "cannot type";
    }
    termios modes() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    // What the program wrote since the last call, once the output has settled: nothing
    // left unread on the terminal, and nothing more come for a while.
    std::string take() {
        const auto deadline = Clock::now() + testing_support::bound(2s);
        std::size_t seen = 0;
        for (;;) {
            std::this_thread::sleep_for(30ms);
            std::lock_guard lock(mutex_);
            int unread = 0;
            if (::ioctl(master_, FIONREAD, &unread) != 0) unread = 0;
            if ((output_.size() == seen && seen > 0 && unread == 0) || Clock::now() > deadline) break;
            seen = output_.size();
        }
        std::lock_guard lock(mutex_);
        return std::exchange(output_, {});
    }

private:
    void read_all() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) continue;
            // Read under the lock: take() never sees bytes that left the terminal and
            // are not in output_ yet.
            std::lock_guard lock(mutex_);
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string output_;
};

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

void draw_banner(Screen& s) {
    s.set_colours(8, 0);
    s.clear();
    for (int i = 0; i < 208; ++i) s.print(" ZaskTag  ");
    s.set_colours(15, 1);
    s.place_cursor(1, 2);
    s.print("  Zasktag configuration stuff  ");
}

// Keys as poll_key sees them, until `count` came or the deadline passed.
std::vector<std::string> poll_keys(TerminalBackend& backend, const Screen& screen, std::size_t count) {
    std::vector<std::string> keys;
    const auto deadline = Clock::now() + testing_support::bound(3s);
    while (keys.size() < count && Clock::now() < deadline)
        if (auto key = backend.next_key(screen, false)) keys.push_back(key->unmappable ? "<unmappable>" : key->code);
    return keys;
}

struct BackendTest : ::testing::Test {
    Pty pty;
    termios before{};
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        before = pty.modes();
    }
};

TEST_F(BackendTest, RawModeWhileItRunsAndTheModesAsBeforeAfterTheEnd) {
    Screen screen;
    {
        TerminalBackend backend(pty.fd(), pty.fd());
        const termios raw = pty.modes();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | INLCR | ISTRIP), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        backend.finish(screen);
        EXPECT_TRUE(same_modes(pty.modes(), before));
    }
    EXPECT_TRUE(same_modes(pty.modes(), before));
}

TEST_F(BackendTest, WithoutFinishTheModesAreGivenBackToo) {
    {
        TerminalBackend backend(pty.fd(), pty.fd());
        EXPECT_FALSE(same_modes(pty.modes(), before));
    }
    EXPECT_TRUE(same_modes(pty.modes(), before));
    Emulator terminal;
    terminal.feed(pty.take());
    EXPECT_TRUE(terminal.cursor_visible());
}

TEST_F(BackendTest, TheTerminalShowsTheModelAndTheShellGoesOnAtItsCursor) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    screen.set_colours(14, 0);
    screen.place_cursor(18, 1);
    screen.print("  Config file created");
    screen.line_end();
    backend.flush(screen);
    Emulator terminal;
    terminal.feed(pty.take());
    testing_support::expect_shows(terminal, screen);

    backend.finish(screen);
    terminal.feed(pty.take());
    EXPECT_EQ(testing_support::as_seen(terminal.picture()), testing_support::as_seen(testing_support::picture(screen)));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), 19);
    EXPECT_EQ(terminal.cursor_column(), 1);
    // The terminal's own colours, not the program's yellow.
    EXPECT_EQ(terminal.pen(), Emulator().pen());
}

TEST_F(BackendTest, KeysTypedAtTheTerminal) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    pty.type("\x1b[Ax\x1b[1;5B\xc3\xa9\x7f\r\x03\xe2\x98\xba");
    EXPECT_EQ(poll_keys(backend, screen, 8),
              (std::vector<std::string>{std::string("\0H", 2), "x", std::string("\0P", 2), "\x82", "\b", "\r", "\x03",
                                        "<unmappable>"}));
    // A lone Escape comes out once the terminal has been quiet for a moment.
    pty.type("\x1b");
    EXPECT_EQ(poll_keys(backend, screen, 1), std::vector<std::string>{"\x1b"});
    // Nothing typed: an empty poll.
    EXPECT_FALSE(backend.next_key(screen, false).has_value());
    backend.finish(screen);
}

// A menu polls for a key and draws the same screen each time: once nothing has changed
// since the poll before, the poll sleeps until the key comes instead of coming back empty
// (here the key comes a fifth of a second later), and nothing reaches the terminal.
TEST_F(BackendTest, APollOfAScreenThatStaysTheSameSleepsUntilTheKey) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    backend.flush(screen);
    pty.take();
    EXPECT_FALSE(backend.next_key(screen, false).has_value());
    // The item drawn again in its place: new cells of the model, the same screen.
    screen.set_colours(15, 1);
    screen.place_cursor(1, 2);
    screen.print("  Zasktag configuration stuff  ");
    backend.flush(screen);
    std::thread typist([this] {
        std::this_thread::sleep_for(200ms);
        pty.type("k");
    });
    const auto key = backend.next_key(screen, false);
    typist.join();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->code, "k");
    EXPECT_EQ(pty.take(), "");
    backend.finish(screen);
}

TEST_F(BackendTest, APromptReadsItsAnswerFromTheTerminal) {
    // The prompt waits for its keys: should they never come, the alarm ends the test.
    ::alarm(20);
    TerminalBackend backend(pty.fd(), pty.fd());
    console::Console con(backend, "TEST", "");
    pty.type("Joe Blo\x1b[Dx\x1b[3~w\r");  // left, typed over, Delete
    EXPECT_EQ(con.prompt_line(), "Joe Blxw");
    pty.type("x\x03");
    EXPECT_THROW(con.prompt_line(), console::ProgramEnd);
    backend.finish(con.screen());
    Emulator terminal;
    terminal.feed(pty.take());
    EXPECT_EQ(terminal.text(1).substr(0, 16), "Joe Blxwx*Break*");
    ::alarm(0);
}

TEST_F(BackendTest, ATerminalTooSmallShowsANoticeUntilItIsLargeEnough) {
    pty.resize(60, 20);
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    backend.flush(screen);
    Emulator small(20, 60);
    small.feed(pty.take());
    EXPECT_NE(small.text(1).find("at least 80x24 (it is 60x20)"), std::string::npos) << small.text(1);

    pty.resize(80, 25);
    ::raise(SIGWINCH);
    backend.flush(screen);
    Emulator large;  // the redraw stands on its own: everything is drawn again
    large.feed(pty.take());
    testing_support::expect_shows(large, screen);
    backend.finish(screen);
}

TEST_F(BackendTest, SleepLetsTheTimeGoByAndReadsNoKeys) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    pty.type("k");
    const auto start = Clock::now();
    backend.sleep(screen, 0.05);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_EQ(poll_keys(backend, screen, 1), std::vector<std::string>{"k"});
    const double now = backend.clock_seconds();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 86400.0);
    backend.finish(screen);
}

// Until the terminal has bytes for the backend to read (three seconds at most on a plain
// build).
void wait_readable(int fd) {
    const auto deadline = Clock::now() + testing_support::bound(3s);
    pollfd p{fd, POLLIN, 0};
    while (Clock::now() < deadline && ::poll(&p, 1, 10) <= 0) {
    }
}

// Keys typed ahead: a flush while a key waits sends nothing, since the program changes the
// screen again once it has read the key; the screen goes out once no key is left.
TEST_F(BackendTest, NothingIsSentWhileAKeyWaitsAndTheLastScreenOnceTheKeysAreRead) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    backend.flush(screen);
    Emulator terminal;
    terminal.feed(pty.take());
    pty.type("ab");
    wait_readable(pty.fd());
    for (const std::string key : {"a", "b"}) {
        screen.place_cursor(5, 1);
        screen.print(key == "a" ? "first" : "second");
        backend.flush(screen);
        const auto got = backend.next_key(screen, false);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, key);
    }
    screen.place_cursor(5, 1);
    screen.print("third ");
    backend.flush(screen);
    const std::string out = pty.take();
    EXPECT_EQ(out.find("first"), std::string::npos);
    EXPECT_EQ(out.find("second"), std::string::npos);
    terminal.feed(out);
    testing_support::expect_shows(terminal, screen);
    backend.finish(screen);
}

// A screen held back for a key goes out when a poll finds no key left, before it sleeps.
TEST_F(BackendTest, TheScreenHeldBackForAKeyGoesOutWhenThePollFindsNone) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    backend.flush(screen);
    Emulator terminal;
    terminal.feed(pty.take());
    pty.type("a");
    wait_readable(pty.fd());
    screen.place_cursor(7, 1);
    screen.print("held back");
    backend.flush(screen);
    ASSERT_TRUE(backend.next_key(screen, false).has_value());
    EXPECT_FALSE(backend.next_key(screen, false).has_value());
    terminal.feed(pty.take());
    testing_support::expect_shows(terminal, screen);
    backend.finish(screen);
}

// A pause reads no keys: what it shows goes out though a key waits, and the key is there
// afterwards.
TEST_F(BackendTest, APauseShowsItsScreenThoughAKeyWaits) {
    TerminalBackend backend(pty.fd(), pty.fd());
    Screen screen;
    draw_banner(screen);
    backend.flush(screen);
    Emulator terminal;
    terminal.feed(pty.take());
    pty.type("k");
    wait_readable(pty.fd());
    screen.place_cursor(9, 1);
    screen.print("the banner of a pick");
    backend.flush(screen);
    backend.sleep(screen, 0.05);
    terminal.feed(pty.take());
    testing_support::expect_shows(terminal, screen);
    EXPECT_EQ(poll_keys(backend, screen, 1), std::vector<std::string>{"k"});
    backend.finish(screen);
}

// A child runs a program on the terminal (as main() does), draws, and is then ended by a
// signal: while it waits for a key, or while it is busy and never looks at the terminal
// (then the signal ends it at once, a second after it came).
struct SignalCase {
    int signal;
    bool busy;
};
std::string signal_name(int sig) {
    if (sig == SIGRTMIN) return "RTMIN";
    if (sig == SIGRTMAX) return "RTMAX";
    return sigabbrev_np(sig);
}
void PrintTo(const SignalCase& c, std::ostream* os) { *os << signal_name(c.signal) << (c.busy ? " busy" : ""); }

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, GiveTheTerminalBackAndStillEndTheProgram) {
    const int sig = GetParam().signal;
    const bool busy = GetParam().busy;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.modes();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = pty.fork_quietly();
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Started from a shell's background, the child would ignore SIGINT and SIGQUIT as
        // it found them; the program is meant to be started from a shell's foreground.
        struct sigaction found {};
        if (::sigaction(sig, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) ::signal(sig, SIG_DFL);
        if (::dup2(pty.fd(), STDIN_FILENO) < 0 || ::dup2(pty.fd(), STDOUT_FILENO) < 0) ::_exit(3);
        char name[] = "test";
        char* argv[] = {name, nullptr};
        ::setenv("TERM", "xterm", 1);
        const int status = console::run_program(1, argv, "TEST", "", [&](console::Console& con) {
            con.set_colour(8, 0);
            con.clear_screen();
            for (int i = 0; i < 208; ++i) con.print_text(" ZaskTag  ");
            con.set_colour(15, 1);
            con.move_cursor(1, 2);
            con.print_text("  Zasktag configuration stuff  ");
            // Polled for a while, as a menu polls: the screen is on the terminal now.
            for (const auto until = Clock::now() + 200ms; Clock::now() < until;) con.poll_key();
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            for (;;) {
                if (busy)
                    ::pause();
                else
                    con.poll_key();
            }
        });
        ::_exit(status == 0 ? 5 : 4);
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, static_cast<int>(testing_support::bound(5s).count())), 1);
    ::close(ready[0]);
    EXPECT_FALSE(same_modes(pty.modes(), before));
    ::kill(child, sig);

    int status = 0;
    const auto deadline = Clock::now() + testing_support::bound_to_end(10s);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child did not end";
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(same_modes(pty.modes(), before));
    // Ended by the signal (a sanitizer may report a crash signal and exit instead).
    if (WIFSIGNALED(status))
        EXPECT_EQ(WTERMSIG(status), sig);
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0 && (sig == SIGSEGV || sig == SIGBUS))
            << "exit status " << WEXITSTATUS(status);
    Emulator terminal;
    terminal.feed(pty.take());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.text(2), std::string(" ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag   ZaskTag  "));
}

std::vector<SignalCase> signal_cases() {
    std::vector<SignalCase> cases;
    // Every signal whose default ends a program, but SIGKILL and SIGSTOP, which cannot be
    // caught, and SIGXFSZ, which the programs ignore (a write then fails as on a full disk).
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU,
                          SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX, SIGSEGV, SIGBUS, SIGABRT})
        cases.push_back({sig, false});
    for (const int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN}) cases.push_back({sig, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WaysOut, Signals, ::testing::ValuesIn(signal_cases()), [](const auto& p) {
    return signal_name(p.param.signal) + (p.param.busy ? "Busy" : "");
});

TEST_F(BackendTest, StoppedFromOutsideItGivesTheTerminalBackAndTakesItAgainOnContinue) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = pty.fork_quietly();
    if (child == 0) {
        // A group of its own under this process: a stop signal to an orphaned process group
        // (as under a test runner that starts each test in a new session) is thrown away.
        ::setpgid(0, 0);
        try {
            TerminalBackend backend(pty.fd(), pty.fd());
            Screen screen;
            draw_banner(screen);
            backend.flush(screen);
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            // Continued: the next flush draws everything again.
            for (;;) {
                backend.sleep(screen, 0.02);
                backend.flush(screen);
            }
        } catch (...) {
            ::_exit(4);
        }
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, static_cast<int>(testing_support::bound(5s).count())), 1);
    ::close(ready[0]);
    pty.take();

    ::kill(child, SIGTSTP);
    int status = 0;
    const auto deadline = Clock::now() + testing_support::bound_to_end(10s);
    while (::waitpid(child, &status, WNOHANG | WUNTRACED) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(same_modes(pty.modes(), before));
    pty.take();

    ::kill(child, SIGCONT);
    Emulator terminal;
    terminal.feed(pty.take());
    EXPECT_FALSE(same_modes(pty.modes(), before));
    Screen expected;
    draw_banner(expected);
    testing_support::expect_shows(terminal, expected);

    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

}  // namespace
