// The screen writer's colours on the Linux console. Its SGR rules differ from xterm's and
// libvterm's: 90-97 set the colour and turn bold on, bold stays on through 30-37 and 39, and a
// bold foreground shows with the intensity bit set, so colours 0-7 turn bright until 22 or 0
// ends the bold (console_codes(4); csi_m in the kernel's vt.c). A small model of those rules
// reads the writer's output here, next to libvterm, and both must show what the screen model
// holds, cell for cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/escape_writer.h"
#include "emulator.h"
#include "support.h"

namespace {

using console::Screen;
using console::ScreenWriter;
using testing_support::Emulator;

// What the Linux console makes of the writer's bytes: glyphs, the cursor moves, the erases,
// and the colour state of SGR. Anything else the writer might send is noted as not known.
class LinuxConsole {
public:
    LinuxConsole() { erase(); }

    // All parsing state lives in members, so a sequence or a UTF-8 glyph may be split between two
    // calls.
    void feed(std::string_view bytes) {
        for (const char c : bytes) byte(static_cast<unsigned char>(c));
    }

    // Rows first..last in the format of testing_support::picture().
    std::string picture(int first = 1, int last = console::kRows) const {
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (int row = first; row <= last; ++row) {
            std::string glyphs, fg, bg;
            for (int column = 1; column <= console::kColumns; ++column) {
                const Cell& cell = cells_[index(row, column)];
                glyphs += cell.glyph;
                fg.push_back(hex[cell.foreground]);
                bg.push_back(hex[cell.background]);
            }
            out += glyphs + "|" + fg + "|" + bg + "\n";
        }
        return out;
    }
    // The PC colours text written now would show in, as "fg/bg".
    std::string pen() const {
        static const char* hex = "0123456789abcdef";
        return std::string(1, hex[shown_foreground()]) + "/" + hex[kPcOf[background_]];
    }
    // Collects what the model has no rule for. Tests expect it to be empty, since otherwise the
    // picture would rest on bytes that were skipped.
    const std::string& unknown() const { return unknown_; }

private:
    // Colours are PC numbers fixed when the glyph is written, so a later SGR doesn't recolour the
    // cell. The glyph is a string because it holds all the bytes of a UTF-8 character.
    struct Cell {
        std::string glyph = " ";
        int foreground = 7;
        int background = 0;
    };
    static constexpr std::array<int, 8> kPcOf = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour of an ANSI one
    static constexpr int kDefaultForeground = 7;  // ANSI numbers, as the console keeps them
    static constexpr int kDefaultBackground = 0;

    // Takes 1-based positions inside the screen: row 1, column 1 is 0, and row 2, column 1 is
    // kColumns.
    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * console::kColumns + column - 1);
    }
    // Bold is combined with the colour only here, so foreground_ keeps the plain ANSI number.
    // After 91 and then 31, foreground_ is 1 and bold_ is still on: 4 | 8 = 12, 'c'.
    int shown_foreground() const { return kPcOf[foreground_] | (bold_ ? 8 : 0); }

    void byte(unsigned char c) {
        if (in_sequence_) return sequence_byte(c);
        if (c == 0x1b) {
            in_sequence_ = true;
            sequence_.clear();
            return;
        }
        if (c == '\a') return;
        if (c == '\r') {
            column_ = 1;
            wrap_pending_ = false;
            return;
        }
        if (c == '\n') {
            if (row_ < console::kRows) ++row_;
            wrap_pending_ = false;
            return;
        }
        if (c == '\b') {
            if (column_ > 1) --column_;
            wrap_pending_ = false;
            return;
        }
        if (c < 0x20) {
            unknown_ += "control " + std::to_string(c) + "; ";
            return;
        }
        if ((c & 0xC0) == 0x80) {  // the rest of a UTF-8 glyph
            if (last_cell_ != nullptr) last_cell_->glyph.push_back(static_cast<char>(c));
            return;
        }
        glyph(c);
    }

    // Wrapping is delayed. A glyph in the last column leaves the cursor there and sets
    // wrap_pending_; only the next glyph moves to column 1 of the row below. A full row followed
    // by a carriage return therefore stays on its own row.
    void glyph(unsigned char first) {
        if (wrap_pending_) {
            column_ = 1;
            if (row_ < console::kRows) ++row_;
            wrap_pending_ = false;
        }
        Cell& cell = cells_[index(row_, column_)];
        cell = Cell{std::string(1, static_cast<char>(first)), shown_foreground(), kPcOf[background_]};
        // Points into cells_, a fixed array member, so it stays valid while more glyphs are
        // written.
        last_cell_ = &cell;
        if (column_ == console::kColumns)
            wrap_pending_ = true;
        else
            ++column_;
    }

    void sequence_byte(unsigned char c) {
        sequence_.push_back(static_cast<char>(c));
        if (sequence_.size() == 1 && c == '[') return;
        if (c < 0x40 || c > 0x7E) return;  // parameters so far
        in_sequence_ = false;
        last_cell_ = nullptr;
        if (sequence_.front() != '[') {
            unknown_ += "ESC " + sequence_ + "; ";
            return;
        }
        const std::string params = sequence_.substr(1, sequence_.size() - 2);
        if (!params.empty() && params.front() == '?') {
            if (params != "?25" || (c != 'l' && c != 'h')) unknown_ += "CSI " + sequence_ + "; ";
            return;
        }
        std::vector<int> numbers(1, 0);
        for (const char p : params) {
            if (p == ';')
                numbers.push_back(0);
            else
                numbers.back() = numbers.back() * 10 + (p - '0');
        }
        switch (c) {
        case 'H':
            row_ = numbers[0] == 0 ? 1 : numbers[0];
            column_ = numbers.size() < 2 || numbers[1] == 0 ? 1 : numbers[1];
            wrap_pending_ = false;
            break;
        case 'J':
            if (numbers[0] == 2) {
                erase();
            } else {
                unknown_ += "CSI " + sequence_ + "; ";
            }
            break;
        case 'm':
            for (const int n : numbers) rendition(n);
            break;
        // The moves stop at the edges of the screen; the erases take the current colours and
        // leave the cursor where it is.
        case 'A': move(-std::max(numbers[0], 1), 0); break;
        case 'B': move(std::max(numbers[0], 1), 0); break;
        case 'C': move(0, std::max(numbers[0], 1)); break;
        case 'D': move(0, -std::max(numbers[0], 1)); break;
        case 'K':
            if (numbers.size() == 1 && numbers[0] == 0)
                erase_cells(console::kColumns - column_ + 1);
            else
                unknown_ += "CSI " + sequence_ + "; ";
            break;
        case 'X': erase_cells(std::max(numbers[0], 1)); break;
        // Rows deleted at the cursor's move those below up, rows inserted move them down;
        // the rows that come in are blank in the current colours.
        case 'M': shift_rows(row_, -std::max(numbers[0], 1)); break;
        case 'L': shift_rows(row_, std::max(numbers[0], 1)); break;
        default: unknown_ += "CSI " + sequence_ + "; "; break;
        }
    }

    // Changes the state for later glyphs only. Colour and bold are separate: 30-37 and 39 leave
    // bold_ alone, and just 0 and 22 clear it.
    void rendition(int n) {
        if (n == 0) {
            bold_ = false;
            foreground_ = kDefaultForeground;
            background_ = kDefaultBackground;
        } else if (n == 1) {
            bold_ = true;
        } else if (n == 22) {
            bold_ = false;
        } else if (n >= 30 && n <= 37) {
            foreground_ = n - 30;
        } else if (n == 39) {
            foreground_ = kDefaultForeground;
        } else if (n >= 40 && n <= 47) {
            background_ = n - 40;
        } else if (n == 49) {
            background_ = kDefaultBackground;
        } else if (n >= 90 && n <= 97) {
            // This is the carried bold: a later 31 changes the colour but not this flag, so dark
            // red needs 22 as well.
            bold_ = true;
            foreground_ = n - 90;
        } else if (n >= 100 && n <= 107) {
            background_ = n - 100;  // no bright backgrounds
        } else {
            unknown_ += "SGR " + std::to_string(n) + "; ";
        }
    }

    void move(int rows, int columns) {
        row_ = std::clamp(row_ + rows, 1, console::kRows);
        column_ = std::clamp(column_ + columns, 1, console::kColumns);
        wrap_pending_ = false;
    }

    void shift_rows(int from, int by) {
        const Cell blank{" ", shown_foreground(), kPcOf[background_]};
        std::array<Cell, console::kRows * console::kColumns> moved = cells_;
        for (int row = from; row <= console::kRows; ++row) {
            const int source = row - by;
            for (int column = 1; column <= console::kColumns; ++column)
                moved[index(row, column)] = source >= from && source <= console::kRows ? cells_[index(source, column)] : blank;
        }
        cells_ = moved;
        column_ = 1;
        wrap_pending_ = false;
    }

    void erase_cells(int count) {
        for (int column = column_; column < column_ + count && column <= console::kColumns; ++column)
            cells_[index(row_, column)] = Cell{" ", shown_foreground(), kPcOf[background_]};
        wrap_pending_ = false;
    }

    // Blanks take the current colours, not the defaults, so a clear after SGR 44 paints the whole
    // screen blue.
    void erase() {
        for (Cell& cell : cells_) cell = Cell{" ", shown_foreground(), kPcOf[background_]};
        // The glyph it pointed to has been replaced by a blank.
        last_cell_ = nullptr;
    }

    std::array<Cell, console::kRows * console::kColumns> cells_{};
    int row_ = 1;
    int column_ = 1;
    // True only between a glyph in the last column and the next glyph, carriage return, line feed
    // or cursor move.
    bool wrap_pending_ = false;
    int foreground_ = kDefaultForeground;
    int background_ = kDefaultBackground;
    bool bold_ = false;
    bool in_sequence_ = false;
    std::string sequence_;
    Cell* last_cell_ = nullptr;
    std::string unknown_;
};

// The model's rules themselves, each against what the kernel documents; libvterm, like
// xterm, has no such carried bold.
struct RuleCase {
    const char* name;
    std::string sgr;
    std::string linux_pen;
    // In Emulator::pen() form: '?' is a default colour, '!' a bold foreground.
    std::string vterm_pen;
};

// GoogleTest calls this to print a parameter; the name is easier to read in a failure than raw
// escape bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class LinuxRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LinuxRules, GiveThePenOfTheKernel) {
    LinuxConsole linux_console;
    Emulator vterm;
    // The reset gives both terminals the same known start, so each case describes its own sequence
    // alone.
    const std::string bytes = "\x1b[0m" + GetParam().sgr;
    linux_console.feed(bytes);
    vterm.feed(bytes);
    EXPECT_EQ(linux_console.pen(), GetParam().linux_pen);
    EXPECT_EQ(vterm.pen(), GetParam().vterm_pen);
    EXPECT_EQ(linux_console.unknown(), "");
}

// BoldThenDarkBlue shows the difference: 34 is ANSI 4, PC colour 1. The console adds the bold bit
// for 9, while libvterm keeps bold as a separate attribute and reads as '!'.
INSTANTIATE_TEST_SUITE_P(
    Sgr, LinuxRules,
    ::testing::Values(RuleCase{"ResetIsGreyOnBlack", "", "7/0", "?/?"},
                      RuleCase{"BrightRedSetsBold", "\x1b[91m", "c/0", "c/?"},
                      RuleCase{"BoldStaysThroughDarkRed", "\x1b[91m\x1b[31m", "c/0", "4/?"},
                      RuleCase{"NormalIntensityEndsIt", "\x1b[91m\x1b[22;31m", "4/0", "4/?"},
                      RuleCase{"BoldThenDarkBlue", "\x1b[1;34m", "9/0", "!/?"},
                      RuleCase{"DefaultForegroundKeepsBold", "\x1b[97;44m\x1b[39m", "f/1", "?/1"},
                      RuleCase{"DefaultBackground", "\x1b[33;46m\x1b[49m", "6/0", "6/?"},
                      RuleCase{"NoBrightBackground", "\x1b[104m", "7/1", "?/?"},
                      RuleCase{"ResetEndsBold", "\x1b[95m\x1b[0;35m", "5/0", "5/?"}),
    [](const auto& p) { return std::string(p.param.name); });

// Screens whose colours go from bright to dark and back, in every order.
struct ColourCase {
    // draw runs on a fresh screen and again over bright_banner(), so a case that doesn't clear
    // leaves part of the banner in view.
    const char* name;
    std::function<void(Screen&)> draw;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

void print_in(Screen& s, int fg, int bg, const std::string& text) {
    s.set_colours(fg, bg);
    s.print(text);
}

const std::vector<ColourCase> kColourCases = {
    {"MenuBarThenGreyItems",
     [](Screen& s) {
         s.clear();
         print_in(s, 7, 0, "  Completely random tagline");
         s.line_end();
         print_in(s, 15, 1, "  Random match of a search string");
         s.line_end();
         print_in(s, 7, 0, "  Choose from matches of a search string");
         s.line_end();
         // 0xC4 is the CP437 horizontal line, which reaches the terminals as a multi-byte glyph.
         // It puts a bright colour between two grey lines.
         print_in(s, 9, 0, " \xC4\xC4\xC4\xC4\xC4");
         s.line_end();
         print_in(s, 7, 0, "  Highlight desired option and [ENTER]");
     }},
    {"BrownDotsAfterYellow",
     [](Screen& s) {
         s.clear();
         print_in(s, 14, 0, " \x10 ");
         print_in(s, 6, 0, "..........");
         print_in(s, 15, 0, "answer");
         print_in(s, 6, 0, "....");
         print_in(s, 7, 0, " grey");
     }},
    {"EveryForegroundAfterEveryOther",
     [](Screen& s) {
         s.clear();
         // Covers all 256 ordered pairs. Within a pair the background stays the same, so the step
         // from "a" to "b" is a change of foreground alone.
         for (int from = 0; from < 16; ++from)
             for (int to = 0; to < 16; ++to) {
                 print_in(s, from, (from + to) % 8, "a");
                 print_in(s, to, (from + to) % 8, "b");
             }
     }},
    {"RowsScrolledUpInBlue",
     [](Screen& s) {
         s.set_colours(15, 1);
         s.place_cursor(24, 1);
         for (int i = 0; i < 4; ++i) s.line_end();
         print_in(s, 7, 0, "four rows up");
     }},
    {"DarkAfterBrightOnEveryBackground",
     [](Screen& s) {
         // Starts in row 12 without clearing, so in the diff run the banner above stays as it was.
         // Each dark "d" follows the bright form of the same colour.
         s.place_cursor(12, 1);
         for (int bg = 0; bg < 8; ++bg)
             for (int fg = 0; fg < 8; ++fg) {
                 print_in(s, fg + 8, bg, "B");
                 print_in(s, fg, bg, "d");
             }
     }},
};

// Fills the screen with bright foregrounds, 8 to 15, in rows that differ in letter and colours.
// Row 1 is 'B' in colour 9 on 1. Placing the cursor for each row keeps the result free of how a
// full row wraps.
void bright_banner(Screen& s) {
    s.set_colours(15, 1);
    s.clear();
    for (int row = 1; row <= console::kRows; ++row) {
        s.place_cursor(row, 1);
        print_in(s, 8 + row % 8, row % 8, std::string(80, static_cast<char>('A' + row)));
    }
}

class WriterColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(WriterColours, ShowTheSameOnTheLinuxConsoleAndLibvterm) {
    // Drawn whole, then as a diff over a screen left in a bright colour.
    for (const bool diff : {false, true}) {
        SCOPED_TRACE(diff ? "diff over a bright screen" : "first screen");
        Screen screen;
        ScreenWriter writer;
        LinuxConsole linux_console;
        Emulator vterm;
        if (diff) {
            bright_banner(screen);
            const std::string first = writer.render(screen);
            linux_console.feed(first);
            vterm.feed(first);
        }
        GetParam().draw(screen);
        const std::string out = writer.render(screen);
        linux_console.feed(out);
        vterm.feed(out);
        EXPECT_EQ(testing_support::as_seen(linux_console.picture()), testing_support::as_seen(testing_support::picture(screen)));
        EXPECT_EQ(testing_support::as_seen(vterm.picture()), testing_support::as_seen(testing_support::picture(screen)));
        EXPECT_EQ(linux_console.unknown(), "");
        // The shell goes on in the program's colours on both.
        const std::string last = writer.finish(screen);
        linux_console.feed(last);
        vterm.feed(last);
        EXPECT_EQ(linux_console.pen(), testing_support::pen_of(screen));
        EXPECT_EQ(vterm.pen(), testing_support::pen_of(screen));
    }
}

// The generator uses the case name as the test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screens, WriterColours, ::testing::ValuesIn(kColourCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
