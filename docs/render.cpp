/*
 * Plays a fixed table of scenes, each a program fed with scripted keys, and turns the screen each
 * one stops on into SVG text. For each scene render_all makes a scratch folder, queues the keys,
 * builds a console on them and runs the program, then passes the final screen to to_svg. That
 * function scans the cells twice, for background rectangles and for glyph runs, and writes the
 * rectangles first so that the text lies on top. The current directory is shared by the whole
 * process and changed by each scene, so scenes have to run one after another.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "config/zaskcfg.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/headless.h"
#include "docs/screens.h"
#include "origin/zaskline.h"
#include "tagline/zasktag.h"

namespace screens {

namespace {

namespace fs = std::filesystem;
using console::Cell;
using console::kColumns;
using console::kRows;
using Keys = console::HeadlessBackend;

// The mask keeps the result a valid kPalette index and drops any higher bits: 20 becomes 4.
int foreground_of(const Cell& cell) { return cell.foreground & 15; }
int background_of(const Cell& cell) { return cell.background & 7; }

// Cells whose glyph leaves the cell empty, so only their background shows.
bool blank(const Cell& cell) {
    // Tests the glyph and not the byte, because code page 437 has more than one byte that shows
    // nothing: 0xFF is the no-break space.
    const char32_t glyph = console::cp437_glyph(cell.byte);
    return glyph == U' ' || glyph == U'\u00A0';
}

// Quotes stay as they are: the result goes only into element content, where they need no escape,
// and not into attribute values.
std::string escaped(unsigned char byte) {
    switch (byte) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return console::cp437_utf8(byte);
    }
}

// Measured in cells; to_svg turns them into pixels. The colour is 1 to 7, as black runs are
// skipped.
struct Rect {
    int column;  // 0-based
    int row;
    int width;
    int height;
    int colour;
};

// Runs of one background on a row, merged with the same run on the rows above. Black is
// the backdrop and needs none.
std::vector<Rect> background_rects(const console::Screen& screen) {
    std::vector<Rect> rects;
    // The values are indexes into rects, which stay valid when push_back moves the elements.
    std::map<std::tuple<int, int, int>, std::size_t> open;  // (column, width, colour) ending on the row above
    for (int row = 0; row < kRows; ++row) {
        std::map<std::tuple<int, int, int>, std::size_t> next;
        for (int column = 0; column < kColumns;) {
            const int colour = background_of(screen.cell(row + 1, column + 1));
            int end = column + 1;
            while (end < kColumns && background_of(screen.cell(row + 1, end + 1)) == colour) ++end;
            if (colour != 0) {
                const auto key = std::make_tuple(column, end - column, colour);
                const auto above = open.find(key);
                if (above != open.end()) {
                    // A run of colour 1 over columns 10 to 19 on rows 3 and 4 has the key (10, 10,
                    // 1) both times, so row 4 only raises the height to 2. Were it 11 cells wide
                    // on row 4, the key would differ and a new rectangle would start.
                    ++rects[above->second].height;
                    next[key] = above->second;
                } else {
                    next[key] = rects.size();
                    rects.push_back({column, row, end - column, 1, colour});
                }
            }
            column = end;
        }
        // Only this row's runs are carried on. A run that skips a row must start a new rectangle,
        // or the old one would grow over the wrong row.
        open = std::move(next);
    }
    return rects;
}

// The width is kept in cells because the length of text can't give it: one glyph may take several
// UTF-8 bytes, and an escape such as &amp; several characters.
struct Run {
    int column;  // 0-based
    int row;
    int colour;
    std::string text;  // UTF-8, escaped
    int cells;
};

// Runs of glyphs in one foreground; blanks between two glyphs of that colour belong to the
// run, blanks at its ends do not.
std::vector<Run> text_runs(const console::Screen& screen) {
    std::vector<Run> runs;
    for (int row = 0; row < kRows; ++row) {
        int column = 0;
        while (column < kColumns) {
            if (blank(screen.cell(row + 1, column + 1))) {
                ++column;
                continue;
            }
            const int colour = foreground_of(screen.cell(row + 1, column + 1));
            int last = column;  // the run's last glyph
            for (int next = column + 1; next < kColumns; ++next) {
                const Cell& cell = screen.cell(row + 1, next + 1);
                // A blank's own foreground is invisible, so it neither ends the run nor moves
                // last. With glyphs of one colour at columns 5 and 8, the run covers 4 cells; if
                // the second has another colour, the run is column 5 alone.
                if (blank(cell)) continue;
                if (foreground_of(cell) != colour) break;
                last = next;
            }
            Run run{column, row, colour, "", last - column + 1};
            for (int c = column; c <= last; ++c) {
                const Cell& cell = screen.cell(row + 1, c + 1);
                run.text += blank(cell) ? std::string(" ") : escaped(cell.byte);
            }
            runs.push_back(std::move(run));
            // Resumes after the last glyph, not where the scan stopped; the outer loop then skips
            // the trailing blanks.
            column = last + 1;
        }
    }
    return runs;
}

// The text baseline within a cell, for a font of kFontSize.
constexpr int kBaseline = 14;

// A scratch folder that is the current directory while it lives.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& examples) {
        previous_ = fs::current_path();
        // mkdtemp replaces the six X's in place, so it needs a writable string, which then holds
        // the real name.
        std::string pattern = (fs::temp_directory_path() / "zask-screens-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
        for (const auto& entry : fs::directory_iterator(examples))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ / entry.path().filename());
        fs::current_path(path_);
    }
    // Leaves the folder before deleting it. The error_code overloads are used because an exception
    // escaping a destructor would end the process.
    ~ScratchFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time and change the directory again.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    fs::path previous_;
    fs::path path_;
};

struct Scene {
    const char* file;
    const char* title;
    const char* program_name;
    std::function<void(console::Console&)> program;
    std::function<void(Keys&)> script;
};

// A fixed time of day, so that the random pick is the same on every run.
constexpr double kClock = 10 * 3600.0 + 17 * 60.0;

void zasktag(console::Console& con) { tagline::ZaskTag(con).run(); }
void zaskline(console::Console& con) { origin::ZaskLine(con).run(); }

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"zasktag-menu.svg", "zasktag: the option menu", "ZASKTAG", zasktag,
         // One empty poll lets the bar reach its full width.
         [](Keys& k) { k.keys({Keys::none}); }},
        {"zasktag-random.svg", "zasktag: a completely random tagline, waiting for Okay?", "ZASKTAG", zasktag,
         [](Keys& k) { k.keys({Keys::enter}); }},
        {"zasktag-list.svg", "zasktag: the first page of Show all taglines", "ZASKTAG", zasktag,
         [](Keys& k) { k.keys({Keys::up, Keys::enter}); }},
        {"zaskline-confirm.svg", "zaskline: the origin line, waiting for Okay?", "ZASKLINE", zaskline,
         [](Keys& k) {
             k.keys({Keys::up, Keys::enter});
             k.type("4");  // the origin text
             k.type("3");  // the address
         }},
        {"zaskcfg.svg", "zaskcfg: the three questions answered", "ZASKCFG", zaskcfg::run,
         [](Keys& k) {
             k.type("Sam Sample");
             k.type("yes");
             k.type("25");
         }},
    };
    return all;
}

}  // namespace

std::string to_svg(const console::Screen& screen, std::string_view title) {
    const std::vector<Rect> rects = background_rects(screen);
    const std::vector<Run> runs = text_runs(screen);
    // Colour 0 is put in beforehand: the full-size backdrop uses class b0, yet background_rects
    // never reports black.
    std::set<int> backgrounds{0}, foregrounds;
    for (const Rect& rect : rects) backgrounds.insert(rect.colour);
    for (const Run& run : runs) foregrounds.insert(run.colour);

    const std::string width = std::to_string(kColumns * kCellWidth);
    const std::string height = std::to_string(kRows * kCellHeight);
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height +
           "\" font-family=\"'DejaVu Sans Mono',Menlo,Consolas,monospace\" font-size=\"" +
           std::to_string(kFontSize) + "\" shape-rendering=\"crispEdges\" xml:space=\"preserve\">\n";
    out += "<title>";
    // Each byte is taken as code page 437, so a title should be plain ASCII to come out unchanged.
    for (const char c : title) out += escaped(static_cast<unsigned char>(c));
    out += "</title>\n<style>";
    for (const int colour : backgrounds) out += ".b" + std::to_string(colour) + "{fill:" + kPalette[colour] + "}";
    for (const int colour : foregrounds) out += ".f" + std::to_string(colour) + "{fill:" + kPalette[colour] + "}";
    out += "</style>\n";
    out += "<rect width=\"" + width + "\" height=\"" + height + "\" class=\"b0\"/>\n";
    // Column 10, row 3 gives x 90 and y 54; text in that same cell has its baseline at y 68.
    for (const Rect& rect : rects)
        out += "<rect x=\"" + std::to_string(rect.column * kCellWidth) + "\" y=\"" +
               std::to_string(rect.row * kCellHeight) + "\" width=\"" + std::to_string(rect.width * kCellWidth) +
               "\" height=\"" + std::to_string(rect.height * kCellHeight) + "\" class=\"b" +
               std::to_string(rect.colour) + "\"/>\n";
    // Each run is stretched to its cells, so the columns line up in any monospace font.
    for (const Run& run : runs)
        out += "<text x=\"" + std::to_string(run.column * kCellWidth) + "\" y=\"" +
               std::to_string(run.row * kCellHeight + kBaseline) + "\" textLength=\"" +
               std::to_string(run.cells * kCellWidth) + "\" class=\"f" + std::to_string(run.colour) + "\">" +
               run.text + "</text>\n";
    out += "</svg>\n";
    return out;
}

std::vector<Picture> render_all(const std::string& examples) {
    std::vector<Picture> pictures;
    for (const Scene& scene : scenes()) {
        // Declared first, so it is destroyed last, after the console and the keys, even when an
        // exception leaves the loop.
        ScratchFolder folder(examples);
        Keys keys(kClock);
        scene.script(keys);
        console::Console con(keys, scene.program_name, "");
        // Both exceptions count as a normal stop, like a plain return; others reach the caller.
        // The console lives outside the try block so its screen can still be read afterwards.
        try {
            scene.program(con);
        } catch (const console::ProgramEnd&) {
        } catch (const console::ScriptExhausted&) {
        }
        // Unused keys mean the program stopped early, so the picture would show the wrong screen.
        if (keys.keys_left() != 0)
            throw std::runtime_error(std::string(scene.file) + ": the program ended before its script did");
        pictures.push_back({scene.file, to_svg(con.screen(), scene.title)});
    }
    return pictures;
}

// ZASK_SOURCE_DIR has to be a string literal, as it is joined to the next one at compile time.
std::string examples_folder() { return ZASK_SOURCE_DIR "/examples"; }
std::string pictures_folder() { return ZASK_SOURCE_DIR "/docs/screens"; }

}  // namespace screens
