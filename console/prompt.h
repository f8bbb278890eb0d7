// The answer editor of the two prompts: the keys that edit an answer on the screen, and
// how an answer is taken apart as a line or a number. Console::prompt_line and
// Console::prompt_number call it.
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

// Lets the user type an answer at the cursor, drawn on the screen as it changes.
// wait_key gives the next key, waiting for it; changed is told after every change.
// Returns the answer once Enter is pressed, or nothing on Ctrl+C, with the cursor
// after the answer.
std::optional<std::string> edit_answer(Screen& screen, const std::function<Key()>& wait_key,
                                       const std::function<void()>& changed);

// Takes a prompt_line answer apart; false when the answer must be refused.
bool parse_line_answer(const std::string& answer, std::string& result);

// A prompt_number answer taken apart: the value when taken; a refused answer with only
// blanks after its number has overflowed.
struct NumberAnswer {
    bool taken = false;
    bool overflow = false;
    double value = 0;
};
NumberAnswer parse_number_answer(const std::string& answer);

}  // namespace console
