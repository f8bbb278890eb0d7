// The message exchange file: timEd's timed.msg, copied line by line into timed.$$$ while a
// picker puts its own lines in, then put in the place of timed.msg in one step.
//
// How a program uses it:
//   1. open timed.msg for reading on channel 1 and create timed.$$$ on channel 2 itself
//      (each picker judges and reports its openings in its own way);
//   2. write anything that goes in front of the message (ZaskTag's kludge line) through
//      MessageCopy::write_line;
//   3. call MessageCopy::scan with its own ScanActions. The scanner cuts the message into
//      lines at each CR and each LF (a CR and the one LF right after it end a line together)
//      and hands each line to exactly one action, as a MessageLine:
//        tear_line   - a complete line beginning "---"; the line after it is already read
//        origin_line - a complete line beginning " * Origin:"; the line after it is read too
//        other_line  - any other complete line; a run of such lines may come in one call,
//                      each with its line end
//        final_line  - the bytes after the last line end taken, up to the end of the
//                      message (may be empty; a CR, a CR LF or a LF that ends the message
//                      is its line end); the scan always ends after it
//      An action writes through the MessageCopy it is given and returns what comes next:
//      the next line, the end of the scan (nothing more is read or copied), or an
//      unchanged copy of the rest of the message followed by the end of the scan;
//   4. call MessageCopy::replace, which closes both channels and either puts timed.$$$ in
//      the place of timed.msg or leaves timed.msg exactly as it was.
// Before step 1, the program takes the message's lock (console lock_file), so that one
// picker at a time rewrites a message: a second one waits, then copies the first one's
// result. Step 1 then creates timed.$$$ with console open_copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "picker/charset.h"

namespace picker {

inline constexpr std::string_view kMessageName = "timed.msg";
inline constexpr std::string_view kCopyName = "timed.$$$";
// What a picker's command line asks for: the message and the list named on it.
struct PickerCommand {
    std::string message;  // timed.msg, or the FILE of --message FILE
    std::string list;     // the rest of the command line without the blanks at its ends
};
// --message FILE, -m FILE or --message=FILE at the start names the message, and the rest
// of the command line is the list name; any other command line is the list name as it
// stands. nullopt when the option has no file name.
std::optional<PickerCommand> picker_command(const std::vector<std::string>& arguments);
// The name of the copy of a message, in its folder: the message's stem and ".$$$".
std::string copy_name_of(std::string_view message);
inline constexpr int kMessageChannel = 1;
inline constexpr int kCopyChannel = 2;
// How long a picker waits for another one that rewrites the message.
inline constexpr double kLockSeconds = 10;
// Of a longer line, the scanner keeps only this much in memory: the rest is copied from
// timed.msg in pieces when the line is written.
inline constexpr std::size_t kHeldBytes = 256 * 1024;

// A line as the scanner hands it over: its bytes, or, of a line longer than kHeldBytes, its
// first kHeldBytes bytes, the rest standing in timed.msg. It is tested, cut and written
// (through MessageCopy) as its bytes would be. It lasts until its action returns.
class MessageLine {
public:
    MessageLine() = default;
    // A line of these bytes.
    explicit MessageLine(std::string_view bytes)
        : head_(bytes),
          size_(bytes.size()),
          last_(bytes.empty() ? '\0' : bytes.back()),
          before_last_(bytes.size() < 2 ? '\0' : bytes[bytes.size() - 2]) {}
    // A line read from the message: the bytes kept of it, and where all of it stands
    // (read whole, `text`: its NULs are not part of it).
    MessageLine(std::string_view head, const console::LineExtent& extent, bool text);

    // All of the bytes when whole(), else the first kHeldBytes of them.
    std::string_view head() const { return head_; }
    bool whole() const { return head_.size() == size_; }
    std::uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool starts_with(std::string_view prefix) const { return head_.starts_with(prefix); }
    // Of a line that is not whole, only its last two bytes are known.
    bool ends_with(std::string_view suffix) const;
    char back() const;
    // The bytes from `from` on, `count` of them at most; of a line that is not whole only
    // its first bytes (from 0).
    MessageLine substr(std::uint64_t from, std::uint64_t count) const;
    friend bool operator==(const MessageLine& line, std::string_view bytes) {
        return line.whole() && line.head_ == bytes;
    }

private:
    friend class MessageCopy;
    std::string_view head_;
    std::uint64_t size_ = 0;
    char last_ = 0;
    char before_last_ = 0;
    std::size_t tail_known_ = 2;  // of a line not whole: how many of its last bytes are known
    bool text_ = false;
    console::LineExtent extent_;
};

// "---", "--- text" and a row of dashes all count.
bool is_tear_line(std::string_view line);
bool is_tear_line(const MessageLine& line);
// Exactly " * Origin:" in the first ten bytes.
bool is_origin_line(std::string_view line);
bool is_origin_line(const MessageLine& line);

// What an action wants after it has written its line.
enum class Next {
    next_line,  // go on with the next line
    end_scan,   // stop here: the rest of the message is neither read nor copied
    copy_rest,  // copy the rest of the message unchanged, then stop
};

// The line read whole (console read_line) after a tear line or an origin line.
struct FollowingLine {
    MessageLine text;     // without its line end; empty when the read failed
    bool read = false;    // the read delivered a line
    bool at_end = false;  // nothing of the message is left after it
};

class MessageCopy;

// One program's actions. `line` holds the line's bytes exactly as read, its line end (the
// CR, the CR LF or the LF) included.
class ScanActions {
public:
    virtual ~ScanActions() = default;
    virtual Next tear_line(MessageCopy& copy, const MessageLine& line, const FollowingLine& following) = 0;
    virtual Next origin_line(MessageCopy& copy, const MessageLine& line, const FollowingLine& following) = 0;
    // Copies the lines as they are; a program rarely needs anything else here.
    virtual Next other_line(MessageCopy& copy, const MessageLine& line);
    virtual void final_line(MessageCopy& copy, const MessageLine& line) = 0;
};

// How the replacement came out.
enum class Replacement {
    replaced,  // timed.$$$ now is timed.msg, with the old file's permission bits, owner and
               // group (where the user may give them)
    failed,    // a write to timed.$$$ or a read of timed.msg failed, or timed.$$$ could not
               // take its place (a read-only timed.msg among others): timed.$$$ is removed
               // and timed.msg is exactly as it was
};

// How the lines a picker writes into a message end, so that the message keeps one kind of
// line end: with a LF alone when the first line end of the message is a LF alone, with
// CR LF in every other message.
enum class LineEnds { cr_lf, lf };
// The kind for a message that begins with these bytes (the first line end among them
// decides; none: CR LF).
LineEnds line_ends_of(std::string_view start);

// The copy of timed.msg (on channel `in`) into timed.$$$ (on channel `out`); both are
// open when it is made, and the message's first bytes tell the charset of its lines.
class MessageCopy {
public:
    // Looks at the start of the message (what the channel has buffered of it) for the kind
    // of line end that the lines written end with, and for the charset they are written in.
    // `message` is its name, for the replacement.
    explicit MessageCopy(console::Console& console, std::string message = std::string(kMessageName),
                         int in = kMessageChannel, int out = kCopyChannel);

    LineEnds line_ends() const { return line_ends_; }
    // What ends the line written next: CR LF, or a LF alone (but CR LF right after a CR,
    // where a LF alone would join that CR's line end).
    std::string_view line_end() const;
    // What ends a last line that has no line end: a CR, or a LF alone.
    std::string_view last_line_end() const;

    // The bytes exactly as given.
    void write_text(std::string_view bytes);
    void write_text(const MessageLine& line);
    // A line of the program's own followed by line_end(), in the message's charset when it
    // names another one than the code page.
    void write_line(std::string_view text);
    void write_line(const MessageLine& line);
    // A last line kept as it is, ended by last_line_end() when it is not empty and ends in
    // neither CR nor LF, so that what is written after it starts a line of its own.
    void keep_line(std::string_view line);
    void keep_line(const MessageLine& line);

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
    void take_lf(console::LineExtent& extent);
    void copy_rest();

    console::Console& console_;
    std::string message_;
    int in_;
    int out_;
    LineEnds line_ends_;
    char last_written_ = 0;  // the last byte written to the copy, where it is known
    LineCharset charset_;
    bool failed_ = false;
    std::size_t unchecked_ = 0;  // bytes copied since the channels were last looked at
    std::string line_;
    std::string following_text_;
    FollowingLine following_;
};

}  // namespace picker
