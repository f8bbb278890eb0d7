// The reference of the bench's screen table: the screens that a program showed, drawn by a
// small curses program in the plainest way, every cell of a screen put into the window and
// one refresh() a screen. It draws the next screen each time a byte comes in.
//
// zask_curses_reference SCREENS
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include "bench/shown.h"

namespace {

// The curses colour of a PC colour: the ANSI colour of the same name, bright ones 8 above.
short curses_colour(int pc) {
    static constexpr short kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<short>(kAnsiOf[pc & 7] + (pc & 8));
}

// A blank, whose foreground nobody sees, in the foreground of the glyph before it in its
// row (grey at the start of a row), as a program that writes its texts with their blanks
// and erases the rest in the colour in force would leave it.
short pair_of(const bench::ShownCell& cell, int& foreground) {
    if (cell.foreground >= 0) foreground = cell.foreground;
    const int bg = cell.background < 0 ? 0 : cell.background;
    return static_cast<short>(1 + foreground * 8 + bg);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::vector<bench::Shown> screens = bench::read_screens(argv[1]);
    std::setlocale(LC_ALL, "C.UTF-8");
    initscr();
    start_color();
    cbreak();
    noecho();
    nonl();
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg)
            init_pair(static_cast<short>(1 + fg * 8 + bg), curses_colour(fg), curses_colour(bg));
    for (const bench::Shown& screen : screens) {
        char next = 0;
        if (::read(0, &next, 1) != 1) break;
        for (int row = 1; row <= bench::kShownRows; ++row) {
            int foreground = 7;
            for (int column = 1; column <= bench::kShownColumns; ++column) {
                const bench::ShownCell& cell = screen.at(row, column);
                const wchar_t glyph[2] = {static_cast<wchar_t>(cell.glyph), 0};
                cchar_t shown{};
                setcchar(&shown, glyph, A_NORMAL, pair_of(cell, foreground), nullptr);
                mvadd_wch(row - 1, column - 1, &shown);
            }
        }
        if (screen.cursor_visible) {
            leaveok(stdscr, FALSE);
            move(screen.row - 1, std::min(screen.column, bench::kShownColumns) - 1);
            curs_set(1);
        } else {
            leaveok(stdscr, TRUE);
            curs_set(0);
        }
        refresh();
    }
    char rest = 0;
    while (::read(0, &rest, 1) == 1) {
    }
    endwin();
    return 0;
}
