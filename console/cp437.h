// Code page 437: the glyph of every byte, and the way back from a typed character.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

char32_t cp437_glyph(unsigned char byte);
const std::string& cp437_utf8(unsigned char byte);
// The byte for a typed character (printable ASCII and 0x80-0xFF only), if it has one.
std::optional<unsigned char> cp437_from_unicode(char32_t c);
std::string cp437_to_utf8(std::string_view bytes);
// A file name or a text for the system's wide calls (Windows): printable ASCII as itself,
// bytes 128-255 as their glyphs, and the control bytes as the characters of the same number,
// which no file name takes.
std::u16string cp437_to_utf16(std::string_view bytes);
// The way back, for what the system hands over (a command line): each character as its byte;
// control characters as the bytes of the same number; `missing` for one without a byte.
std::string cp437_from_utf16(std::u16string_view text, char missing);

// The same for any code page, whose bytes `byte_of` gives.
std::string bytes_from_utf16(std::u16string_view text, char missing,
                             const std::function<std::optional<unsigned char>(char32_t)>& byte_of);

// The UTF-8 form of a character of the basic plane.
std::string utf8_of(char32_t c);

}  // namespace console
