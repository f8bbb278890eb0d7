// The answer editor of the two prompts lets the user edit an answer on the screen and takes
// the answer apart as a line or a number. Console::prompt_line and Console::prompt_number
// call it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/screen.h"

namespace console {

// The longest answer the editor takes.
inline constexpr std::size_t kMaxAnswer = 255;

// Lets the user type an answer at the cursor and draws it on the screen as it changes.
// wait_key waits for the next key and returns it; changed is called after every change.
// Returns the answer once Enter is pressed. On Ctrl+C it puts the cursor after the answer
// and returns nothing.
std::optional<std::string> edit_answer(Screen& screen, const std::function<Key()>& wait_key,
                                       const std::function<void()>& changed);

// Takes a prompt_line answer apart; returns false when the answer must be refused.
bool parse_line_answer(const std::string& answer, std::string& result);

// A prompt_number answer, taken apart. A taken answer has its value; a refused answer
// with only blanks after its number has overflowed.
struct NumberAnswer {
    bool taken = false;
    bool overflow = false;
    double value = 0;
};
NumberAnswer parse_number_answer(const std::string& answer);

}  // namespace console
