// The real program on an 80x25 pseudo-terminal of the bench's own, driven like a user,
// with what it writes to the terminal counted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/shown.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// `program list` in the current folder on its own terminal; ended (killed) with the object.
class TerminalProgram {
public:
    TerminalProgram(const std::string& program, const std::string& list);
    // The command line as given, TERM=xterm-256color, and each piece of output handed to
    // `output` as it is read.
    TerminalProgram(const std::vector<std::string>& command, std::function<void(std::string_view)> output);
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    long bytes() const { return bytes_; }  // written by the program so far

    // Reads until the terminal shows the text; false when it did not within two minutes or
    // the program closed the terminal.
    bool wait_for(std::string_view text);
    // What the terminal shows now.
    Shown shown() const { return screen_.shown(); }
    // Reads until nothing has come for the given time.
    void wait_quiet(Clock::duration quiet);
    // Reads until `done` holds; false when it did not within the time or the program closed
    // the terminal.
    bool wait_until(const std::function<bool()>& done, Clock::duration limit);
    // Reads everything that comes until then.
    void read_until(Clock::time_point end);
    void send(const std::string& keys);
    // Times the program has been put to sleep and woken since it started (voluntary
    // context switches), or -1.
    long wake_ups() const;
    double cpu_seconds() const;
    // Write calls the program has made since it started (/proc/PID/io), or -1.
    long writes() const;

private:
    bool read_for(std::chrono::milliseconds time);

    int master_ = -1;
    pid_t pid_ = -1;
    bool closed_ = false;
    long bytes_ = 0;
    Emulator screen_;
    std::function<void(std::string_view)> output_;
};

}  // namespace bench
