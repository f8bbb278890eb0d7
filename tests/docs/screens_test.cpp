// The README's pictures: drawn again from the programs, they must equal the committed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "docs/screens.h"
#include "support.h"

namespace {

// The colours and the cursor are set first because put_glyph is given nothing but the byte. The
// cursor moves on by itself from one byte to the next.
void put(console::Screen& screen, int row, int column, int foreground, int background, std::string_view bytes) {
    screen.set_colours(foreground, background);
    screen.place_cursor(row, column);
    for (const char c : bytes) screen.put_glyph(static_cast<unsigned char>(c));
}

TEST(ScreensSvg, MergesRunsEscapesTextAndUsesThePalette) {
    console::Screen screen;
    put(screen, 1, 1, 14, 1, "A&B");
    put(screen, 1, 5, 30, 0, "<x>");  // blinking yellow is drawn as plain yellow
    put(screen, 1, 10, 12, 9, "Z");   // background 9 shows as blue
    put(screen, 2, 1, 7, 1, "   ");   // continues the blue block of row 1
    // The length is passed because the text holds a NUL byte, where a plain literal would end.
    put(screen, 3, 2, 9, 0, std::string("\xC4\x10\x00\xFF.", 5));
    // A cell is 9 by 18 units, from 720 by 450 for 80 columns and 25 rows. The blue block is 3
    // cells wide and 2 rows high, so one rectangle of 27 by 36 covers it. The texts in columns 1
    // to 3 and 5 to 7 join over the blank between them, as both are drawn in colour 14: 7 cells
    // give a length of 63.
    EXPECT_EQ(screens::to_svg(screen, "a <test>"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"450\" viewBox=\"0 0 720 450\" "
              "font-family=\"'DejaVu Sans Mono',Menlo,Consolas,monospace\" font-size=\"15\" "
              "shape-rendering=\"crispEdges\" xml:space=\"preserve\">\n"
              "<title>a &lt;test&gt;</title>\n"
              "<style>.b0{fill:#000000}.b1{fill:#0000aa}.f9{fill:#5555ff}.f12{fill:#ff5555}.f14{fill:#ffff55}</style>\n"
              "<rect width=\"720\" height=\"450\" class=\"b0\"/>\n"
              "<rect x=\"0\" y=\"0\" width=\"27\" height=\"36\" class=\"b1\"/>\n"
              "<rect x=\"81\" y=\"0\" width=\"9\" height=\"18\" class=\"b1\"/>\n"
              "<text x=\"0\" y=\"14\" textLength=\"63\" class=\"f14\">A&amp;B &lt;x&gt;</text>\n"
              "<text x=\"81\" y=\"14\" textLength=\"9\" class=\"f12\">Z</text>\n"
              "<text x=\"9\" y=\"50\" textLength=\"45\" class=\"f9\">\xE2\x94\x80\xE2\x96\xBA  .</text>\n"
              "</svg>\n");
}

TEST(ScreensSvg, CommittedPicturesAreWhatTheProgramsShowNow) {
    const auto pictures = screens::render_all(screens::examples_folder());
    // Adding or dropping a picture means changing this count as well. Stopping here keeps a short
    // list from being compared further.
    ASSERT_EQ(pictures.size(), 5u);
    std::set<std::string> expected;
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.file + " differs from the programs' screen; run make screens");
        // Collected while comparing, so that the folder can be checked in the other direction
        // afterwards.
        expected.insert(picture.file);
        EXPECT_EQ(testing_support::read_file(screens::pictures_folder() + "/" + picture.file), picture.svg);
    }
    // A picture left over from a screen that is no longer drawn is stale too.
    std::set<std::string> committed;
    // Other kinds of files may lie in the folder without failing the test.
    for (const auto& entry : std::filesystem::directory_iterator(screens::pictures_folder()))
        if (entry.path().extension() == ".svg") committed.insert(entry.path().filename().string());
    EXPECT_EQ(committed, expected);
}

}  // namespace
