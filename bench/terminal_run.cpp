#include "bench/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace bench {

namespace {

constexpr auto kStepTimeout = std::chrono::seconds(120);

}  // namespace

TerminalProgram::TerminalProgram(const std::string& program, const std::string& list) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        ::execl(program.c_str(), program.c_str(), list.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; it leaves without flushing the stdio buffers copied from
        // the parent. started() is still true then, and the waits find the terminal closed.
        std::_Exit(127);
    }
}

TerminalProgram::TerminalProgram(const std::vector<std::string>& command, std::function<void(std::string_view)> output)
    : output_(std::move(output)) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::setenv("TERM", "xterm-256color", 1);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
}

TerminalProgram::~TerminalProgram() {
    // After a failed fork pid_ is -1, and kill would take that as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool TerminalProgram::read_for(std::chrono::milliseconds time) {
    if (closed_) return false;
    pollfd fd{master_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(time.count()));
    if (ready <= 0) return true;
    char chunk[65536];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) {
        closed_ = true;
        return false;
    }
    bytes_ += got;
    const std::string_view bytes(chunk, static_cast<std::size_t>(got));
    screen_.feed(bytes);
    if (output_) output_(bytes);
    return true;
}

bool TerminalProgram::wait_for(std::string_view text) {
    // What was written is looked at as a terminal shows it: a text the terminal showed
    // already is not sent again.
    return wait_until([&] { return screen_.shown().contains(text); }, kStepTimeout);
}

void TerminalProgram::wait_quiet(Clock::duration quiet) {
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

bool TerminalProgram::wait_until(const std::function<bool()>& done, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline || !read_for(std::chrono::milliseconds(10))) return done();
    }
    return true;
}

void TerminalProgram::read_until(Clock::time_point end) {
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // Less than 1 ms left rounds to 0, with which poll would spin, and a negative time would
        // make it wait without end.
        if (!read_for(std::max(left, std::chrono::milliseconds(1)))) return;
    }
}

void TerminalProgram::send(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t put = ::write(master_, keys.data() + done, keys.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

long TerminalProgram::wake_ups() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(line.find(':') + 1));
    // The file could not be opened or has no such line.
    return -1;
}

long TerminalProgram::writes() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("syscw:")) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

double TerminalProgram::cpu_seconds() const {
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace bench
