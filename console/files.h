// Text files on the console's channels: buffered reading with the line rules of the PC
// text file (CR, CR LF, Ctrl-Z as the end, NUL dropped) and buffered writing.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

namespace console {

// Where a line stands in its file, for a line that is longer than what is kept of it: its
// bytes are those from `offset` on, `length` of them (a line read whole: those bytes
// without their NULs, which make `size` bytes), and `last` and `before_last` are the last
// two of them.
struct LineExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t size = 0;
    char last = 0;
    char before_last = 0;
};

inline constexpr std::size_t kWholeLine = std::numeric_limits<std::size_t>::max();

class Channel {
public:
    enum class Mode { read, write };

    // Returns 0 and the open channel, or an error number.
    static int open(std::string_view name, Mode mode, Channel& out);
    // A channel on a file opened already.
    static Channel on(SystemFile file, Mode mode);

    Channel() = default;
    Channel(Channel&&) = default;
    Channel& operator=(Channel&&) = default;

    Mode mode() const { return mode_; }
    const FileIdentity& identity() const { return identity_; }

    // Reading. Each returns false when nothing is left (or a read failed: see read_error).
    bool at_end();
    // The line, of which `line` keeps no more than `most` bytes; `extent` (when given) says
    // where all of the line stands in the file.
    bool read_line(std::string& line, std::size_t most = kWholeLine, LineExtent* extent = nullptr);
    bool read_char(char& byte);
    // Appends the bytes up to and including the next `stop` byte, or up to the end; what
    // read_char gives byte by byte, in one call. No more than `most` of them are appended;
    // `extent` (when given) says where all of them stand in the file.
    bool read_through(char stop, std::string& bytes, std::size_t most = kWholeLine, LineExtent* extent = nullptr);
    // Writes to `out` the bytes of the file that the extent names, without their NULs
    // when asked, in pieces, and without moving where reading goes on. 0 or the error number.
    int copy_extent(const LineExtent& extent, bool drop_nul, Channel& out);
    // The bytes read_char would give next that are already buffered (reading more when none
    // are), without taking them: empty only at the end. skip() then takes some of them.
    std::string_view buffered();
    void skip(std::size_t count);
    // Takes up to `most` of the lines that are already buffered whole, as read_line would
    // take them one by one, without handing them over; the last of those lines always stays
    // for read_line, so a line skipped is never the last one read. Returns how many it took
    // (often 0: read_line goes on working as ever).
    long skip_lines(long most);
    // Hands over, as read_line would give them, the lines that are already buffered whole,
    // but the last of them, which stays for read_line; each is a view that lasts until
    // `each` returns. Returns how many it handed over.
    long give_lines(const std::function<void(std::string_view)>& each);
    // The error number of a failed read of the file (0 when none): the end of the data
    // that read_line and at_end see is then not the end of the file.
    int read_error() const { return read_error_; }
    // The error number of the first failed write (0 when none).
    int write_failure() const { return write_error_; }

    // Writing. Returns 0 or the error number of the first failed write.
    int write(std::string_view bytes);
    int flush();
    int sync();
    // Flushes and closes; returns 0 or the error number.
    int close();

private:
    int write_out(std::string_view bytes, std::string_view more = {});  // straight to the file
    int peek();  // next byte, or -1 at the end (end of file, Ctrl-Z or a failed read)
    bool refill();
    void look_at_lines();
    // Whether the next line is one of those noted, taken without a look at its bytes.
    bool noted_line() {
        if (!looked_) look_at_lines();
        // A LF where a line begins belongs to that line (a CR before it was taken alone).
        return position_ < noted_end_ && buffer_[position_] != 10;
    }
    std::size_t next_cr(std::size_t at) const;
    std::size_t nth_cr(std::size_t at, std::size_t n, std::size_t& seen) const;

    // Where in the file the next byte read stands.
    std::uint64_t offset() const { return base_ + position_; }

    Mode mode_ = Mode::read;
    SystemFile file_;
    FileIdentity identity_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t ctrl_z_ = 0;  // where the first Ctrl-Z of the buffer stands (length_ when none)
    // From noted_from_ (where lines were first read in the buffer) to noted_end_, the
    // bytes hold no NUL and no LF but right after a CR, so each CR there ends a line (and
    // the byte after it is buffered too). Those CRs are noted in cr_bits_, a bit per byte
    // from noted_from_ on, once per buffer; noted_end_ is 0 when the bytes are not so.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool looked_ = false;
    std::size_t noted_from_ = 0;
    std::size_t noted_end_ = 0;
    std::vector<std::uint64_t> cr_bits_;
    bool end_ = false;
    int read_error_ = 0;
    int write_error_ = 0;
    std::size_t written_ = 0;  // bytes handed to the file so far
    std::uint64_t base_ = 0;   // where in the file the buffer's first byte stands
};

}  // namespace console
