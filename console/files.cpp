#include "console/files.h"

#include "console/errors.h"
#include "console/scan.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace console {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Writing: the system takes pieces that end where the file reaches a multiple of this
// size much faster than others (its page cache holds the file in large pieces).
constexpr std::size_t kWriteBufferSize = 1 << 18;
constexpr unsigned char kCtrlZ = 26;

}  // namespace

int Channel::open(std::string_view name, const CodePage& page, Mode mode, Channel& out) {
    if (name.empty()) return kBadFileNameOrNumber;
    if (name.find('\0') != std::string_view::npos) return kBadFileName;
    SystemFile file;
    const auto file_mode = mode == Mode::read ? SystemFile::Mode::read : SystemFile::Mode::write;
    if (const int error = SystemFile::open(resolve_name(name, page), file_mode, file)) return error;
    out = on(std::move(file), mode);
    return 0;
}

Channel Channel::on(SystemFile file, Mode mode) {
    Channel channel;
    channel.mode_ = mode;
    channel.identity_ = file.identity();
    channel.file_ = std::move(file);
    channel.buffer_.resize(mode == Mode::read ? kBufferSize : kWriteBufferSize);
    return channel;
}

bool Channel::refill() {
    if (end_) return false;
    plain_known_ = false;
    base_ += length_;
    const long got = file_.read(buffer_.data(), buffer_.size());
    if (got > 0) {
        position_ = 0;
        length_ = static_cast<std::size_t>(got);
        ctrl_z_ = kNone;
        return true;
    }
    if (got < 0) read_error_ = kPathFileAccessError;  // the file may not be read
    end_ = true;
    position_ = length_ = ctrl_z_ = 0;
    return false;
}

int Channel::peek() {
    if (position_ == length_ && !refill()) return -1;
    const auto byte = static_cast<unsigned char>(buffer_[position_]);
    if (byte == kCtrlZ) {
        end_ = true;  // Ctrl-Z and everything after it are never read
        position_ = length_;
        return -1;
    }
    return byte;
}

bool Channel::at_end() { return peek() < 0; }

void Channel::find_plain_lines(bool count) {
    plain_known_ = true;
    plain_from_ = plain_end_ = position_;
    plain_count_at_ = kNone;
    const std::string_view rest(buffer_.data() + position_, length_ - position_);
    const LineBreaker breaker = first_line_breaker(rest, count, scan_path_);
    // Nothing from a Ctrl-Z on is ever read. The look for the breakers has also looked
    // for the Ctrl-Z, all the way when it found no breaker: skip() need not look again.
    const bool ctrl_z = breaker.at < rest.size() && rest[breaker.at] == kCtrlZ;
    if (ctrl_z) ctrl_z_ = position_ + breaker.at;
    if (breaker.at == rest.size()) ctrl_z_ = length_;
    // The line of a NUL or a lone LF stays for read_line, and so does the last line: a CR
    // must have the byte after it buffered, and something must be left after the line end.
    const std::size_t before =
        breaker.at < rest.size() && !ctrl_z ? breaker.at : (breaker.at >= 2 ? breaker.at - 2 : 0);
    const std::size_t cr = rest.substr(0, before).rfind('\r');
    if (cr == std::string_view::npos) return;
    std::size_t end = cr + 1;
    if (rest[end] == 10) ++end;
    plain_end_ = position_ + end;
    // Their lines are counted: the CRs before the breaker less those of the lines left out.
    if (!count) return;
    plain_count_ = static_cast<long>(breaker.crs_before - count_crs(rest.substr(end, breaker.at - end), scan_path_));
    plain_count_at_ = position_;
}

std::size_t Channel::ctrl_z() {
    if (ctrl_z_ == kNone) {
        const void* z = std::memchr(buffer_.data() + position_, kCtrlZ, length_ - position_);
        ctrl_z_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data()) : length_;
    }
    return ctrl_z_;
}

std::string_view Channel::plain_lines(bool count) {
    if (peek() < 0) return {};
    if (!plain_known_ || position_ < plain_from_ || position_ >= plain_end_) find_plain_lines(count);
    // A LF where a line begins belongs to that line (a CR before it was taken alone).
    if (position_ >= plain_end_ || buffer_[position_] == 10) return {};
    return {buffer_.data() + position_, plain_end_ - position_};
}

long Channel::plain_line_count() {
    const std::string_view lines = plain_lines(true);
    if (plain_count_at_ != position_) {
        plain_count_ = static_cast<long>(count_crs(lines, scan_path_));
        plain_count_at_ = position_;
    }
    return lines.empty() ? 0 : plain_count_;
}

long Channel::skip_plain_lines(long most) {
    if (most <= 0) return 0;
    const long count = plain_line_count();
    if (count == 0) return 0;
    if (most >= count) {
        position_ = plain_end_;
        return count;
    }
    position_ += after_nth_line_end(plain_lines(), static_cast<std::size_t>(most), scan_path_);
    plain_count_ = count - most;
    plain_count_at_ = position_;
    return most;
}

bool Channel::read_through(char stop, std::string& bytes, std::size_t most, LineExtent* extent) {
    return read_through(stop, stop, bytes, most, extent);
}

bool Channel::read_through(char stop, char other_stop, std::string& bytes, std::size_t most, LineExtent* extent) {
    if (peek() < 0) return false;
    const std::uint64_t start = offset();
    std::uint64_t taken = 0;
    std::size_t kept = 0;
    char last = 0;
    char before_last = 0;
    const auto take = [&](const char* from, std::size_t count) {
        if (count == 0) return;
        if (kept < most) {
            const std::size_t keep = std::min(count, most - kept);
            bytes.append(from, keep);
            kept += keep;
        }
        taken += count;
        before_last = count > 1 ? from[count - 2] : last;
        last = from[count - 1];
    };
    for (;;) {
        if (position_ == length_ && !refill()) break;
        const char* from = buffer_.data() + position_;
        const std::size_t left = length_ - position_;
        const std::size_t before_ctrl_z = ctrl_z() - position_;
        const std::size_t at = find_either({from, before_ctrl_z}, stop, other_stop, 0, scan_path_);
        if (at == before_ctrl_z && at < left) {  // a Ctrl-Z: the end of the file
            take(from, at);
            end_ = true;
            position_ = length_;
            break;
        }
        const std::size_t count = at < left ? at + 1 : left;
        take(from, count);
        position_ += count;
        if (at < left) break;
    }
    if (extent != nullptr) *extent = LineExtent{start, taken, taken, last, before_last};
    return true;
}

int Channel::copy_extent(const LineExtent& extent, bool drop_nul, Channel& out) {
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(extent.length, kBufferSize)));
    std::uint64_t at = extent.offset;
    std::uint64_t left = extent.length;
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        const long got = file_.read_at(at, piece.data(), wanted);
        // Less than was there when the line was read: the copy cannot be whole.
        if (got <= 0) {
            read_error_ = kPathFileAccessError;
            return read_error_;
        }
        auto count = static_cast<std::size_t>(got);
        at += count;
        left -= count;
        if (drop_nul) {
            const auto end = std::remove(piece.begin(), piece.begin() + static_cast<long>(count), '\0');
            count = static_cast<std::size_t>(end - piece.begin());
        }
        if (const int error = out.write({piece.data(), count})) return error;
    }
    return 0;
}

std::string_view Channel::buffered() {
    // Nothing from a Ctrl-Z on is ever read: peek() ends the file when it gets there.
    if (peek() < 0) return {};
    return {buffer_.data() + position_, ctrl_z() - position_};
}

void Channel::skip(std::size_t count) {
    if (position_ < ctrl_z()) position_ += std::min(count, ctrl_z() - position_);
}

bool Channel::read_line(std::string& line, std::size_t most, LineExtent* extent, const Pieces* each) {
    if (peek() < 0) return false;
    const std::uint64_t start = offset();
    if (const std::string_view lines = plain_lines(); !lines.empty()) {
        const std::size_t length = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(lines.data(), 13, lines.size())) - lines.data());
        line.assign(lines.data(), std::min(length, most));
        if (each != nullptr && length > 0) (*each)(lines.substr(0, length));
        if (extent != nullptr)
            *extent = LineExtent{start, length, length, length > 0 ? lines[length - 1] : '\0',
                                 length > 1 ? lines[length - 2] : '\0'};
        const bool counted = plain_count_at_ == position_;
        position_ += length + 1;
        if (buffer_[position_] == 10) ++position_;
        if (counted) {
            --plain_count_;
            plain_count_at_ = position_;
        }
        return true;
    }
    line.clear();
    std::uint64_t size = 0;
    char last = 0;
    char before_last = 0;
    const auto keep = [&](const char* bytes, std::size_t count) {
        if (line.size() < most) line.append(bytes, std::min(count, most - line.size()));
        if (each != nullptr) (*each)({bytes, count});
        size += count;
        before_last = count > 1 ? bytes[count - 2] : last;
        last = bytes[count - 1];
    };
    std::uint64_t end = 0;  // where the bytes of the line end in the file
    for (;;) {
        if (position_ == length_ && !refill()) {
            end = offset();
            break;
        }
        const char* data = buffer_.data();
        const std::size_t run = position_ + find_line_stop({data + position_, length_ - position_}, scan_path_);
        if (run > position_) {
            keep(data + position_, run - position_);
            position_ = run;
            if (position_ == length_) continue;
        }
        const auto byte = static_cast<unsigned char>(data[position_]);
        if (byte == kCtrlZ) {
            end = offset();
            end_ = true;
            position_ = length_;
            break;
        }
        ++position_;
        if (byte == 0) continue;
        // A CR, a CR and the LF right after it, or a LF alone ends the line.
        end = offset() - 1;
        if (byte == 13 && peek() == 10) ++position_;
        break;
    }
    if (extent != nullptr) *extent = LineExtent{start, end - start, size, last, before_last};
    return true;
}

int Channel::write(std::string_view bytes) {
    if (write_error_ != 0) return write_error_;
    // A big piece goes to the file without passing through the buffer, in one call with
    // what the buffer holds, up to where the file reaches a multiple of the buffer's size;
    // only the rest waits in the buffer.
    if (bytes.size() >= buffer_.size() / 4) {
        const std::size_t size = buffer_.size();
        const std::size_t held = written_ + length_;  // where the file ends once the buffer is out
        const std::size_t boundary = (held + bytes.size()) / size * size;
        if (boundary > held) {
            const std::size_t taken = boundary - held;
            assert(taken <= bytes.size());
            if (write_out({buffer_.data(), length_}, bytes.substr(0, taken)) != 0) return write_error_;
            length_ = 0;
            bytes.remove_prefix(taken);
        }
    }
    while (!bytes.empty()) {
        if (length_ == buffer_.size() && flush() != 0) return write_error_;
        const std::size_t take = std::min(bytes.size(), buffer_.size() - length_);
        std::memcpy(buffer_.data() + length_, bytes.data(), take);
        length_ += take;
        bytes.remove_prefix(take);
    }
    return 0;
}

int Channel::write_out(std::string_view bytes, std::string_view more) {
    if (const int error = file_.write(bytes, more, written_)) write_error_ = error;
    return write_error_;
}

int Channel::flush() {
    if (write_error_ != 0) return write_error_;
    if (write_out({buffer_.data(), length_}) != 0) return write_error_;
    length_ = 0;
    return 0;
}

int Channel::sync() {
    if (flush() != 0) return write_error_;
    if (const int error = file_.sync()) write_error_ = error;
    return write_error_;
}

int Channel::close() {
    int result = 0;
    if (mode_ == Mode::write) result = flush();
    const int closed = file_.close();
    if (result == 0 && closed != 0 && mode_ == Mode::write) result = closed;
    return result;
}

}  // namespace console
