// The code pages of the emulated PC: how ZASK_CODEPAGE names them, the letters the search
// takes as one, typed characters as bytes, and the programs' marks, which look the same in
// every code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cell_writer.h"
#include "console/code_page.h"
#include "console/console.h"
#include "console/headless.h"
#include "console/key_events.h"
#include "console/keys.h"

namespace {

using console::CodePage;

const CodePage& page(int number) {
    const CodePage* found = CodePage::find(number);
    EXPECT_NE(found, nullptr) << number;
    return found != nullptr ? *found : CodePage::pc();
}

TEST(CodePageSetting, NamesTheCodePagesThereAreTablesOf) {
    for (const int number : {437, 850, 852, 857, 860, 861, 863, 865, 866}) EXPECT_NE(CodePage::find(number), nullptr) << number;
    struct Case {
        const char* value;
        int number;  // 0: names none
    };
    for (const Case& c : std::vector<Case>{{"866", 866}, {"cp866", 866}, {"CP850", 850}, {"IBM852", 852}, {"ibm437", 437},
                                           {"1125", 1125}, {"999", 0}, {"0866", 0}, {"866 ", 0}, {" 866", 0},
                                           {"koi8-r", 0}, {"utf-8", 0}, {"cp", 0}, {"8666666", 0}, {"-866", 0}}) {
        const CodePage* named = console::chosen_code_page(c.value, CodePage::pc());
        if (c.number == 0)
            EXPECT_EQ(named, nullptr) << c.value;
        else
            EXPECT_TRUE(named != nullptr && named->number() == c.number) << c.value;
    }
    // Not set, or set to nothing: the default.
    EXPECT_EQ(console::chosen_code_page(nullptr, page(866)), &page(866));
    EXPECT_EQ(console::chosen_code_page("", CodePage::pc()), &CodePage::pc());
    EXPECT_EQ(console::code_page_list(), "437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869, 1125");
}

TEST(CodePageGlyphs, TheLowHalfIsThePcsOwnInEveryCodePage) {
    for (const CodePage& cp : CodePage::all())
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(cp.glyph(static_cast<unsigned char>(b)), console::cp437_glyph(static_cast<unsigned char>(b)))
                << cp.number() << " " << b;
    EXPECT_EQ(page(866).glyph(0x8A), U'\u041A');  // К
    EXPECT_EQ(page(866).glyph(0xAF), U'\u043F');  // п, where 437 has »
    EXPECT_EQ(page(850).glyph(0x82), U'\u00E9');  // é
    EXPECT_EQ(page(857).glyph(0xD5), U'\uFFFD');  // a byte 857 has no character for
    EXPECT_EQ(page(866).utf8(0x8A), "\xD0\x9A");
}

// Every character a code page has is a byte that a typed character comes back as.
TEST(CodePageKeys, EachCharacterIsItsByte) {
    for (const CodePage& cp : CodePage::all()) {
        for (int b = 0x20; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            if (b == 0x7F || !cp.has(byte)) continue;
            EXPECT_EQ(cp.byte_of(cp.glyph(byte)), byte) << cp.number() << " " << b;
            const std::string one(1, static_cast<char>(byte));
            EXPECT_EQ(cp.from_utf16(cp.to_utf16(one), '?'), one) << cp.number() << " " << b;
        }
    }
    EXPECT_EQ(page(866).byte_of(U'\u0451'), 0xF1);         // ё
    EXPECT_EQ(page(866).byte_of(U'\u00E9'), std::nullopt);  // é: 866 has none
    EXPECT_EQ(page(866).byte_of(U'\uFFFD'), std::nullopt);
    EXPECT_EQ(page(857).byte_of(U'\uFFFD'), std::nullopt);
    EXPECT_EQ(page(850).from_utf16(u"t\u00e9.lin \u041a", '?'), "t\x82.lin ?");
}

TEST(CodePageKeys, TypedUtf8ArrivesAsTheCodePagesByteOrIsRefused) {
    struct Case {
        int number;
        std::string typed;
        std::vector<std::string> keys;  // "!" for a refused character
    };
    for (const Case& c : std::vector<Case>{
             {866, "\xD0\xBA\xD0\xBE\xD1\x82", {"\xAA", "\xAE", "\xE2"}},  // кот
             {866, "\xD0\x81\xC3\xA9x", {"\xF0", "!", "x"}},               // Ё, é (none), x
             {850, "\xC3\xA9\xC3\x89", {"\x82", "\x90"}},                  // é É
             {437, "\xC3\xA9\xD0\xBA", {"\x82", "!"}},                     // é, к (none)
         }) {
        console::KeyDecoder decoder(page(c.number));
        decoder.feed(c.typed);
        std::vector<std::string> keys;
        while (auto key = decoder.next()) keys.push_back(key->unmappable ? "!" : key->code);
        EXPECT_EQ(keys, c.keys) << c.number << " " << c.typed;
    }
}

TEST(CodePageKeys, ConsoleCharactersArriveAsTheCodePagesByteOrAreRefused) {
    const auto keys = [](char16_t c, const CodePage& cp) {
        return console::keys_of_event(console::KeyEvent{0x41, c, 0, true, 1}, cp);
    };
    EXPECT_EQ(keys(u'\u043A', page(866)), (std::vector<console::Key>{{"\xAA"}}));
    EXPECT_EQ(keys(u'\u043A', CodePage::pc()), (std::vector<console::Key>{{"?", true}}));
    EXPECT_EQ(keys(u'\u00E9', page(866)), (std::vector<console::Key>{{"?", true}}));
    EXPECT_EQ(keys(u'\u00E9', page(850)), (std::vector<console::Key>{{"\x82"}}));
}

// With 437 only A-Z; with another code page its own capitals too, nothing else.
TEST(CodePageFold, TakesTheCodePagesOwnLettersAsOne) {
    EXPECT_EQ(CodePage::pc().lower_case("ABC \x80\x8E\x90\x9A xyz"), "abc \x80\x8E\x90\x9A xyz");
    // КОТ Кот Ё Є П.
    EXPECT_EQ(page(866).lower_case("\x8A\x8E\x92 \x8A\xAE\xE2 \xF0 \xF2 \x8F"), "\xAA\xAE\xE2 \xAA\xAE\xE2 \xF1 \xF3 \xAF");
    // Box drawings and small letters stay.
    EXPECT_EQ(page(866).lower_case("\xB3\xC4\xAA\xE0"), "\xB3\xC4\xAA\xE0");
    // É Ä Ö Ü Ç Ñ; ß has no capital.
    EXPECT_EQ(page(850).lower_case("\x90\x8E\x99\x9A\x80\xA5\xE1"), "\x82\x84\x94\x81\x87\xA4\xE1");
    for (const CodePage& cp : CodePage::all())
        for (int b = 0; b < 256; ++b) {
            const unsigned char small = cp.lowered(static_cast<unsigned char>(b));
            // A small letter stays as it is, and two bytes at most are one letter.
            EXPECT_EQ(cp.lowered(small), small) << cp.number() << " " << b;
            if (b < 0x80) {
                EXPECT_EQ(small, b >= 'A' && b <= 'Z' ? b + 32 : b) << cp.number() << " " << b;
            }
        }
}

TEST(CodePageScreen, TheMarksShowAsThePcsGlyphsInEveryCodePage) {
    for (const int number : {437, 850, 865, 866}) {
        console::HeadlessBackend backend;
        backend.set_code_page(page(number));
        console::Console con(backend, "TEST", "");
        con.print_mark(" \xC4\x10 \xAF");
        con.print_text("\xAF\x8A");
        const console::Screen& screen = con.screen();
        EXPECT_EQ(screen.row_text(1).substr(0, 7), " \xC4\x10 \xAF\xAF\x8A") << number;
        const std::u32string marks = {screen.glyph(screen.cell(1, 2)), screen.glyph(screen.cell(1, 3)), screen.glyph(screen.cell(1, 5))};
        EXPECT_EQ(marks, U"\u2500\u25BA\u00BB") << number;
        EXPECT_EQ(screen.glyph(screen.cell(1, 6)), page(number).glyph(0xAF)) << number;
        EXPECT_EQ(screen.utf8(screen.cell(1, 7)), page(number).utf8(0x8A)) << number;
        EXPECT_EQ(console::console_cell(screen.cell(1, 5), screen.code_page()).character, u'\u00BB') << number;
        EXPECT_EQ(console::console_cell(screen.cell(1, 7), screen.code_page()).character,
                  static_cast<char16_t>(page(number).glyph(0x8A)))
            << number;
    }
    EXPECT_EQ(page(866).glyph(0x8A), U'\u041A');
}

}  // namespace
