// The console layer: screen, keyboard, text files on numbered channels, the clock, the
// random generator and the error trap. Every program works through one Console.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/errors.h"
#include "console/files.h"
#include "console/screen.h"

namespace console {

// Thrown to end the program; main() (or a test) catches it.
struct ProgramEnd {
    int status = 0;
};

class Console {
public:
    // program_name: the name in capitals for the failure report ("ZASKCFG").
    // tail: what followed the program name on the command line, as typed.
    // scan_path: the instructions the scans of the files read go through their bytes with:
    // the widest the processor has, unless the tests ask for another.
    Console(Backend& backend, std::string program_name, std::string tail,
            ScanPath scan_path = fastest_scan_path());
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Screen.
    void clear_screen();
    void set_colour(int foreground, int background);
    // Each argument may be omitted; see move_cursor's forms in the callers.
    void move_cursor(std::optional<int> row, std::optional<int> column, std::optional<int> show = {},
                     std::optional<int> start = {}, std::optional<int> stop = {});
    void print_text(std::string_view text);
    void print_line(std::string_view text = {});

    // Keyboard.
    std::string poll_key();
    std::string prompt_line();
    double prompt_number();

    // Files. A result goes into the out-parameter only on success.
    void open_read(std::string_view name, int channel);
    void open_write(std::string_view name, int channel);
    // `line` keeps no more than `most` bytes of the line; `extent` (when given) says where
    // all of it stands in the file.
    bool read_line(int channel, std::string& line, std::size_t most = kWholeLine, LineExtent* extent = nullptr);
    // What `while (!at_end(channel)) { read_line(channel, line); ++n; }` gives, n returned,
    // in a fraction of the time: lines that are already buffered are counted, not copied.
    long count_lines(int channel, std::string& line);
    // What read_line(channel, line) `count` times over gives, the same way.
    void read_lines(int channel, long count, std::string& line);
    // The whole lines already buffered that read_line would take without a look at their
    // bytes: each CR in them ends a line (with the LF right after it), and they hold no NUL
    // and no other LF. The last line buffered is never among them, so read_line always
    // has a line to take after them. Empty when read_line must take the next line itself,
    // also on a channel not open for reading. Take whole lines of them with skip_bytes; the
    // view lasts until the next operation on the channel.
    std::string_view plain_lines(int channel);
    // How many lines plain_lines holds now, counted once.
    long plain_line_count(int channel);
    // Appends the bytes up to and including the next `stop` byte, or up to the end of the
    // file, no more than `most` of them kept; `extent` (when given) says where all of them
    // stand in the file. On failure nothing is appended.
    bool read_through(int channel, char stop, std::string& bytes, std::size_t most = kWholeLine,
                      LineExtent* extent = nullptr);
    // Writes to channel `to` what an extent of the file open on channel `from` holds (NULs
    // dropped when asked), without moving where `from` reads next.
    bool copy_extent(int from, const LineExtent& extent, bool drop_nul, int to);
    // The next bytes of a channel open for reading that are already buffered, without taking
    // them (empty at the end, or on a failure, which is recorded); skip_bytes takes `count`
    // of them. The view lasts until the next operation on the channel.
    std::string_view peek_bytes(int channel);
    void skip_bytes(int channel, std::size_t count);
    bool at_end(int channel);
    void write_text(int channel, std::string_view text);
    void write_line(int channel, std::string_view text);
    // False when the file's last bytes could not be written (the failure is recorded).
    bool close_file(int channel);
    // Writes out a channel open for writing and makes its bytes durable on disk.
    bool sync_file(int channel);
    // The rewrite of a file in one step: lock_file takes the file's lock before the file is
    // read, waiting up to `seconds` for another program that rewrites it (then error 70);
    // while it is held, open_read of that name reads the file locked. open_copy creates the
    // copy that is to take the file's place (a new file beside it, with its permission bits
    // and, where allowed, its owner and group) on a channel, as open_write would. replace_file
    // puts the copy, written and closed, in the file's place in one step; on failure the
    // copy is removed and the file is as it was. abandon_rewrite removes a copy that is not
    // wanted and gives up the lock, as the end of the program does.
    bool lock_file(std::string_view name, double seconds);
    void open_copy(std::string_view copy_name, int channel);
    bool replace_file(std::string_view copy_name, std::string_view name);
    void abandon_rewrite();
    bool channel_open(int channel) const;
    // The error number of a failed read or write of an open channel's file (0 when none).
    int file_error(int channel) const;

    // The byte n as a one-byte text; outside 0-255 error 5 and "".
    std::string char_of(int n);

    // Program.
    // The command line after the program name exactly as typed (case kept).
    const std::string& raw_tail() const { return tail_; }
    double clock_seconds();
    void seed_random(double seed);
    double random_fraction();
    // Lets the given seconds go by on the clock, also across midnight; reads no keys.
    void pause(double seconds);
    [[noreturn]] void end_program();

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
    void changed();
    void wait_flush();
    Key wait_key();
    Channel* channel(int number);
    // The channel open in `mode`; nullptr once the failure (no such channel, another
    // mode) is recorded.
    Channel* checked_channel(int number, Channel::Mode mode);
    // The channel open for reading, or nullptr; nothing is recorded.
    Channel* reading_channel(int number);
    // True when a file can be opened on the channel; otherwise the failure is recorded.
    bool free_channel(int number);
    bool valid_channel(int number) const { return number >= 1 && number <= 255; }
    bool open_anywhere(const FileIdentity& id) const;

    Backend& backend_;
    std::string program_name_;
    std::string tail_;
    Screen screen_;
    std::array<std::unique_ptr<Channel>, 256> channels_{};
    std::optional<FileRewrite> rewrite_;
    std::string copy_name_;
    bool trap_ = false;
    int error_ = 0;
    std::uint32_t random_state_ = 0x50000u;
    int last_operation_ = 0;
    std::string line_scratch_;
    ScanPath scan_path_;
};

// Runs a program on a console of the backend until it ends, the last screen left on view;
// returns its exit status.
int run_on(Backend& backend, const std::string& program_name, std::string tail,
           const std::function<void(Console&)>& program);

}  // namespace console
