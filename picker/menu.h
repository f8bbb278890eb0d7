// The four-item option menu of both pickers.
#pragma once

#include <array>
#include <string>

#include "console/console.h"

namespace picker {

// Draws the menu with the program's four labels and lets the user move the bar with Up
// and Down; returns the item chosen with Enter (1-4). Leaves 7 on 0 in force, the cursor
// at row 15, column 3, and the chosen item highlighted.
int option_menu(console::Console& con, const std::array<std::string, 4>& labels);

}  // namespace picker
