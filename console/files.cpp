#include "console/files.h"

#include "console/errors.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <array>
#include <bit>
#include <cstring>

namespace console {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Writing: the system takes pieces that end where the file reaches a multiple of this
// size much faster than others (its page cache holds the file in large pieces).
constexpr std::size_t kWriteBufferSize = 1 << 18;
constexpr unsigned char kCtrlZ = 26;

// Bytes that stop the fast copy of a line: CR, LF, NUL and Ctrl-Z.
constexpr std::array<bool, 256> kLineStop = [] {
    std::array<bool, 256> stop{};
    stop[0] = stop[10] = stop[13] = stop[kCtrlZ] = true;
    return stop;
}();

}  // namespace

int Channel::open(std::string_view name, Mode mode, Channel& out) {
    if (name.empty()) return kBadFileNameOrNumber;
    if (name.find('\0') != std::string_view::npos) return kBadFileName;
    SystemFile file;
    const auto file_mode = mode == Mode::read ? SystemFile::Mode::read : SystemFile::Mode::write;
    if (const int error = SystemFile::open(resolve_name(name), file_mode, file)) return error;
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
    looked_ = false;
    base_ += length_;
    const long got = file_.read(buffer_.data(), buffer_.size());
    if (got > 0) {
        position_ = 0;
        length_ = static_cast<std::size_t>(got);
        const void* z = std::memchr(buffer_.data(), kCtrlZ, length_);
        ctrl_z_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data()) : length_;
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

bool Channel::read_char(char& byte) {
    if (peek() < 0) return false;
    byte = buffer_[position_++];
    return true;
}

namespace {

// Where the first CR, LF, NUL or Ctrl-Z stands in the bytes (size when none): sixteen
// bytes at a time, as every byte of a list goes through here.
std::size_t find_line_stop(const char* bytes, std::size_t size) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8(13);
    const __m128i lf = _mm_set1_epi8(10);
    const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
    const __m128i nul = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, ctrl_z), _mm_cmpeq_epi8(v, nul)));
        if (const int mask = _mm_movemask_epi8(hits)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && !kLineStop[static_cast<unsigned char>(bytes[i])]) ++i;
    return i;
}

// Where the first byte a or b stands in the bytes (size when none).
std::size_t find_either(const char* bytes, std::size_t size, char a, char b) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i a_v = _mm_set1_epi8(a);
    const __m128i b_v = _mm_set1_epi8(b);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a_v), _mm_cmpeq_epi8(v, b_v))))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && bytes[i] != a && bytes[i] != b) ++i;
    return i;
}

// The set bits of a word, without the library call that std::popcount needs on plain x86-64.
int bits_set(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

}  // namespace

void Channel::look_at_lines() {
    looked_ = true;
    const char* data = buffer_.data();
    const std::size_t from = noted_from_ = position_;
    // The byte after a line's CR must be buffered too; a Ctrl-Z counts.
    const std::size_t end = ctrl_z_ < length_ ? ctrl_z_ : length_ - 1;
    if (cr_bits_.empty()) cr_bits_.resize(buffer_.size() / 64 + 1);
    // A NUL, or a LF other than right after a CR, makes read_line drop a byte or keep a CR
    // in the line. A LF right at the start belongs to the line that begins there (such a
    // line is never taken this way), so it counts as one after a CR.
    std::uint64_t cr_before = 1;
    std::uint64_t lone_lfs = 0;
    bool nul = false;
    const char* at = data + from;
    std::size_t left = end - from;
    std::size_t word = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8(13);
    const __m128i lf = _mm_set1_epi8(10);
    const __m128i zero = _mm_setzero_si128();
    __m128i nuls = zero;
    for (; left >= 64; left -= 64, at += 64, ++word) {
        std::uint64_t crs = 0;
        std::uint64_t lfs = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
            crs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * part);
            lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * part);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
        }
        lone_lfs |= lfs & ~((crs << 1) | cr_before);
        cr_before = crs >> 63;
        cr_bits_[word] = crs;
    }
    nul = _mm_movemask_epi8(nuls) != 0;
#endif
    std::uint64_t crs = 0;
    for (std::size_t k = 0; k < left; ++k) {
        const std::size_t bit = k % 64;
        if (bit == 0 && k > 0) {
            cr_before = crs >> 63;
            cr_bits_[word++] = crs;
            crs = 0;
        }
        const auto c = static_cast<unsigned char>(at[k]);
        const bool after_cr = bit == 0 ? cr_before != 0 : ((crs >> (bit - 1)) & 1) != 0;
        if (c == 13) crs |= std::uint64_t{1} << bit;
        if (c == 0) nul = true;
        if (c == 10 && !after_cr) lone_lfs = 1;
    }
    cr_bits_[word] = crs;
    noted_end_ = nul || lone_lfs != 0 ? 0 : end;
    // Each noted CR has the byte after it buffered, so a line taken there can look at it.
    assert(noted_end_ == 0 || noted_end_ < length_);
}

std::size_t Channel::next_cr(std::size_t at) const {
    assert(noted_from_ <= at && at < noted_end_ && noted_end_ < length_);
    const std::size_t place = at - noted_from_;
    std::size_t word = place / 64;
    const std::size_t last = (noted_end_ - 1 - noted_from_) / 64;
    std::uint64_t bits = cr_bits_[word] & (~std::uint64_t{0} << (place % 64));
    while (bits == 0) {
        if (++word > last) return kNone;
        bits = cr_bits_[word];
    }
    return noted_from_ + word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

// The place of the n-th noted CR (n from 1) from `at` on; kNone when there are fewer, and
// `seen` then says how many there are.
std::size_t Channel::nth_cr(std::size_t at, std::size_t n, std::size_t& seen) const {
    seen = 0;
    assert(noted_from_ <= at && at < noted_end_ && noted_end_ < length_);
    const std::size_t place = at - noted_from_;
    std::size_t word = place / 64;
    const std::size_t last = (noted_end_ - 1 - noted_from_) / 64;
    std::uint64_t bits = cr_bits_[word] & (~std::uint64_t{0} << (place % 64));
    for (;;) {
        const auto here = static_cast<std::size_t>(bits_set(bits));
        if (seen + here >= n) {
            for (; seen + 1 < n; ++seen) bits &= bits - 1;
            return noted_from_ + word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        }
        seen += here;
        if (++word > last) return kNone;
        bits = cr_bits_[word];
    }
}

long Channel::skip_lines(long most) {
    if (most <= 0 || peek() < 0 || !noted_line()) return 0;
    // The last whole line stays: a line is taken only when another one follows it.
    const auto wanted = static_cast<std::size_t>(most);
    std::size_t seen = 0;
    const bool more = nth_cr(position_, wanted + 1, seen) != kNone;
    const std::size_t taken = more ? wanted : (seen == 0 ? 0 : seen - 1);
    if (taken == 0) return 0;
    position_ = nth_cr(position_, taken, seen) + 1;
    if (buffer_[position_] == 10) ++position_;
    return static_cast<long>(taken);
}

long Channel::give_lines(const std::function<void(std::string_view)>& each) {
    if (peek() < 0 || !noted_line()) return 0;
    long given = 0;
    for (std::size_t cr = next_cr(position_); cr != kNone;) {
        const std::size_t next = cr + 1 + (buffer_[cr + 1] == 10 ? 1 : 0);
        const std::size_t after = next < noted_end_ && buffer_[next] != 10 ? next_cr(next) : kNone;
        if (after == kNone) break;  // the last whole line
        each({buffer_.data() + position_, cr - position_});
        position_ = next;
        cr = after;
        ++given;
    }
    return given;
}

bool Channel::read_through(char stop, std::string& bytes, std::size_t most, LineExtent* extent) {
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
        const std::size_t at = find_either(from, left, stop, static_cast<char>(kCtrlZ));
        if (at < left && static_cast<unsigned char>(from[at]) == kCtrlZ) {  // the end of the file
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
    std::vector<char> piece(std::min<std::uint64_t>(extent.length, kBufferSize));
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
    return {buffer_.data() + position_, ctrl_z_ - position_};
}

void Channel::skip(std::size_t count) {
    if (position_ < ctrl_z_) position_ += std::min(count, ctrl_z_ - position_);
}

bool Channel::read_line(std::string& line, std::size_t most, LineExtent* extent) {
    if (peek() < 0) return false;
    const std::uint64_t start = offset();
    if (noted_line()) {
        if (const std::size_t cr = next_cr(position_); cr != kNone) {
            const std::size_t length = cr - position_;
            line.assign(buffer_.data() + position_, std::min(length, most));
            if (extent != nullptr)
                *extent = LineExtent{start, length, length, length > 0 ? buffer_[cr - 1] : '\0',
                                     length > 1 ? buffer_[cr - 2] : '\0'};
            position_ = cr + 1;
            if (buffer_[position_] == 10) ++position_;
            return true;
        }
    }
    line.clear();
    std::uint64_t size = 0;
    char last = 0;
    char before_last = 0;
    const auto keep = [&](const char* bytes, std::size_t count) {
        if (line.size() < most) line.append(bytes, std::min(count, most - line.size()));
        size += count;
        before_last = count > 1 ? bytes[count - 2] : last;
        last = bytes[count - 1];
    };
    std::uint64_t end = 0;     // where the bytes of the line end in the file
    bool after_lf = false;  // a CR right after a LF inside the line stays in the line
    for (;;) {
        if (position_ == length_ && !refill()) {
            end = offset();
            break;
        }
        const char* data = buffer_.data();
        const std::size_t run = position_ + find_line_stop(data + position_, length_ - position_);
        if (run > position_) {
            keep(data + position_, run - position_);
            after_lf = false;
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
        if (byte == 10) {
            keep("\n", 1);
            after_lf = true;
            continue;
        }
        // CR
        if (after_lf) {
            keep("\r", 1);
            after_lf = false;
            continue;
        }
        end = offset() - 1;
        if (peek() == 10) ++position_;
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
