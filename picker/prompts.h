// The questions both pickers ask in the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace picker {

// The answer mark in front of a search text: a blank, "─", "►", a blank.
inline constexpr std::string_view kMarker = " \xC4\x10 ";

// The yellow answer mark, then the search text typed in bright white from column 5 (of `row`,
// when given; else where the mark leaves the cursor). Returns it in the code page's lower case.
std::string search_answer(console::Console& con, std::optional<int> row);

// " Okay? " in grey and "[y/n] " in bright white (with a line end after it when asked), then
// the answer at column 14 of `row` (of the cursor's row when not given), asked again there
// until it begins with y or n in either case. True for y.
bool okay_question(console::Console& con, std::optional<int> row, bool line_end);

}  // namespace picker
