// Text files on the console's channels: buffered reading with the line rules of the PC
// text file (a CR, a CR LF or a LF alone ends a line, Ctrl-Z is the end, NUL dropped) and
// buffered writing.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"
#include "console/scan.h"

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

    // Returns 0 and the open channel, or an error number. The name is in bytes of `page`.
    static int open(std::string_view name, const CodePage& page, Mode mode, Channel& out);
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
    // where all of the line stands in the file. `each` (when given) is handed all of the
    // line's bytes in order, a piece at a time, so that a line longer than what is kept can
    // still be looked through.
    using Pieces = std::function<void(std::string_view)>;
    bool read_line(std::string& line, std::size_t most = kWholeLine, LineExtent* extent = nullptr,
                   const Pieces* each = nullptr);
    // Appends the bytes up to and including the next `stop` byte, or up to the end. No
    // more than `most` of them are appended;
    // `extent` (when given) says where all of them stand in the file.
    bool read_through(char stop, std::string& bytes, std::size_t most = kWholeLine, LineExtent* extent = nullptr);
    // The same up to and including the next `stop` or `other_stop` byte.
    bool read_through(char stop, char other_stop, std::string& bytes, std::size_t most = kWholeLine,
                      LineExtent* extent = nullptr);
    // Writes to `out` the bytes of the file that the extent names, without their NULs
    // when asked, in pieces, and without moving where reading goes on. 0 or the error number.
    int copy_extent(const LineExtent& extent, bool drop_nul, Channel& out);
    // The next bytes that are already buffered (reading more when none
    // are), without taking them: empty only at the end. skip() then takes some of them.
    std::string_view buffered();
    void skip(std::size_t count);
    // The whole lines already buffered from the read position on in which each CR ends a
    // line (a LF right after it belongs to that line end) and nothing is dropped: they hold
    // no NUL and no other LF (a LF alone ends a line too, which read_line takes). They end with a line end, and the
    // last line buffered is never among them: it stays for read_line, so the buffer never runs dry inside them. Empty
    // when read_line has to take the next line itself. The view lasts until the next read.
    std::string_view plain_lines() { return plain_lines(false); }
    // How many lines plain_lines() holds (each CR in it is one).
    long plain_line_count();
    // Takes up to `most` of those lines, as read_line would one by one; returns how many.
    long skip_plain_lines(long most);
    // The error number of a failed read of the file (0 when none): the end of the data
    // that read_line and at_end see is then not the end of the file.
    int read_error() const { return read_error_; }
    // The error number of the first failed write (0 when none).
    int write_failure() const { return write_error_; }
    // The bytes handed to the file so far.
    std::uint64_t bytes_written() const { return written_; }
    // The instructions the scans of the buffered bytes go through them with: the widest the
    // processor has, unless another is asked for.
    void use_scan_path(ScanPath path) { scan_path_ = path; }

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
    // Where they are, and with `count` how many there are, as the breakers are looked for.
    std::string_view plain_lines(bool count);
    void find_plain_lines(bool count);
    // Where the first Ctrl-Z of the buffer stands (length_ when none), looked for when needed.
    std::size_t ctrl_z();

    // Where in the file the next byte read stands.
    std::uint64_t offset() const { return base_ + position_; }

    Mode mode_ = Mode::read;
    SystemFile file_;
    FileIdentity identity_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t ctrl_z_ = 0;
    // plain_lines() from plain_from_ to plain_end_, found once per buffer (and again after
    // a line read from beyond it); plain_count_ CRs from plain_count_at_ to plain_end_.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool plain_known_ = false;
    std::size_t plain_from_ = 0;
    std::size_t plain_end_ = 0;
    std::size_t plain_count_at_ = kNone;
    long plain_count_ = 0;
    bool end_ = false;
    int read_error_ = 0;
    int write_error_ = 0;
    std::size_t written_ = 0;  // bytes handed to the file so far
    std::uint64_t base_ = 0;   // where in the file the buffer's first byte stands
    ScanPath scan_path_ = fastest_scan_path();
};

}  // namespace console
