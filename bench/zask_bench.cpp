// Times ZaskTag and ZaskLine on generated files next to the tools a user would otherwise
// reach for (grep, cat, shuf, wc, cp), on the same files in the same run: every figure is
// the median of paired runs, the program and its reference in turn. Also the peak memory
// of each run, and on a pseudo-terminal the whole program from the key to the screen, what
// waiting at the menu costs and what it writes then.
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
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/screens.h"
#include "bench/terminal_run.h"
#include "console/headless.h"
#include "origin/zaskline.h"
#include "tagline/zasktag.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr long kListLines = 1'000'000;
constexpr long kBigListLines = 10'000'000;
constexpr long kMessageBytes = 100L * 1000 * 1000;
constexpr int kLongMessageTimes = 10;  // the 1 GB message is the 100 MB one's text ten times over
constexpr long kSmallMessageBytes = 1000L * 1000;
constexpr int kDefaultRuns = 5;
constexpr long kMemoryAllowanceKib = 1024;
constexpr long kLongLineBytes = 1000L * 1000 * 1000;
constexpr auto kIdleTime = std::chrono::seconds(5);

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- the fsync and rename calls of the program's own code: the phases of the rewrite ---

struct Call {
    Clock::time_point start, end;
};

std::vector<Call>& fsync_calls() {
    static std::vector<Call> calls;
    return calls;
}

std::vector<Call>& rename_calls() {
    static std::vector<Call> calls;
    return calls;
}

}  // namespace

// The bench is linked with --wrap=fsync and --wrap=rename: the console's calls come here.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    const auto start = Clock::now();
    const int result = __real_fsync(fd);
    fsync_calls().push_back({start, Clock::now()});
    return result;
}
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
    const auto start = Clock::now();
    const int result = __real_rename(from, to);
    rename_calls().push_back({start, Clock::now()});
    return result;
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

// zask_bench --case zasktag|zaskline MODE LIST WORD NUMBER CLOCK END [CODEPAGE]
// The mode (1-4) with the search word (modes 2 and 3) and the number of the line chosen
// from the list page (modes 3 and 4; "-" where there is none); END "rewrite": then the
// first address (ZaskLine) and "y", and timed.msg is rewritten; END "none": the search
// finds nothing and the answer to the see-again question ends the program. Prints the
// phases in seconds, a name and a value a line:
//   pass    - from the key that starts the work to the next wait: modes 1 and 2 up to the
//             line fetched (ZaskTag asks for the confirmation, ZaskLine pauses on its
//             banner and the pause reads the clock) or to the see-again question, modes 3
//             and 4 up to the list page
//   fetch   - modes 1 and 2: from the random draw (which reads the clock) to the line
//             fetched with its dots
//   copy    - from the "y" to the fsync of the copy; fsync - that fsync; rename - the
//             rename over timed.msg; folder - the fsync of the folder; rewrite - from the
//             "y" to the end
int run_case(const std::vector<std::string>& args) {
    if (args.size() != 7 && args.size() != 8) return 2;
    const bool tagline = args[0] == "zasktag";
    const int mode = std::stoi(args[1]);
    const std::string& list = args[2];
    const std::string word = args[3] == "-" ? "" : args[3];
    const std::string number = args[4] == "-" ? "" : args[4];
    const bool rewrite = args[6] == "rewrite";
    TimedKeys keys(std::stod(args[5]));
    if (args.size() == 8) {
        const console::CodePage* page = console::CodePage::find(std::stoi(args[7]));
        if (page == nullptr) return 2;
        keys.set_code_page(*page);
    }

    using K = console::HeadlessBackend;
    for (int item = 1; item < mode; ++item) keys.keys({K::down});
    keys.keys({K::enter});
    if (mode == 2 || mode == 3) keys.type(word);
    const std::size_t start_key = keys.keys_left() - 1;
    if (!rewrite) {
        keys.type("n");
    } else {
        if (mode >= 3) keys.type(number);
        if (!tagline) keys.type("1");  // the first address
        keys.type("y");
    }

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
    if (!ended || keys.handed.size() != keys.asked.size() || keys.keys_left() != 0 ||
        (random && keys.clock_reads.empty()))
        return 1;

    const auto waited_after = [&](std::size_t key) { return keys.asked.at(key + 1); };
    // ZaskLine's banner pause reads the clock once more before it waits.
    const auto fetched = !random || tagline || !rewrite ? waited_after(start_key) : keys.clock_reads.at(1);
    std::printf("pass %.6f\n", seconds(fetched - keys.handed.at(start_key)));
    if (random && rewrite) std::printf("fetch %.6f\n", seconds(fetched - keys.clock_reads.front()));
    if (!rewrite) return 0;
    const auto confirmed = keys.handed.back();
    const std::vector<Call>& syncs = fsync_calls();
    if (syncs.size() < 2 || rename_calls().empty()) return 1;
    std::printf("copy %.6f\n", seconds(syncs[0].start - confirmed));
    std::printf("fsync %.6f\n", seconds(syncs[0].end - syncs[0].start));
    std::printf("rename %.6f\n", seconds(rename_calls()[0].end - rename_calls()[0].start));
    std::printf("folder %.6f\n", seconds(syncs[1].end - syncs[1].start));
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
        return Outcome{reply.seconds, reply.peak_kib, reply.status == 0, {}};
    }

private:
    struct Reply {
        double seconds;
        long peak_kib;
        int status;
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
            const int exit_status = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const Reply reply{seconds(Clock::now() - start), usage.ru_maxrss, exit_status};
            if (!write_all(replies, &reply, sizeof reply)) std::_Exit(0);
        }
    }

    pid_t helper_ = -1;
    int to_helper_ = -1;
    int from_helper_ = -1;
};

// A tool's run: its whole process, output to a file (grep and wc stop early or count
// differently on /dev/null), in LC_ALL=C. grep finding nothing ends with status 1.
double tool(Launcher& launcher, const std::vector<std::string>& args, const std::string& output = "tool.out") {
    const Outcome outcome = launcher.run(args, output, true);
    if (!outcome.ok && args[0] != "grep") throw std::runtime_error(args[0] + " failed");
    return outcome.seconds;
}

struct Case {
    std::string program;  // zasktag or zaskline
    int mode = 1;
    std::string list;
    std::string word = "-";
    std::string number = "-";   // the line chosen from the list page
    std::string message;        // copied to timed.msg before the run
    bool rewrite = true;        // "y" rewrites timed.msg; else nothing matches and it ends
    int code_page = 437;
};

// The last bytes of a file, where both programs put their lines.
std::string file_tail(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long>(in.tellg());
    in.seekg(std::max(0L, size - 400));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Bench {
    Launcher& launcher;
    bool quick = false;
    int runs = kDefaultRuns;
    std::string clock;  // for every run: the random draws land 90-95% of the way
};

Outcome run_program(Bench& b, const Case& c) {
    fs::copy_file(c.message, "timed.msg", fs::copy_options::overwrite_existing);
    fs::remove("timed.$$$");
    ::sync();  // nothing of an earlier run is left to be written back
    Outcome outcome = b.launcher.run({"/proc/self/exe", "--case", c.program, std::to_string(c.mode), c.list, c.word,
                                      c.number, b.clock, c.rewrite ? "rewrite" : "none", std::to_string(c.code_page)},
                                     "case.out", false);
    if (!outcome.ok) throw std::runtime_error(c.program + " did not finish its run on " + c.list);
    const bool changed = file_tail("timed.msg") != file_tail(c.message);
    if (fs::exists("timed.$$$") || changed != c.rewrite)
        throw std::runtime_error(c.program + (c.rewrite ? " did not rewrite timed.msg" : " changed timed.msg"));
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

// ---- paired runs and their figures --------------------------------------------------

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each job's times: the jobs run in turn, each round in an order turned by one, after a
// round that is not counted (it warms the caches and the memory the runs take).
std::vector<std::vector<double>> rounds(int runs, const std::vector<std::function<double()>>& jobs) {
    std::vector<std::vector<double>> times(jobs.size());
    for (int round = -1; round < runs; ++round) {
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            const std::size_t job = (k + static_cast<std::size_t>(std::max(round, 0))) % jobs.size();
            const double t = jobs[job]();
            if (round >= 0) times[job].push_back(t);
        }
    }
    return times;
}

// The ratios of the runs taken in the same round.
std::vector<double> ratios_of(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    return ratios;
}

double paired_ratio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    return median(ratios_of(ours, theirs));
}

// A target of the issue and whether this run meets it.
struct Target {
    std::string figure;
    std::string value;
    std::string limit;
    bool met;
};

std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// 1.15 as "1.15x", 1 as "1.0x", 0.3 as "0.3x".
std::string times_text(double value) {
    std::string text = format("%.2f", value);
    if (text.ends_with('0')) text.pop_back();
    return text + "x";
}

// A timing row: ours, the reference, the paired ratio; with a limit, a target.
void timing_row(const std::string& figure, const std::vector<double>& ours, const std::string& reference,
                const std::vector<double>& theirs, double limit, double aim = 0) {
    const double ratio = paired_ratio(ours, theirs);
    std::string target = "";
    if (limit > 0) {
        target = "<= " + times_text(limit) + (aim > 0 ? " (aim " + times_text(aim) + ")" : "");
        const bool met = ratio <= limit;
        targets().push_back({figure + " vs " + reference, format("%.2fx", ratio),
                             target, met});
        target += met ? (aim > 0 && ratio > aim ? "  met (aim not)" : "  met") : "  NOT MET";
    }
    const std::vector<double> ratios = ratios_of(ours, theirs);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("| %s | %.4f s | %s | %.4f s | %.2fx (%.2f-%.2f) | %s |\n", figure.c_str(), median(ours),
                reference.c_str(), median(theirs), ratio, ratios.empty() ? 0 : *low, ratios.empty() ? 0 : *high,
                target.c_str());
    std::fflush(stdout);
}

void check_row(const std::string& figure, const std::string& value, const std::string& limit, bool met) {
    targets().push_back({figure, value, limit, met});
    std::printf("| %s | %s | %s | %s |\n", figure.c_str(), value.c_str(), limit.c_str(), met ? "met" : "NOT MET");
    std::fflush(stdout);
}

// ---- the files -------------------------------------------------------------------------

struct List {
    std::string name;
    std::string label;  // "1M", "10M"
    bench::ListFacts facts;
};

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

// "100 MB", "1 GB".
std::string size_of(const std::string& file) {
    const double mb = static_cast<double>(fs::file_size(file)) / 1e6;
    return mb >= 999 ? format("%.0f GB", mb / 1000) : format("%.0f MB", mb);
}

void write_text_file(const std::string& name, std::string_view text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// ---- the parts -------------------------------------------------------------------------

const std::vector<std::string>& words() {
    static const std::vector<std::string> all = {std::string(bench::kAbsentWord), std::string(bench::kScarceWord),
                                                 std::string(bench::kSearchWord), "the", "e"};
    return all;
}

// Peak memory of the runs of each word, the most any of its runs took.
std::map<std::string, long>& word_peaks() {
    static std::map<std::string, long> peaks;
    return peaks;
}

void search(Bench& b, const std::vector<List>& lists) {
    std::printf("\n## Random match (mode 2): search, count, pick, fetch with dots, vs grep\n\n");
    std::printf("The program's pass in-process (from the Enter after the word to the next wait), headless;\n");
    std::printf("the tools as whole processes, `LC_ALL=C`, output to a file.\n\n");
    std::printf("| figure | ours | reference | | ratio (lowest-highest) | target |\n|---|---|---|---|---|---|\n");
    for (const List& list : lists) {
        for (const std::string& word : words()) {
            const bool found = word != bench::kAbsentWord;
            for (const std::string program : {"zasktag", "zaskline"}) {
                // ZaskLine shares all of it; the 1% word shows it.
                if (program == "zaskline" && word != bench::kSearchWord) continue;
                const Case c{program, 2, list.name, word, "-", "small.orig", found};
                long peak = 0;
                const auto times = rounds(b.runs, {[&] {
                                                       const Outcome o = run_program(b, c);
                                                       peak = std::max(peak, o.peak_kib);
                                                       return o.figures.at("pass");
                                                   },
                                                   [&] {
                                                       return tool(b.launcher, {"grep", "-c", "-i", "-F", word, list.name},
                                                                   "grep.out");
                                                   }});
                if (program == "zasktag") word_peaks()[list.label + " " + word] = peak;
                timing_row(program + " mode 2 \"" + word + "\", " + list.label + " lines", times[0],
                           "`grep -c -i -F " + word + "`", times[1], 1.0, 0.6);
            }
        }
    }
    // Reading the list is what no search can go below: once for the search, again for the fetch.
    const List& big = lists.back();
    const Case c{"zasktag", 2, big.name, std::string(bench::kSearchWord), "-", "small.orig", true};
    const auto times = rounds(b.runs, {[&] { return run_program(b, c).figures.at("pass"); },
                                       [&] { return tool(b.launcher, {"cat", big.name}, "/dev/null"); }});
    timing_row("zasktag mode 2 \"" + std::string(bench::kSearchWord) + "\", " + big.label + " lines", times[0],
               "`cat > /dev/null`", times[1], 4.0);
}

// The same lists read in code page 866, where their bytes above 127 are Cyrillic letters
// that fold as well: texts of ASCII letters, one with a Cyrillic letter whose capital is
// not one bit away ("с", found in the lines with that byte) and one of Cyrillic letters
// that is found nowhere ("кот"). grep folds ASCII alone, on the same bytes.
void search_866(Bench& b, const std::vector<List>& lists) {
    std::printf("\n## Random match (mode 2) in code page 866, vs grep\n\n");
    std::printf("ZASK_CODEPAGE=866: the search folds the Cyrillic capitals too. The words in 866 bytes;\n");
    std::printf("`grep` on the same bytes, `LC_ALL=C`.\n\n");
    std::printf("| figure | ours | reference | | ratio (lowest-highest) | target |\n|---|---|---|---|---|---|\n");
    const console::CodePage& page = *console::CodePage::find(866);
    for (const List& list : lists) {
        for (const std::string& word : {std::string(bench::kSearchWord), std::string("e"), std::string("\xE1" "eta"),
                                       std::string("\xAA\xAE\xE2")}) {
            const bool found = word != "\xAA\xAE\xE2";
            Case c{"zasktag", 2, list.name, word, "-", "small.orig", found};
            c.code_page = 866;
            const auto times = rounds(b.runs, {[&] { return run_program(b, c).figures.at("pass"); },
                                               [&] {
                                                   return tool(b.launcher, {"grep", "-c", "-i", "-F", word, list.name},
                                                               "grep.out");
                                               }});
            const std::string shown = page.to_utf8(word);
            // Where grep folds nothing and finds nothing it reads at the speed of cat: the
            // figure then stands without a target, and next to cat.
            timing_row("zasktag 866 mode 2 \"" + shown + "\", " + list.label + " lines", times[0],
                       "`grep -c -i -F " + shown + "`", times[1], found ? 0.5 : 0);
            if (!found) {
                const auto read = rounds(b.runs, {[&] { return run_program(b, c).figures.at("pass"); },
                                                  [&] { return tool(b.launcher, {"cat", list.name}, "/dev/null"); }});
                timing_row("zasktag 866 mode 2 \"" + shown + "\", " + list.label + " lines", read[0], "`cat > /dev/null`",
                           read[1], 4.0);
            }
        }
    }
}

void random_line(Bench& b, const std::vector<List>& lists) {
    std::printf("\n## Completely random (mode 1): count, pick, fetch with dots, vs shuf and wc\n\n");
    std::printf("| figure | ours | reference | | ratio (lowest-highest) | target |\n|---|---|---|---|---|---|\n");
    for (const List& list : lists) {
        for (const std::string program : {"zasktag", "zaskline"}) {
            const Case c{program, 1, list.name, "-", "-", "small.orig", true};
            const auto times =
                rounds(b.runs, {[&] { return run_program(b, c).figures.at("pass"); },
                                [&] { return tool(b.launcher, {"shuf", "-n", "1", list.name}, "shuf.out"); },
                                [&] { return tool(b.launcher, {"wc", "-l", list.name}, "wc.out"); }});
            const std::string figure = program + " mode 1, " + list.label + " lines";
            timing_row(figure, times[0], "`shuf -n 1`", times[1], 0.3);
            timing_row(figure, times[0], "`wc -l`", times[2], 2.0);
        }
    }
    // The list modes, for comparison: the page with the one match of the rare word.
    const List& list = lists.front();
    const Case c{"zasktag", 3, list.name, std::string(bench::kRareWord), std::to_string(bench::kRareLine), "small.orig", true};
    const auto times = rounds(b.runs, {[&] { return run_program(b, c).figures.at("pass"); },
                                       [&] {
                                           return tool(b.launcher, {"grep", "-n", "-i", "-F", std::string(bench::kRareWord), list.name},
                                                       "grep.out");
                                       }});
    timing_row("zasktag mode 3, the page of the match in line " + std::to_string(bench::kRareLine) + ", " + list.label,
               times[0], "`grep -n -i -F " + std::string(bench::kRareWord) + "`", times[1], 0);
}

// A message of one line of 1 GB (NULs: the file is sparse and costs no disk), then a tear
// and an origin line, which the rewrite must reach.
void write_long_line_message(const std::string& name, long bytes) {
    const std::string end = "\r--- timEd 1.10+\r * Origin: The Bench Board (3:633/267)\r";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::pwrite(fd, end.data(), end.size(), bytes) == static_cast<ssize_t>(end.size());
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + name);
}

void memory(Bench& b, const std::vector<List>& lists, const std::vector<std::string>& messages) {
    std::printf("\n## Peak memory (what wait4 reports for each run's process)\n\n");
    std::printf("| run | peak | over the empty run | target |\n|---|---|---|---|\n");
    const long baseline = b.launcher.run({"true"}, "true.out", true).peak_kib;
    std::printf("| `true`, started the same way | %ld KiB | | |\n", baseline);
    // The empty runs do what the runs measured do, on the smallest files: the pick of the
    // one line of a one-line list and the rewrite of a 77-byte message, or a search that
    // finds nothing.
    long empty = 0;
    long empty_none = 0;
    for (const std::string program : {"zasktag", "zaskline"}) {
        const Outcome o = run_program(b, {program, 2, "tiny.lin", std::string(bench::kSearchWord), "-", "tiny.orig", true});
        std::printf("| %s, empty run (a one-line list, a 77-byte message) | %ld KiB | | |\n", program.c_str(), o.peak_kib);
        const Outcome none = run_program(b, {program, 2, "tiny.lin", std::string(bench::kAbsentWord), "-", "tiny.orig", false});
        std::printf("| %s, empty run that finds nothing | %ld KiB | | |\n", program.c_str(), none.peak_kib);
        if (program == "zasktag") {
            empty = o.peak_kib;
            empty_none = none.peak_kib;
        }
    }
    const auto row = [&](const std::string& figure, long peak, bool found = true) {
        const long over = peak - (found ? empty : empty_none);
        const bool met = peak > 0 && over <= kMemoryAllowanceKib;
        std::printf("| %s | %ld KiB | %+ld KiB | <= +1024 KiB %s |\n", figure.c_str(), peak, over, met ? "met" : "NOT MET");
        targets().push_back({"peak memory, " + figure, format("%+.0f KiB", static_cast<double>(over)), "<= +1024 KiB", met});
    };
    const List& big = lists.back();
    for (const std::string& word : words()) {
        const auto peak = word_peaks().find(big.label + " " + word);
        if (peak != word_peaks().end())
            row("zasktag mode 2 \"" + word + "\", " + big.label + " lines", peak->second, word != bench::kAbsentWord);
    }
    for (const std::string& message : messages) {
        const Outcome o = run_program(b, {"zasktag", 1, "tiny.lin", "-", "-", message, true});
        row("zasktag rewrite of the " + size_of(message) + " message", o.peak_kib);
    }
    // The rewrite passes a line through in pieces, however long it is (a quick run's is a
    // tenth as long).
    write_long_line_message("line.orig", b.quick ? kLongLineBytes / 10 : kLongLineBytes);
    for (const std::string program : {"zasktag", "zaskline"}) {
        const Outcome o = run_program(b, {program, 2, "tiny.lin", std::string(bench::kSearchWord), "-", "line.orig", true});
        row(program + " rewrite of a message of one " + size_of("line.orig") + " line", o.peak_kib);
    }
    fs::remove("line.orig");
    fs::remove("timed.msg");
    std::fflush(stdout);
}

void rewrite(Bench& b, const std::vector<std::string>& messages) {
    std::printf("\n## The whole rewrite: copy, fsync, rename, fsync of the folder, vs cp, sync, mv\n\n");
    std::printf("Ours in-process from the \"y\" to the end (zasktag, mode 1 on a one-line list); the tools each a\n");
    std::printf("process, their times added up. Each run writes a new copy over a message of its own.\n\n");
    std::printf("| figure | ours | reference | | ratio (lowest-highest) | target |\n|---|---|---|---|---|---|\n");
    for (const std::string& message : messages) {
        const std::string size = size_of(message);
        std::map<std::string, std::vector<double>> phases;
        const auto reference = [&](bool folder) {
            fs::copy_file(message, "M", fs::copy_options::overwrite_existing);
            fs::remove("new");
            ::sync();
            const double copied = tool(b.launcher, {"cp", "M", "new"});
            const double synced = tool(b.launcher, {"sync", "new"});
            const double moved = tool(b.launcher, {"mv", "new", "M"});
            const double folder_synced = folder ? tool(b.launcher, {"sync", "."}) : 0;
            if (!folder) {
                phases["cp"].push_back(copied);
                phases["sync"].push_back(synced);
                phases["mv"].push_back(moved);
            }
            return copied + synced + moved + folder_synced;
        };
        const auto times = rounds(b.runs, {[&] {
                                               const Outcome o = run_program(b, {"zasktag", 1, "tiny.lin", "-", "-", message, true});
                                               double rest = o.figures.at("rewrite");
                                               for (const char* phase : {"copy", "fsync", "rename", "folder"}) {
                                                   phases[phase].push_back(o.figures.at(phase));
                                                   rest -= o.figures.at(phase);
                                               }
                                               phases["rest"].push_back(rest);
                                               return o.figures.at("rewrite");
                                           },
                                           [&] { return reference(false); }, [&] { return reference(true); }});
        timing_row("zasktag whole rewrite, " + size, times[0], "`cp M new && sync new && mv new M`", times[1], 1.15);
        timing_row("zasktag whole rewrite, " + size, times[0], "the same and `sync .` (the folder)", times[2], 0);
        // The counted rounds' phases: the warm-up round is the first of each.
        for (auto& [name, values] : phases) values.erase(values.begin(), values.end() - b.runs);
        // The old message is still open (locked) at the rename: its pages and blocks are let
        // go when it is closed, in the rest, as mv lets them go in the rename.
        std::printf("| phases, %s: copy %.4f s, fsync %.4f s, rename %.4f s, folder fsync %.4f s, the rest (the old "
                    "message closed) %.4f s | | cp %.4f s, sync %.4f s, mv %.4f s | | | |\n",
                    size.c_str(), median(phases["copy"]), median(phases["fsync"]), median(phases["rename"]),
                    median(phases["folder"]), median(phases["rest"]), median(phases["cp"]), median(phases["sync"]),
                    median(phases["mv"]));
        std::fflush(stdout);
    }
}

// The real program on a pseudo-terminal: waiting at the menu and at the search prompt,
// then the whole program from the Enter to the screen that shows the pick.
void terminal(Bench& b, const List& list) {
    std::printf("\n## On a terminal: the real programs on an 80x25 pseudo-terminal\n\n");
    const std::string down = "\x1b[B";
    struct Program {
        std::string name, path, prompt, ready;
    };
    const Program programs[] = {
        {"zasktag", ZASKTAG_PROGRAM, "Enter a search string for a random match", "Okay?"},
        // ZaskLine pauses two seconds on its banner, then asks for the address.
        {"zaskline", ZASKLINE_PROGRAM, "Enter search string for a random match", "\xc2\xbb\xc2\xbb\xc2\xbb "},
    };
    fs::copy_file("small.orig", "timed.msg", fs::copy_options::overwrite_existing);
    std::printf("| figure | value | target | |\n|---|---|---|---|\n");
    for (const Program& p : programs) {
        bench::TerminalProgram run(p.path, list.name);
        if (!run.wait_for("Highlight desired option")) throw std::runtime_error(p.name + ": no menu");
        run.wait_quiet(std::chrono::milliseconds(300));
        const auto idle = [&](const std::string& where) {
            const long bytes = run.bytes();
            const long woken = run.wake_ups();
            const double cpu = run.cpu_seconds();
            run.read_until(Clock::now() + kIdleTime);
            const double per_second = static_cast<double>(run.wake_ups() - woken) / seconds(kIdleTime);
            check_row(p.name + ", waiting at " + where + ": wake-ups a second", format("%.1f", per_second), "<= 1",
                      woken >= 0 && per_second <= 1.0);
            check_row(p.name + ", waiting at " + where + ": bytes to the terminal in 5 s",
                      std::to_string(run.bytes() - bytes), "0", run.bytes() == bytes);
            std::printf("| %s, waiting at %s: CPU time in 5 s | %.4f s | | |\n", p.name.c_str(), where.c_str(),
                        run.cpu_seconds() - cpu);
        };
        idle("the menu");
        run.send(down);
        run.wait_for("Random match of a search string");
        run.wait_quiet(std::chrono::milliseconds(100));
        run.send("\r");
        if (!run.wait_for(p.prompt)) throw std::runtime_error(p.name + ": no search prompt");
        run.wait_quiet(std::chrono::milliseconds(300));
        idle("the search prompt");
    }
    std::fflush(stdout);

    // From the Enter to the screen, whole programs, next to the same work in-process.
    std::printf("\n| figure, %s lines | in a terminal, from the Enter to the screen | in-process pass | bytes to the "
                "terminal |\n|---|---|---|---|\n",
                list.label.c_str());
    const auto on_terminal = [&](const Program& p, int mode, long& bytes) {
        bench::TerminalProgram run(p.path, list.name);
        if (!run.wait_for("Highlight desired option")) throw std::runtime_error(p.name + ": no menu");
        run.wait_quiet(std::chrono::milliseconds(200));
        if (mode == 2) {
            run.send(down);
            run.wait_for("Random match of a search string");
            run.wait_quiet(std::chrono::milliseconds(100));
            run.send("\r");
            run.wait_for(p.prompt);
            run.wait_quiet(std::chrono::milliseconds(100));
            run.send(std::string(bench::kSearchWord));
            run.wait_quiet(std::chrono::milliseconds(100));
        }
        const long before = run.bytes();
        const auto start = Clock::now();
        run.send("\r");
        if (!run.wait_for(p.ready)) throw std::runtime_error(p.name + ": no pick");
        const double took = seconds(Clock::now() - start);
        run.wait_quiet(std::chrono::milliseconds(50));
        bytes = run.bytes() - before;
        return took;
    };
    for (const Program& p : programs) {
        for (const int mode : {2, 1}) {
            long bytes = 0;
            const Case c{p.name, mode, list.name, mode == 2 ? std::string(bench::kSearchWord) : "-", "-", "small.orig", true};
            const auto times = rounds(b.runs, {[&] { return on_terminal(p, mode, bytes); },
                                               [&] { return run_program(b, c).figures.at("pass"); }});
            const std::string figure = p.name + (mode == 2 ? " mode 2 \"" + std::string(bench::kSearchWord) + "\"" : " mode 1");
            std::printf("| %s | %.4f s | %.4f s | %ld |\n", figure.c_str(), median(times[0]), median(times[1]), bytes);
            std::fflush(stdout);
        }
    }
}


// ---- the bytes of each screen change, next to curses ---------------------------------

struct ScreenRow {
    std::string label;
    int times = 0;
    long bytes = 0;
    long reference = 0;
    long most_writes = 0;
    bool same = true;
};

// The steps' changes added up by their label, in the order the labels first come.
std::vector<ScreenRow> rows_of(const std::vector<bench::ScreenChange>& changes) {
    std::vector<ScreenRow> rows;
    for (const bench::ScreenChange& change : changes) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const ScreenRow& r) { return r.label == change.label; });
        if (row == rows.end()) row = rows.insert(rows.end(), ScreenRow{change.label});
        ++row->times;
        row->bytes += change.bytes;
        row->reference += change.reference_bytes;
        row->most_writes = std::max(row->most_writes, change.writes);
        row->same = row->same && change.same;
    }
    return rows;
}

// A 9600 bit/s line carries 960 bytes a second (a start and a stop bit to each byte).
std::string at_9600(long bytes) { return bytes < 100 ? "-" : format("%.1f s", static_cast<double>(bytes) / 960.0); }

std::string thousands(long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
        out += digits[i];
    }
    return out;
}

void screen_table(const std::string& program, const std::vector<bench::ScreenChange>& changes,
                  const std::vector<std::string>& full_redraws) {
    for (const ScreenRow& row : rows_of(changes)) {
        const bool full = std::find(full_redraws.begin(), full_redraws.end(), row.label) != full_redraws.end();
        const double ratio = row.reference > 0 ? static_cast<double>(row.bytes) / static_cast<double>(row.reference) : 0;
        std::string verdict;
        if (row.reference > 0) {
            const bool met = row.bytes <= row.reference;
            targets().push_back({program + ", " + row.label + ": bytes vs curses", format("%.2fx", ratio),
                                 full ? "<= 1.0x (aim 0.6x)" : "<= 1.0x", met});
            verdict = met ? (full && ratio > 0.6 ? "met (aim 0.6x not)" : "met") : "NOT MET";
        }
        std::printf("| %s | %s | %d | %s | %ld | %s | %s | %s | %s | %s |\n", program.c_str(), row.label.c_str(), row.times,
                    thousands(row.bytes).c_str(), row.most_writes, thousands(row.reference).c_str(),
                    row.reference > 0 ? format("%.2fx", ratio).c_str() : "-", at_9600(row.bytes).c_str(),
                    row.same ? "yes" : "NO", verdict.c_str());
    }
    std::fflush(stdout);
}

void screens(Bench& b) {
    (void)b;
    std::printf("\n## Screen changes: the bytes to the terminal, next to curses\n\n");
    std::printf("The real programs on an 80x25 pseudo-terminal, TERM=xterm-256color, each step's keys sent at once;\n");
    std::printf("a change is over when its text is on the screen and nothing more has come for 250 ms. What the\n");
    std::printf("terminal (libvterm) then shows is drawn by a curses program, every cell put into the window and one\n");
    std::printf("refresh() a screen, on a terminal of its own, which must come to show the same cells. Writes: the\n");
    std::printf("most write calls of one change of the row (/proc/PID/io).\n\n");
    bench::write_list("list5k.lin", 5000);
    write_text_file("zaskline.lin",
                    "The Kettle Is On\r\nRainy Day Reading Room\r\nThe Sample Board, somewhere nice\r\nPoint of No Return\r\n"
                    "Byte Me BBS\r\nThe Lighthouse\r\n");
    fs::copy_file("tiny.orig", "timed.msg", fs::copy_options::overwrite_existing);
    const std::string menu = "Highlight desired option";
    const std::string down = "\x1b[B";
    const std::string page_row = "Enter to the next page, pages 2 to 11";
    std::vector<bench::ScreenStep> tag = {{"start to the zasktag menu", "", menu},
                                          {"Down: the bar to the next item", down, ""},
                                          {"Down: the bar to the next item", down, ""},
                                          {"Down: the bar to the next item", down, ""},
                                          {"\"Show all taglines\" to page 1 (5,000-line list)", "\r", "Choose a number"}};
    for (int page = 2; page <= 11; ++page) tag.push_back({page_row, "\r", std::to_string(21 * (page - 1) + 1) + " - "});
    tag.push_back({"a typed character in an answer", "5", ""});
    tag.push_back({"Enter to the chosen line and \"Okay?\"", "\r", "Okay?"});
    tag.push_back({"a typed character in an answer", "n", ""});
    tag.push_back({"back to the menu after \"n\"", "\r", menu});

    std::printf("| program | screen change | times | bytes | writes | curses | ratio | at 9600 bit/s | same cells | target "
                "<= curses |\n|---|---|---|---|---|---|---|---|---|---|\n");
    const auto tag_changes = bench::screen_changes({ZASKTAG_PROGRAM, "list5k.lin"}, tag, ZASK_CURSES_REFERENCE);
    screen_table("zasktag", tag_changes,
                 {"start to the zasktag menu", "\"Show all taglines\" to page 1 (5,000-line list)", page_row,
                  "back to the menu after \"n\""});

    // Three Enters typed at once on page 1: the pages they pass are never seen.
    std::vector<bench::ScreenStep> quick(tag.begin(), tag.begin() + 5);
    const std::string three = "three quick Enters, page 1 to page 4";
    quick.push_back({three, "\r\r\r", "64 - "});
    const auto quick_changes = bench::screen_changes({ZASKTAG_PROGRAM, "list5k.lin"}, quick, ZASK_CURSES_REFERENCE);
    screen_table("zasktag", {quick_changes.back()}, {});

    const std::vector<bench::ScreenStep> line = {{"start to the zaskline menu", "", menu},
                                                 {"Enter: the random pick and its banner", "\r", "\xc2\xbb\xc2\xbb\xc2\xbb"},
                                                 {"within the 2 s pause, 1.25 s of it", "", "", 1.25},
                                                 {"the end of the pause to the address page", "", "Choose a number"},
                                                 {"a typed character in an answer", "2", ""},
                                                 {"Enter to the origin line and \"Okay?\"", "\r", "Okay?"},
                                                 {"a typed character in an answer", "n", ""},
                                                 {"back to the menu after \"n\"", "\r", menu}};
    const auto line_changes = bench::screen_changes({ZASKLINE_PROGRAM, "zaskline.lin"}, line, ZASK_CURSES_REFERENCE);
    screen_table("zaskline", line_changes, {"start to the zaskline menu", "back to the menu after \"n\""});

    // A list that is not there: the error screen stays for 5 s.
    const std::vector<bench::ScreenStep> error = {{"start to the zaskline menu", "", menu},
                                                  {"Enter to the error screen", "\r", "There seems to be a problem"},
                                                  {"within the 5 s pause, 4 s of it", "", "", 4.0}};
    const auto error_changes = bench::screen_changes({ZASKLINE_PROGRAM, "absent.lin"}, error, ZASK_CURSES_REFERENCE);
    screen_table("zaskline", {error_changes[1]}, {});

    // zaskcfg writes zasktag.ini where it runs: the bench's own is put back afterwards.
    const std::vector<bench::ScreenStep> cfg = {{"start to the first question", "", "What is your name?"},
                                                {"a typed character in an answer", "S", ""},
                                                {"a typed character in an answer", "a", ""},
                                                {"a typed character in an answer", "m", ""},
                                                {"Enter to the next question", "\r", "brag line"},
                                                {"a typed character in an answer", "y", ""},
                                                {"Enter to the next question", "\r", "How many lines"},
                                                {"a typed character in an answer", "2", ""},
                                                {"a typed character in an answer", "5", ""},
                                                {"Enter to the end (zasktag.ini written)", "\r", "created"}};
    const auto cfg_changes = bench::screen_changes({ZASKCFG_PROGRAM}, cfg, ZASK_CURSES_REFERENCE);
    write_text_file("zasktag.ini", "Bench User\r\noff\r\n25\r\n");
    screen_table("zaskcfg", cfg_changes, {"start to the first question"});

    std::printf("\n| figure | value | target | |\n|---|---|---|---|\n");
    // One write a change, but for zaskcfg's last, which writes its file too. (No change here
    // takes longer than the pacing interval to compute.)
    long most = 0;
    std::string where = "-";
    bool known = true;
    for (const auto* changes : {&tag_changes, &quick_changes, &line_changes, &error_changes, &cfg_changes})
        for (const bench::ScreenChange& change : *changes) {
            if (change.label.find("zasktag.ini") != std::string::npos) continue;
            known = known && change.writes >= 0;
            if (change.writes > most) {
                most = change.writes;
                where = change.label;
            }
        }
    check_row("most write calls of a screen change (" + where + ")", known ? std::to_string(most) : "unknown", "<= 1",
              known && most <= 1);
    long pages = 0;
    int page_count = 0;
    for (const bench::ScreenChange& change : tag_changes)
        if (change.label == page_row) {
            pages += change.bytes;
            ++page_count;
        }
    const double page = page_count > 0 ? static_cast<double>(pages) / page_count : 0;
    const double three_bytes = static_cast<double>(quick_changes.back().bytes);
    check_row("three quick Enters on the 5,000-line list, in pages (one page: " + format("%.0f bytes)", page),
              format("%.2f", page > 0 ? three_bytes / page : 0), "<= 2", page > 0 && three_bytes <= 2 * page);
    const bench::ScreenChange& two = line_changes[2];
    const bench::ScreenChange& five = error_changes[2];
    check_row("zaskline, within its 2 s pause: wake-ups a second", format("%.1f", static_cast<double>(two.wake_ups) / 1.25),
              "<= 1", two.wake_ups <= 1);
    check_row("zaskline, within its 5 s pause: wake-ups a second", format("%.1f", static_cast<double>(five.wake_ups) / 4.0),
              "<= 1", five.wake_ups <= 4);
    bool same = true;
    for (const auto* changes : {&tag_changes, &quick_changes, &line_changes, &error_changes, &cfg_changes})
        for (const bench::ScreenChange& change : *changes) same = same && change.same && change.arrived;
    check_row("every change came and curses showed the same cells", same ? "yes" : "no", "yes", same);
}

// zask_bench [--quick] [RUNS] [search] [codepage] [random] [memory] [rewrite] [terminal] [screens]
int run_bench(Launcher& launcher, bool quick, int runs, const std::vector<std::string>& parts) {
    const auto wanted = [&](const char* part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    Folder folder{(fs::temp_directory_path() / "zask-bench-XXXXXX").string()};
    if (::mkdtemp(folder.path.data()) == nullptr) return 1;
    fs::current_path(folder.path);
    const auto started = Clock::now();
    std::printf("# zask bench%s\n\n", quick ? " --quick" : "");
    std::printf("%s; in %s, Release build. Every figure is the median of %d paired runs (the program and\n",
                machine().c_str(), folder.path.c_str(), runs);
    std::printf("its reference in turn, after a round not counted); a ratio is the median of the runs' ratios,\n");
    std::printf("the lowest and highest of them after it.\n\n");
    std::fflush(stdout);

    std::vector<List> lists = {{"tag.lin", "1M", bench::write_list("tag.lin", kListLines)}};
    if (!quick) lists.push_back({"tag10.lin", "10M", bench::write_list("tag10.lin", kBigListLines)});
    write_text_file("tiny.lin", "The sysop is in.\r\n");
    // A quick run stays clear of a slow disk: its message is a fifth as long.
    bench::write_message("message.orig", quick ? kMessageBytes / 5 : kMessageBytes);
    std::vector<std::string> messages = {"message.orig"};
    if (!quick) {
        bench::write_long_message("long.orig", "message.orig", kLongMessageTimes);
        messages.push_back("long.orig");
    }
    bench::write_message("small.orig", kSmallMessageBytes);
    write_text_file("tiny.orig", "Hello Bob!\r\rSee you.\r\r--- timEd 1.10+\r * Origin: The Bench Board (3:633/267)\r");
    write_text_file("zasktag.ini", "Bench User\r\noff\r\n25\r\n");
    write_text_file("zaskline.add", "3:633/267\r\n2:250/1\r\n1:123/456\r\n");
    for (const List& list : lists)
        std::printf("- list %s: %ld lines, %.0f MB, 20-79 bytes a line ended by CR LF; \"%s\" in %zu lines (%.2f%%), "
                    "\"%s\" in %ld (%.3f%%), \"%s\" in none, \"%s\" in line %ld only\n",
                    list.label.c_str(), list.facts.lines, static_cast<double>(list.facts.bytes) / 1e6,
                    std::string(bench::kSearchWord).c_str(), list.facts.matching.size(),
                    100.0 * static_cast<double>(list.facts.matching.size()) / static_cast<double>(list.facts.lines),
                    std::string(bench::kScarceWord).c_str(), list.facts.scarce,
                    100.0 * static_cast<double>(list.facts.scarce) / static_cast<double>(list.facts.lines),
                    std::string(bench::kAbsentWord).c_str(), std::string(bench::kRareWord).c_str(), bench::kRareLine);
    for (const std::string& message : messages)
        std::printf("- message %s: %.0f MB of text, quotes and empty lines ended by CR, then a tear and an origin line\n",
                    message.c_str(), static_cast<double>(fs::file_size(message)) / 1e6);

    double fraction = 0;
    Bench b{launcher, quick, runs, format("%.2f", pick_clock(fraction))};
    std::printf("- the random draws land %.1f%% of the way into the list\n", 100 * fraction);
    std::fflush(stdout);

    if (wanted("search")) search(b, lists);
    if (wanted("codepage")) search_866(b, lists);
    if (wanted("random")) random_line(b, lists);
    if (wanted("memory")) memory(b, lists, messages);
    if (wanted("rewrite")) rewrite(b, messages);
    if (wanted("terminal")) terminal(b, lists.back());
    if (wanted("screens")) screens(b);

    std::printf("\n## Targets\n\n| figure | this run | target | |\n|---|---|---|---|\n");
    int missed = 0;
    for (const Target& t : targets()) {
        std::printf("| %s | %s | %s | %s |\n", t.figure.c_str(), t.value.c_str(), t.limit.c_str(), t.met ? "met" : "NOT MET");
        missed += t.met ? 0 : 1;
    }
    if (missed == 0)
        std::printf("\nall %zu targets met", targets().size());
    else
        std::printf("\n%d of %zu targets NOT MET", missed, targets().size());
    std::printf(" (the bench took %.0f s)\n", seconds(Clock::now() - started));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "--case") return run_case({args.begin() + 1, args.end()});
        // The files alone, in the current folder: for a profiler run of one --case.
        if (!args.empty() && args[0] == "--data") {
            bench::write_list("tag.lin", kListLines);
            bench::write_list("tag10.lin", kBigListLines);
            bench::write_message("message.orig", kMessageBytes);
            bench::write_message("small.orig", kSmallMessageBytes);
            write_text_file("tiny.lin", "The sysop is in.\r\n");
            write_text_file("zasktag.ini", "Bench User\r\noff\r\n25\r\n");
            write_text_file("zaskline.add", "3:633/267\r\n2:250/1\r\n1:123/456\r\n");
            return 0;
        }
        Launcher launcher;  // first of all, while the bench is small
        const bool quick = !args.empty() && args[0] == "--quick";
        if (quick) args.erase(args.begin());
        const bool counted = !args.empty() && std::isdigit(static_cast<unsigned char>(args[0][0])) != 0;
        const int runs = counted ? std::max(5, std::stoi(args[0])) : kDefaultRuns;
        return run_bench(launcher, quick, runs, {args.begin() + (counted ? 1 : 0), args.end()});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zask_bench: %s\n", error.what());
        return 1;
    }
}
