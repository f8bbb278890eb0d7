// The real programs on a pseudo-terminal whose TERM cannot place the cursor: one line on
// standard error, exit status 1, nothing drawn and no file touched; a terminal that can,
// or one that nothing is known about, gets the screen.
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;

std::string program_path(const std::string& name) { return std::string(ZASK_BIN_DIR) + "/" + name; }

struct PtyRun {
    int status = -1;  // 128 + n when signal n ended it
    std::string output;
    bool drew = false;  // an escape sequence came
};

// Runs the program on a new 80x25 pseudo-terminal in the current folder, with TERM set to
// `term` (unset when nullopt), TERMINFO set to `terminfo` (unset when empty), and HOME and
// TERMINFO_DIRS out of the way. Once it has drawn, `key` is typed.
PtyRun run_on_pty(const std::vector<std::string>& argv, const std::optional<std::string>& term,
                  const std::string& terminfo, const std::string& key = "x") {
    PtyRun run;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const std::string home = std::filesystem::current_path().string();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        if (term)
            ::setenv("TERM", term->c_str(), 1);
        else
            ::unsetenv("TERM");
        if (!terminfo.empty())
            ::setenv("TERMINFO", terminfo.c_str(), 1);
        else
            ::unsetenv("TERMINFO");
        ::unsetenv("TERMINFO_DIRS");
        ::setenv("HOME", home.c_str(), 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    bool typed = false;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::bound_to_end(10s);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO: the program has ended and closed the terminal
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (!typed && run.output.find("\x1b[") != std::string::npos) {
            run.drew = true;
            typed = ::write(master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
        }
    }
    // The terminal closes as the program ends; its status follows a moment later.
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(1000);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Compiled terminfo entries in the legacy format: one with no string capabilities at all,
// one with nothing but cursor addressing (the eleventh string).
const std::string kWithoutCup = std::string("\x1a\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12) + std::string("n\0", 2);
const std::string kWithCup = std::string("\x1a\x01\x02\x00\x00\x00\x00\x00\x0b\x00\x04\x00", 12) + std::string("c\0", 2) +
                             std::string(20, '\xff') + std::string("\x00\x00", 2) + std::string("\x1b[H\0", 4);

const std::string kIni = "Sam Sample\r\non\r\n25\r\n";
const std::string kMessage = "Hello\r---\r * Origin: Here (1:2/3)\r";

struct Folder {
    testing_support::ScratchDir dir;
    std::string terminfo = dir.path() + "/terminfo";
    explicit Folder(bool with_files) {
        std::filesystem::create_directories(terminfo + "/p");
        std::filesystem::create_directories(terminfo + "/c");
        testing_support::write_file(terminfo + "/p/plain", kWithoutCup);
        testing_support::write_file(terminfo + "/c/capable", kWithCup);
        std::filesystem::create_directory("work");
        if (with_files) {
            testing_support::write_file("work/zasktag.ini", kIni);
            testing_support::write_file("work/tag.lin", "A tagline\r\n");
            testing_support::write_file("work/timed.msg", kMessage);
        }
        if (::chdir("work") != 0) ADD_FAILURE() << "chdir";
    }
    ~Folder() {
        if (::chdir("..") != 0) ADD_FAILURE() << "chdir";
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(TerminalCheck, TerminalsThatCannotPlaceTheCursorAreRefused) {
    const std::string unset = "TERM is not set; the screen needs a terminal that can place the cursor";
    const auto cannot = [](const std::string& name) {
        return "the terminal TERM=" + name + " cannot place the cursor, which the screen needs";
    };
    struct Case {
        std::optional<std::string> term;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::nullopt, unset}, {"", unset}, {"dumb", cannot("dumb")}, {"unknown", cannot("unknown")},
        {"plain", cannot("plain")},  // a compiled entry without cursor addressing
    };
    for (const std::string program : {"zasktag", "zaskline", "zaskcfg"}) {
        for (const auto& c : cases) {
            Folder folder(true);
            const auto run = run_on_pty({program_path(program)}, c.term, folder.terminfo);
            const std::string what = program + " TERM=" + c.term.value_or("(unset)");
            EXPECT_EQ(run.status, 1) << what;
            // The terminal turns the line end into CR LF.
            EXPECT_EQ(run.output, program + ": " + c.message + "\r\n") << what;
            EXPECT_EQ(folder.listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
            EXPECT_EQ(testing_support::read_file("zasktag.ini"), kIni) << what;
            EXPECT_EQ(testing_support::read_file("timed.msg"), kMessage) << what;
        }
    }
}

// zasktag in an empty folder shows its "zasktag.ini not found" screen and ends after a key.
TEST(TerminalCheck, TerminalsThatCanPlaceTheCursorGetTheScreen) {
    for (const std::string term : {"capable", "no-such-terminal", "xterm"}) {
        Folder folder(false);
        const auto run = run_on_pty({program_path("zasktag")}, term, folder.terminfo);
        EXPECT_TRUE(run.drew) << term << ": " << run.output;
        EXPECT_NE(run.output.find("zasktag.ini not found"), std::string::npos) << term;
        EXPECT_EQ(run.status, 1) << term;
        EXPECT_TRUE(folder.listing().empty()) << term;
    }
}

// The options come before the terminal check, and before the terminal is taken.
TEST(TerminalCheck, OptionsOnATerminal) {
    const std::vector<std::optional<std::string>> terms = {"xterm", "dumb", std::nullopt};
    for (const auto& term : terms) {
        for (const std::string program : {"zasktag", "zaskline", "zaskcfg"}) {
            Folder folder(true);
            const std::string what = program + " TERM=" + term.value_or("(unset)");
            const auto help = run_on_pty({program_path(program), "--help"}, term, folder.terminfo);
            EXPECT_EQ(help.status, 0) << what;
            EXPECT_TRUE(help.output.starts_with("Usage: " + program)) << what;
            EXPECT_EQ(help.output.find('\x1b'), std::string::npos) << what;
            const auto version = run_on_pty({program_path(program), "-V"}, term, folder.terminfo);
            EXPECT_EQ(version.status, 0) << what;
            EXPECT_TRUE(version.output.starts_with(program + " (zask) ")) << what;
            EXPECT_EQ(testing_support::read_file("zasktag.ini"), kIni) << what;
            EXPECT_EQ(folder.listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
        }
    }
}

// ZASK_CODEPAGE set in the environment the programs start with, for as long as it lives.
struct CodePageSetting {
    explicit CodePageSetting(const std::string& value) { ::setenv("ZASK_CODEPAGE", value.c_str(), 1); }
    ~CodePageSetting() { ::unsetenv("ZASK_CODEPAGE"); }
};

// A code page the programs have no table of: one line, exit status 1, before the terminal
// is taken or a file is read; even the options wait for a setting that works.
TEST(TerminalCheck, AnUnknownCodePageIsRefusedFirst) {
    const std::string pages = "437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869, 1125";
    for (const std::string value : {"klingon", "999", "utf-8", "866x"}) {
        for (const std::string program : {"zasktag", "zaskline", "zaskcfg"}) {
            Folder folder(true);
            const CodePageSetting setting(value);
            const std::string what = program + " ZASK_CODEPAGE=" + value;
            for (const std::vector<std::string>& argv : {std::vector<std::string>{program_path(program)},
                                                         std::vector<std::string>{program_path(program), "--help"}}) {
                const auto run = run_on_pty(argv, "xterm", folder.terminfo);
                EXPECT_EQ(run.status, 1) << what;
                EXPECT_EQ(run.output, program + ": ZASK_CODEPAGE=" + value + " names no code page known here (" + pages + ")\r\n")
                    << what;
            }
            EXPECT_EQ(folder.listing(), (std::vector<std::string>{"tag.lin", "timed.msg", "zasktag.ini"})) << what;
            EXPECT_EQ(testing_support::read_file("zasktag.ini"), kIni) << what;
            EXPECT_EQ(testing_support::read_file("timed.msg"), kMessage) << what;
        }
    }
}

// A code page there is a table of, in any of its names, gets the screen.
TEST(TerminalCheck, AKnownCodePageGetsTheScreen) {
    for (const std::string value : {"866", "CP850", "ibm437", ""}) {
        Folder folder(false);
        const CodePageSetting setting(value);
        const auto run = run_on_pty({program_path("zasktag")}, "xterm", folder.terminfo);
        EXPECT_TRUE(run.drew) << value << ": " << run.output;
        EXPECT_NE(run.output.find("zasktag.ini not found"), std::string::npos) << value;
        EXPECT_EQ(run.status, 1) << value;  // after the settings error screen
    }
}

}  // namespace
