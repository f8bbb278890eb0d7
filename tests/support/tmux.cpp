#include "tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
    // The cast drops fractions, so a remainder under one millisecond already counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // A child killed at the deadline by SIGKILL (9) therefore reports 137.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// PC colour digit of an ANSI colour index 0-15 (the two orders differ in red and blue).
char pc_digit(int ansi) {
    static const char* digits = "0123456789abcdef";
    if (ansi < 0 || ansi > 15) return '?';
    static constexpr std::array<int, 8> kPcOf = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits are reordered and the bright bit is kept: ANSI 9 gives kPcOf[1] + 8 = 12,
    // the digit 'c'.
    return digits[kPcOf[static_cast<std::size_t>(ansi & 7)] + (ansi & 8)];
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    CommandResult result;
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec drops the child's original pipe ends at exec, while the dup2 copies on 1 and 2
    // stay open. A failure here returns the default status of -1.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return result;
    }
    std::vector<char*> args;
    // The pointers borrow from argv's strings, which stay alive until the child has called exec.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child leads its own process group so that the timeout can kill its descendants too. If
    // exec fails, _exit ends it with 127 without running the parent's exit handlers or flushing
    // copied stdio buffers.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::setpgid(0, 0);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // One deadline covers both reading the output and waiting for the exit.
    const auto deadline = Clock::now() + timeout;
    std::array<pollfd, 2> fds = {pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
    int open_pipes = 2;
    // Both pipes are drained together, because a child blocked on a full stderr pipe would never
    // finish its stdout. After a failed fork the loop is skipped.
    while (open_pipes > 0 && pid > 0) {
        const int left = ms_left(deadline);
        if (left == 0) {
            result.timed_out = true;
            break;
        }
        // A timeout or an interrupted poll goes back to the top, where the deadline is checked
        // again.
        if (::poll(fds.data(), fds.size(), left) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, and the cleanup below uses the sign to avoid
                // closing twice.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const auto& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    if (pid < 0) return result;
    int wait_status = 0;
    // End of output does not prove an exit, since a child can close its streams and run on, so the
    // exit is polled for separately.
    for (;;) {
        const pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return result;
        // The group kill reaches descendants; the second kill covers a child that has not become
        // group leader. The blocking waitpid then reaps it, leaving no zombie.
        if (ms_left(deadline) == 0) {
            result.timed_out = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    result.status = status_of(wait_status);
    return result;
}

// Each inner quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

TmuxSession::TmuxSession(const std::string& folder, const std::string& command, int columns, int rows) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates sessions
    // within one program.
    socket_ = "zask-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const CommandResult started = tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
                                        "-c", folder, command});
    started_ = started.status == 0 && !started.timed_out;
    if (started_) {
        // The path must be asked for while the server runs, as the destructor needs it after the
        // server is gone.
        socket_path_ = tmux({"display-message", "-p", "#{socket_path}"}).out;
        while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
    }
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
    // The server leaves its socket behind.
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
}

CommandResult TmuxSession::tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, bound(10s));
}

void TmuxSession::keys(std::initializer_list<std::string> names) {
    for (const auto& name : names) {
        tmux({"send-keys", "-t", "0", name});
        // Longer than the program's Escape timeout, so the next key starts afresh.
        if (name == "Escape") std::this_thread::sleep_for(150ms);
    }
}

void TmuxSession::type(const std::string& text) { tmux({"send-keys", "-t", "0", "-l", text}); }

void TmuxSession::bytes(const std::string& raw) {
    std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
    char hex[3];
    for (const char c : raw) {
        // Without the cast a negative char would be sign-extended: byte C4 would print as ffffffc4
        // and be cut to "ff".
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        args.emplace_back(hex);
    }
    tmux(args);
}

// Cells that an erase made blank are left out of a capture: each row is made whole again.
std::string TmuxSession::screen() const {
    const std::string capture = tmux({"capture-pane", "-p", "-N", "-t", "0"}).out;
    std::string out;
    std::istringstream lines(capture);
    for (std::string line; std::getline(lines, line);) {
        std::size_t glyphs = 0;
        for (const char c : line) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (glyphs < 80) line.append(80 - glyphs, ' ');
        out += line + "\n";
    }
    return out;
}

std::string TmuxSession::picture(int first, int last) const {
    return picture_of_capture(tmux({"capture-pane", "-p", "-N", "-e", "-t", "0"}).out, first, last);
}

std::string TmuxSession::row(int n) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 1; std::getline(lines, line); ++i)
        if (i == n) return line;
    // A row number below 1 or past the last captured row gives an empty string.
    return {};
}

bool TmuxSession::wait_for(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The test comes before the deadline check, so even a zero timeout looks at the screen
        // once.
        if (done(screen())) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; }, timeout);
}

std::string TmuxSession::format(const std::string& spec) const {
    std::string out = tmux({"display-message", "-p", "-t", "0", spec}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool TmuxSession::resize(int columns, int rows) {
    const CommandResult done =
        tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    // Success means tmux accepted the new size, not that the program in the pane has redrawn.
    return done.status == 0 && !done.timed_out;
}

std::string picture_of_capture(const std::string& capture, int first, int last) {
    // The pen carries over from row to row: tmux only writes what changes.
    int fg = -1;
    int bg = -1;
    bool bold = false;
    std::string out;
    std::istringstream lines(capture);
    std::string line;
    for (int row = 1; std::getline(lines, line) && row <= last; ++row) {
        std::string glyphs, fgs, bgs;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const auto end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> codes;
                std::istringstream params(line.substr(i + 2, end - i - 2));
                std::string p;
                while (std::getline(params, p, ';')) codes.push_back(p.empty() ? 0 : std::stoi(p));
                if (codes.empty()) codes.push_back(0);
                for (std::size_t k = 0; k < codes.size(); ++k) {
                    const int c = codes[k];
                    if (c == 0) fg = bg = -1, bold = false;
                    else if (c == 1) bold = true;
                    else if (c == 22) bold = false;
                    else if (c >= 30 && c <= 37) fg = c - 30;
                    else if (c >= 90 && c <= 97) fg = c - 90 + 8;
                    else if (c == 39) fg = -1;
                    else if (c >= 40 && c <= 47) bg = c - 40;
                    else if (c >= 100 && c <= 107) bg = c - 100 + 8;
                    else if (c == 49) bg = -1;
                    else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                        (c == 38 ? fg : bg) = codes[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
                continue;
            }
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(line[i]);
            if (lead >= 0xF0) length = 4;
            else if (lead >= 0xE0) length = 3;
            else if (lead >= 0xC0) length = 2;
            glyphs += line.substr(i, length);
            i += length;
            // Bold would show as bold, not as the bright colour: mark it as wrong.
            fgs.push_back(bold ? '!' : length == 1 && line[i - 1] == ' ' ? '-' : pc_digit(fg));
            bgs.push_back(bg > 7 ? '?' : pc_digit(bg));
        }
        while (fgs.size() < 80) {
            glyphs += ' ';
            fgs += '-';
            bgs += '.';
        }
        if (row >= first) out += glyphs + "|" + fgs + "|" + bgs + "\n";
    }
    return out;
}

std::string seen_foreground(const std::string& text, const std::string& digits) {
    std::string out = digits;
    for (std::size_t i = 0; i < text.size() && i < out.size(); ++i)
        if (text[i] == ' ') out[i] = '-';
    return out;
}

std::string as_captured(const std::string& picture, const std::string& captured) {
    std::istringstream rows(picture);
    std::istringstream captured_rows(captured);
    std::string out;
    for (std::string row; std::getline(rows, row);) {
        std::string captured_row;
        std::getline(captured_rows, captured_row);
        const std::size_t second = row.rfind('|');
        const std::size_t first = second == std::string::npos || second == 0 ? std::string::npos : row.rfind('|', second - 1);
        if (first == std::string::npos) {  // not a row of cells
            out += row + "\n";
            continue;
        }
        const std::size_t captured_second = captured_row.rfind('|');
        const std::string captured_bgs = captured_second == std::string::npos ? "" : captured_row.substr(captured_second + 1);
        std::size_t column = 0;
        for (std::size_t at = 0; at < first; ++at) {
            const auto byte = static_cast<unsigned char>(row[at]);
            if ((byte & 0xC0) == 0x80) continue;  // the rest of a glyph
            if (byte == ' ') row[first + 1 + column] = '-';
            if (column < captured_bgs.size() && captured_bgs[column] == '.' && second + 1 + column < row.size())
                row[second + 1 + column] = '.';
            ++column;
        }
        out += row + "\n";
    }
    return out;
}

bool wait_for_file(const std::string& name, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    struct stat st {};
    // Only existence is checked, so the file may still be empty or half written when this returns
    // true.
    while (::stat(name.c_str(), &st) != 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string colours_of(const std::string& picture_row, int which) {
    std::size_t at = picture_row.find('|');
    if (which == 2) at = picture_row.find('|', at + 1);
    return picture_row.substr(at + 1, 80);
}

std::string ruler() {
    std::string line = " ";
    for (int i = 0; i < 45; ++i) line += "\u2500";
    return line;
}

}  // namespace testing_support
