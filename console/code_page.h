// The code page of the emulated PC: which character each byte from 128 to 255 shows, which
// byte a typed character is, and which capital and small letters the case-blind search
// takes as one. Bytes 0 to 127 are the same in every code page: ASCII, with the PC's own
// glyphs for the control bytes and 127.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

// One code page as data: its number, the characters of bytes 128-255 (0 for a byte the
// code page leaves without one), and its pairs of letters, each a capital byte followed by
// its small byte.
struct CodePageTable {
    int number;
    std::array<char16_t, 128> high;
    std::string_view letter_pairs;
};

// The tables of every code page but 437, whose glyphs are those of cp437.h.
std::span<const CodePageTable> other_code_page_tables();

class CodePage {
public:
    // 437, the PC's own, which every program uses unless the user chooses another.
    static const CodePage& pc();
    // The code page of that number, if there is a table of it.
    static const CodePage* find(int number);
    // What the user names in ZASK_CODEPAGE: the number alone ("866"), or with CP or IBM in
    // front of it in either case.
    static const CodePage* named(std::string_view name);
    // Every code page there is a table of, by number.
    static std::span<const CodePage> all();

    int number() const { return table_->number; }
    // The character a byte shows (U+FFFD for one the code page has none for).
    char32_t glyph(unsigned char byte) const { return glyphs_[byte]; }
    const std::string& utf8(unsigned char byte) const { return utf8_[byte]; }
    // Whether the code page has a character for the byte.
    bool has(unsigned char byte) const { return byte < 0x80 || table_->high[byte - 0x80] != 0; }
    // The byte for a typed character (printable ASCII and 0x80-0xFF only), if it has one.
    std::optional<unsigned char> byte_of(char32_t c) const;
    // The byte in small letters: A-Z, and the code page's own capitals (none in 437).
    unsigned char lowered(unsigned char byte) const { return lower_[byte]; }
    const std::array<unsigned char, 256>& lower_table() const { return lower_; }
    // The capital whose small letter the byte is; the byte itself for any other byte.
    unsigned char capital(unsigned char byte) const { return capital_[byte]; }
    std::string lower_case(std::string_view text) const;
    // Each byte as its character in UTF-8 (U+FFFD for a byte without one).
    std::string to_utf8(std::string_view bytes) const;
    // A name for the system's wide calls (Windows) and back: see cp437_to_utf16.
    std::u16string to_utf16(std::string_view bytes) const;
    std::string from_utf16(std::u16string_view text, char missing) const;

    explicit CodePage(const CodePageTable& table);

private:
    const CodePageTable* table_;
    std::array<char32_t, 256> glyphs_{};
    std::array<std::string, 256> utf8_{};
    std::array<unsigned char, 256> lower_{};
    std::array<unsigned char, 256> capital_{};
};

// The code page ZASK_CODEPAGE names (`value`, or nullptr when it is not set); `fallback` when
// it is not set or empty. nullptr for a value that names no code page there is a table of.
const CodePage* chosen_code_page(const char* value, const CodePage& fallback);
// The values ZASK_CODEPAGE takes, for --help and the messages: "437, 737, ... 1125".
std::string code_page_list();

}  // namespace console
