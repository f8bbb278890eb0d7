#include "picker/message.h"

#include <sys/stat.h>

#include <cstring>

#include "console/files.h"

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

bool MessageCopy::failed() const {
    return failed_ || console_.file_error(in_) != 0 || console_.file_error(out_) != 0;
}

// Whole lines that can be neither a tear line nor an origin line, each followed by more of
// the message, are copied straight from the channel's buffer, many at a time: most of a
// message is such lines. Returns false when the scan must end (the copy has failed).
bool MessageCopy::copy_plain_lines(ScanActions& actions) {
    for (;;) {
        const std::string_view bytes = console_.peek_bytes(in_);
        std::size_t done = 0;
        while (done < bytes.size() && bytes[done] != kTear[0] && bytes[done] != kOrigin[0]) {
            const void* cr = std::memchr(bytes.data() + done, kCr, bytes.size() - done);
            // The line must end here and something must follow it, or the scan looks at it alone.
            if (cr == nullptr) break;
            const auto end = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) + 1;
            if (end == bytes.size()) break;
            done = end;
        }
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
    // A message without any write permission bit may not be deleted, so it is not replaced.
    struct stat st {};
    const std::string message = console::resolve_name(kMessageName);
    if (::stat(message.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        console_.fail(console::kPathFileAccessError);
        return Replacement::kept;
    }
    if (!console_.replace_file(kCopyName, kMessageName)) return Replacement::kept;
    return Replacement::replaced;
}

}  // namespace picker
