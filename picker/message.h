// The message exchange file: timEd's timed.msg, copied line by line into timed.$$$ while a
// picker puts its own lines in, then put in the place of timed.msg in one step.
//
// How a program uses it:
//   1. open timed.msg for reading on channel 1 and create timed.$$$ on channel 2 itself
//      (each picker judges and reports its openings in its own way);
//   2. write anything that goes in front of the message (ZaskTag's kludge line) through
//      MessageCopy::write_line;
//   3. call MessageCopy::scan with its own ScanActions. The scanner cuts the message into
//      lines at each CR (a CR and the one LF right after it end a line together; a LF
//      anywhere else is an ordinary byte) and hands each line to exactly one action:
//        tear_line   - a complete line beginning "---"; the line after it is already read
//        origin_line - a complete line beginning " * Origin:"; the line after it is read too
//        other_line  - any other complete line; a run of such lines may come in one call,
//                      each with its line end
//        final_line  - the bytes after the last line end taken, up to the end of the
//                      message (may be empty; a CR, or a CR LF, that ends the message is
//                      its line end); the scan always ends after it
//      An action writes through the MessageCopy it is given and returns what comes next:
//      the next line, the end of the scan (nothing more is read or copied), or an
//      unchanged copy of the rest of the message followed by the end of the scan;
//   4. call MessageCopy::replace, which closes both channels and either puts timed.$$$ in
//      the place of timed.msg or leaves timed.msg exactly as it was.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace picker {

inline constexpr std::string_view kMessageName = "timed.msg";
inline constexpr std::string_view kCopyName = "timed.$$$";
inline constexpr int kMessageChannel = 1;
inline constexpr int kCopyChannel = 2;

// "---", "--- text" and a row of dashes all count.
bool is_tear_line(std::string_view line);
// Exactly " * Origin:" in the first ten bytes.
bool is_origin_line(std::string_view line);

// What an action wants after it has written its line.
enum class Next {
    next_line,  // go on with the next line
    end_scan,   // stop here: the rest of the message is neither read nor copied
    copy_rest,  // copy the rest of the message unchanged, then stop
};

// The line read whole (console read_line) after a tear line or an origin line.
struct FollowingLine {
    std::string text;     // without its line end; empty when the read failed
    bool read = false;    // the read delivered a line
    bool at_end = false;  // nothing of the message is left after it
};

class MessageCopy;

// One program's actions. `line` holds the line's bytes exactly as read, its line end (the
// CR, or the CR LF) included.
class ScanActions {
public:
    virtual ~ScanActions() = default;
    virtual Next tear_line(MessageCopy& copy, std::string_view line, const FollowingLine& following) = 0;
    virtual Next origin_line(MessageCopy& copy, std::string_view line, const FollowingLine& following) = 0;
    // Copies the lines as they are; a program rarely needs anything else here.
    virtual Next other_line(MessageCopy& copy, std::string_view line);
    virtual void final_line(MessageCopy& copy, std::string_view line) = 0;
};

// How the replacement came out.
enum class Replacement {
    replaced,  // timed.$$$ now is timed.msg, with the old file's permission bits
    kept,      // timed.msg could not be deleted (no write permission bit) or renamed over:
               // both files stay as they are
    failed,    // a write to timed.$$$ or a read of timed.msg failed: timed.$$$ is removed
               // and timed.msg is exactly as it was
};

// The copy of timed.msg (on channel `in`) into timed.$$$ (on channel `out`); both are
// open when it is made.
class MessageCopy {
public:
    explicit MessageCopy(console::Console& console, int in = kMessageChannel, int out = kCopyChannel)
        : console_(console), in_(in), out_(out) {}

    // The bytes exactly as given.
    void write_text(std::string_view bytes);
    // The text followed by CR LF.
    void write_line(std::string_view text);
    // A last line kept as it is, ended by a CR when it is not empty and ends in neither CR
    // nor LF, so that what is written after it starts a line of its own.
    void keep_line(std::string_view line);

    // Runs the scanner with the program's actions until one of them ends it.
    void scan(ScanActions& actions);

    // A read of timed.msg other than at its end, or a write to timed.$$$, has failed.
    bool failed() const;

    // Closes both channels; on success the copy is synced to disk and renamed over
    // timed.msg in one step, so that there is always a whole timed.msg.
    Replacement replace();

    console::Console& console() { return console_; }

private:
    bool copy_plain_lines(ScanActions& actions);
    void take_lf();
    void copy_rest();

    console::Console& console_;
    int in_;
    int out_;
    bool failed_ = false;
    std::size_t unchecked_ = 0;  // bytes copied since the channels were last looked at
    std::string line_;
    FollowingLine following_;
};

}  // namespace picker
