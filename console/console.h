// The console layer holds the screen, the keyboard, text files on numbered channels, the
// clock, the random generator and the error trap. Every program works through one Console.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/errors.h"
#include "console/files.h"
#include "console/screen.h"

namespace console {

// Thrown to end the program; main() (or a test) catches it.
// The exit statuses: the program ended as it should (kExitDone), after an error screen or
// report, or because the terminal went away (kExitError), or at Ctrl+C or Ctrl+Break
// (kExitBreak, as a shell reports an end by SIGINT).
inline constexpr int kExitDone = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitBreak = 130;

struct ProgramEnd {
    int status = kExitDone;
};

class Console {
public:
    // program_name is the name in capitals that the failure report shows ("ZASKCFG").
    // tail is what followed the program name on the command line, as typed; given whole it
    // is one argument, given as the system split it each argument is one.
    // scan_path chooses the instructions that scan the bytes of the files read: the widest
    // the processor has, unless a test asks for another.
    Console(Backend& backend, std::string program_name, std::string tail, ScanPath scan_path = fastest_scan_path());
    Console(Backend& backend, std::string program_name, std::vector<std::string> arguments,
            ScanPath scan_path = fastest_scan_path());
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Screen.
    void clear_screen();
    void set_colour(int foreground, int background);
    // Any argument may be left out; the cursor then keeps that part of its place or shape
    // (a stop needs a start).
    void move_cursor(std::optional<int> row, std::optional<int> column, std::optional<int> show = {},
                     std::optional<int> start = {}, std::optional<int> stop = {});
    void print_text(std::string_view text);
    void print_line(std::string_view text = {});
    // print_text for the programs' own marks (the answer arrow, the banners' guillemets, the
    // ruler): they show as the PC's glyphs of their bytes whatever the code page.
    void print_mark(std::string_view text);
    const CodePage& code_page() const { return screen_.code_page(); }

    // Keyboard.
    std::string poll_key();
    std::string prompt_line();
    double prompt_number();

    // Files. An operation writes its out-parameter only when it succeeds.
    void open_read(std::string_view name, int channel);
    void open_write(std::string_view name, int channel);
    // Reads the next line. `line` keeps no more than `most` bytes of it; `extent`, when
    // given, tells where the whole line stands in the file.
    bool read_line(int channel, std::string& line, std::size_t most = kWholeLine, LineExtent* extent = nullptr);
    // Reads the next line as read_line does, and hands all of its bytes to `each` in pieces
    // as they are read: a line longer than `most` is looked through without being held.
    bool read_line(int channel, std::string& line, std::size_t most, const Channel::Pieces& each);
    // Reads every line to the end and returns how many there were, as a loop of
    // read_line(channel, line, most) until at_end would; `line` holds the last one. It counts
    // the lines that are already buffered instead of copying them, so it takes a fraction of
    // the time.
    long count_lines(int channel, std::string& line, std::size_t most = kWholeLine);
    // Reads `count` lines as that many calls of read_line(channel, line, most) would; like
    // count_lines, it skips the lines already buffered without copying them.
    void read_lines(int channel, long count, std::string& line, std::size_t most = kWholeLine);
    // Shows the whole lines already buffered that read_line would take as they are: each CR
    // in them ends a line (with the LF right after it), and they hold no NUL and no other
    // LF. The last line buffered is never among them, so read_line always has a line to
    // take after them. The view is empty when read_line must take the next line itself, and
    // on a channel not open for reading. Take whole lines of it with skip_bytes; it lasts
    // until the next operation on the channel.
    std::string_view plain_lines(int channel);
    // Counts the lines that plain_lines holds now, once for each view.
    long plain_line_count(int channel);
    // Appends the bytes up to and including the next `stop` byte, or up to the end of the
    // file, and keeps no more than `most` of them; `extent`, when given, tells where all of
    // them stand in the file. A failure appends nothing.
    bool read_through(int channel, char stop, std::string& bytes, std::size_t most = kWholeLine,
                      LineExtent* extent = nullptr);
    // The same up to and including the next `stop` or `other_stop` byte.
    bool read_through(int channel, char stop, char other_stop, std::string& bytes, std::size_t most = kWholeLine,
                      LineExtent* extent = nullptr);
    // Writes to channel `to` the bytes of an extent of the file open on channel `from`
    // (without the NULs when asked). Where `from` reads next does not move.
    bool copy_extent(int from, const LineExtent& extent, bool drop_nul, int to);
    // Shows the next bytes of a channel open for reading that are already buffered, without
    // taking them. The view is empty at the end and after a failure, which is recorded; it
    // lasts until the next operation on the channel. skip_bytes takes `count` of them.
    std::string_view peek_bytes(int channel);
    void skip_bytes(int channel, std::size_t count);
    bool at_end(int channel);
    void write_text(int channel, std::string_view text);
    void write_line(int channel, std::string_view text);
    // Returns false when the file's last bytes could not be written (the failure is recorded).
    bool close_file(int channel);
    // Writes out a channel open for writing and makes its bytes durable on disk.
    bool sync_file(int channel);
    // These four rewrite a file in one step. lock_file takes the file's lock before the file
    // is read; it waits up to `seconds` for another program that rewrites it, then fails with
    // error 70. While the lock is held, open_read of that name reads the locked file.
    // open_copy creates the copy that is to take the file's place on a channel, as open_write
    // would: a new file of this run's own beside it, named copy_name or another name of its
    // stem, with its permission bits, access list and extended attributes and, where
    // allowed, its owner and group. replace_file puts the copy, written and closed, in the
    // file's place in one step; when that fails, it removes the copy and leaves the file as
    // it was. abandon_rewrite removes a copy that is not wanted and gives up the lock, as the
    // end of the program does.
    bool lock_file(std::string_view name, double seconds);
    // lock_file for a file that may not be there yet: a name that leads to no file begins
    // the rewrite of a new one, which replace_file puts there in one step.
    bool lock_or_start_file(std::string_view name, double seconds);
    // The program works for long without waiting for a key (a pass over a list, the copy
    // of a file): the backend looks at the terminal now and then, as it does when the
    // screen changes, so that a hang-up or a signal ends the program in time.
    void working() { backend_.working(screen_); }
    void open_copy(std::string_view copy_name, int channel);
    bool replace_file(std::string_view copy_name, std::string_view name);
    void abandon_rewrite();
    bool channel_open(int channel) const;
    // Returns the error number of a failed read or write of an open channel's file (0 when none).
    int file_error(int channel) const;

    // Returns the byte n as a one-byte text; outside 0-255 it fails with error 5 and returns "".
    std::string char_of(int n);

    // Program.
    // Returns the command line after the program name exactly as it was typed.
    const std::string& raw_tail() const { return tail_; }
    // The same as the system split it (a quoted name with blanks is one argument).
    const std::vector<std::string>& arguments() const { return arguments_; }
    double clock_seconds();
    void seed_random(double seed);
    double random_fraction();
    // Lets the given seconds go by on the clock, also across midnight; reads no keys.
    void pause(double seconds);
    [[noreturn]] void end_program(int status = kExitDone);
    // Ctrl+C (or Ctrl+Break, which comes as the same key) taken where no answer is typed:
    // the program ends as at a prompt, with status kExitBreak.
    [[noreturn]] void break_program() { end_program(kExitBreak); }

    // Error trap.
    void install_error_trap() { trap_ = true; }
    int error_number() const { return error_; }
    void set_error_number(int number) { error_ = number; }

    const Screen& screen() const { return screen_; }

private:
    std::string typed_answer();
    // Records a failure, or, without a trap, reports it and ends the program.
    // Returns false so callers can write `return fail(...)`.
    bool fail(int number);
    [[noreturn]] void report_failure(int number);
    bool read_line(int number, std::string& line, std::size_t most, LineExtent* extent, const Channel::Pieces* each);
    void changed();
    void wait_flush();
    Key wait_key();
    Channel* channel(int number);
    // Returns the channel when it is open in `mode`. Otherwise it records the failure (no
    // such channel, or another mode) and returns nullptr.
    Channel* checked_channel(int number, Channel::Mode mode);
    // Returns the channel when it is open for reading, else nullptr; it records nothing.
    Channel* reading_channel(int number);
    // Returns true when a file can be opened on the channel; otherwise it records the failure.
    bool free_channel(int number);
    bool begin_rewrite(std::string_view name, double seconds, bool may_be_new);
    bool valid_channel(int number) const { return number >= 1 && number <= 255; }
    bool open_anywhere(const FileIdentity& id) const;

    Backend& backend_;
    std::string program_name_;
    std::string tail_;
    std::vector<std::string> arguments_;
    Screen screen_;
    std::array<std::unique_ptr<Channel>, 256> channels_{};
    std::optional<FileRewrite> rewrite_;
    std::string copy_name_;
    std::optional<std::uint64_t> copy_size_;  // of the copy, once its channel is closed
    bool trap_ = false;
    int error_ = 0;
    std::uint32_t random_state_ = 0x50000u;
    int last_operation_ = 0;
    std::string line_scratch_;
    ScanPath scan_path_;
};

// Runs a program on a console of the backend until it ends and returns its exit status.
// The last screen stays on view.
int run_on(Backend& backend, const std::string& program_name, std::vector<std::string> arguments,
           const std::function<void(Console&)>& program);

}  // namespace console
