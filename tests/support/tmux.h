// Running the real programs: a command with a deadline, and a tmux server of the test's
// own with one fixed-size window, read back through capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "timing.h"

namespace testing_support {

using namespace std::chrono_literals;

struct CommandResult {
    int status = -1;  // exit status; 128 + n when killed by signal n
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs argv (no shell) with standard input from /dev/null; killed at the deadline.
CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = bound_to_end(10s));

// A single-quoted word for sh.
std::string shell_quote(const std::string& word);

// A tmux server on its own socket (-L), without any configuration file, running one
// detached window of a fixed size in `folder`. The server is killed on destruction.
class TmuxSession {
public:
    TmuxSession(const std::string& folder, const std::string& command, int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // tmux key names: "Enter", "Escape", "C-c", "Up". Escape is followed by a pause, so
    // that the next key is not read as part of a sequence.
    void keys(std::initializer_list<std::string> names);
    // The text typed as it is (send-keys -l).
    void type(const std::string& text);
    // The bytes as they are, in one burst, as a terminal sends a key (send-keys -H).
    void bytes(const std::string& raw);

    // The pane's rows as text (UTF-8, trailing blanks kept), one line per row.
    std::string screen() const;
    // Rows first..last in the format of picture(): glyphs|foreground|background with PC
    // colour digits; a cell in a terminal default colour shows "?".
    std::string picture(int first, int last) const;
    // Row n (1-based) of screen().
    std::string row(int n) const;

    // Polls the screen until `done` holds for it or the deadline passes.
    bool wait_for(const std::function<bool(const std::string& screen)>& done,
                  std::chrono::milliseconds timeout = bound(10s)) const;
    bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout = bound(10s)) const;

    // A tmux format of the pane ("#{cursor_flag}", "#{pane_title}"), without its line end.
    std::string format(const std::string& spec) const;
    // Gives the window a new size, as a user dragging the terminal's edge would.
    bool resize(int columns, int rows);

private:
    CommandResult tmux(std::vector<std::string> args) const;

    std::string socket_;
    std::string socket_path_;
    bool started_ = false;
};

// capture-pane -e output turned into rows in the format of picture(), each of at least 80
// cells. Nobody sees the foreground of a blank, which shows as "-". Cells that an erase
// made blank are shown by tmux in their background but left out of its capture: they come
// back as blanks with the background ".".
std::string picture_of_capture(const std::string& capture, int first, int last);
// The foreground (which 1) or background (which 2) digits of a row in the format of picture().
std::string colours_of(const std::string& picture_row, int which);
// The option menu's ruler as a pane shows it, without the blanks after it: a blank and 45
// box-drawing lines in UTF-8.
std::string ruler();

// The foreground digits that a text in one colour shows with in picture(): "-" for its
// blanks, whose colour nobody sees.
std::string seen_foreground(const std::string& text, const std::string& digits);

// A picture in the format of picture() (of the model, or as a test expects it) as a capture
// of tmux can show it: the foreground of blanks as "-", and "." for the background of the
// cells that `captured` has no background for.
std::string as_captured(const std::string& picture, const std::string& captured);

// Polls until a file exists or the deadline passes.
bool wait_for_file(const std::string& name, std::chrono::milliseconds timeout = bound(10s));

}  // namespace testing_support
