// Whether the terminal named by TERM can place the cursor, which every screen needs, from
// its compiled terminfo entry (POSIX systems). Read here without any terminal library.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Whether a compiled terminfo entry (the legacy format or the one with 32-bit numbers) has
// cursor addressing (cup); nullopt when the bytes are no such entry.
std::optional<bool> entry_has_cursor_address(std::string_view entry);

// Whether a compiled entry says that an erase fills with the background in force (bce);
// nullopt when the bytes are no such entry.
std::optional<bool> entry_has_background_erase(std::string_view entry);

// The folders searched for compiled entries, in order: TERMINFO, ~/.terminfo, each of
// TERMINFO_DIRS (an empty one is /usr/share/terminfo), /etc/terminfo, /lib/terminfo and
// /usr/share/terminfo. `env` reads a variable (nullptr when unset).
std::vector<std::string> terminfo_folders(const std::function<const char*(const char*)>& env);

// Why the terminal named `term` (nullptr when TERM is unset) cannot show the screen, or ""
// when nothing speaks against it: a name without an entry that can be read is let through.
std::string terminal_refusal(const char* term, const std::vector<std::string>& folders);

// Whether the terminal named `term` erases in the background in force: what its entry says,
// and yes when no entry can be read (as a terminal that is let through is taken to be like
// xterm).
bool terminal_erases_in_colour(const char* term, const std::vector<std::string>& folders);

}  // namespace console
