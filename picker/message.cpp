#include "picker/message.h"

#include <cstring>

#include "console/scan.h"

namespace picker {

namespace {

constexpr char kCr = '\r';
constexpr std::string_view kTear = "---";
constexpr std::string_view kOrigin = " * Origin:";
constexpr std::size_t kCheckEvery = 16 * 1024;

}  // namespace

bool is_tear_line(std::string_view line) { return line.starts_with(kTear); }

bool is_origin_line(std::string_view line) { return line.starts_with(kOrigin); }

void MessageCopy::write_text(std::string_view bytes) { console_.write_text(out_, bytes); }

void MessageCopy::write_line(std::string_view text) { console_.write_line(out_, text); }

void MessageCopy::keep_line(std::string_view line) {
    write_text(line);
    if (!line.empty() && line.back() != '\r' && line.back() != '\n') write_text("\r");
}

Next ScanActions::other_line(MessageCopy& copy, std::string_view line) {
    copy.write_text(line);
    return Next::next_line;
}

bool MessageCopy::failed() const {
    return failed_ || console_.file_error(in_) != 0 || console_.file_error(out_) != 0;
}

namespace {

bool tear_or_origin(std::string_view rest) { return is_tear_line(rest) || is_origin_line(rest); }

// Whether a tear line or an origin line begins at `begin` (a place in the bytes where a
// line begins when it is 0 or follows a CR).
bool special_line_at(std::string_view bytes, std::size_t begin) {
    return (begin == 0 || bytes[begin - 1] == kCr) && tear_or_origin(bytes.substr(begin));
}

// How many bytes at the start of the buffered bytes are whole lines that are neither tear
// lines nor origin lines, each followed by more of the message: such lines need no look of
// their own. Such a line begins with a dash, or with a blank and the star of " * Origin:";
// dashes and stars are rare in text, so they are looked for, many bytes at a time, and
// only the lines they begin are looked at closer. Each line looked at ends before
// the limit, so the look needs no more bytes.
std::size_t plain_lines(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    const void* last_cr = ::memrchr(bytes.data(), kCr, bytes.size() - 1);
    if (last_cr == nullptr) return 0;
    const auto limit = static_cast<std::size_t>(static_cast<const char*>(last_cr) - bytes.data()) + 1;
    const char* data = bytes.data();
    constexpr std::size_t kStarAt = 1;
    // A dash at `at` that begins a tear line, or a star that is kStarAt bytes into an origin line.
    const auto special_from = [&](std::size_t at) {
        if (data[at] == kTear[0]) return special_line_at(bytes, at);
        return at >= kStarAt && special_line_at(bytes, at - kStarAt);
    };
    const std::string_view looked_at = bytes.substr(0, limit);
    for (std::size_t at = 0; (at = console::find_either(looked_at, kTear[0], kOrigin[kStarAt], at)) < limit; ++at)
        if (special_from(at)) return data[at] == kTear[0] ? at : at - kStarAt;
    return limit;
}

}  // namespace

// Whole lines that are neither tear lines nor origin lines, each followed by more of the
// message, are copied straight from the channel's buffer, many at a time: most of a message
// is such lines. Returns false when the scan must end (the copy has failed).
bool MessageCopy::copy_plain_lines(ScanActions& actions) {
    for (;;) {
        const std::string_view bytes = console_.peek_bytes(in_);
        const std::size_t done = plain_lines(bytes);
        if (done == 0) return true;
        const std::string_view lines = bytes.substr(0, done);
        const Next next = actions.other_line(*this, lines);
        console_.skip_bytes(in_, done);
        if (failed()) return false;
        if (next != Next::next_line) return false;
    }
}

void MessageCopy::scan(ScanActions& actions) {
    for (;;) {
        if (!copy_plain_lines(actions)) return;
        line_.clear();
        // Nothing left at the start of a line leaves an empty final line.
        const bool got = console_.read_through(in_, kCr, line_);
        if (!got || console_.at_end(in_)) {
            if (!failed()) actions.final_line(*this, line_);
            return;
        }
        Next next = Next::next_line;
        if (is_tear_line(line_) || is_origin_line(line_)) {
            const bool tear = is_tear_line(line_);
            following_.text.clear();
            following_.read = console_.read_line(in_, following_.text);
            following_.at_end = console_.at_end(in_);
            next = tear ? actions.tear_line(*this, line_, following_) : actions.origin_line(*this, line_, following_);
        } else {
            next = actions.other_line(*this, line_);
        }
        // A copy that has already gone wrong is thrown away, so reading on is of no use.
        // Reads and writes fail a buffer at a time, so a look now and then finds it.
        unchecked_ += line_.size();
        if (unchecked_ >= kCheckEvery) {
            unchecked_ = 0;
            if (failed()) return;
        }
        if (next == Next::end_scan) return;
        if (next == Next::copy_rest) {
            copy_rest();
            return;
        }
    }
}

void MessageCopy::copy_rest() {
    for (;;) {
        line_.clear();
        if (!console_.read_through(in_, kCr, line_)) return;
        write_text(line_);
        unchecked_ += line_.size();
        if (unchecked_ >= kCheckEvery) {
            unchecked_ = 0;
            if (failed()) return;
        }
    }
}

Replacement MessageCopy::replace() {
    bool whole = !failed();
    if (whole) whole = console_.sync_file(out_);
    failed_ = !whole;
    console_.close_file(in_);
    console_.close_file(out_);
    if (!whole) {
        console_.delete_file(kCopyName);
        return Replacement::failed;
    }
    if (!console_.replace_file(kCopyName, kMessageName)) return Replacement::kept;
    return Replacement::replaced;
}

}  // namespace picker
