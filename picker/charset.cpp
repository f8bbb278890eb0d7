#include "picker/charset.h"

#include <optional>

namespace picker {

namespace {

enum class Kind { same, utf8, latin1, code_page };

bool same_name(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
        if (c != wanted[i]) return false;
    }
    return true;
}

// The name of the first CHRS kludge among the kludge lines the message begins with.
std::optional<std::string_view> chrs_name(std::string_view start) {
    constexpr std::string_view kChrs =
        "\x01"
        "CHRS:";
    while (start.starts_with('\x01')) {
        const std::size_t end = start.find_first_of("\r\n");
        const std::string_view line = start.substr(0, end);
        if (line.size() >= kChrs.size() && same_name(line.substr(0, kChrs.size()), kChrs)) {
            std::string_view rest = line.substr(kChrs.size());
            const std::size_t first = rest.find_first_not_of(' ');
            if (first == std::string_view::npos) return std::nullopt;
            rest.remove_prefix(first);
            return rest.substr(0, rest.find(' '));
        }
        if (end == std::string_view::npos) break;
        start.remove_prefix(end + 1);
        if (start.starts_with('\n')) start.remove_prefix(1);
    }
    return std::nullopt;
}

std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return out;
}

}  // namespace

LineCharset LineCharset::of_message(std::string_view start, const console::CodePage& page) {
    const auto name = chrs_name(start);
    if (!name) return {};
    Kind kind = Kind::same;
    const console::CodePage* target = nullptr;
    if (same_name(*name, "UTF-8") || same_name(*name, "UTF8")) {
        kind = Kind::utf8;
    } else if (same_name(*name, "LATIN-1") || same_name(*name, "LATIN1") || same_name(*name, "ISO-8859-1")) {
        kind = Kind::latin1;
    } else if (!same_name(*name, "IBMPC") && (name->starts_with("CP") || name->starts_with("cp") ||
                                              name->starts_with("IBM") || name->starts_with("ibm"))) {
        target = console::CodePage::named(*name);
        if (target != nullptr && target != &page) kind = Kind::code_page;
    }
    if (kind == Kind::same) return {};
    LineCharset charset;
    charset.converts_ = true;
    for (std::size_t b = 0; b < 128; ++b) {
        const auto byte = static_cast<unsigned char>(b + 0x80);
        const char32_t c = page.has(byte) ? page.glyph(byte) : 0;
        if (c != 0 && kind == Kind::utf8) {
            charset.high_[b] = utf8_of(c);
            continue;
        }
        unsigned char there = '?';  // a character without an equivalent
        if (c != 0 && kind == Kind::latin1 && c >= 0xA0 && c <= 0xFF) there = static_cast<unsigned char>(c);
        if (c != 0 && kind == Kind::code_page) {
            const auto in_target = target->byte_of(c);
            if (in_target && *in_target >= 0x80) there = *in_target;
        }
        charset.high_[b].assign(1, static_cast<char>(there));
    }
    return charset;
}

std::string LineCharset::convert(std::string_view line) const {
    if (!converts_) return std::string(line);
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out.push_back(c);
        else
            out += high_[byte - 0x80];
    }
    return out;
}

}  // namespace picker
