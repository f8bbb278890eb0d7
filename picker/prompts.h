// Both pickers ask these questions in the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace picker {

// The answer mark stands in front of a search text: a blank, "─", "►", a blank.
inline constexpr std::string_view kMarker = " \xC4\x10 ";

// Prints the yellow answer mark, then lets the user type the search text in bright white
// from column 5 (of `row` when given, else of the row where the mark leaves the cursor).
// Returns the text in the code page's lower case.
std::string search_answer(console::Console& con, std::optional<int> row);

// Prints " Okay? " in grey and "[y/n] " in bright white (with a line end after it when
// asked), then reads the answer at column 14 of `row` (of the cursor's row when not given).
// It asks again there until the answer begins with y or n in either case, and returns true
// for y.
bool okay_question(console::Console& con, std::optional<int> row, bool line_end);

}  // namespace picker
