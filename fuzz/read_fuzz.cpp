// Reading a text file through the console's channels, over any bytes.
//
// Input: byte 0 with bits 0 and 1 set puts a filler of lines ahead of the rest so that the
// rest meets the end of the first 64 KiB the channel reads (bits 2-7: how many bytes before
// it); the file is the filler and the rest of the input. The byte scans go the path (portable,
// SSE2, or AVX2 where the processor has it) drawn from the file. With M the file up to its
// first Ctrl-Z:
//  - peek_bytes with skip_bytes of a byte at a time until at_end gives exactly M; then
//    read_through fails with error 62 and leaves its variable as it was, and at_end stays
//    true;
//  - read_line until at_end gives lines that, joined with their ends, are M: each line's
//    bytes in order with NUL bytes dropped from anywhere in it, no CR and no LF in a line,
//    each line ended by a CR (with one LF right after it taken along) or by a LF, and only
//    the last line ended by the end of M instead; then read_line fails with error 62 and
//    leaves its variable as it was;
//  - read_line, read_through, peek_bytes with skip_bytes and at_end mixed in an
//    order drawn from the input each give what the rules give at that point of M;
//  - the random match's search of the whole file, a read buffer at a time, finds the lines
//    (and counts the lines) that read_line, lower_case and find_text find line by line, for
//    a text of one to four bytes of the file; and each of those matches, fetched again from
//    a table of four places, is the line the rules give.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "console/text.h"
#include "fuzz/fuzz_support.h"
#include "picker/pick.h"

namespace {

using fuzz::expect;
using fuzz::shown;

constexpr std::size_t kBufferBytes = 1 << 16;
const std::string kName = "read.txt";

// CR LF ended lines of 'x', `size` bytes in all, the last one maybe cut short.
std::string filler(std::size_t size) {
    std::string out;
    while (out.size() < size) out += std::string(40, 'x') + "\r\n";
    out.resize(size);
    return out;
}

// A small generator for the order of the mixed reads.
struct Draw {
    std::uint64_t state;
    unsigned next(unsigned n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state >> 33) % n);
    }
};

std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// What the report of a failure shows of the file.
struct Context {
    std::string_view file;
    std::string operator()() const {
        const std::size_t from = file.size() > 600 ? file.size() - 600 : 0;
        return "\n  file " + shown(file.substr(from)) + " (the last bytes of " + std::to_string(file.size()) + ")";
    }
};

void check_nothing_left(console::Console& con, int channel, const Context& context) {
    expect(con.at_end(channel), [&] { return "at_end is not true at the end" + context(); });
    std::string kept = "kept";
    con.set_error_number(0);
    expect(!con.read_through(channel, '\r', kept) && con.error_number() == 62 && kept == "kept",
           [&] { return "read_through at the end did not fail with 62 and leave its variable" + context(); });
    con.set_error_number(0);
    expect(!con.read_line(channel, kept) && con.error_number() == 62 && kept == "kept",
           [&] { return "read_line at the end did not fail with 62 and leave its variable" + context(); });
    con.set_error_number(0);
    expect(con.at_end(channel) && con.error_number() == 0, [&] { return "at_end changed at the end" + context(); });
}

void by_chars(console::Console& con, std::string_view m, const Context& context) {
    con.open_read(kName, 1);
    std::string got;
    while (!con.at_end(1)) {
        const std::string_view next = con.peek_bytes(1);
        expect(!next.empty(), [&] { return "peek_bytes showed nothing before at_end" + context(); });
        got += next.front();
        con.skip_bytes(1, 1);
        expect(got.size() <= m.size(), [&] { return "peek_bytes gave more than the file holds" + context(); });
    }
    expect(got == m, [&] { return "peek_bytes gave " + shown(got) + context(); });
    check_nothing_left(con, 1, context);
    con.close_file(1);
}

void by_lines(console::Console& con, std::string_view m, const Context& context) {
    con.open_read(kName, 2);
    std::vector<std::string> lines;
    std::string line;
    while (!con.at_end(2)) {
        expect(con.read_line(2, line), [&] { return "read_line failed before at_end" + context(); });
        lines.push_back(line);
        expect(lines.size() <= m.size(),
               [&] { return "read_line gave more lines than the file has bytes" + context(); });
    }
    check_nothing_left(con, 2, context);
    con.close_file(2);

    // The lines joined with their ends are the file.
    std::size_t pos = 0;
    const auto skip_nul = [&] {
        while (pos < m.size() && m[pos] == '\0') ++pos;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i];
        const auto where = [&](const char* what) {
            return std::string(what) + "\n  line " + std::to_string(i + 1) + " " + shown(text) + " at byte " +
                   std::to_string(pos) + context();
        };
        for (std::size_t k = 0; k < text.size(); ++k) {
            skip_nul();
            expect(pos < m.size() && m[pos] == text[k], [&] { return where("a line's bytes are not the file's"); });
            expect(text[k] != '\0', [&] { return where("a NUL byte in a line"); });
            expect(text[k] != '\r' && text[k] != '\n', [&] { return where("a CR or a LF inside a line"); });
            ++pos;
        }
        skip_nul();
        if (pos == m.size()) {
            expect(i + 1 == lines.size(), [&] { return where("a line before the last ended at the end of the file"); });
            break;
        }
        expect(m[pos] == '\r' || m[pos] == '\n', [&] { return where("a line that ends without a CR or a LF before the end"); });
        ++pos;
        if (m[pos - 1] == '\r' && pos < m.size() && m[pos] == '\n') ++pos;
        expect(i + 1 < lines.size() || pos == m.size(), [&] { return where("the last line was read before the end"); });
    }
    expect(pos == m.size(), [&] { return "the lines do not cover the file" + context(); });
    expect(!m.empty() || lines.empty(), [&] { return "lines from an empty file" + context(); });
}

void mixed(console::Console& con, std::string_view m, std::uint64_t seed, const Context& context) {
    con.open_read(kName, 3);
    Draw draw{seed};
    std::size_t pos = 0;
    std::string trail;  // the reads so far, for the report
    for (int step = 0; step < 20000 && (pos < m.size() || step < 8); ++step) {
        const auto where = [&](const std::string& what) {
            return what + "\n  reads " + trail + "\n  at byte " + std::to_string(pos) + context();
        };
        con.set_error_number(0);
        const bool left = pos < m.size();
        switch (draw.next(4)) {
        case 0: {
            trail += 'l';
            std::string line = "kept";
            const bool ok = con.read_line(3, line);
            expect(ok == left, [&] { return where("read_line succeeded or failed wrongly"); });
            if (!ok) {
                expect(line == "kept" && con.error_number() == 62,
                       [&] { return where("a failed read_line changed its variable"); });
                break;
            }
            const std::size_t from = pos;
            const std::string expected = fuzz::read_whole_line(m, pos);
            expect(line == expected, [&] {
                return where("read_line from byte " + std::to_string(from) + " gave " + shown(line) + ", the rules " +
                             shown(expected));
            });
            break;
        }
        case 1: {
            const char stop = draw.next(2) == 0 ? '\r' : static_cast<char>(draw.next(256));
            trail += 't';
            std::string bytes = "kept";
            const bool ok = con.read_through(3, stop, bytes);
            expect(ok == left, [&] { return where("read_through succeeded or failed wrongly"); });
            if (!ok) {
                expect(bytes == "kept" && con.error_number() == 62,
                       [&] { return where("a failed read_through changed its variable"); });
                break;
            }
            const std::size_t at = m.find(stop, pos);
            const std::size_t end = at == std::string_view::npos ? m.size() : at + 1;
            expect(bytes == "kept" + std::string(m.substr(pos, end - pos)),
                   [&] { return where("read_through " + shown(std::string(1, stop)) + " gave " + shown(bytes)); });
            pos = end;
            break;
        }
        case 2: {
            trail += 'p';
            const std::string_view view = con.peek_bytes(3);
            expect(view.empty() != left && view == m.substr(pos, view.size()),
                   [&] { return where("peek_bytes showed " + shown(view)); });
            const std::size_t count = draw.next(static_cast<unsigned>(std::min<std::size_t>(view.size(), 100000)) + 1);
            con.skip_bytes(3, count);
            pos += count;
            break;
        }
        default:
            trail += 'e';
            expect(con.at_end(3) == !left && con.error_number() == 0, [&] { return where("at_end said otherwise"); });
            break;
        }
        if (trail.size() > 120) trail.erase(0, trail.size() - 120);
    }
    con.close_file(3);
}

void searched(console::Console& con, console::ScanPath path, std::string_view m, std::uint64_t seed,
              const Context& context) {
    if (m.empty()) return;
    // A text that stands in the file, often with its letters in the other case.
    Draw draw{seed};
    const std::size_t from = draw.next(static_cast<unsigned>(m.size()));
    std::string text(m.substr(from, 1 + draw.next(4)));
    text = console::lower_case(text);
    std::vector<std::string> lines;
    std::vector<long> want;
    std::string line;
    con.open_read(kName, 4);
    while (!con.at_end(4)) {
        con.read_line(4, line);
        lines.push_back(line);
        if (console::find_text(console::lower_case(line), text) > 0) want.push_back(static_cast<long>(lines.size()));
    }
    con.close_file(4);
    const auto where = [&](const std::string& what) { return what + "\n  text " + shown(text) + context(); };

    const picker::SearchText wanted(text, path);
    picker::MatchTable all(lines.size() + 2);
    long counter = 1;
    line = "kept";
    con.open_read(kName, 4);
    picker::search_list(con, 4, line, counter, &wanted, all);
    con.close_file(4);
    expect(counter - 1 == static_cast<long>(lines.size()), [&] { return where("the search counted the lines wrongly"); });
    expect(all.count() == static_cast<long>(want.size()), [&] { return where("the search found another number of lines"); });
    for (long k = 1; k <= all.count(); ++k)
        expect(all.place(k).line == want[static_cast<std::size_t>(k - 1)] && all.place(k).further == 0,
               [&] { return where("match " + std::to_string(k) + " is another line"); });
    expect(line == (lines.empty() ? "kept" : lines.back()), [&] { return where("the search left another last line"); });

    picker::MatchTable few(4);
    counter = 1;
    con.open_read(kName, 4);
    picker::search_list(con, 4, line, counter, &wanted, few);
    con.close_file(4);
    // Forty matches at most, spread over all of them, the last one among them.
    const long step = std::max(1L, few.count() / 40);
    for (long k = few.count(); k >= 1; k -= step) {
        con.open_read(kName, 4);
        const long number = picker::fetch_match(con, 4, few.place(k), wanted, line, false);
        con.close_file(4);
        expect(number == want[static_cast<std::size_t>(k - 1)] && line == lines[static_cast<std::size_t>(number - 1)],
               [&] { return where("match " + std::to_string(k) + " fetched again is line " + std::to_string(number)); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder folder;
    if (size == 0) return 0;
    std::string file = (data[0] & 3) == 3 ? filler(kBufferBytes - (data[0] >> 2)) : std::string();
    file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::write_file(kName, file);
    const std::string_view m = fuzz::before_ctrl_z(file);
    const Context context{file};

    console::HeadlessBackend keys;
    const auto path = static_cast<console::ScanPath>(hash_of(file) % 3);
    console::Console con(keys, "READ", "", path);
    con.install_error_trap();
    by_chars(con, m, context);
    by_lines(con, m, context);
    mixed(con, m, hash_of(file), context);
    searched(con, path, m, hash_of(file) ^ 0x9E3779B97F4A7C15ull, context);
    return 0;
}
