#include "console/posix/terminfo.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace console {

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;  // the same layout, with numbers of 32 bits
constexpr std::size_t kHeaderBytes = 12;
constexpr int kCursorAddress = 10;    // cup, in the fixed order of the string capabilities
constexpr int kBackgroundErase = 28;  // bce, in the fixed order of the booleans
// Compiled entries stay far below this; a longer file is no entry.
constexpr std::size_t kMaxEntryBytes = 65536;

// The header's numbers are 16-bit, little-endian, signed.
int short_at(std::string_view bytes, std::size_t at) {
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

std::string cannot_place_cursor(const std::string& name) {
    return "the terminal TERM=" + name + " cannot place the cursor, which the screen needs";
}

std::optional<std::string> read_entry(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes(kMaxEntryBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// The entry of the terminal `name` that counts: the first one found.
std::optional<std::string> find_entry(const std::string& name, const std::vector<std::string>& folders) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    // An entry lives under its first letter, or under that letter's code in hex.
    static constexpr char kHex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name[0]);
    const std::array<std::string, 2> letters = {std::string(1, name[0]),
                                                std::string{kHex[first >> 4], kHex[first & 15]}};
    for (const auto& folder : folders)
        for (const auto& letter : letters)
            if (auto entry = read_entry(folder + "/" + letter + "/" + name); entry && !entry->empty()) return entry;
    return std::nullopt;
}

}  // namespace

std::optional<bool> entry_has_background_erase(std::string_view entry) {
    if (!entry_has_cursor_address(entry).has_value()) return std::nullopt;  // no entry
    const int names = short_at(entry, 2);
    const int booleans = short_at(entry, 4);
    if (booleans <= kBackgroundErase) return false;
    return entry[kHeaderBytes + static_cast<std::size_t>(names) + kBackgroundErase] == 1;
}

std::optional<bool> entry_has_cursor_address(std::string_view entry) {
    if (entry.size() < kHeaderBytes || entry.size() > kMaxEntryBytes) return std::nullopt;
    const int magic = short_at(entry, 0);
    if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
    const int names = short_at(entry, 2);
    const int booleans = short_at(entry, 4);
    const int numbers = short_at(entry, 6);
    const int strings = short_at(entry, 8);
    const int table = short_at(entry, 10);
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return std::nullopt;
    std::size_t offsets = kHeaderBytes + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    offsets += offsets % 2;  // the numbers start on an even byte
    offsets += static_cast<std::size_t>(numbers) * (magic == kWideMagic ? 4 : 2);
    if (offsets + static_cast<std::size_t>(strings) * 2 + static_cast<std::size_t>(table) > entry.size())
        return std::nullopt;
    if (strings <= kCursorAddress) return false;
    // -1 is an absent capability, -2 a cancelled one.
    const int offset = short_at(entry, offsets + 2 * kCursorAddress);
    return offset >= 0 && offset < table;
}

std::vector<std::string> terminfo_folders(const std::function<const char*(const char*)>& env) {
    std::vector<std::string> folders;
    if (const char* terminfo = env("TERMINFO"); terminfo != nullptr && *terminfo != '\0')
        folders.emplace_back(terminfo);
    if (const char* home = env("HOME"); home != nullptr && *home != '\0')
        folders.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = env("TERMINFO_DIRS"); dirs != nullptr) {
        std::string_view rest = dirs;
        for (;;) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            folders.emplace_back(folder.empty() ? std::string_view("/usr/share/terminfo") : folder);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) folders.emplace_back(system);
    return folders;
}

std::string terminal_refusal(const char* term, const std::vector<std::string>& folders) {
    if (term == nullptr || *term == '\0')
        return "TERM is not set; the screen needs a terminal that can place the cursor";
    const std::string name = term;
    if (name == "dumb" || name == "unknown") return cannot_place_cursor(name);
    // The first entry found is the one that counts.
    const auto entry = find_entry(name, folders);
    if (!entry) return {};
    const auto cursor = entry_has_cursor_address(*entry);
    return cursor.has_value() && !*cursor ? cannot_place_cursor(name) : std::string();
}

bool terminal_erases_in_colour(const char* term, const std::vector<std::string>& folders) {
    if (term == nullptr) return true;
    const auto entry = find_entry(term, folders);
    if (!entry) return true;
    return entry_has_background_erase(*entry).value_or(true);
}

}  // namespace console
