#include "picker/pick.h"

#include <algorithm>

namespace picker {

using enum console::Colour;

namespace {

// Full rows of dots: a piece of them printed at the start of a row (or with the row just
// filled) wraps exactly as the dots printed one by one would.
const std::string kDotRows(24 * console::kColumns, '.');

// `count` brown dots, laid out as that many prints of one dot would lay them out.
void print_dots(console::Console& con, long count) {
    if (count <= 0) return;
    con.set_colour(brown, black);
    while (count > 0) {
        const int column = con.screen().column();
        // In the middle of a row, no more than its rest: a longer text would start a new row.
        const long room = column == 1 || column > console::kColumns ? static_cast<long>(kDotRows.size())
                                                                    : console::kColumns + 1 - column;
        const long piece = std::min(room, count);
        con.print_text(std::string_view(kDotRows).substr(0, static_cast<std::size_t>(piece)));
        count -= piece;
    }
    con.set_colour(grey, black);
}

}  // namespace

MatchTable::MatchTable(std::size_t size) : size_(std::max<std::size_t>(2, size + size % 2)) { kept_.reserve(size_); }

void MatchTable::clear() {
    kept_.clear();
    step_ = 1;
    count_ = 0;
}

void MatchTable::keep(long line) {
    if (kept_.size() == size_) {
        // Full: every second entry gives way, and so will every second match from now on.
        for (std::size_t i = 1; 2 * i < size_; ++i) kept_[i] = kept_[2 * i];
        kept_.resize(size_ / 2);
        step_ *= 2;
    }
    kept_.push_back(line);
}

MatchTable::Place MatchTable::place(long k) const {
    const long index = (k - 1) / step_;
    return {kept_[static_cast<std::size_t>(index)], (k - 1) - index * step_};
}

void search_list(console::Console& con, int channel, std::string& line, long& line_counter, const SearchText* wanted,
                 MatchTable& table) {
    table.clear();
    if (wanted == nullptr) {
        line_counter += con.count_lines(channel, line, kKeptBytes);
        return;
    }
    PieceSearch piece_search(wanted->text(), wanted->page());
    const console::Channel::Pieces look = [&](std::string_view piece) { piece_search.add(piece); };
    while (!con.at_end(channel)) {
        // Whole lines of the buffer are searched at once, the others one by one.
        if (wanted->across_lines()) {
            const std::string_view lines = con.plain_lines(channel);
            if (!lines.empty()) {
                const long first = line_counter;
                line_counter += wanted->each_matching_line(lines, [&](long index, std::size_t) {
                    table.add(first + index);
                    return true;
                });
                con.skip_bytes(channel, lines.size());
            }
        }
        piece_search.restart();
        const bool read = con.read_line(channel, line, kKeptBytes, look);
        // A failed read leaves the line before standing, and that is what is looked at.
        if (read ? piece_search.found() : wanted->in_line(line)) table.add(line_counter);
        ++line_counter;
        // A channel that cannot be read is never at its end.
        if (!read && !con.at_end(channel)) return;
        con.working();
    }
}

long draw(console::Console& con, long count) {
    return static_cast<long>(con.random_fraction() * static_cast<double>(count)) + 1;
}

MatchTable::Place random_pick(console::Console& con, long lines, const MatchTable* table) {
    con.seed_random(con.clock_seconds());
    if (table == nullptr) return {draw(con, lines), 0};
    const long matches = table->count();
    if (matches == 0) return {};
    if (matches == 1) return table->place(1);
    return table->place(draw(con, matches));
}

void fetch_line(console::Console& con, int channel, long number, std::string& line, bool dots) {
    if (!dots) {
        con.read_lines(channel, number, line, kKeptBytes);
        return;
    }
    for (long left = number; left > 0;) {
        // The lines buffered whole and the one after them at a time, or, at the end of the
        // list, all the reads that are left, which fail.
        const long count = con.at_end(channel) ? left : std::min(left, con.plain_line_count(channel) + 1);
        print_dots(con, count);
        con.read_lines(channel, count, line, kKeptBytes);
        left -= count;
    }
}

long fetch_match(console::Console& con, int channel, MatchTable::Place place, const SearchText& wanted,
                 std::string& line, bool dots) {
    fetch_line(con, channel, place.line, line, dots);
    long number = place.line;
    const auto taken = [&](long lines) {
        if (dots) print_dots(con, lines);
        number += lines;
    };
    PieceSearch piece_search(wanted.text(), wanted.page());
    const console::Channel::Pieces look = [&](std::string_view piece) { piece_search.add(piece); };
    for (long found = 0; found < place.further && !con.at_end(channel);) {
        if (wanted.across_lines()) {
            if (const std::string_view lines = con.plain_lines(channel); !lines.empty()) {
                std::size_t begin = SearchText::npos;
                const long looked = wanted.each_matching_line(lines, [&](long, std::size_t at) {
                    if (++found < place.further) return true;
                    begin = at;
                    return false;
                });
                if (begin == SearchText::npos) {
                    taken(looked);
                    con.skip_bytes(channel, lines.size());
                    continue;
                }
                // The lines before it are taken without a look; it is read.
                taken(looked - 1);
                con.skip_bytes(channel, begin);
                taken(1);
                con.read_line(channel, line, kKeptBytes);
                break;
            }
        }
        con.working();
        taken(1);
        piece_search.restart();
        if (!con.read_line(channel, line, kKeptBytes, look)) break;
        if (piece_search.found()) ++found;
    }
    return number;
}

}  // namespace picker
