// Times ZaskTag and ZaskLine on generated files next to the tools a user would otherwise
// reach for (grep, shuf, awk, cp), on the same files in the same run; measures their peak
// memory, and on a pseudo-terminal what they write and what waiting at the menu costs.
//
// Each run of a program is a process of its own (this bench, started again with --case),
// so that its peak memory is its own: the program's code runs headless on scripted keys.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
constexpr long kLongLineBytes = 1000L * 1000 * 1000;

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

// zask_bench --case zasktag|zaskline MODE LIST WORD NUMBER CLOCK
// The mode (1-4) with the search word (modes 2 and 3) and the number of the line chosen
// from the list page (modes 3 and 4; "-" where there is none), then the first address
// (ZaskLine) and "y": timed.msg is rewritten. Prints the phases in seconds, a name and a
// value a line:
//   pass    - from the key that starts the work to the next wait: modes 1 and 2 up to the
//             line fetched (ZaskTag asks for the confirmation, ZaskLine pauses on its
//             banner and the pause reads the clock), modes 3 and 4 up to the list page
//   fetch   - modes 1 and 2: from the random draw (which reads the clock) to the line
//             fetched with its dots; modes 3 and 4: from the number to the next wait
//   compose - ZaskLine: from the address number to the confirmation (the origin line made)
//   copy    - from the "y" to the fsync of the copy; rewrite - to the end
int run_case(const std::vector<std::string>& args) {
    if (args.size() != 6) return 2;
    const bool tagline = args[0] == "zasktag";
    const int mode = std::stoi(args[1]);
    const std::string& list = args[2];
    const std::string word = args[3] == "-" ? "" : args[3];
    const std::string number = args[4] == "-" ? "" : args[4];
    TimedKeys keys(std::stod(args[5]));

    using K = console::HeadlessBackend;
    for (int item = 1; item < mode; ++item) keys.keys({K::down});
    keys.keys({K::enter});
    if (mode == 2 || mode == 3) keys.type(word);
    const std::size_t start_key = keys.keys_left() - 1;
    if (mode >= 3) keys.type(number);
    const std::size_t number_key = keys.keys_left() - 1;
    if (!tagline) keys.type("1");  // the first address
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
    const bool random = mode <= 2;
    if (!ended || keys.handed.size() != keys.asked.size() || (random && keys.clock_reads.size() < (tagline ? 1u : 2u)))
        return 1;

    const auto waited_after = [&](std::size_t key) { return keys.asked.at(key + 1); };
    const auto fetched = !random || tagline ? waited_after(start_key) : keys.clock_reads.at(1);
    std::printf("pass %.6f\n", seconds(fetched - keys.handed.at(start_key)));
    if (random)
        std::printf("fetch %.6f\n", seconds(fetched - keys.clock_reads.front()));
    else
        std::printf("fetch %.6f\n", seconds(waited_after(number_key) - keys.handed.at(number_key)));
    if (!tagline) std::printf("compose %.6f\n", seconds(waited_after(address_key) - keys.handed.at(address_key)));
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

bool read_all(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Starts the bench's runs from a small process of its own, made before the bench has grown:
// the peak memory wait4 reports for a child includes the memory it was forked with, which
// is then next to nothing. Each run's standard output goes to a file.
class Launcher {
public:
    Launcher() {
        int requests[2];
        int replies[2];
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        helper_ = ::fork();
        if (helper_ < 0) throw std::runtime_error("fork");
        if (helper_ == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            serve(requests[0], replies[1]);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        to_helper_ = requests[1];
        from_helper_ = replies[0];
    }
    ~Launcher() {
        ::close(to_helper_);
        ::close(from_helper_);
        ::waitpid(helper_, nullptr, 0);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // The time is from the start to the end of the process.
    Outcome run(const std::vector<std::string>& args, const std::string& output, bool plain_environment) {
        std::vector<std::string> request = {plain_environment ? "plain" : "inherited", fs::current_path().string(), output};
        request.insert(request.end(), args.begin(), args.end());
        const auto count = static_cast<std::uint32_t>(request.size());
        bool sent = write_all(to_helper_, &count, sizeof count);
        for (const std::string& text : request) {
            const auto size = static_cast<std::uint32_t>(text.size());
            sent = sent && write_all(to_helper_, &size, sizeof size) && write_all(to_helper_, text.data(), size);
        }
        Reply reply{};
        if (!sent || !read_all(from_helper_, &reply, sizeof reply)) throw std::runtime_error("the launcher has gone");
        return Outcome{reply.seconds, reply.peak_kib, reply.ok != 0, {}};
    }

private:
    struct Reply {
        double seconds;
        long peak_kib;
        int ok;
    };

    [[noreturn]] static void serve(int requests, int replies) {
        for (;;) {
            std::uint32_t count = 0;
            if (!read_all(requests, &count, sizeof count)) std::_Exit(0);
            std::vector<std::string> request(count);
            for (std::string& text : request) {
                std::uint32_t size = 0;
                if (!read_all(requests, &size, sizeof size)) std::_Exit(0);
                text.resize(size);
                if (!read_all(requests, text.data(), size)) std::_Exit(0);
            }
            std::vector<char*> argv;
            for (std::size_t i = 3; i < request.size(); ++i) argv.push_back(request[i].data());
            argv.push_back(nullptr);
            std::string locale = "LC_ALL=C";
            std::string path = "PATH=/usr/local/bin:/usr/bin:/bin";
            char* plain[] = {locale.data(), path.data(), nullptr};
            // In the bench's folder, which the bench went to after this helper was made.
            const int folder = ::open(request[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int out = folder < 0 ? -1 : ::openat(folder, request[2].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const auto start = Clock::now();
            const pid_t pid = out < 0 ? -1 : ::fork();
            if (pid == 0) {
                if (::fchdir(folder) != 0 || ::dup2(out, 1) < 0) std::_Exit(126);
                ::execvpe(argv[0], argv.data(), request[0] == "plain" ? plain : environ);
                std::_Exit(127);
            }
            int status = -1;
            rusage usage{};
            if (pid > 0) ::wait4(pid, &status, 0, &usage);
            if (out >= 0) ::close(out);
            if (folder >= 0) ::close(folder);
            const Reply reply{seconds(Clock::now() - start), usage.ru_maxrss, pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0};
            if (!write_all(replies, &reply, sizeof reply)) std::_Exit(0);
        }
    }

    pid_t helper_ = -1;
    int to_helper_ = -1;
    int from_helper_ = -1;
};

Outcome tool(Launcher& launcher, const std::vector<std::string>& args, const std::string& output) {
    return launcher.run(args, output, true);
}

struct Case {
    std::string program;  // zasktag or zaskline
    int mode = 1;
    std::string list;
    std::string word;    // "-" for none
    std::string number;  // the line chosen from the list page, "-" for none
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

Outcome run_program(Launcher& launcher, const Case& c) {
    fs::copy_file(c.message, "timed.msg", fs::copy_options::overwrite_existing);
    fs::remove("timed.$$$");
    ::sync();  // nothing of an earlier run is left to be written back
    Outcome outcome = launcher.run(
        {"/proc/self/exe", "--case", c.program, std::to_string(c.mode), c.list, c.word, c.number, c.clock}, "case.out",
        false);
    if (!outcome.ok) throw std::runtime_error(c.program + " did not finish its run on " + c.list);
    if (fs::exists("timed.$$$") || file_tail("timed.msg") == file_tail(c.message))
        throw std::runtime_error(c.program + " did not rewrite timed.msg");
    std::ifstream figures("case.out");
    for (std::string name; figures >> name;) figures >> outcome.figures[name];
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

// The targets met and missed so far.
struct Tally {
    int met = 0;
    int missed = 0;
    bool add(bool is_met) {
        ++(is_met ? met : missed);
        return is_met;
    }
};

// A limit of 0: a figure to compare, without a target.
void print_timing(Tally& tally, const Timing& t) {
    const double ratio = t.ours.value / t.theirs.value;
    char target[32];
    if (t.limit <= 0) {
        std::printf("  %-46s %7.3f s  %-34s %7.3f s  %5.2fx  %s\n", t.figure.c_str(), t.ours.value, t.reference.c_str(),
                    t.theirs.value, ratio, "(no target)");
        return;
    }
    if (t.aim > 0)
        std::snprintf(target, sizeof target, "<= %.1fx (aim %.1fx)", t.limit, t.aim);
    else
        std::snprintf(target, sizeof target, "<= %.1fx", t.limit);
    std::printf("  %-46s %7.3f s  %-34s %7.3f s  %5.2fx  %-20s %s\n", t.figure.c_str(), t.ours.value,
                t.reference.c_str(), t.theirs.value, ratio, target, tally.add(ratio <= t.limit) ? "met" : "NOT MET");
}

struct Check {
    std::string figure;
    double value;
    double limit;
    std::string unit;
    bool below = false;  // the target is "under limit" rather than "at most limit"
};

void print_check(Tally& tally, const Check& c) {
    // A figure below 0 is one that could not be measured.
    const bool met = tally.add(c.value >= 0 && (c.below ? c.value < c.limit : c.value <= c.limit));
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

struct Context {
    Launcher& launcher;
    Data data;
    std::string clock;  // for every run (see pick_clock)
    std::string word{bench::kSearchWord};
    std::string rare{bench::kRareWord};
};

void speed(const Context& c, Tally& tally, int runs) {
    const std::string awk_line = "NR==" + std::to_string(bench::kRareLine);
    Best grep, grep_line, shuf, awk, cp, cp_sync_mv;
    struct Ours {
        Best search, random, fetch, compose, copy, rewrite, page_search, page_fetch, first_page, page_line;
    };
    std::map<std::string, Ours> ours;
    for (int run = 0; run < runs; ++run) {
        ::sync();
        grep.add(tool(c.launcher, {"grep", "-c", "-i", "-F", c.word, "tag.lin"}, "grep.out").seconds);
        grep_line.add(tool(c.launcher, {"grep", "-n", "-i", "-F", c.rare, "tag.lin"}, "grep.out").seconds);
        shuf.add(tool(c.launcher, {"shuf", "-n", "1", "tag.lin"}, "shuf.out").seconds);
        awk.add(tool(c.launcher, {"awk", awk_line, "tag.lin"}, "awk.out").seconds);
        // Every copy goes to a new file: emptying an old one of 100 MB costs time of its own.
        fs::remove("copy.out");
        ::sync();
        cp.add(tool(c.launcher, {"cp", "message.orig", "copy.out"}, "cp.out").seconds);
        // What the program does in full: a copy made durable, then put over the old message.
        fs::remove("copy.out");
        fs::copy_file("message.orig", "target.msg", fs::copy_options::overwrite_existing);
        ::sync();
        const double copied = tool(c.launcher, {"cp", "message.orig", "copy.out"}, "cp.out").seconds;
        const double synced = tool(c.launcher, {"sync", "copy.out"}, "sync.out").seconds;
        const double moved = tool(c.launcher, {"mv", "copy.out", "target.msg"}, "mv.out").seconds;
        cp_sync_mv.add(copied + synced + moved);

        for (const std::string program : {"zasktag", "zaskline"}) {
            Ours& o = ours[program];
            const Outcome random = run_program(c.launcher, {program, 1, "tag.lin", "-", "-", "message.orig", c.clock});
            o.random.add(random.figures.at("pass"));
            o.copy.add(random.figures.at("copy"));
            o.rewrite.add(random.figures.at("rewrite"));
            o.search.add(run_program(c.launcher, {program, 2, "tag.lin", c.word, "-", "small.orig", c.clock}).figures.at("pass"));
            const Outcome fetch = run_program(c.launcher, {program, 2, "tag.lin", c.rare, "-", "small.orig", c.clock});
            o.fetch.add(fetch.figures.at("fetch"));
            if (fetch.figures.contains("compose")) o.compose.add(fetch.figures.at("compose"));
            // The list modes: the rare word's one match, then its number; the first page, then line 20.
            const Outcome matches =
                run_program(c.launcher, {program, 3, "tag.lin", c.rare, std::to_string(bench::kRareLine), "small.orig", c.clock});
            // ZaskLine fetches the chosen line only once the address is chosen too.
            const char* fetched = program == "zasktag" ? "fetch" : "compose";
            o.page_search.add(matches.figures.at("pass"));
            o.page_fetch.add(matches.figures.at(fetched));
            const Outcome all = run_program(c.launcher, {program, 4, "tag.lin", "-", "20", "small.orig", c.clock});
            o.first_page.add(all.figures.at("pass"));
            o.page_line.add(all.figures.at(fetched));
        }
        std::fprintf(stderr, "  run %d of %d done\n", run + 1, runs);
    }

    std::printf("Speed: the program's own code, headless, from the key that starts the work to the next wait\n");
    std::printf("  %-46s %9s  %-34s %9s  %6s  %-20s %s\n", "figure", "ours", "reference", "", "ratio", "target", "");
    const std::string fetch_name = "fetch line " + std::to_string(bench::kRareLine) + " with its dots";
    for (const std::string program : {"zasktag", "zaskline"}) {
        const Ours& o = ours[program];
        print_timing(tally, {program + " mode 2: search, count, pick, fetch", o.search, "grep -c -i -F " + c.word, grep, 2.0, 1.6});
        print_timing(tally, {program + " mode 1: count and fetch", o.random, "shuf -n 1", shuf, 0.5, 0});
        print_timing(tally, {program + " " + fetch_name, o.fetch, "awk '" + awk_line + "'", awk, 0.5, 0});
        if (program == "zaskline")
            print_timing(tally, {"zaskline origin line made (fetch, no dots)", o.compose, "awk '" + awk_line + "'", awk, 0.5, 0});
        print_timing(tally, {program + " mode 3: page of matches (line " + std::to_string(bench::kRareLine) + ")",
                             o.page_search, "grep -n -i -F " + c.rare, grep_line, 0, 0});
        print_timing(tally, {program + " mode 3: that line fetched (no dots)", o.page_fetch, "awk '" + awk_line + "'", awk,
                             0, 0});
        std::printf("  %-46s %7.3f s, then line 20 fetched in %.3f s\n", (program + " mode 4: first page").c_str(),
                    o.first_page.value, o.page_line.value);
        print_timing(tally, {program + " copy of the 100 MB message", o.copy, "cp", cp, 1.7, 0});
        print_timing(tally, {program + " whole rewrite (copy, fsync, rename)", o.rewrite, "cp, sync of the copy, mv", cp_sync_mv,
                      1.7, 0});
    }
    std::fflush(stdout);
}

// A message of one line of 1 GB (NULs: the file is sparse and costs no disk), then a tear
// and an origin line, which the rewrite must reach.
void write_long_line_message(const std::string& name) {
    const std::string end = "\r--- timEd 1.10+\r * Origin: The Bench Board (3:633/267)\r";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::pwrite(fd, end.data(), end.size(), kLongLineBytes) == static_cast<ssize_t>(end.size());
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + name);
}

void memory(const Context& c, Tally& tally) {
    std::printf("\nPeak memory, each run a process of its own (mode 2 with \"%s\", then the rewrite)\n", c.word.c_str());
    std::printf("  %-60s %10s\n", "run", "peak");
    struct MemoryCase {
        const char* list;
        const bench::ListFacts& facts;
        const char* message;
        const char* label;
    };
    const MemoryCase cases[] = {
        {"tag.lin", c.data.list, "small.orig", "1M lines, 1 MB message"},
        {"tag5.lin", c.data.big_list, "small.orig", "5M lines, 1 MB message"},
        {"tag.lin", c.data.list, "message.orig", "1M lines, 100 MB message"},
        {"tag5.lin", c.data.big_list, "message.orig", "5M lines, 100 MB message"},
    };
    // What any run started this way shows at least, from the launcher it was forked from.
    std::printf("  %-60s %6ld KiB\n", "true(1), started the same way",
                tool(c.launcher, {"true"}, "true.out").peak_kib);
    for (const std::string program : {"zasktag", "zaskline"}) {
        const Outcome empty = run_program(c.launcher, {program, 2, "tiny.lin", c.word, "-", "tiny.orig", c.clock});
        std::printf("  %-60s %6ld KiB\n", (program + ", empty run (a one-line list, a 77-byte message)").c_str(),
                    empty.peak_kib);
        for (const MemoryCase& m : cases) {
            const Outcome run = run_program(c.launcher, {program, 2, m.list, c.word, "-", m.message, c.clock});
            const std::string name = program + ", " + m.label + " (" + std::to_string(m.facts.matching.size()) + " matches)";
            std::printf("  %-60s %6ld KiB\n", name.c_str(), run.peak_kib);
            print_check(tally, {"    over the empty run", static_cast<double>(run.peak_kib - empty.peak_kib),
                         static_cast<double>(kMemoryAllowanceKib), "KiB"});
        }
        // The rewrite passes the line through in pieces, however long it is.
        write_long_line_message("long.orig");
        const Outcome run = run_program(c.launcher, {program, 2, "tiny.lin", c.word, "-", "long.orig", c.clock});
        fs::remove("long.orig");
        fs::remove("timed.msg");
        std::printf("  %-60s %6ld KiB\n", (program + ", one-line list, a message of one 1 GB line").c_str(), run.peak_kib);
        print_check(tally, {"    over the empty run", static_cast<double>(run.peak_kib - empty.peak_kib),
                     static_cast<double>(kMemoryAllowanceKib), "KiB"});
        std::fflush(stdout);
    }
}

void terminal(const Context& c, Tally& tally) {
    std::printf("\nTerminal traffic and idle cost: the real program on an 80x25 pseudo-terminal\n");
    fs::copy_file("small.orig", "timed.msg", fs::copy_options::overwrite_existing);
    const std::string down = "\x1b[B";
    const std::vector<bench::TerminalStep> tag_steps = {{"", down},
                                                        {"Random match of a search string", "\r"},
                                                        {"Enter a search string", c.rare + "\r"},
                                                        {"Okay?", "y\r"}};
    const std::vector<bench::TerminalStep> line_steps = {{"", down},
                                                         {"Random match of a search string", "\r"},
                                                         {"Enter search string for a random match", c.rare + "\r"},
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
        print_check(tally, {p.name + ": bytes written in the 5 s after the menu's first frame", static_cast<double>(t.idle_bytes), 0,
                     "B"});
        print_check(tally, {p.name + ": CPU time of 10 s waiting at the menu", t.idle_cpu, 0.1, "s", true});
        char took[32];
        std::snprintf(took, sizeof took, " (%.2f s)", t.pick_seconds);
        print_check(tally, {p.name + ": bytes written for the pick of line " + std::to_string(bench::kRareLine) + took,
                     static_cast<double>(t.pick_bytes), 200'000, "B", true});
        std::fflush(stdout);
    }
}

// zask_bench [RUNS] [speed] [memory] [terminal]: all three parts unless some are named.
int run_bench(Launcher& launcher, int runs, const std::vector<std::string>& parts) {
    const auto wanted = [&](const char* part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    Folder folder{(fs::temp_directory_path() / "zask-bench-XXXXXX").string()};
    if (::mkdtemp(folder.path.data()) == nullptr) return 1;
    fs::current_path(folder.path);
    std::printf("zask bench: %s\n", machine().c_str());
    std::printf("in %s, Release build, references with LC_ALL=C and their output to a file;\n", folder.path.c_str());
    std::printf("each time the best of %d runs\n\n", runs);
    std::fflush(stdout);

    Context c{launcher, make_data(), ""};
    const bench::ListFacts& list = c.data.list;
    const bench::ListFacts& big_list = c.data.big_list;
    const long message_bytes = static_cast<long>(fs::file_size("message.orig"));
    std::printf("list: %ld lines, %.1f MB, \"%s\" in %zu lines (%.2f%%) in mixed case, \"%s\" in line %ld only,\n",
                list.lines, static_cast<double>(list.bytes) / 1e6, c.word.c_str(), list.matching.size(),
                100.0 * static_cast<double>(list.matching.size()) / static_cast<double>(list.lines), c.rare.c_str(),
                bench::kRareLine);
    std::printf("      %ld empty lines, %ld lines with code page 437 bytes above 127; also %ld lines (%.0f MB)\n",
                list.empty_lines, list.high_byte_lines, big_list.lines, static_cast<double>(big_list.bytes) / 1e6);
    std::printf("message: %.1f MB of text, quotes and empty lines ended by CR, then a tear and an origin line\n",
                static_cast<double>(message_bytes) / 1e6);

    double fraction = 0;
    char clock_text[32];
    std::snprintf(clock_text, sizeof clock_text, "%.2f", pick_clock(fraction));
    c.clock = clock_text;
    const long random_line = static_cast<long>(fraction * static_cast<double>(list.lines)) + 1;
    const long match_line = list.matching[static_cast<std::size_t>(fraction * static_cast<double>(list.matching.size()))];
    std::printf("random draws at %.3f: mode 1 picks line %ld, mode 2 line %ld\n\n", fraction, random_line, match_line);
    std::fflush(stdout);

    Tally tally;
    if (wanted("speed")) speed(c, tally, runs);
    if (wanted("memory")) memory(c, tally);
    if (wanted("terminal")) terminal(c, tally);
    if (tally.missed == 0)
        std::printf("\nall %d targets met\n", tally.met);
    else
        std::printf("\n%d of %d targets NOT MET\n", tally.missed, tally.met + tally.missed);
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
        Launcher launcher;  // first of all, while the bench is small
        const bool counted = !args.empty() && std::isdigit(static_cast<unsigned char>(args[0][0])) != 0;
        const int runs = counted ? std::max(1, std::stoi(args[0])) : kDefaultRuns;
        return run_bench(launcher, runs, {args.begin() + (counted ? 1 : 0), args.end()});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zask_bench: %s\n", error.what());
        return 1;
    }
}
