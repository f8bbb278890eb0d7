// The screen model as the cells of a console that is written cell by cell (the Windows
// console): what changed since the last time, as one rectangle of glyphs with their PC
// text attributes, and the cursor when it changed. Pure, so it is tested anywhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace console {

// One cell as the console holds it: the glyph's UTF-16 code unit and the attribute,
// foreground in the low four bits, background in the next three, as on a PC.
struct ConsoleCell {
    char16_t character = u' ';
    std::uint16_t attributes = 0x07;
    bool operator==(const ConsoleCell&) const = default;
};

struct ConsoleCursor {
    int row = 1;
    int column = 1;
    bool visible = false;
    bool operator==(const ConsoleCursor&) const = default;
};

struct CellUpdate {
    // Rows and columns from 1; no rows when no cell changed. The cells row by row.
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
    std::vector<ConsoleCell> cells;
    std::optional<ConsoleCursor> cursor;  // only when it moved, came or went
    int bells = 0;                        // bells to ring now

    bool has_cells() const { return bottom >= top; }
    bool empty() const { return !has_cells() && !cursor && bells == 0; }
};

// The cell in the code page's characters (in 437's for a mark).
ConsoleCell console_cell(const Cell& cell, const CodePage& page = CodePage::pc());

class CellWriter {
public:
    // Every cell the first time, afterwards the rectangle around the cells that changed.
    CellUpdate render(const Screen& screen);
    // Whether a cell differs from what the console shows.
    bool cells_changed(const Screen& screen) const;
    // The console's contents are unknown now (resized, notice shown): send everything.
    void invalidate() { drawn_ = false; }
    // How many rows the window has: only the screen's rows it has are sent.
    void use_rows(int rows) { rows_ = std::clamp(rows, 1, kRows); }

private:
    bool drawn_ = false;
    int rows_ = kRows;
    std::uint64_t version_ = 0;
    std::array<ConsoleCell, kRows * kColumns> shown_{};
    std::optional<ConsoleCursor> cursor_;
    int bells_ = 0;
};

}  // namespace console
