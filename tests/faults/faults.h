// What the fault tests share. The real pickers run in tmux in the folder "work" of the
// test's scratch folder, inside a shell that notes their process id, their exit status and
// the terminal modes before and after them, so that a test can hurt them and then look;
// the same pickers run in-process on the headless console give the screens to expect.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "support.h"
#include "tmux.h"

namespace faults {

using namespace std::chrono_literals;
using K = console::HeadlessBackend;
using testing_support::bound;
using testing_support::bound_to_end;

// One of the two pickers: its binary, and its code for the model runs in-process.
struct Picker {
    friend void PrintTo(const Picker& p, std::ostream* os) { *os << p.name; }
    std::string name;  // "zasktag" or "zaskline"
    std::string capitals;
    std::function<void(console::Console&)> run;
    std::string path() const { return std::string(ZASK_BIN_DIR) + "/" + name; }
};
const Picker& zasktag();
const Picker& zaskline();

// The folder the programs run in, below the scratch folder the test stands in.
inline const std::string kWork = "work";
std::string work(const std::string& name);  // "work/" + name
// Where the scratch folder is, as an absolute path.
std::string here();

// The shell words that start a program: "exec 'path'" with any arguments, after `before`
// (for example a limit on the size of files).
std::string launch(const std::string& program, const std::string& arguments = "", const std::string& before = "");

// The path of one of the programs built.
std::string program_path(const std::string& name);

// A program in a tmux window of the given size, started by `launch` in the work folder.
// What the shell notes goes into files of the scratch folder whose names begin with
// `notes`, so that several runs at once keep theirs apart. The pane's own shell runs
// `shell_first` before anything else (for example "trap '' HUP").
class PaneRun {
public:
    explicit PaneRun(const std::string& launch_words, int columns = 80, int rows = 25, std::string notes = "",
                     const std::string& shell_first = "");
    testing_support::TmuxSession& tmux() { return *tmux_; }
    bool started() const { return tmux_->started(); }
    // Closes the terminal, as a user closing its window does: the tmux server ends.
    void close_terminal() { tmux_.reset(); }

    // The program's process id, once the shell has noted it (0 when it never did).
    pid_t pid() const;
    // Waits until the program has ended and the shell has noted what it left.
    bool ended(std::chrono::milliseconds timeout = testing_support::bound_to_end(15s)) const;
    // The exit status as the shell saw it: 128 + n when signal n ended it.
    int status() const;
    // `stty -g` after the program ended equals `stty -g` before it started.
    bool modes_kept() const;
    // What capture-pane says of the cursor: "1" when it is shown.
    std::string cursor_flag() const { return tmux_->format("#{cursor_flag}"); }

private:
    std::string note(const std::string& name) const { return notes_ + name; }

    std::string notes_;
    std::unique_ptr<testing_support::TmuxSession> tmux_;
};

// Whether a process still runs (a zombie has ended).
bool running(pid_t pid);

// The screens a program shows, taken from the model: it runs in-process on the headless
// console in a folder of its own holding `files`, and the screen (with its cursor) is
// noted each time a key is taken, and once more at the end.
struct ModelRun {
    std::vector<std::string> screens;  // in the form of tmux_screen()
    bool ended = false;
};
struct FileBytes {
    std::string name;
    std::string bytes;
};
ModelRun run_model(const Picker& picker, const std::vector<FileBytes>& files, const std::vector<std::string>& keys,
                   const std::string& tail = "");
// The model's screen: picture() of all rows, then a line "cursor row,column" (where it
// shows) or "cursor hidden".
std::string model_screen(const console::Screen& screen);
// The same taken from the tmux pane, of its first `rows` rows.
std::string tmux_screen(const testing_support::TmuxSession& tmux, int rows = console::kRows);
// Waits until the pane shows exactly `expected` (a tmux_screen()); false at the deadline.
bool shows(const testing_support::TmuxSession& tmux, const std::string& expected,
           std::chrono::milliseconds timeout = testing_support::bound(10s));

// The tmux key names that type the headless keys (Enter, arrows, text).
void send(testing_support::TmuxSession& tmux, const std::vector<std::string>& keys);

// The keys that choose menu item 1-4.
std::vector<std::string> menu(int item);
// Each byte of the text as a key, then Enter.
std::vector<std::string> typed(const std::string& text);
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

// A line of ten million bytes of text with an escape sequence now and then, made once;
// tables of cases name it by kTenMegabytes and expand() puts it in.
const std::string& ten_megabytes();
inline const std::string kTenMegabytes = "<ten megabytes>";
// Its first 64 KiB: what is kept of it as a line of a list, shown and written.
inline const std::string kTenMegabytesCut = "<ten megabytes cut>";
std::string expand(std::string text);

// The byte values from..to in order, but those left out.
std::string bytes(int from, int to, std::initializer_list<int> left_out = {});

// Lines ended by CR LF.
std::string list_of(const std::vector<std::string>& lines);

// A fast checksum of bytes given in pieces (not for security: to tell two large files
// apart without holding them in memory).
class Checksum {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    std::uint64_t a_ = 0x9E3779B97F4A7C15ull;
    std::uint64_t b_ = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t length_ = 0;
    std::string tail_;  // fewer than 8 bytes waiting for a word
};
// The checksum of a file's bytes; nullopt when it cannot be read.
std::optional<std::uint64_t> checksum_of_file(const std::string& name);

// Bytes free for an ordinary user on the file system of the folder.
unsigned long long free_bytes(const std::string& folder);

// Polls `done` until it holds or the deadline passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = testing_support::bound(10s),
                std::chrono::microseconds interval = 10ms);

// A test in a scratch folder with an empty work folder in it.
struct InScratch : ::testing::Test {
    InScratch();
    testing_support::ScratchDir dir;
};

// The message of the fault tests: `body` (lines ended by CR), a tear line and an origin line.
inline const std::string kMessageEnd = "--- \r * Origin: Old (1:1/1)\r";
// What the picker makes of body + kMessageEnd with the one-line lists of write_lists().
std::string new_message(const Picker& picker, const std::string& body);
// The settings and one-line lists the picker needs: the tagline "Tag"; the origin text
// "Text" and the address "1:1/1".
void write_lists(const Picker& picker);

// Leads the picker in the pane from its menu to the answer "y" at its confirmation (the
// lists of write_lists(); ZaskLine through its list pages, so that nothing pauses). False
// when a screen did not come.
bool confirm(PaneRun& run, const Picker& picker);
// The same up to the confirmation itself, which is left unanswered.
bool at_confirmation(PaneRun& run, const Picker& picker);
// Waits for the error screen that a failed opening or a failed copy shows.
bool error_screen_shown(PaneRun& run, const Picker& picker,
                        std::chrono::milliseconds timeout = testing_support::bound(10s));

// What the picker makes of the message, with the lists of write_lists() and the answers
// of confirm(): the model, run in-process in a folder of its own.
std::string rewritten(const Picker& picker, const std::string& message);

// Text lines ended by CR, `size` bytes of them.
std::string text_lines(std::size_t size);

// Waits until the picker writes its copy, then stops it there (SIGSTOP). True when it was
// stopped with the copy begun and not yet in the message's place.
bool stopped_while_copying(pid_t pid, const std::string& copy);
// The size of a file (0 when there is none).
std::size_t size_of(const std::string& name);
// ZaskTag's error screens wait for a key; ZaskLine's ends by itself after its pause.
void leave_error_screen(PaneRun& run, const Picker& picker);

}  // namespace faults
