// Expected screen rows in the form of testing_support::picture, built from coloured runs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"

namespace paint {

// A run of text (code page 437 bytes) in one colour pair.
struct Run {
    int foreground;
    int background;
    std::string_view text;
};

// One row as picture() shows it: the runs from column 1, the rest blank in the fill colours.
inline std::string row(std::initializer_list<Run> runs, int fill_foreground = 7, int fill_background = 0) {
    static const char* hex = "0123456789abcdef";
    std::string glyphs, fg, bg;
    int used = 0;
    for (const Run& run : runs) {
        for (const char c : run.text) {
            glyphs += console::cp437_utf8(static_cast<unsigned char>(c));
            fg.push_back(hex[run.foreground & 15]);
            bg.push_back(hex[run.background & 7]);
            ++used;
        }
    }
    for (; used < console::kColumns; ++used) {
        glyphs += ' ';
        fg.push_back(hex[fill_foreground & 15]);
        bg.push_back(hex[fill_background & 7]);
    }
    return glyphs + "|" + fg + "|" + bg + "\n";
}

// A row of grey text on black.
inline std::string plain(std::string_view text = {}) { return row({{7, 0, text}}); }

}  // namespace paint
