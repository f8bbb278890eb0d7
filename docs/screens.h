// Pictures of the programs' main screens for the README: each program runs on the headless
// console with scripted keys in a scratch copy of examples/, and the screen it is left on is
// drawn as an SVG image of the 80x25 text cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace screens {

// Cell size in SVG pixels, and the font size that fills a cell.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 18;
inline constexpr int kFontSize = 15;

// The 16 PC text colours as the VGA palette shows them.
inline constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// One picture: the file it is kept in under docs/screens/, and its bytes.
struct Picture {
    std::string file;
    std::string svg;
};

// The screen as SVG: a rectangle per run of cells with the same background, a text element
// per run of glyphs with the same foreground (blanks join either), no cursor. Blinking
// foregrounds are drawn steady.
std::string to_svg(const console::Screen& screen, std::string_view title);

// Runs the programs on copies of the files in `examples` and pictures their main screens.
// Throws std::runtime_error when a program no longer takes its script as written.
std::vector<Picture> render_all(const std::string& examples);

// The source tree's folders: the example files, and where the pictures are kept.
std::string examples_folder();
std::string pictures_folder();

}  // namespace screens
