// The search of both pickers' random and list modes.
#pragma once

#include <string_view>

namespace picker {

// Whether the line with A-Z in lower case contains the wanted text (already in lower
// case): what find_text(lower_case(line), wanted) > 0 says, without the lower-case copy.
bool contains_lowered(std::string_view line, std::string_view wanted);

}  // namespace picker
