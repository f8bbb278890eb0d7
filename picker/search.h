// The search of both pickers' random and list modes: a line contains the search text when
// its lower-case form does, every other byte matching exactly. Lower case is that of the
// code page: A-Z, and the code page's own capitals (none in 437).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/code_page.h"
#include "console/scan.h"

namespace picker {

// Whether the line in lower case contains the wanted text (already in lower case): what
// find_text(page.lower_case(line), wanted) > 0 says, without the lower-case copy.
bool contains_lowered(std::string_view line, std::string_view wanted,
                      const console::CodePage& page = console::CodePage::pc());

// Whether a line handed over in pieces (console read_line with its pieces) contains the
// wanted text (in lower case): what contains_lowered says of the whole line, with no more of
// it held than the length of the text.
class PieceSearch {
public:
    explicit PieceSearch(std::string_view wanted, const console::CodePage& page = console::CodePage::pc())
        : wanted_(wanted), page_(&page) {}
    // Begins the look through another line.
    void restart();
    void add(std::string_view piece);
    bool found() const { return found_; }

private:
    std::string wanted_;
    const console::CodePage* page_;
    std::string tail_;   // the last bytes of the line so far, fewer than the text has
    std::string joint_;  // the tail and the start of the next piece
    bool found_ = false;
};

// A search text (in lower case, as the pickers make it) made ready to be looked for in many
// lines at once: in the whole lines of a read buffer, without taking them one by one. It is
// looked for by its two rarest bytes first, then checked in full, with the widest
// instructions the processor has unless another path is asked for (the tests take each).
class SearchText {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit SearchText(std::string_view wanted, console::ScanPath path = console::fastest_scan_path());
    SearchText(std::string_view wanted, const console::CodePage& page,
               console::ScanPath path = console::fastest_scan_path());

    const std::string& text() const { return text_; }
    const console::CodePage& page() const { return *page_; }
    bool in_line(std::string_view line) const { return contains_lowered(line, text_, *page_); }

    // Whether the text can be looked for across whole lines at once: it is not empty and
    // holds none of the bytes that end or break lines or the file (CR, LF, NUL, Ctrl-Z), so
    // it never runs over from one line into the next.
    bool across_lines() const { return across_lines_; }

    // Goes through whole lines as console::Console::plain_lines gives them (each CR ends
    // a line, a LF right after it belongs to that line end) and calls each(index, begin)
    // for each line that contains the text, in order: `index` counts the lines from 0,
    // `begin` is where that line begins in `lines`. Only for a text that can be looked for
    // across lines. When `each` returns false the look ends after that line. Returns how
    // many lines were gone through: all of them, or up to and including the last one given.
    template <class Each>
    long each_matching_line(std::string_view lines, Each&& each) const;

    // A line that holds the text, and where a look through lines stands.
    struct LineHit {
        long index;
        std::size_t begin;
    };
    struct LineScan {
        std::size_t at = 0;  // where the next line begins
        long index = 0;      // and its number, from 0
        bool done = false;   // all lines gone through: index is how many there were
    };
    // The next lines of `lines` that hold the text, up to `room` of them, into `hits`;
    // returns how many. The scan then stands after the last of them, or at the end.
    std::size_t matching_lines(std::string_view lines, LineScan& scan, LineHit* hits, std::size_t room) const;

private:
    std::string text_;
    const console::CodePage* page_;
    console::ScanPath path_;
    bool across_lines_ = false;
    // The two rarest bytes of the text and where they stand in it (the same place twice
    // for a text of one byte); a letter is found in both cases.
    std::size_t first_at_ = 0;
    std::size_t second_at_ = 0;
};

template <class Each>
long SearchText::each_matching_line(std::string_view lines, Each&& each) const {
    constexpr std::size_t kBatch = 64;
    LineHit hits[kBatch];
    LineScan scan;
    while (!scan.done) {
        const std::size_t found = matching_lines(lines, scan, hits, kBatch);
        for (std::size_t i = 0; i < found; ++i)
            if (!each(hits[i].index, hits[i].begin)) return hits[i].index + 1;
    }
    return scan.index;
}

}  // namespace picker
