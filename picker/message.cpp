#include "picker/message.h"

#include <algorithm>
#include <cassert>

#include "console/command_line.h"
#include "console/scan.h"
#include "console/text.h"

namespace picker {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::string_view kTear = "---";
constexpr std::string_view kOrigin = " * Origin:";
constexpr std::size_t kCheckEvery = 16 * 1024;

}  // namespace

MessageLine::MessageLine(std::string_view head, const console::LineExtent& extent, bool text)
    : head_(head),
      size_(extent.size),
      last_(extent.last),
      before_last_(extent.before_last),
      text_(text),
      extent_(extent) {
    // A line is classed by its first bytes: those are always kept.
    assert(head.size() == size_ || head.size() >= kOrigin.size());
}

char MessageLine::back() const {
    assert(!empty() && (whole() || tail_known_ >= 1));
    return last_;
}

bool MessageLine::ends_with(std::string_view suffix) const {
    if (whole()) return head_.ends_with(suffix);
    assert(suffix.size() <= tail_known_);
    const char tail[2] = {before_last_, last_};
    return std::string_view(tail, 2).ends_with(suffix);
}

MessageLine MessageLine::substr(std::uint64_t from, std::uint64_t count) const {
    if (whole()) return MessageLine(head_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    // Only the start of a line kept in part is ever cut off; its bytes in the file are
    // those of the line itself, so the start of them is the start of the line.
    assert(from == 0 && !text_);
    const std::uint64_t size = std::min(count, size_);
    if (size <= head_.size()) return MessageLine(head_.substr(0, static_cast<std::size_t>(size)));
    if (size == size_) return *this;
    MessageLine start = *this;
    start.size_ = start.extent_.length = start.extent_.size = size;
    // Without its last byte, the one before it is its last.
    start.tail_known_ = size + 1 == size_ && tail_known_ > 0 ? tail_known_ - 1 : 0;
    start.last_ = before_last_;
    return start;
}

std::optional<PickerCommand> picker_command(const std::vector<std::string>& arguments) {
    constexpr std::string_view kLong = "--message";
    constexpr std::string_view kShort = "-m";
    const auto list_of = [&](std::size_t from) {
        const std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(from), arguments.end());
        return console::trim(console::command_line_tail(rest));
    };
    if (arguments.empty()) return PickerCommand{std::string(kMessageName), ""};
    const std::string_view first = arguments[0];
    if (first == kLong || first == kShort) {
        if (arguments.size() < 2 || arguments[1].empty()) return std::nullopt;
        return PickerCommand{arguments[1], list_of(2)};
    }
    if (first.starts_with(kLong) && first[kLong.size()] == '=') {
        if (first.size() == kLong.size() + 1) return std::nullopt;
        return PickerCommand{std::string(first.substr(kLong.size() + 1)), list_of(1)};
    }
    return PickerCommand{std::string(kMessageName), list_of(0)};
}

std::string copy_name_of(std::string_view message) {
#ifdef _WIN32
    const auto slash = message.find_last_of("/\\:");
#else
    const auto slash = message.rfind('/');
#endif
    std::string_view name = slash == std::string_view::npos ? message : message.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name) + ".$$$";
}

bool is_tear_line(std::string_view line) { return line.starts_with(kTear); }
bool is_tear_line(const MessageLine& line) { return line.starts_with(kTear); }

bool is_origin_line(std::string_view line) { return line.starts_with(kOrigin); }
bool is_origin_line(const MessageLine& line) { return line.starts_with(kOrigin); }

void MessageCopy::write_text(std::string_view bytes) {
    console_.write_text(out_, bytes);
    if (!bytes.empty()) last_written_ = bytes.back();
}

void MessageCopy::write_text(const MessageLine& line) {
    if (line.whole()) {
        write_text(line.head());
        return;
    }
    console_.copy_extent(in_, line.extent_, line.text_, out_);
    last_written_ = line.tail_known_ > 0 ? line.last_ : '\0';
}

LineEnds line_ends_of(std::string_view start) {
    const std::size_t at = start.find_first_of("\r\n");
    return at != std::string_view::npos && start[at] == kLf ? LineEnds::lf : LineEnds::cr_lf;
}

MessageCopy::MessageCopy(console::Console& console, std::string message, int in, int out)
    : console_(console),
      message_(std::move(message)),
      in_(in),
      out_(out),
      line_ends_(line_ends_of(console.peek_bytes(in))),
      charset_(LineCharset::of_message(console.peek_bytes(in), console.code_page())) {}

std::string_view MessageCopy::line_end() const {
    if (line_ends_ == LineEnds::cr_lf) return "\r\n";
    // A LF right after a CR would end no line of its own; a CR alone could take a LF of
    // the message after it into its line end.
    return last_written_ == kCr ? "\r\n" : "\n";
}

std::string_view MessageCopy::last_line_end() const { return line_ends_ == LineEnds::lf ? "\n" : "\r"; }

void MessageCopy::write_line(std::string_view text) {
    if (charset_.converts())
        write_text(charset_.convert(text));
    else
        write_text(text);
    write_text(line_end());
}

void MessageCopy::write_line(const MessageLine& line) {
    write_text(line);
    write_text(line_end());
}

void MessageCopy::keep_line(std::string_view line) { keep_line(MessageLine(line)); }

void MessageCopy::keep_line(const MessageLine& line) {
    write_text(line);
    if (!line.empty() && line.back() != '\r' && line.back() != '\n') write_text(last_line_end());
}

Next ScanActions::other_line(MessageCopy& copy, const MessageLine& line) {
    copy.write_text(line);
    return Next::next_line;
}

bool MessageCopy::failed() const { return failed_ || console_.file_error(in_) != 0 || console_.file_error(out_) != 0; }

namespace {

bool tear_or_origin(std::string_view rest) { return is_tear_line(rest) || is_origin_line(rest); }

// Whether a tear line or an origin line begins at `begin`. A line begins where the message
// does and after each line end: a CR, a CR and the one LF right after it, or a LF alone.
bool special_line_at(std::string_view bytes, std::size_t begin) {
    const bool line_start = begin == 0 || bytes[begin - 1] == kCr || bytes[begin - 1] == kLf;
    return line_start && tear_or_origin(bytes.substr(begin));
}

// Where the last whole line of the bytes ends that is followed by at least one more byte of
// them (0 when there is none): such a line is not the last line of the message.
std::size_t end_of_whole_lines(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    // The last CR or LF but the last byte: searched from the end, where it is found soon.
    constexpr std::string_view kEnds = "\r\n";
    std::size_t at = bytes.find_last_of(kEnds, bytes.size() - 2);
    if (at == std::string_view::npos) return 0;
    std::size_t end = at + 1;
    if (bytes[at] == kLf || bytes[end] != kLf) return end;
    if (end + 1 < bytes.size()) return end + 1;
    // A CR LF that ends the bytes: the line before it is the last one followed by more.
    if (at == 0) return 0;
    at = bytes.find_last_of(kEnds, at - 1);
    if (at == std::string_view::npos) return 0;
    end = at + 1;
    return bytes[at] == kCr && bytes[end] == kLf ? end + 1 : end;
}

// How many bytes at the start of the buffered bytes are whole lines that are neither tear
// lines nor origin lines, each followed by more of the message: such lines need no look of
// their own. Such a line begins with a dash, or with a blank and the star of " * Origin:";
// dashes and stars are rare in text, so they are looked for, many bytes at a time, and
// only the lines they begin are looked at closer. Each line looked at ends before
// the limit, so the look needs no more bytes.
std::size_t plain_lines(std::string_view bytes) {
    const std::size_t limit = end_of_whole_lines(bytes);
    if (limit == 0) return 0;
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
        const MessageLine lines(bytes.substr(0, done));
        const Next next = actions.other_line(*this, lines);
        console_.skip_bytes(in_, done);
        console_.working();
        if (failed()) return false;
        if (next != Next::next_line) return false;
    }
}

void MessageCopy::scan(ScanActions& actions) {
    for (;;) {
        if (!copy_plain_lines(actions)) return;
        line_.clear();
        // Nothing left at the start of a line leaves an empty final line.
        console::LineExtent extent;
        const bool got = console_.read_through(in_, kCr, kLf, line_, kHeldBytes, &extent);
        if (got && extent.last == kCr) take_lf(extent);
        const MessageLine line = got ? MessageLine(line_, extent, false) : MessageLine();
        if (!got || console_.at_end(in_)) {
            if (!failed()) actions.final_line(*this, line);
            return;
        }
        Next next = Next::next_line;
        if (is_tear_line(line) || is_origin_line(line)) {
            const bool tear = is_tear_line(line);
            following_text_.clear();
            console::LineExtent following;
            following_.read = console_.read_line(in_, following_text_, kHeldBytes, &following);
            following_.text = following_.read ? MessageLine(following_text_, following, true) : MessageLine();
            following_.at_end = console_.at_end(in_);
            next = tear ? actions.tear_line(*this, line, following_) : actions.origin_line(*this, line, following_);
        } else {
            next = actions.other_line(*this, line);
        }
        // A copy that has already gone wrong is thrown away, so reading on is of no use.
        // Reads and writes fail a buffer at a time, so a look now and then finds it.
        unchecked_ += static_cast<std::size_t>(std::min<std::uint64_t>(line.size(), kCheckEvery));
        if (unchecked_ >= kCheckEvery) {
            unchecked_ = 0;
            if (failed()) return;
            console_.working();
        }
        if (next == Next::end_scan) return;
        if (next == Next::copy_rest) {
            copy_rest();
            return;
        }
    }
}

// The one LF right after a line's CR ends the line with it (of a line kept only in part,
// it joins the line where it stands in the message).
void MessageCopy::take_lf(console::LineExtent& extent) {
    const std::string_view next = console_.peek_bytes(in_);
    if (next.empty() || next.front() != kLf) return;
    if (line_.size() == extent.size) line_ += kLf;
    ++extent.length;
    ++extent.size;
    extent.before_last = extent.last;
    extent.last = kLf;
    console_.skip_bytes(in_, 1);
}

// Everything after the scan's end as it is, a buffer at a time.
void MessageCopy::copy_rest() {
    for (;;) {
        const std::string_view bytes = console_.peek_bytes(in_);
        if (bytes.empty()) return;
        write_text(bytes);
        console_.skip_bytes(in_, bytes.size());
        if (failed()) return;
        console_.working();
    }
}

Replacement MessageCopy::replace() {
    bool whole = !failed();
    if (whole) whole = console_.sync_file(out_);
    console_.close_file(in_);
    if (!console_.close_file(out_)) whole = false;
    failed_ = !whole;
    if (!whole) {
        console_.abandon_rewrite();
        return Replacement::failed;
    }
    // The copy takes the message's place, or is removed.
    if (!console_.replace_file(copy_name_of(message_), message_)) return Replacement::failed;
    return Replacement::replaced;
}

}  // namespace picker
