// The Windows console backend in a real console: a pseudo console of the test's own, with
// the backend in a child process that reports what it read and what the console held.
// Keys are typed into the console as a terminal sends them; the console turns them into
// key events as it does for a user.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;

// A bound for the calls that wait in milliseconds, scaled for Wine and a busy machine.
DWORD within(std::chrono::milliseconds plain) { return static_cast<DWORD>(testing_support::bound(plain).count()); }

std::wstring here() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<std::string> read_lines(const std::wstring& path) {
    std::ifstream in(path.c_str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines)
        if (line == wanted) return true;
    return false;
}

// The line that begins with `start`, "" when there is none.
std::string line_of(const std::vector<std::string>& lines, const std::string& start) {
    for (const auto& line : lines)
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

// One cell of a "row" line of the report, columns from 1.
std::string cell(const std::vector<std::string>& lines, int row, int column) {
    const std::string line = line_of(lines, "row " + std::to_string(row) + " ");
    std::size_t at = line.find(' ', 4);
    for (int i = 1; i < column && at != std::string::npos; ++i) at = line.find(' ', at + 1);
    if (at == std::string::npos) return {};
    return line.substr(at + 1, line.find(' ', at + 1) - at - 1);
}

// A console that no one else shares: what is typed into it arrives as key events.
class ConsoleSession {
public:
    ConsoleSession(short columns, short rows) {
        HANDLE input_read = nullptr;
        HANDLE output_write = nullptr;
        ::CreatePipe(&input_read, &input_, nullptr, 0);
        ::CreatePipe(&output_, &output_write, nullptr, 0);
        created_ = ::CreatePseudoConsole(COORD{columns, rows}, input_read, output_write, 0, &console_);
        ::CloseHandle(input_read);
        ::CloseHandle(output_write);
        // The console stops when what it writes is not read.
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD n = 0;
            while (::ReadFile(output_, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) {}
        });
    }
    ~ConsoleSession() {
        if (started_.hProcess != nullptr) {
            ::TerminateProcess(started_.hProcess, 99);
            ::CloseHandle(started_.hProcess);
        }
        if (!report_path_.empty()) ::DeleteFileW(report_path_.c_str());
        if (created_ == S_OK) ::ClosePseudoConsole(console_);
        ::CloseHandle(input_);
        reader_.join();
        ::CloseHandle(output_);
    }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    bool ready() const { return created_ == S_OK; }

    // Runs the child with the scenario; once it has drawn its screen, types each of the
    // inputs with a pause between them. Its exit status, or -1 when it did not end.
    int run(const std::string& scenario, const std::vector<std::string>& inputs = {}) {
        static int runs = 0;
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        if (!report_path_.empty()) ::DeleteFileW(report_path_.c_str());
        report_path_ = std::wstring(temp) + L"zask_backend_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                       std::to_wstring(++runs) + L".txt";
        ::DeleteFileW(report_path_.c_str());  // one of an earlier run of the tests
        std::wstring command = L"\"" + here() + L"backend_child.exe\" \"" + report_path_ + L"\" " + widen(scenario);

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;  // none of the test's own handles
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<unsigned char> attributes(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        ::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size);
        ::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                                    sizeof console_, nullptr, nullptr);
        PROCESS_INFORMATION process{};
        const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                              EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                                              &process);
        ::DeleteProcThreadAttributeList(startup.lpAttributeList);
        if (started == 0) return -2;
        if (!inputs.empty()) {
            wait_for_report_line("drawn", process.hProcess);
            for (const auto& input : inputs) {
                DWORD written = 0;
                ::WriteFile(input_, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
                ::Sleep(100);
            }
        }
        const DWORD waited = ::WaitForSingleObject(process.hProcess, within(20s));
        DWORD status = static_cast<DWORD>(-1);
        if (waited == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &status);
        else ::TerminateProcess(process.hProcess, 99);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return waited == WAIT_OBJECT_0 ? static_cast<int>(status) : -1;
    }

    std::vector<std::string> report() const { return read_lines(report_path_); }

    // Starts a program of this build on the console as its standard handles, in the
    // current folder, as a user does from a console window.
    bool start(const std::string& program) {
        if (run("run " + program) != 0) return false;
        const std::string pid = line_of(report(), "pid ");
        if (pid.empty()) return false;
        started_.hProcess = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(std::stoul(pid.substr(4))));
        return started_.hProcess != nullptr;
    }
    void type(const std::string& input) {
        DWORD written = 0;
        ::WriteFile(input_, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    }
    // Tells the started program that its console window is being closed, the way the
    // system does: a thread of its own at the system's control routine. (Closing a pseudo
    // console under Wine ends its programs without telling them.)
    bool close_window() {
        const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
        if (routine == nullptr) return false;
        const HANDLE thread = ::CreateRemoteThread(started_.hProcess, nullptr, 0, routine,
                                                   reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(CTRL_CLOSE_EVENT)),
                                                   0, nullptr);
        if (thread == nullptr) return false;
        ::CloseHandle(thread);
        return true;
    }
    // The started program's exit status once it has ended, -1 when it does not end in time.
    int ended(DWORD ms) {
        if (started_.hProcess == nullptr || ::WaitForSingleObject(started_.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD status = 0;
        ::GetExitCodeProcess(started_.hProcess, &status);
        return static_cast<int>(status);
    }

private:
    void wait_for_report_line(const std::string& line, HANDLE process) {
        const DWORD start = ::GetTickCount();
        while (!has_line(report(), line) && ::GetTickCount() - start < within(10s))
            if (::WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return;
    }

    HPCON console_ = nullptr;
    HRESULT created_ = E_FAIL;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    std::thread reader_;
    std::wstring report_path_;
    PROCESS_INFORMATION started_{};
};

std::vector<std::string> keys_of(const std::vector<std::string>& report) {
    std::vector<std::string> keys;
    for (const auto& line : report)
        if (line.rfind("key ", 0) == 0) keys.push_back(line.substr(4));
    return keys;
}

// The console's state in a report line, without the word that says when it was taken.
std::string state(const std::vector<std::string>& report, const std::string& when) {
    const std::string line = line_of(report, when + " ");
    return line.empty() ? "(none)" : line.substr(when.size() + 1);
}

std::string modes_now(ConsoleSession& session) {
    EXPECT_EQ(session.run("modes"), 0);
    return state(session.report(), "found");
}

const std::string E = "\x1b";

TEST(ConsoleBackend, TypedKeysArriveAsThePcKeys) {
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    ASSERT_EQ(session.run("keys", {E + "[A" + E + "[B" + E + "[D" + E + "[C", E + "[H" + E + "[F",
                                   E + "[5~" + E + "[6~" + E + "[2~" + E + "[3~", E + "OP" + E + "[21~",
                                   "\x7f\t" + E + "[Z", "a\xc3\xa9\xe2\x98\xba\xe2\x94\x80\r", E, "q"}),
              0);
    EXPECT_EQ(keys_of(session.report()),
              (std::vector<std::string>{"0 48", "0 50", "0 4b", "0 4d", "0 47", "0 4f", "0 49", "0 51", "0 52",
                                        "0 53", "0 3b", "0 44", "8", "9", "0 f", "61", "82", "unmappable", "c4", "d",
                                        "1b", "71"}));
}

// Ctrl+C that comes through the control handler (Ctrl+Break on Windows; Wine sends Ctrl+C
// there too) is read as the break key, and the program goes on reading keys.
TEST(ConsoleBackend, CtrlCThroughTheControlHandlerArrivesAsTheBreakKey) {
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    ASSERT_EQ(session.run("break", {"a", "q"}), 0);
    EXPECT_EQ(keys_of(session.report()), (std::vector<std::string>{"3", "61", "71"}));
}

TEST(ConsoleBackend, TheConsoleHoldsTheGlyphsAndColoursOfTheScreen) {
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    ASSERT_EQ(session.run("keys", {"q"}), 0);
    const auto report = session.report();
    EXPECT_EQ(cell(report, 1, 1), "4b/7");    // K
    EXPECT_EQ(cell(report, 1, 12), "65/7");   // e
    EXPECT_EQ(cell(report, 2, 5), "25ba/1e");  // the arrow head, yellow on blue
    EXPECT_EQ(cell(report, 25, 80), "2550/c");  // the last cell, light red on black, and nothing scrolled
    EXPECT_EQ(cell(report, 25, 79), "20/7");
    EXPECT_TRUE(has_line(report, "cursor at 3,1"));
}

TEST(ConsoleBackend, AWindowTooSmallShowsTheNotice) {
    ConsoleSession session(70, 20);
    ASSERT_TRUE(session.ready());
    ASSERT_EQ(session.run("keys", {"q"}), 0);
    const std::string notice = "Please make this window at least 80x24 (it is 70x20).";
    const auto report = session.report();
    for (std::size_t i = 0; i < notice.size(); ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%x/7", static_cast<unsigned char>(notice[i]));
        ASSERT_EQ(cell(report, 1, static_cast<int>(i) + 1), expected) << "column " << i + 1;
    }
}

// While the program runs: key events only, no line editing, echo or Ctrl+C of the
// system's. On every way out the modes, code pages, cursor and colours are as the program
// found them: after a finished screen too, the console's own colours are in force again.
struct WayOut {
    const char* scenario;
    int status;
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.scenario; }

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, GiveTheConsoleBack) {
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    const std::string before = modes_now(session);
    const int status = session.run(GetParam().scenario, std::string(GetParam().scenario) == "keys"
                                                            ? std::vector<std::string>{"q"}
                                                            : std::vector<std::string>{});
    if (GetParam().status >= 0) {
        EXPECT_EQ(status, GetParam().status);
    }
    const auto report = session.report();
    EXPECT_EQ(state(report, "found"), before);
    const std::string taken = state(report, "taken");
    DWORD input_mode = 0;
    ASSERT_EQ(std::sscanf(taken.c_str(), "input %lx", &input_mode), 1) << taken;
    EXPECT_EQ(input_mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u) << taken;
    EXPECT_NE(input_mode & ENABLE_WINDOW_INPUT, 0u) << taken;

    EXPECT_EQ(modes_now(session), before);
}

constexpr int kEndedByConsole = static_cast<int>(0xC000013A);

// The window closed while zaskcfg asks its second question: as on a hang-up of a terminal,
// zasktag.ini is as it was, and the program ends as a program ended by its console does.
TEST(ConsoleClosed, ZaskcfgLeavesTheOldSettings) {
    testing_support::ScratchDir dir;
    testing_support::write_file("zasktag.ini", "Old\r\noff\r\n50\r\n");
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start("zaskcfg.exe"));
    // Time to draw the first question.
    ::Sleep(within(1500ms));
    session.type("Ann\r");
    // Time to take the answer and ask the next question.
    ::Sleep(within(1s));
    ASSERT_EQ(session.ended(0), -1);
    ASSERT_TRUE(session.close_window());
    EXPECT_EQ(session.ended(within(10s)), kEndedByConsole);
    EXPECT_EQ(testing_support::read_file("zasktag.ini"), "Old\r\noff\r\n50\r\n");
    EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
}

// The window closed just as zasktag has begun to rewrite a long message: the rewrite is
// finished, or its copy is removed; the message is whole, the old one or the new one.
TEST(ConsoleClosed, ARewriteIsFinishedOrLeavesTheMessageAsItWas) {
    testing_support::ScratchDir dir;
    const std::string text = std::string(20'000'000, 'x') + "\r";
    const std::string old_message = text + "--- \r * Origin: x\r";
    const std::string new_message = text + "... Tag\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: x\r\n";
    testing_support::write_file("timed.msg", old_message);
    testing_support::write_file("zasktag.ini", "Bob\r\non\r\n25\r\n");
    testing_support::write_file("tag.lin", "Tag\r\n");
    ConsoleSession session(80, 25);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start("zasktag.exe"));
    // Time to draw the menu, then to show the tagline and ask.
    ::Sleep(within(1500ms));
    session.type("\r");  // completely random: the one tagline
    ::Sleep(within(500ms));
    session.type("y");
    ::Sleep(50);
    ASSERT_TRUE(session.close_window());
    EXPECT_EQ(session.ended(within(20s)), kEndedByConsole);
    const std::string now = testing_support::read_file("timed.msg");
    EXPECT_TRUE(now == old_message || now == new_message) << now.size() << " bytes";
    EXPECT_FALSE(testing_support::file_exists("timed.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Backend, WaysOut,
                         ::testing::Values(WayOut{"keys", 0}, WayOut{"abandon", 1}, WayOut{"crash", -1},
                                           WayOut{"abort", 3}),
                         [](const ::testing::TestParamInfo<WayOut>& way) { return std::string(way.param.scenario); });

}  // namespace
