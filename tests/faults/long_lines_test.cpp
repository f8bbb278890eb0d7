// A list with a line of 32 MiB in it, read by the real pickers in each of their ways: the
// count of a random pick and the fetch with dots, the search of a random match and of the
// choice from matches (its text only beyond the first 64 KiB of the line), the pages of
// "Show all". The program's peak memory at its confirmation stays within 4 MiB of the same
// run on a list whose long line is short, and the line is written into the message cut to
// its first 64 KiB.
#include <fstream>
#include <sstream>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;
using testing_support::write_file;

constexpr std::size_t kCut = 64 * 1024;
const std::string kMessage = "Hello\r" + kMessageEnd;

// Words, then the search text at the very end.
const std::string& long_line() {
    static const std::string line = [] {
        std::string text;
        for (int i = 0; text.size() < (32u << 20); ++i) text += "word " + std::to_string(i) + " ";
        return text + "needle";
    }();
    return line;
}

struct LongCase {
    const char* name;
    const Picker* picker;
    // The list around its long line, which stands where "<line>" stands.
    std::string list;
    std::vector<std::string> keys;  // from the menu up to the confirmation
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

std::string with_line(const std::string& list, const std::string& line) {
    std::string out = list;
    out.replace(out.find("<line>"), 6, line);
    return out;
}

// The peak of the program's resident memory so far, in KiB (0 when it cannot be read).
long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

struct Outcome {
    long peak_kib = 0;
    std::string message;
};

// Runs the case with the list's line as given, up to the confirmation (where the peak is
// read) and through its "y".
Outcome run_case(const LongCase& c, const std::string& line) {
    write_lists(*c.picker);
    const std::string list = with_line(c.list, line);
    write_file(work(c.picker->name == "zasktag" ? "tag.lin" : "zaskline.lin"), list);
    write_file(work("timed.msg"), kMessage);
    PaneRun run(launch(c.picker->path()));
    Outcome out;
    EXPECT_TRUE(run.started());
    const pid_t pid = run.pid();
    EXPECT_GT(pid, 0);
    if (!run.tmux().wait_for_text("Highlight desired option and [ENTER]")) {
        ADD_FAILURE() << run.tmux().screen();
        return out;
    }
    send(run.tmux(), c.keys);
    if (!run.tmux().wait_for_text(" Okay? [y/n]", bound(60s))) {
        ADD_FAILURE() << run.tmux().screen();
        return out;
    }
    out.peak_kib = peak_kib(pid);
    send(run.tmux(), typed("y"));
    EXPECT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);
    out.message = read_file(work("timed.msg"));
    return out;
}

class LongLine : public InScratch, public ::testing::WithParamInterface<LongCase> {};

TEST_P(LongLine, IsReadInPiecesAndCutTo64KiB) {
    const LongCase& c = GetParam();
    const Outcome small = run_case(c, "a short needle");
    ASSERT_EQ(small.message, c.picker->name == "zasktag"
                                 ? "Hello\r... a short needle\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n" + kMessageEnd + "\n"
                                 : "Hello\r--- \r * Origin: a short needle (1:1/1)\r\n");
    const Outcome big = run_case(c, long_line());
    ASSERT_GT(small.peak_kib, 0);
    EXPECT_LT(big.peak_kib - small.peak_kib, 4 * 1024) << "peak " << big.peak_kib << " KiB against " << small.peak_kib;
    const std::string cut = long_line().substr(0, kCut);
    EXPECT_TRUE(big.message == (c.picker->name == "zasktag"
                                    ? "Hello\r... " + cut + "\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n" + kMessageEnd + "\n"
                                    : "Hello\r--- \r * Origin: " + cut + " (1:1/1)\r\n"))
        << "message of " << big.message.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LongLine,
    ::testing::Values(LongCase{"ZaskTagCompletelyRandom", &zasktag(), "<line>\r\n", menu(1)},
                      LongCase{"ZaskTagRandomMatch", &zasktag(), "one\r\n<line>\r\nthree\r\n", menu(2) + typed("needle")},
                      LongCase{"ZaskTagChooseFromMatches", &zasktag(), "one\r\n<line>\r\nthree\r\n",
                               menu(3) + typed("needle") + typed("2")},
                      LongCase{"ZaskTagShowAll", &zasktag(), "one\r\n<line>\r\nthree\r\n", menu(4) + typed("2")},
                      LongCase{"ZaskTagShowAllLfLines", &zasktag(), "one\n<line>\nthree\n", menu(4) + typed("2")},
                      LongCase{"ZaskLineRandomMatch", &zaskline(), "one\r\n<line>\r\nthree\r\n",
                               menu(2) + typed("needle") + typed("1")},
                      LongCase{"ZaskLineShowAll", &zaskline(), "one\r\n<line>\r\nthree\r\n", menu(4) + typed("2") + typed("1")}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
