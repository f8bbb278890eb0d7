// Times ZaskTag's search of a one-million-line list and its copy of a 100 MB message on
// the headless console, next to grep and cp on the same files.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/headless.h"
#include "picker/message.h"
#include "tagline/zasktag.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kListLines = 1'000'000;
constexpr long kMessageBytes = 100L * 1000 * 1000;
const std::string kWord = "Quokka";
constexpr int kRuns = 5;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A reproducible sequence of words, so every run measures the same files.
struct Words {
    std::uint32_t state = 12345;
    const char* next() {
        static const char* words[] = {"the", "modem", "cat", "keyboard", "coffee", "Bug", "tea",  "node",
                                      "echo", "mail", "never", "always", "Disk", "byte", "reply", "sysop"};
        state = state * 1664525u + 1013904223u;
        return words[(state >> 16) % 16];
    }
};

// About 50 bytes a line; the search word only in the last lines, so the chosen line is
// fetched from near the end of the list.
void write_list(const std::string& name, long lines) {
    std::ofstream out(name, std::ios::binary);
    Words words;
    std::string line;
    for (long n = 1; n <= lines; ++n) {
        line.clear();
        while (line.size() < 44) {
            line += words.next();
            line += ' ';
        }
        if (n > lines - 5) line += kWord;
        line += "\r\n";
        out << line;
    }
}

// Text lines ended by CR, then the tear line and the origin line.
void write_message(const std::string& name, long bytes) {
    std::ofstream out(name, std::ios::binary);
    Words words;
    std::string line;
    long written = 0;
    while (written < bytes) {
        line.clear();
        while (line.size() < 70) {
            line += words.next();
            line += ' ';
        }
        line += '\r';
        out << line;
        written += static_cast<long>(line.size());
    }
    out << "--- \r * Origin: The Bench Board (1:2/3)\r";
}

// Records when each key is asked for, so the phases of one run can be told apart.
class TimedKeys : public console::HeadlessBackend {
public:
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        asked.push_back(Clock::now());
        return HeadlessBackend::next_key(screen, wait);
    }
    std::vector<Clock::time_point> asked;
};

struct Run {
    double seconds = 0;
    long peak_kib = 0;
};

// Runs a command with its output in a file; returns its time and peak memory.
Run run_command(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run{seconds_since(start), usage.ru_maxrss};
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

struct ZaskTagTimes {
    double mode2 = 0;    // from the Enter after the search text to the confirmation prompt
    double rewrite = 0;  // from the confirmation to the end
    long peak_kib = 0;
    bool ended = false;
};

// One run of ZaskTag in a child process (so its peak memory is its own): mode 2 with the
// search word, then "y" and the rewrite of timed.msg.
ZaskTagTimes run_zasktag() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        TimedKeys keys;
        keys.keys({console::HeadlessBackend::down, console::HeadlessBackend::enter});
        keys.type(kWord);
        keys.type("y");
        console::Console con{keys, "ZASKTAG", ""};
        ZaskTagTimes times;
        const auto before = Clock::now();
        try {
            tagline::ZaskTag(con).run();
        } catch (const console::ProgramEnd&) {
            times.ended = true;
        } catch (const std::exception&) {
        }
        const auto done = Clock::now();
        const std::size_t search_enter = 2 + kWord.size();  // menu keys, then the word
        if (keys.asked.size() > search_enter + 1) {
            times.mode2 = std::chrono::duration<double>(keys.asked[search_enter + 1] - keys.asked[search_enter]).count();
            times.rewrite = std::chrono::duration<double>(done - keys.asked.back()).count();
        }
        (void)before;
        if (::write(pipe_fds[1], &times, sizeof times) != static_cast<ssize_t>(sizeof times)) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(pipe_fds[1]);
    ZaskTagTimes times;
    if (::read(pipe_fds[0], &times, sizeof times) != static_cast<ssize_t>(sizeof times)) times.ended = false;
    ::close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    times.peak_kib = usage.ru_maxrss;
    return times;
}

// Every line as it was: what the scanner costs on its own, without the sync and the rename.
class Unchanged : public picker::ScanActions {
public:
    picker::Next tear_line(picker::MessageCopy& copy, std::string_view line, const picker::FollowingLine& f) override {
        copy.write_text(line);
        copy.write_line(f.text);
        return picker::Next::next_line;
    }
    picker::Next origin_line(picker::MessageCopy& copy, std::string_view line, const picker::FollowingLine& f) override {
        copy.write_text(line);
        copy.write_line(f.text);
        return picker::Next::next_line;
    }
    picker::Next other_line(picker::MessageCopy& copy, std::string_view line) override {
        copy.write_text(line);
        return picker::Next::next_line;
    }
    void final_line(picker::MessageCopy& copy, std::string_view line) override { copy.write_text(line); }
};

// Copies message.orig to scanned.out through the message scanner; the copy is closed (its
// bytes handed to the system) but not synced.
double scanner_copy() {
    console::HeadlessBackend keys;
    console::Console con{keys, "BENCH", ""};
    con.install_error_trap();
    const auto start = Clock::now();
    con.open_read("message.orig", 1);
    con.open_write("scanned.out", 2);
    picker::MessageCopy copy(con);
    Unchanged actions;
    copy.scan(actions);
    con.close_file(1);
    con.close_file(2);
    return seconds_since(start);
}

struct TerminalRun {
    double mode2 = 0;  // from the Enter after the search text to the confirmation prompt
    long bytes = 0;    // everything the program wrote to the terminal
    bool ended = false;
};

// The real program on an 80x25 pseudo-terminal, driven like a user: mode 2 with the
// search word, then "y". Counts what it writes to the terminal.
TerminalRun run_on_terminal() {
    TerminalRun result;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return result;
    if (pid == 0) {
        ::execl(ZASKTAG_PROGRAM, ZASKTAG_PROGRAM, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const auto send = [&](const std::string& keys) {
        if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return;
    };
    struct Step {
        std::string wait_for;
        std::string keys;
    };
    const std::vector<Step> steps = {{"Highlight desired option", "\x1b[B"},
                                     {"Random match of a search string", "\r"},
                                     {"Enter a search string", kWord + "\r"},
                                     {"Okay?", "y\r"}};
    std::size_t step = 0;
    std::string seen;
    Clock::time_point searching{};
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    char chunk[65536];
    while (Clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) break;  // the program has ended and closed the terminal
        result.bytes += got;
        seen.append(chunk, static_cast<std::size_t>(got));
        if (seen.size() > 8192) seen.erase(0, seen.size() - 4096);
        // The bar's move shows the item's label again; wait for it before Enter.
        if (step < steps.size() && seen.find(steps[step].wait_for) != std::string::npos) {
            if (step == 3) result.mode2 = seconds_since(searching);
            seen.clear();
            send(steps[step].keys);
            if (step == 2) searching = Clock::now();
            ++step;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    result.ended = step == steps.size() && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void best(Run& so_far, const Run& run) {
    so_far.seconds = std::min(so_far.seconds, run.seconds);
    so_far.peak_kib = std::max(so_far.peak_kib, run.peak_kib);
}

void report(const char* what, double ours, double reference, const char* reference_name) {
    std::printf("  %-27s %7.3f s   %-27s %7.3f s   ratio %5.2f  %s\n", what, ours, reference_name, reference,
                ours / reference, ours <= 2 * reference ? "ok" : "TOO SLOW (limit 2.0)");
}

}  // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "zask-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    if (::chdir(folder.c_str()) != 0) return 1;

    std::printf("zask bench in %s\n", folder.c_str());
    for (const long lines : {kListLines / 10, kListLines}) {
        write_list("tag.lin", lines);
        write_message("message.orig", lines == kListLines ? kMessageBytes : kMessageBytes / 10);
        {
            std::ofstream ini("zasktag.ini", std::ios::binary);
            ini << "Bench\r\non\r\n25\r\n";
        }
        const auto list_bytes = std::filesystem::file_size("tag.lin");
        const auto message_bytes = std::filesystem::file_size("message.orig");
        std::printf("\n%ld lines (%.1f MB list), %.1f MB message; best of %d runs\n", lines,
                    static_cast<double>(list_bytes) / 1e6, static_cast<double>(message_bytes) / 1e6, kRuns);

        Run grep{1e9, 0}, cp{1e9, 0}, cp_sync{1e9, 0}, dd{1e9, 0};
        double scanned = 1e9;
        ZaskTagTimes ours{1e9, 1e9, 0, true};
        for (int run = 0; run < kRuns; ++run) {
            // Each run starts with nothing left to write back, so no run pays for another's data.
            ::sync();
            best(grep, run_command({"grep", "-c", "-i", "-F", kWord, "tag.lin"}, "grep.out"));
            // Every copy goes to a new file: emptying an old one of 100 MB costs time of its own.
            std::filesystem::remove("copy.out");
            std::filesystem::remove("scanned.out");
            ::sync();
            best(cp, run_command({"cp", "message.orig", "copy.out"}, "cp.out"));
            best(cp_sync, run_command({"sync", "copy.out"}, "sync.out"));
            std::filesystem::remove("copy.out");
            ::sync();
            best(dd, run_command({"dd", "if=message.orig", "of=copy.out", "bs=64k", "status=none"}, "dd.out"));
            std::filesystem::remove("copy.out");
            ::sync();
            scanned = std::min(scanned, scanner_copy());
            std::filesystem::remove("scanned.out");
            std::filesystem::copy_file("message.orig", "timed.msg", std::filesystem::copy_options::overwrite_existing);
            ::sync();
            const ZaskTagTimes times = run_zasktag();
            if (!times.ended) {
                std::printf("  zasktag did not finish its run\n");
                return 1;
            }
            ours.mode2 = std::min(ours.mode2, times.mode2);
            ours.rewrite = std::min(ours.rewrite, times.rewrite);
            ours.peak_kib = std::max(ours.peak_kib, times.peak_kib);
        }
        report("mode 2 (search+pick+fetch)", ours.mode2, grep.seconds, "grep -c -i -F");
        std::filesystem::copy_file("message.orig", "timed.msg", std::filesystem::copy_options::overwrite_existing);
        const TerminalRun terminal = run_on_terminal();
        if (terminal.ended)
            std::printf("  on an 80x25 terminal: mode 2 %.3f s, %ld bytes written to the terminal in all\n",
                        terminal.mode2, terminal.bytes);
        else
            std::printf("  on an 80x25 terminal: the run did not finish (%ld bytes written)\n", terminal.bytes);
        // cp copies inside the kernel (copy_file_range); dd shows what reading and writing
        // the bytes through a program costs.
        report("copy through the scanner", scanned, cp.seconds, "cp");
        report("copy through the scanner", scanned, dd.seconds, "dd bs=64k");
        // The whole rewrite also syncs the copy to disk and renames it over the old message
        // (which frees the old file's blocks): neither is part of cp.
        report("whole rewrite of timed.msg", ours.rewrite, cp.seconds + cp_sync.seconds, "cp, then sync of the copy");
        std::printf("  peak memory: zasktag %ld KiB, grep %ld KiB, cp %ld KiB\n", ours.peak_kib, grep.peak_kib,
                    cp.peak_kib);
        const auto result = std::filesystem::file_size("timed.msg");
        std::printf("  new timed.msg: %.1f MB (%+ld bytes)\n", static_cast<double>(result) / 1e6,
                    static_cast<long>(result) - static_cast<long>(message_bytes));
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    return 0;
}
