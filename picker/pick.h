// The random pick of both pickers and the fetch of the picked line: the lists are never held
// in memory, only line numbers, and a line is fetched by reading its file again up to it.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace picker {

// One pass over the rest of the list open on `channel`, each line read into `line` and
// counted on `line_counter`. With a search text (lower case), the numbers of the lines that
// contain it in any case of A-Z go into the match table, in list order.
void search_list(console::Console& con, int channel, std::string& line, long& line_counter,
                 const std::string* wanted, std::vector<long>& match_table);

// Seeds the generator from the clock, then picks: a line from 1 to `lines`, or with a match
// table one of its entries, each equally likely; 0 when the table is empty.
long random_pick(console::Console& con, long lines, const std::vector<long>* match_table);

// A whole number from 1 to count: the whole part of a random fraction times count, plus 1.
long draw(console::Console& con, long count);

// Reads lines 1 to `number` of the list open on `channel` into `line` (a failed read leaves it
// as it was); with dots, one brown dot for each line read, printed as the reading goes on.
void fetch_line(console::Console& con, int channel, long number, std::string& line, bool dots);

}  // namespace picker
