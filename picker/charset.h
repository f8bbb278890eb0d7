// The charset a message names in its ^ACHRS kludge line ("CP866 2", "UTF-8 4", "LATIN-1 2"),
// into which the pickers write their own lines: a message in another charset than the
// code page gets its new lines in its own.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/code_page.h"

namespace picker {

class LineCharset {
public:
    // Lines go in as they are.
    LineCharset() = default;
    // The charset named by the first ^ACHRS line among the kludge lines (those that begin
    // with Ctrl-A) that `start`, the first bytes of the message, begins with, for lines in
    // the code page `page`. The same code page, IBMPC (the PC's own, whichever it is), a
    // name without a table here, or no such line: lines go in as they are.
    static LineCharset of_message(std::string_view start, const console::CodePage& page);

    bool converts() const { return converts_; }
    // The line in the charset: bytes 0-127 as they are, the others as their characters
    // there, "?" for one without a character in it.
    std::string convert(std::string_view line) const;

private:
    bool converts_ = false;
    std::array<std::string, 128> high_{};  // what bytes 128-255 become
};

}  // namespace picker
