// The code page tables against the system's converters (glibc's iconv): all 256 bytes of
// each, and the letter pairs against the system's own small letters. Then the terminal
// writer, which sends each cell as its character in UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <string>

#include "console/code_page.h"
#include "console/console.h"
#include "console/headless.h"
#include "console/posix/terminal.h"

namespace {

using console::CodePage;

// The character iconv makes of one byte, 0 when it makes none.
char32_t converted(iconv_t cd, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* from = in;
    char* to = out;
    std::size_t left = 1;
    std::size_t room = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || room != sizeof out - 4) return 0;
    char32_t c = 0;
    for (int i = 0; i < 4; ++i) c = (c << 8) | static_cast<unsigned char>(out[i]);
    return c;
}

TEST(CodePageTables, AgreeWithTheSystemsConverterForEveryByte) {
    for (const CodePage& cp : CodePage::all()) {
        const std::string name = "CP" + std::to_string(cp.number());
        const iconv_t cd = iconv_open("UTF-32BE", name.c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const char32_t system = converted(cd, byte);
            if (b < 0x20 || b == 0x7F) {
                // The PC's own glyphs, as the converter has them for 437.
                EXPECT_EQ(system, static_cast<char32_t>(b)) << name << " " << b;
                EXPECT_EQ(cp.glyph(byte), console::cp437_glyph(byte)) << name << " " << b;
            } else if (system == 0) {
                EXPECT_FALSE(cp.has(byte)) << name << " " << b;
                EXPECT_EQ(cp.glyph(byte), U'\uFFFD') << name << " " << b;
            } else {
                EXPECT_EQ(cp.glyph(byte), system) << name << " " << b;
            }
        }
        iconv_close(cd);
    }
}

TEST(CodePageTables, LetterPairsAreTheSystemsSmallLetters) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (const CodePage& cp : CodePage::all()) {
        int pairs = 0;
        for (int b = 0x80; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            if (!cp.has(byte)) continue;
            const auto c = static_cast<wint_t>(cp.glyph(byte));
            const auto small = std::towlower(c);
            const unsigned char lowered = cp.lowered(byte);
            if (cp.number() == 437) {
                EXPECT_EQ(lowered, byte) << b;  // as always: A-Z alone
                continue;
            }
            // A capital whose small letter the code page has (and which is its capital again).
            const auto small_byte = cp.byte_of(static_cast<char32_t>(small));
            const bool pair = small != c && small_byte && *small_byte >= 0x80 && std::towupper(small) == c;
            EXPECT_EQ(lowered, pair ? *small_byte : byte) << cp.number() << " " << b;
            pairs += pair ? 1 : 0;
        }
        if (cp.number() == 866) {
            EXPECT_EQ(pairs, 36);  // А-Я, Ё, Є, Ї, Ў
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(CodePageTerminal, CellsGoOutAsTheCodePagesCharactersAndMarksAsThePcs) {
    console::HeadlessBackend backend;
    backend.set_code_page(*CodePage::find(866));
    console::Console con(backend, "TEST", "");
    con.print_mark("\xC4\x10\xAF");
    con.print_text("\x8A\xAE\xE2\xAF");
    console::ScreenWriter writer;
    const std::string out = writer.render(con.screen());
    EXPECT_NE(out.find("\u2500\u25BA\u00BB\u041A\u043E\u0442\u043F"), std::string::npos);
}

}  // namespace
