#include "bench/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kIdleBytesTime = std::chrono::seconds(5);
constexpr auto kIdleCpuTime = std::chrono::seconds(10);
// Silence that says the menu's first frame has arrived whole.
constexpr auto kFrameQuiet = std::chrono::milliseconds(300);
constexpr auto kStepTimeout = std::chrono::seconds(120);

double cpu_seconds(pid_t pid) {
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The program's side of the terminal and the program itself, ended however the run ends.
class Terminal {
public:
    Terminal(const std::string& program, const std::string& list) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::execl(program.c_str(), program.c_str(), list.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    long bytes() const { return bytes_; }
    bool closed() const { return closed_; }

    // Reads what has come within the time; false once the program has closed the terminal.
    bool read_for(std::chrono::milliseconds time) {
        if (closed_) return false;
        pollfd fd{master_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(time.count()));
        if (ready < 0 && errno == EINTR) return true;
        if (ready <= 0) return true;
        char chunk[65536];
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        bytes_ += got;
        seen_.append(chunk, static_cast<std::size_t>(got));
        // Only the recent output is searched; keep enough of it for any awaited text.
        if (seen_.size() > (1u << 16)) seen_.erase(0, seen_.size() - 4096);
        return true;
    }

    // Reads until the text has come (and forgets the output up to it).
    bool wait_for(std::string_view text) {
        const auto deadline = Clock::now() + kStepTimeout;
        while (Clock::now() < deadline) {
            if (const auto at = seen_.find(text); at != std::string::npos) {
                seen_.erase(0, at + text.size());
                return true;
            }
            if (!read_for(std::chrono::milliseconds(50))) return false;
        }
        return false;
    }

    // Reads until nothing has come for the given time.
    void wait_quiet(Clock::duration quiet) {
        auto last = Clock::now();
        long before = bytes_;
        while (Clock::now() - last < quiet) {
            if (!read_for(std::chrono::milliseconds(20))) return;
            if (bytes_ != before) {
                before = bytes_;
                last = Clock::now();
            }
        }
    }

    // Reads everything that comes until the time is over.
    void read_until(Clock::time_point end) {
        while (Clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (!read_for(std::max(left, std::chrono::milliseconds(1)))) return;
        }
    }

    void send(const std::string& keys) {
        std::size_t done = 0;
        while (done < keys.size()) {
            const ssize_t put = ::write(master_, keys.data() + done, keys.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;
            done += static_cast<std::size_t>(put);
        }
    }

    // Reads to the end and waits for the program; its exit status, or -1.
    int finish() {
        const auto deadline = Clock::now() + kStepTimeout;
        while (!closed_ && Clock::now() < deadline) read_for(std::chrono::milliseconds(50));
        if (!closed_) return -1;
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool closed_ = false;
    long bytes_ = 0;
    std::string seen_;
};

}  // namespace

TerminalFigures run_on_terminal(const std::string& program, const std::string& list, const std::string& menu_text,
                                const std::vector<TerminalStep>& steps, std::size_t measured) {
    TerminalFigures figures;
    Terminal terminal(program, list);
    if (!terminal.started()) {
        figures.failure = "no pseudo-terminal";
        return figures;
    }
    if (!terminal.wait_for(menu_text)) {
        figures.failure = "the menu did not come";
        return figures;
    }
    terminal.wait_quiet(kFrameQuiet);

    // The menu waits for a key: nothing should reach the terminal, and the waiting should
    // cost next to no processor time.
    const auto idle_start = Clock::now();
    const long idle_bytes_before = terminal.bytes();
    const double cpu_before = cpu_seconds(terminal.pid());
    terminal.read_until(idle_start + kIdleBytesTime);
    figures.idle_bytes = terminal.bytes() - idle_bytes_before;
    terminal.read_until(idle_start + kIdleCpuTime);
    const double cpu_after = cpu_seconds(terminal.pid());
    if (cpu_before >= 0 && cpu_after >= 0) figures.idle_cpu = cpu_after - cpu_before;

    Clock::time_point pick_start{};
    long pick_bytes_before = 0;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        if (!terminal.wait_for(steps[step].wait_for)) {
            figures.failure = "no \"" + steps[step].wait_for + "\"";
            figures.total_bytes = terminal.bytes();
            return figures;
        }
        if (step == measured + 1) {
            figures.pick_bytes = terminal.bytes() - pick_bytes_before;
            figures.pick_seconds = std::chrono::duration<double>(Clock::now() - pick_start).count();
        }
        // The text may come a little before the rest of its frame.
        terminal.wait_quiet(std::chrono::milliseconds(50));
        if (step == measured) {
            pick_bytes_before = terminal.bytes();
            pick_start = Clock::now();
        }
        terminal.send(steps[step].keys);
    }
    const int status = terminal.finish();
    figures.total_bytes = terminal.bytes();
    figures.ended = status == 0;
    if (!figures.ended) figures.failure = "exit status " + std::to_string(status);
    return figures;
}

}  // namespace bench
