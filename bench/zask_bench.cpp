// Times ZaskTag and ZaskLine on generated files next to the tools a user would otherwise
// reach for (grep, shuf, awk, cp), on the same files in the same run; measures their peak
// memory, and on a pseudo-terminal what they write and what waiting at the menu costs.
//
// Each run of a program is a process of its own (this bench, started again with --case),
// so that its peak memory is its own: the program's code runs headless on scripted keys.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/terminal_run.h"
#include "console/headless.h"
#include "origin/zaskline.h"
#include "tagline/zasktag.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr long kListLines = 1'000'000;
constexpr long kBigListLines = 5'000'000;
constexpr long kMessageBytes = 100L * 1000 * 1000;
constexpr long kSmallMessageBytes = 1000L * 1000;
constexpr int kDefaultRuns = 5;
constexpr long kMemoryAllowanceKib = 1024;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- the fsync calls of the program's own code, for the time of the copy alone -------

std::vector<Clock::time_point>& fsync_times() {
    static std::vector<Clock::time_point> times;
    return times;
}

}  // namespace

// The bench is linked with --wrap=fsync: every fsync of the console layer comes here first.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    fsync_times().push_back(Clock::now());
    return __real_fsync(fd);
}

namespace {

// ---- one run of a program, in the child ---------------------------------------------

// Notes when each key is asked for and handed over, and when the clock is read: the
// phases of a run are told apart by them.
class TimedKeys : public console::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        asked.push_back(Clock::now());
        auto key = HeadlessBackend::next_key(screen, wait);
        handed.push_back(Clock::now());
        return key;
    }
    double clock_seconds() override {
        clock_reads.push_back(Clock::now());
        return HeadlessBackend::clock_seconds();
    }
    std::vector<Clock::time_point> asked, handed, clock_reads;
};

// zask_bench --case zasktag|zaskline MODE LIST WORD CLOCK
// Mode 1 or 2 (WORD "-" for none), then the first address (ZaskLine) and "y": the message
// in timed.msg is rewritten. Prints the phases in seconds, one "name value" a line.
int run_case(const std::vector<std::string>& args) {
    if (args.size() != 5) return 2;
    const bool tagline = args[0] == "zasktag";
    const int mode = std::stoi(args[1]);
    const std::string& list = args[2];
    const std::string word = args[3] == "-" ? "" : args[3];
    TimedKeys keys(std::stod(args[4]));

    using K = console::HeadlessBackend;
    if (mode == 2) keys.keys({K::down});
    keys.keys({K::enter});
    if (mode == 2) keys.type(word);
    const std::size_t pass_key = keys.keys_left() - 1;  // the Enter that starts the pass
    if (!tagline) keys.type("1");                         // the first address
    const std::size_t address_key = keys.keys_left() - 1;
    keys.type("y");

    console::Console con{keys, tagline ? "ZASKTAG" : "ZASKLINE", list};
    bool ended = false;
    try {
        if (tagline)
            tagline::ZaskTag(con).run();
        else
            origin::ZaskLine(con).run();
    } catch (const console::ProgramEnd&) {
        ended = true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    const auto end = Clock::now();
    if (!ended || keys.handed.size() != keys.asked.size() || keys.clock_reads.empty()) return 1;

    // ZaskTag asks for the confirmation once it has fetched the line; ZaskLine pauses on its
    // banner, and the pause reads the clock.
    const auto fetched = tagline ? keys.asked.at(pass_key + 1) : keys.clock_reads.at(1);
    std::printf("pass %.6f\n", seconds(fetched - keys.handed.at(pass_key)));
    std::printf("fetch %.6f\n", seconds(fetched - keys.clock_reads.front()));
    if (!tagline) std::printf("compose %.6f\n", seconds(keys.asked.at(address_key + 1) - keys.handed.at(address_key)));
    const auto confirmed = keys.handed.back();
    if (!fsync_times().empty()) std::printf("copy %.6f\n", seconds(fsync_times().front() - confirmed));
    std::printf("rewrite %.6f\n", seconds(end - confirmed));
    return 0;
}

// ---- processes ------------------------------------------------------------------------

struct Outcome {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
    std::map<std::string, double> figures;
};

// Runs a program with its standard output in `output` (a file), or read back into the
// figures when `output` is empty; the time is from the start to the end of the process.
Outcome run_process(const std::vector<std::string>& args, const std::string& output, bool plain_environment) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/local/bin:/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output.empty()) {
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                       plain_environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
    std::string text;
    if (output.empty()) {
        ::close(pipe_fds[1]);
        char chunk[4096];
        for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            text.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(pipe_fds[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Outcome outcome;
    outcome.seconds = seconds(Clock::now() - start);
    outcome.peak_kib = usage.ru_maxrss;
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const auto space = line.find(' ');
        if (space != std::string::npos) outcome.figures[line.substr(0, space)] = std::stod(line.substr(space + 1));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return outcome;
}

Outcome tool(const std::vector<std::string>& args, const std::string& output) { return run_process(args, output, true); }

struct Case {
    std::string program;  // zasktag or zaskline
    int mode = 1;
    std::string list;
    std::string word;  // "-" for none
    std::string message;  // copied to timed.msg before the run
    std::string clock;    // the headless clock at the start (see pick_clock)
};

// The last bytes of a file, where both programs put their lines.
std::string file_tail(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long>(in.tellg());
    in.seekg(std::max(0L, size - 400));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome run_program(const Case& c) {
    fs::copy_file(c.message, "timed.msg", fs::copy_options::overwrite_existing);
    fs::remove("timed.$$$");
    ::sync();  // nothing of an earlier run is left to be written back
    Outcome outcome =
        run_process({"/proc/self/exe", "--case", c.program, std::to_string(c.mode), c.list, c.word, c.clock}, "", false);
    if (!outcome.ok) throw std::runtime_error(c.program + " did not finish its run on " + c.list);
    if (fs::exists("timed.$$$") || file_tail("timed.msg") == file_tail(c.message))
        throw std::runtime_error(c.program + " did not rewrite timed.msg");
    return outcome;
}

// A clock for the runs whose random draw lands between 90% and 95% of the way: the line
// is then fetched from near the end of the list, as in the worst tenth of the real runs.
double pick_clock(double& fraction) {
    console::HeadlessBackend keys;
    console::Console con{keys, "BENCH", ""};
    for (double clock = 12 * 3600.0;; clock += 0.01) {
        con.seed_random(clock);
        fraction = con.random_fraction();
        if (fraction >= 0.90 && fraction < 0.95) return clock;
    }
}

// ---- figures ----------------------------------------------------------------------------

struct Best {
    double value = 1e18;
    void add(double v) { value = std::min(value, v); }
};

struct Timing {
    std::string figure;
    Best ours;
    std::string reference;
    Best theirs;
    double limit = 0;
    double aim = 0;
};

void print_timing(const Timing& t) {
    const double ratio = t.ours.value / t.theirs.value;
    char target[32];
    if (t.aim > 0)
        std::snprintf(target, sizeof target, "<= %.1fx (aim %.1fx)", t.limit, t.aim);
    else
        std::snprintf(target, sizeof target, "<= %.1fx", t.limit);
    std::printf("  %-44s %7.3f s  %-34s %7.3f s  %5.2fx  %-20s %s\n", t.figure.c_str(), t.ours.value,
                t.reference.c_str(), t.theirs.value, ratio, target, ratio <= t.limit ? "met" : "NOT MET");
}

struct Check {
    std::string figure;
    double value;
    double limit;
    std::string unit;
    bool below = false;  // the target is "under limit" rather than "at most limit"
};

void print_check(const Check& c) {
    const bool met = c.below ? c.value < c.limit : c.value <= c.limit;
    char value[32], limit[32];
    if (c.unit == "s") {
        std::snprintf(value, sizeof value, "%.3f s", c.value);
        std::snprintf(limit, sizeof limit, "%s %.1f s", c.below ? "<" : "<=", c.limit);
    } else {
        std::snprintf(value, sizeof value, "%.0f %s", c.value, c.unit.c_str());
        std::snprintf(limit, sizeof limit, "%s %.0f %s", c.below ? "<" : "<=", c.limit, c.unit.c_str());
    }
    std::printf("  %-60s %14s   target %-16s %s\n", c.figure.c_str(), value, limit, met ? "met" : "NOT MET");
}

std::string machine() {
    std::string cpu = "unknown processor";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.starts_with("model name")) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    utsname names{};
    ::uname(&names);
    struct statfs fs_info {};
    std::string file_system = "unknown";
    if (::statfs(".", &fs_info) == 0) {
        switch (static_cast<unsigned long>(fs_info.f_type)) {
        case 0xEF53: file_system = "ext4"; break;
        case 0x01021994: file_system = "tmpfs"; break;
        case 0x58465342: file_system = "xfs"; break;
        case 0x9123683E: file_system = "btrfs"; break;
        case 0x794C7630: file_system = "overlay"; break;
        default: break;
        }
    }
    return std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores (" + cpu + "), Linux " + names.release +
           ", files on " + file_system;
}

// Removes the bench's folder however the bench ends.
struct Folder {
    std::string path;
    ~Folder() {
        std::error_code ignored;
        fs::current_path("/", ignored);
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

void write_text_file(const std::string& name, std::string_view text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

struct Data {
    bench::ListFacts list, big_list;
};

// Every file of the bench, in the current folder.
Data make_data() {
    Data data{bench::write_list("tag.lin", kListLines), bench::write_list("tag5.lin", kBigListLines)};
    write_text_file("tiny.lin", "The sysop is in.\r\n");
    bench::write_message("message.orig", kMessageBytes);
    bench::write_message("small.orig", kSmallMessageBytes);
    write_text_file("tiny.orig", "Hello Bob!\r\rSee you.\r\r--- timEd 1.10+\r * Origin: The Bench Board (3:633/267)\r");
    write_text_file("zasktag.ini", "Bench User\r\noff\r\n25\r\n");
    write_text_file("zaskline.add", "3:633/267\r\n2:250/1\r\n1:123/456\r\n");
    return data;
}

int run_bench(int runs) {
    Folder folder{(fs::temp_directory_path() / "zask-bench-XXXXXX").string()};
    if (::mkdtemp(folder.path.data()) == nullptr) return 1;
    fs::current_path(folder.path);
    std::printf("zask bench: %s\n", machine().c_str());
    std::printf("in %s, Release build, references with LC_ALL=C and their output to a file;\n", folder.path.c_str());
    std::printf("each time the best of %d runs\n\n", runs);
    std::fflush(stdout);

    const Data data = make_data();
    const bench::ListFacts& list = data.list;
    const bench::ListFacts& big_list = data.big_list;
    const long message_bytes = static_cast<long>(fs::file_size("message.orig"));
    std::printf("list: %ld lines, %.1f MB, \"%s\" in %zu lines (%.2f%%) in mixed case, \"%s\" in line %ld only,\n",
                list.lines, static_cast<double>(list.bytes) / 1e6, std::string(bench::kSearchWord).c_str(),
                list.matching.size(), 100.0 * static_cast<double>(list.matching.size()) / static_cast<double>(list.lines),
                std::string(bench::kRareWord).c_str(), bench::kRareLine);
    std::printf("      %ld empty lines, %ld lines with code page 437 bytes above 127; also %ld lines (%.0f MB)\n",
                list.empty_lines, list.high_byte_lines, big_list.lines, static_cast<double>(big_list.bytes) / 1e6);
    std::printf("message: %.1f MB of text, quotes and empty lines ended by CR, then a tear and an origin line\n",
                static_cast<double>(message_bytes) / 1e6);

    double fraction = 0;
    const double clock = pick_clock(fraction);
    char clock_text[32];
    std::snprintf(clock_text, sizeof clock_text, "%.2f", clock);
    const std::string at(clock_text);
    const long random_line = static_cast<long>(fraction * static_cast<double>(list.lines)) + 1;
    const long match_line =
        list.matching[static_cast<std::size_t>(fraction * static_cast<double>(list.matching.size()))];
    std::printf("random draws at %.3f: mode 1 picks line %ld, mode 2 line %ld\n\n", fraction, random_line, match_line);
    std::fflush(stdout);

    const std::string word(bench::kSearchWord);
    const std::string rare(bench::kRareWord);
    const std::string awk_line = "NR==" + std::to_string(bench::kRareLine);

    Best grep, shuf, awk, cp, cp_sync_mv;
    struct Ours {
        Best search, random, fetch, compose, copy, rewrite;
        long peak_kib = 0;
    };
    std::map<std::string, Ours> ours;
    for (int run = 0; run < runs; ++run) {
        ::sync();
        grep.add(tool({"grep", "-c", "-i", "-F", word, "tag.lin"}, "grep.out").seconds);
        shuf.add(tool({"shuf", "-n", "1", "tag.lin"}, "shuf.out").seconds);
        awk.add(tool({"awk", awk_line, "tag.lin"}, "awk.out").seconds);
        // Every copy goes to a new file: emptying an old one of 100 MB costs time of its own.
        fs::remove("copy.out");
        ::sync();
        cp.add(tool({"cp", "message.orig", "copy.out"}, "cp.out").seconds);
        // What the program does in full: a copy made durable, then put over the old message.
        fs::remove("copy.out");
        fs::copy_file("message.orig", "target.msg", fs::copy_options::overwrite_existing);
        ::sync();
        const double copied = tool({"cp", "message.orig", "copy.out"}, "cp.out").seconds;
        const double synced = tool({"sync", "copy.out"}, "sync.out").seconds;
        const double moved = tool({"mv", "copy.out", "target.msg"}, "mv.out").seconds;
        cp_sync_mv.add(copied + synced + moved);

        for (const std::string program : {"zasktag", "zaskline"}) {
            Ours& o = ours[program];
            const Outcome random = run_program({program, 1, "tag.lin", "-", "message.orig", at});
            o.random.add(random.figures.at("pass"));
            o.copy.add(random.figures.at("copy"));
            o.rewrite.add(random.figures.at("rewrite"));
            o.peak_kib = std::max(o.peak_kib, random.peak_kib);
            const Outcome search = run_program({program, 2, "tag.lin", word, "small.orig", at});
            o.search.add(search.figures.at("pass"));
            o.peak_kib = std::max(o.peak_kib, search.peak_kib);
            const Outcome fetch = run_program({program, 2, "tag.lin", rare, "small.orig", at});
            o.fetch.add(fetch.figures.at("fetch"));
            if (fetch.figures.contains("compose")) o.compose.add(fetch.figures.at("compose"));
        }
        std::fprintf(stderr, "  run %d of %d done\n", run + 1, runs);
    }

    std::printf("Speed (ours: the program's code from the key that starts the work to the next screen that waits)\n");
    std::printf("  %-44s %9s  %-34s %9s  %6s  %-20s %s\n", "figure", "ours", "reference", "", "ratio", "target", "");
    const std::string fetch_name = "fetch line " + std::to_string(bench::kRareLine) + " with its dots";
    for (const std::string program : {"zasktag", "zaskline"}) {
        const Ours& o = ours[program];
        print_timing({program + " mode 2: search, count, pick, fetch", o.search, "grep -c -i -F " + word, grep, 2.0, 1.6});
        print_timing({program + " mode 1: count and fetch", o.random, "shuf -n 1", shuf, 0.5, 0});
        print_timing({program + " " + fetch_name, o.fetch, "awk '" + awk_line + "'", awk, 0.5, 0});
        if (program == "zaskline")
            print_timing({"zaskline origin line made (fetch, no dots)", o.compose, "awk '" + awk_line + "'", awk, 0.5, 0});
        print_timing({program + " copy of the 100 MB message", o.copy, "cp", cp, 1.7, 0});
        print_timing({program + " whole rewrite (copy, fsync, rename)", o.rewrite, "cp, sync of the copy, mv", cp_sync_mv,
                      1.7, 0});
    }
    std::fflush(stdout);

    // Peak memory, each case a process of its own.
    std::printf("\nPeak memory (mode 2 with \"%s\", then the rewrite; a few bytes per match may come on top)\n",
                word.c_str());
    for (const std::string program : {"zasktag", "zaskline"}) {
        const long empty = run_program({program, 2, "tiny.lin", word, "tiny.orig", at}).peak_kib;
        std::printf("  %-60s %10ld KiB\n", (program + ", empty run (one line, one short message)").c_str(), empty);
        struct MemoryCase {
            const char* list;
            long lines;
            std::size_t matches;
            const char* message;
            const char* label;
        };
        const MemoryCase cases[] = {
            {"tag.lin", list.lines, list.matching.size(), "small.orig", "1M lines, 1 MB message"},
            {"tag5.lin", big_list.lines, big_list.matching.size(), "small.orig", "5M lines, 1 MB message"},
            {"tag.lin", list.lines, list.matching.size(), "message.orig", "1M lines, 100 MB message"},
            {"tag5.lin", big_list.lines, big_list.matching.size(), "message.orig", "5M lines, 100 MB message"},
        };
        for (const MemoryCase& c : cases) {
            const long peak = run_program({program, 2, c.list, word, c.message, at}).peak_kib;
            print_check({program + ", " + c.label + " (" + std::to_string(c.matches) + " matches), over the empty run",
                         static_cast<double>(peak - empty), static_cast<double>(kMemoryAllowanceKib), "KiB"});
        }
        std::fflush(stdout);
    }

    // The real programs on a terminal.
    std::printf("\nTerminal traffic and idle cost (the real program on an 80x25 pseudo-terminal)\n");
    fs::copy_file("small.orig", "timed.msg", fs::copy_options::overwrite_existing);
    const std::string down = "\x1b[B";
    const std::vector<bench::TerminalStep> tag_steps = {{"", down},
                                                        {"Random match of a search string", "\r"},
                                                        {"Enter a search string", rare + "\r"},
                                                        {"Okay?", "y\r"}};
    const std::vector<bench::TerminalStep> line_steps = {{"", down},
                                                         {"Random match of a search string", "\r"},
                                                         {"Enter search string for a random match", rare + "\r"},
                                                         {"Choose a number", "1\r"},
                                                         {"Okay?", "y\r"}};
    const struct {
        std::string name;
        std::string path;
        const std::vector<bench::TerminalStep>& steps;
    } programs[] = {{"zasktag", ZASKTAG_PROGRAM, tag_steps}, {"zaskline", ZASKLINE_PROGRAM, line_steps}};
    for (const auto& p : programs) {
        const bench::TerminalFigures t = bench::run_on_terminal(p.path, "tag.lin", "Highlight desired option", p.steps, 2);
        if (!t.ended) std::printf("  %s: the run did not finish: %s\n", p.name.c_str(), t.failure.c_str());
        print_check({p.name + ": bytes written in the 5 s after the menu's first frame", static_cast<double>(t.idle_bytes), 0,
                     "B"});
        print_check({p.name + ": CPU time of 10 s waiting at the menu", t.idle_cpu, 0.1, "s", true});
        char took[32];
        std::snprintf(took, sizeof took, " (%.2f s)", t.pick_seconds);
        print_check({p.name + ": bytes written for the pick of line " + std::to_string(bench::kRareLine) + took,
                     static_cast<double>(t.pick_bytes), 200'000, "B", true});
        std::printf("  %-60s %10ld KiB\n", (p.name + ": peak memory of the whole terminal run").c_str(), t.peak_kib);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "--case") return run_case({args.begin() + 1, args.end()});
        // The files alone, in the current folder: for a profiler run of one --case.
        if (!args.empty() && args[0] == "--data") {
            make_data();
            return 0;
        }
        const int runs = args.empty() ? kDefaultRuns : std::max(1, std::stoi(args[0]));
        return run_bench(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zask_bench: %s\n", error.what());
        return 1;
    }
}
