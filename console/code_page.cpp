#include "console/code_page.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"

namespace console {

namespace {

constexpr char32_t kNoCharacter = 0xFFFD;

// 437 as a table like the others, from the PC's own glyphs.
const CodePageTable& pc_table() {
    static const CodePageTable table = [] {
        CodePageTable t{437, {}, ""};
        for (std::size_t b = 0; b < 128; ++b)
            t.high[b] = static_cast<char16_t>(cp437_glyph(static_cast<unsigned char>(b + 0x80)));
        return t;
    }();
    return table;
}

const std::vector<CodePage>& pages() {
    static const std::vector<CodePage> all = [] {
        std::vector<CodePage> list;
        list.emplace_back(pc_table());
        for (const CodePageTable& table : other_code_page_tables()) list.emplace_back(table);
        std::sort(list.begin(), list.end(),
                  [](const CodePage& a, const CodePage& b) { return a.number() < b.number(); });
        return list;
    }();
    return all;
}

}  // namespace

CodePage::CodePage(const CodePageTable& table) : table_(&table) {
    for (std::size_t b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (b < 0x80)
            glyphs_[b] = cp437_glyph(byte);
        else
            glyphs_[b] = table.high[b - 0x80] != 0 ? table.high[b - 0x80] : kNoCharacter;
        utf8_[b] = utf8_of(glyphs_[b]);
        lower_[b] = byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + 32) : byte;
    }
    for (std::size_t i = 0; i + 1 < table.letter_pairs.size(); i += 2)
        lower_[static_cast<unsigned char>(table.letter_pairs[i])] =
            static_cast<unsigned char>(table.letter_pairs[i + 1]);
    for (std::size_t b = 0; b < 256; ++b) capital_[b] = static_cast<unsigned char>(b);
    for (std::size_t b = 0; b < 256; ++b)
        if (lower_[b] != b) capital_[lower_[b]] = static_cast<unsigned char>(b);
}

const CodePage& CodePage::pc() { return pages().front(); }

std::span<const CodePage> CodePage::all() { return pages(); }

const CodePage* CodePage::find(int number) {
    for (const CodePage& page : pages())
        if (page.number() == number) return &page;
    return nullptr;
}

const CodePage* CodePage::named(std::string_view name) {
    const auto prefixed = [&](std::string_view prefix) {
        if (name.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if ((name[i] | 0x20) != prefix[i]) return false;
        return true;
    };
    if (prefixed("cp"))
        name.remove_prefix(2);
    else if (prefixed("ibm"))
        name.remove_prefix(3);
    if (name.empty() || name.size() > 5 || name.front() == '0') return nullptr;
    int number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return nullptr;
        number = number * 10 + (c - '0');
    }
    return find(number);
}

std::optional<unsigned char> CodePage::byte_of(char32_t c) const {
    if (number() == 437) return cp437_from_unicode(c);
    if (c >= 0x20 && c <= 0x7E) return static_cast<unsigned char>(c);
    if (c == 0 || c > 0xFFFF) return std::nullopt;
    for (std::size_t b = 0; b < 128; ++b)
        if (table_->high[b] == c) return static_cast<unsigned char>(b + 0x80);
    return std::nullopt;
}

std::string CodePage::lower_case(std::string_view text) const {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
    return out;
}

std::string CodePage::to_utf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) out += utf8_[static_cast<unsigned char>(b)];
    return out;
}

std::u16string CodePage::to_utf16(std::string_view bytes) const {
    if (number() == 437) return cp437_to_utf16(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(glyphs_[byte]));
    }
    return out;
}

std::string CodePage::from_utf16(std::u16string_view text, char missing) const {
    if (number() == 437) return cp437_from_utf16(text, missing);
    return bytes_from_utf16(text, missing, [this](char32_t c) { return byte_of(c); });
}

const CodePage* chosen_code_page(const char* value, const CodePage& fallback) {
    if (value == nullptr || *value == '\0') return &fallback;
    return CodePage::named(value);
}

std::string code_page_list() {
    std::string list;
    for (const CodePage& page : pages()) {
        if (!list.empty()) list += ", ";
        list += std::to_string(page.number());
    }
    return list;
}

}  // namespace console
