// Scans of many buffered bytes at once for the bytes that end and break lines. Sixteen
// bytes at a time where the processor has the instructions for it (the only place of
// this file that knows), a byte at a time everywhere else, with the same results.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// Where the first byte stands that stops lines from being taken whole: a NUL (read_line
// drops it), a LF that does not directly follow a CR (it stays in its line, and so may the
// CR after it) or a Ctrl-Z (the end of the file); bytes.size() when there is none. A LF at
// the very start counts as such a LF: the line that begins there holds it. Also how many
// CRs stand before that byte (unless `count` is false: then maybe 0).
struct LineBreaker {
    std::size_t at;
    std::size_t crs_before;
};
LineBreaker first_line_breaker(std::string_view bytes, bool count = true);

// How many CRs the bytes hold.
std::size_t count_crs(std::string_view bytes);

// The place just after the n-th CR (n from 1) of the bytes, and after the LF that follows
// it when one does; bytes.size() + 1 when there are fewer than n.
std::size_t after_nth_line_end(std::string_view bytes, std::size_t n);

// Where the first byte a or b stands in the bytes from `from` on; bytes.size() when none
// does. For bytes that are rare in the text, sixty-four bytes a round.
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from = 0);

// The same scans a byte at a time, on every processor: what the fast ones must agree with.
namespace portable {
LineBreaker first_line_breaker(std::string_view bytes);
std::size_t count_crs(std::string_view bytes);
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from = 0);
}  // namespace portable

}  // namespace console
