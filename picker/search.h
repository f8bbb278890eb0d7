// The search of both pickers' random and list modes: a line contains the search text when
// its lower-case form (A-Z only) does, every other byte matching exactly.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "console/scan.h"

namespace picker {

// Whether the line with A-Z in lower case contains the wanted text (already in lower
// case): what find_text(lower_case(line), wanted) > 0 says, without the lower-case copy.
bool contains_lowered(std::string_view line, std::string_view wanted);

// A search text (in lower case, as the pickers make it) made ready to be looked for in many
// lines at once: in the whole lines of a read buffer, without taking them one by one. It is
// looked for by its two rarest bytes first, then checked in full.
class SearchText {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit SearchText(std::string_view wanted);

    const std::string& text() const { return text_; }
    bool in_line(std::string_view line) const { return contains_lowered(line, text_); }

    // Whether the text can be looked for across whole lines at once: it is not empty and
    // holds none of the bytes that end or break lines or the file (CR, LF, NUL, Ctrl-Z), so
    // it never runs over from one line into the next.
    bool across_lines() const { return across_lines_; }

    // The first place from `from` on where the text stands in the bytes, A-Z in either
    // case; npos when it does not.
    std::size_t find(std::string_view bytes, std::size_t from = 0) const;

    // Goes through whole lines as console::Console::plain_lines gives them (each CR ends
    // a line, a LF right after it belongs to that line end) and calls each(index, begin)
    // for each line that contains the text, in order: `index` counts the lines from 0,
    // `begin` is where that line begins in `lines`. Only for a text that can be looked for
    // across lines. When `each` returns false the look ends after that line. Returns how
    // many lines were gone through: all of them, or up to and including the last one given.
    template <class Each>
    long each_matching_line(std::string_view lines, Each&& each) const;

private:
    bool fits_at(std::string_view bytes, std::size_t at) const;

    std::string text_;
    bool across_lines_ = false;
    // The two rarest bytes of the text and where they stand in it (the same place twice
    // for a text of one byte); a letter is found in both cases.
    std::size_t first_at_ = 0;
    std::size_t second_at_ = 0;
};

template <class Each>
long SearchText::each_matching_line(std::string_view lines, Each&& each) const {
    long index = 0;      // the number of the line that `at` begins
    std::size_t at = 0;  // always where a line begins
    while (at < lines.size()) {
        const std::size_t hit = find(lines, at);
        if (hit == npos) return index + static_cast<long>(console::count_crs(lines.substr(at)));
        // The lines that end before the hit, and where the hit's own line begins.
        const std::string_view before = lines.substr(at, hit - at);
        const std::size_t ends = console::count_crs(before);
        std::size_t begin = at;
        if (ends > 0) {
            begin = at + before.rfind('\r') + 1;
            if (lines[begin] == '\n') ++begin;
            index += static_cast<long>(ends);
        }
        const bool more = each(index, begin);
        // The hit's line ends at the next CR (the text holds none), so it counts once.
        const std::size_t after = hit + text_.size();
        at = static_cast<std::size_t>(static_cast<const char*>(std::memchr(lines.data() + after, '\r', lines.size() - after)) - lines.data()) + 1;
        if (at < lines.size() && lines[at] == '\n') ++at;
        ++index;
        if (!more) return index;
    }
    return index;
}

}  // namespace picker
