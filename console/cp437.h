// Code page 437: the glyph of every byte, and the way back from a typed character.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace console {

char32_t cp437_glyph(unsigned char byte);
const std::string& cp437_utf8(unsigned char byte);
// The byte for a typed character (printable ASCII and 0x80-0xFF only), if it has one.
std::optional<unsigned char> cp437_from_unicode(char32_t c);
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace console
