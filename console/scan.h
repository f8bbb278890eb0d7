// Scans of many buffered bytes at once for the bytes that end and break lines. Sixteen or
// thirty-two bytes at a time where the processor has the instructions for it (scan.cpp,
// and the pickers' search.cpp for the search text, are the only places that know them), a
// byte at a time everywhere else, with the same results.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// The instructions a scan goes through the bytes with, from the plainest to the widest.
// Every path gives the same results. The widest one the processor has is found once and
// taken unless another is asked for (the tests go through each of them); a path asked for
// that the processor or the build does not have gives way to the widest one below it.
enum class ScanPath { portable, sse2, avx2 };
ScanPath fastest_scan_path();
bool scan_path_available(ScanPath path);
const char* scan_path_name(ScanPath path);

// Where the first byte stands that stops lines from being taken whole: a NUL (read_line
// drops it), a LF that does not directly follow a CR (it ends its line alone, which
// read_line takes) or a Ctrl-Z (the end of the file); bytes.size() when there is none. A LF at
// the very start counts as such a LF: it ends the line that begins there. Also how many
// CRs stand before that byte (unless `count` is false: then maybe 0).
struct LineBreaker {
    std::size_t at;
    std::size_t crs_before;
};
LineBreaker first_line_breaker(std::string_view bytes, bool count = true, ScanPath path = fastest_scan_path());

// How many CRs the bytes hold.
std::size_t count_crs(std::string_view bytes, ScanPath path = fastest_scan_path());

// The place just after the n-th CR (n from 1) of the bytes, and after the LF that follows
// it when one does; bytes.size() + 1 when there are fewer than n.
std::size_t after_nth_line_end(std::string_view bytes, std::size_t n, ScanPath path = fastest_scan_path());

// Where the first byte a or b stands in the bytes from `from` on; bytes.size() when none
// does. For bytes that are rare in the text, sixty-four bytes or more a round.
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from = 0,
                        ScanPath path = fastest_scan_path());

// Where the first CR, LF, NUL or Ctrl-Z stands in the bytes; bytes.size() when none does.
std::size_t find_line_stop(std::string_view bytes, ScanPath path = fastest_scan_path());

// The same scans a byte at a time, on every processor: what the fast ones must agree with.
namespace portable {
LineBreaker first_line_breaker(std::string_view bytes);
std::size_t count_crs(std::string_view bytes);
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from = 0);
std::size_t find_line_stop(std::string_view bytes);
}  // namespace portable

}  // namespace console
