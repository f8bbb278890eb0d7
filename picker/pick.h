// The random pick of both pickers and the fetch of the picked line: the lists are never held
// in memory, only line numbers, and a line is fetched by reading its file again up to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/console.h"
#include "picker/search.h"

namespace picker {

inline constexpr std::size_t kMatchTableSize = 5000;
// Of a line of a list, no more than this is kept, shown and written: a search or a count
// looks through all of a longer line in pieces, without holding it.
inline constexpr std::size_t kKeptBytes = 64 * 1024;

// The numbers of the lines that contain the search text, in list order, in a table of a
// fixed size whatever the number of matches. Up to its size it holds every match. When
// a match finds it full, every second entry gives way, and from then on only every second
// match is kept, then every fourth, and so on: a match that is not kept is found again
// from the kept one before it (see fetch_match).
class MatchTable {
public:
    explicit MatchTable(std::size_t size = kMatchTableSize);

    void clear();
    // The next matching line.
    void add(long line) {
        if (((count_++) & (step_ - 1)) == 0) keep(line);
    }
    // How many matches were added.
    long count() const { return count_; }

    // Where match number k (1 to count) is: a line kept in the table, and how many more
    // matches after that line lead to it (0: the line itself).
    struct Place {
        long line = 0;
        long further = 0;
    };
    Place place(long k) const;

private:
    void keep(long line);

    std::vector<long> kept_;  // kept_[i] is the line of match number i * step_ + 1
    std::size_t size_;
    long step_ = 1;
    long count_ = 0;
};

// One pass over the rest of the list open on `channel`, each line read into `line` (the last
// line read stays there, cut to kKeptBytes) and counted on `line_counter`. With a search text, the lines that
// contain it go into the match table, in list order; the table is cleared first.
void search_list(console::Console& con, int channel, std::string& line, long& line_counter, const SearchText* wanted,
                 MatchTable& table);

// Seeds the generator from the clock, then picks: a line from 1 to `lines` (no table), or
// with a table one of its matches, each equally likely; with a single match it is taken
// without a draw. line 0 when the table is empty.
MatchTable::Place random_pick(console::Console& con, long lines, const MatchTable* table);

// A whole number from 1 to count: the whole part of a random fraction times count, plus 1.
long draw(console::Console& con, long count);

// Reads lines 1 to `number` of the list open on `channel` into `line`, cut to kKeptBytes (a
// failed read leaves it as it was); with dots, one brown dot for each line read, printed as the reading goes on.
void fetch_line(console::Console& con, int channel, long number, std::string& line, bool dots);

// Fetches the picked match: as fetch_line up to the place's line, then on, line by line, up
// to the further-th line after it that contains the search text, a dot for each of them
// too. Returns the number of the line fetched. A list that has changed since it was
// searched gives the match found there (another line, perhaps); when it ends before, the
// last line of the list is the one fetched, and when it is shorter than the place's line,
// the fetch ends there as fetch_line would.
long fetch_match(console::Console& con, int channel, MatchTable::Place place, const SearchText& wanted,
                 std::string& line, bool dots);

}  // namespace picker
