// Names between code page 437 and the UTF-16 of the system's wide calls: each byte its
// glyph, and back; what has no byte becomes the mark for it.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace {

TEST(Utf16Names, EachByteIsItsGlyphAndComesBack) {
    // ASCII, the accented letters and lines of the upper half, and the control bytes, which no
    // file name takes, as the characters of the same number.
    EXPECT_EQ(console::cp437_to_utf16("t\x84gs.lin"), u"t\u00e4gs.lin");
    EXPECT_EQ(console::cp437_to_utf16("\xc4\x10\xaf"), std::u16string(u"\u2500") + u'\x10' + u"\u00bb");
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(console::cp437_from_utf16(console::cp437_to_utf16(byte), '?'), byte) << b;
    }
}

TEST(Utf16Names, WhatHasNoByteBecomesTheMark) {
    EXPECT_EQ(console::cp437_from_utf16(u"C:\\mail\\t\u00e4gs.lin", '?'), "C:\\mail\\t\x84gs.lin");
    EXPECT_EQ(console::cp437_from_utf16(u"\u20ac\u263a.lin", '?'), "??.lin");
    // A character beyond the basic plane, two halves, is one mark.
    EXPECT_EQ(console::cp437_from_utf16(u"a\U0001F600b", '?'), "a?b");
    // A half alone has no byte either.
    EXPECT_EQ(console::cp437_from_utf16(std::u16string{u'a', char16_t{0xDC00}, u'b'}, '?'), "a?b");
}

}  // namespace
