// A terminal that stops reading (a frozen ssh, a stopped pager): the picker runs on a
// pseudo-terminal whose other side is never read and whose buffer is full, so that its
// first screen cannot go out. SIGTERM or SIGHUP still ends it within a second or so, with the
// terminal's modes given back and the message untouched.
// And a picker stopped from outside (SIGSTOP) while an interactive shell runs it, then
// continued with `fg`: it takes the terminal's modes again and redraws the whole screen,
// so that its keys work as before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;
using testing_support::shell_quote;

const std::string kMessage = "Hello\r" + kMessageEnd;

// The number of the call a process is blocked in (-1 when it cannot be told).
long blocked_in(pid_t pid) {
    const std::string text = read_file("/proc/" + std::to_string(pid) + "/syscall");
    if (text.empty() || text.starts_with("running")) return -1;
    return std::atol(text.c_str());
}

// Whether the process has a handler for the signal.
bool catches(pid_t pid, int sig) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:")) return ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) != 0;
    return false;
}

// Waiting in a write, or in a poll for a descriptor to take one (as the process's memory
// shows the poll's first descriptor): the program waits for the terminal to take output.
bool waits_to_write(pid_t pid) {
    if (!catches(pid, SIGTERM)) return false;  // not yet started
    std::istringstream call(read_file("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    unsigned long long first = 0;
    call >> number >> std::hex >> first;
    if (number == SYS_write) return true;
    bool poll = number == SYS_ppoll;
#ifdef SYS_poll
    poll = poll || number == SYS_poll;
#endif
    if (!poll) return false;
    const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return false;
    pollfd wanted{};
    const bool read = ::pread(memory, &wanted, sizeof wanted, static_cast<off_t>(first)) == sizeof wanted;
    ::close(memory);
    return read && (wanted.events & POLLOUT) != 0;
}

// A program on a pseudo-terminal of 80x25 whose master side this object holds and never
// reads. The program is its session leader, the terminal its controlling terminal.
class UnreadTerminal {
public:
    UnreadTerminal(const std::string& program, const std::string& folder) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const std::string slave = ::ptsname(master_);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ::ioctl(master_, TIOCSWINSZ, &size);
        ::tcgetattr(master_, &before_);
        slave_ = slave;
        fill();
        const std::string term = "TERM=xterm";
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>(term.c_str()), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a process with threads.
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (fd > 2) ::close(fd);
            ::execve(program.c_str(), argv, envp);
            ::_exit(127);
        }
    }
    ~UnreadTerminal() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    UnreadTerminal(const UnreadTerminal&) = delete;
    UnreadTerminal& operator=(const UnreadTerminal&) = delete;

    pid_t pid() const { return pid_; }
    // Fills the terminal's buffer to the brim, as output that nobody reads does.
    void fill() const {
        const int fd = ::open(slave_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        const std::string block(4096, 'x');
        for (std::size_t piece = block.size(); piece > 0; piece /= 2)
            while (::write(fd, block.data(), piece) > 0) {
            }
        ::close(fd);
    }
    // Keys as the terminal sends them.
    void type(const std::string& bytes) const {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        (void)written;
    }
    // Waits for the program's end within the time; its wait status, or nullopt.
    std::optional<int> ended(std::chrono::milliseconds timeout) {
        int status = 0;
        const bool done = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout, 1ms);
        if (!done) return std::nullopt;
        reaped_ = true;
        return status;
    }
    // The terminal's modes are those it had before the program started.
    bool modes_kept() const {
        termios now{};
        if (::tcgetattr(master_, &now) != 0) return false;
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
               now.c_cflag == before_.c_cflag && std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }

private:
    int master_ = -1;
    std::string slave_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    termios before_{};
};

struct StuckCase {
    const char* name;
    const Picker* picker;
    int signal;
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class TerminalStopsReading : public InScratch, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(TerminalStopsReading, TheSignalStillEndsTheProgram) {
    const StuckCase& c = GetParam();
    write_lists(*c.picker);
    testing_support::write_file(work("timed.msg"), kMessage);
    UnreadTerminal terminal(c.picker->path(), here() + "/" + kWork);
    ASSERT_GT(terminal.pid(), 0);
    // The buffer is kept full, and each resize has the program draw the whole screen
    // again, until it waits for the terminal to take it.
    ASSERT_TRUE(eventually(
        [&] {
            terminal.fill();
            if (waits_to_write(terminal.pid())) return true;
            ::kill(terminal.pid(), SIGWINCH);
            return false;
        },
        bound(20s), 5ms))
        << "the program never waited for the terminal, in call " << blocked_in(terminal.pid());
    ASSERT_EQ(::kill(terminal.pid(), c.signal), 0);
    const auto status = terminal.ended(bound_to_end(3s));
    ASSERT_TRUE(status.has_value()) << "still running, in call " << blocked_in(terminal.pid());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
    EXPECT_TRUE(terminal.modes_kept());
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    EXPECT_FALSE(testing_support::file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalStopsReading,
                         ::testing::Values(StuckCase{"ZaskTagSigterm", &zasktag(), SIGTERM},
                                           StuckCase{"ZaskTagSighup", &zasktag(), SIGHUP},
                                           StuckCase{"ZaskLineSigterm", &zaskline(), SIGTERM},
                                           StuckCase{"ZaskLineSighup", &zaskline(), SIGHUP}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- stopped from outside, continued by the shell ---------------------------------------

class StoppedAndContinued : public InScratch, public ::testing::WithParamInterface<const Picker*> {};

TEST_P(StoppedAndContinued, TakesTheTerminalAgainAndRedraws) {
    const Picker& picker = *GetParam();
    write_lists(picker);
    testing_support::write_file(work("timed.msg"), kMessage);
    // The menu, and the menu with its bar moved down, as the model draws them.
    const ModelRun model = run_model(picker,
                                     {{"timed.msg", kMessage},
                                      {"zasktag.ini", "Bob\r\non\r\n25\r\n"},
                                      {"tag.lin", "Tag\r\n"},
                                      {"zaskline.lin", "Text\r\n"},
                                      {"zaskline.add", "1:1/1\r\n"}},
                                     {K::none, K::none, K::down, K::none, K::none}, "");
    // The menu takes two polls to settle.
    ASSERT_GE(model.screens.size(), 5u);
    const std::string& menu_screen = model.screens[1];
    const std::string& moved = model.screens[4];

    testing_support::TmuxSession tmux(here() + "/" + kWork, "exec bash --norc --noprofile -i");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for([](const std::string& screen) { return screen.find('$') != std::string::npos ||
                                                                          screen.find('#') != std::string::npos; }));
    const std::string pid_file = here() + "/pid";
    tmux.type("sh -c 'echo $$ > " + shell_quote(pid_file) + "; exec " + shell_quote(picker.path()) + "'");
    tmux.keys({"Enter"});
    ASSERT_TRUE(shows(tmux, menu_screen)) << tmux_screen(tmux);
    ASSERT_TRUE(testing_support::wait_for_file(pid_file));
    pid_t pid = 0;
    ASSERT_TRUE(eventually([&] { return (pid = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()))) > 0; }));

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // The shell takes the terminal back and says so.
    ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.screen();
    tmux.type("fg");
    tmux.keys({"Enter"});
    EXPECT_TRUE(shows(tmux, menu_screen)) << tmux_screen(tmux);
    // Keys are read as keys again: the bar moves, and nothing is echoed.
    tmux.keys({"Down"});
    EXPECT_TRUE(shows(tmux, moved)) << tmux_screen(tmux);
    ::kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Pickers, StoppedAndContinued, ::testing::Values(&zasktag(), &zaskline()),
                         [](const auto& p) { return p.param->name; });

}  // namespace
}  // namespace faults
