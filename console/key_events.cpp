#include "console/key_events.h"

#include <optional>
#include <string>

#include "console/pc_keys.h"

namespace console {

namespace {

std::string extended(char scan) { return std::string{'\0', scan}; }

const Key kUnmappable{"?", true};

// A typed character. Control characters come as the bytes a terminal sends for them.
std::optional<Key> character_key(char16_t c, const CodePage& page) {
    if (c >= 0xD800 && c <= 0xDBFF) return kUnmappable;   // the first half of a pair: no byte has it
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;  // the second half: one refusal is enough
    switch (c) {
    case 0x00: return std::nullopt;  // a lone NUL would read as the start of an extended key
    case 0x0A:
    case 0x0D: return Key{"\r"};  // Ctrl+Enter and Ctrl+J are Enter too
    case 0x08:
    case 0x7F: return Key{"\b"};
    default: break;
    }
    if (c < 0x20) return Key{std::string(1, static_cast<char>(c))};
    if (const auto byte = page.byte_of(c)) return Key{std::string(1, static_cast<char>(*byte))};
    return kUnmappable;
}

namespace vk = virtual_key;

// Keys that only change what other keys do, or that an input method takes: alone they are
// no key at all.
bool modifier_or_lock(std::uint16_t key) {
    return key == vk::shift || key == vk::control || key == vk::menu || key == vk::capital || key == vk::num_lock ||
           key == vk::scroll || key == vk::left_windows || key == vk::right_windows ||
           (key >= vk::left_shift && key <= vk::right_menu) || key == vk::process_key;
}

// The keys of the number pad, with Num Lock on or off: with Alt held they compose a
// character, which comes when Alt is let go.
bool number_pad(const KeyEvent& event) {
    if (event.virtual_key >= vk::numpad0 && event.virtual_key <= vk::numpad9) return true;
    if ((event.control_keys & control_key::enhanced) != 0) return false;  // the keys beside it
    switch (event.virtual_key) {
    case vk::insert:
    case vk::end:
    case vk::down:
    case vk::page_down:
    case vk::left:
    case vk::clear:
    case vk::right:
    case vk::home:
    case vk::up:
    case vk::page_up: return true;
    default: return false;
    }
}

const Key kUnknown{keys::unknown};

std::optional<Key> key_of(const KeyEvent& event, const CodePage& page) {
    const bool alt = (event.control_keys & (control_key::left_alt | control_key::right_alt)) != 0;
    const bool ctrl = (event.control_keys & (control_key::left_ctrl | control_key::right_ctrl)) != 0;
    if (!event.key_down) {
        // A character composed on the number pad with Alt held comes with the release of Alt.
        if (event.virtual_key == vk::menu && event.character != 0) return character_key(event.character, page);
        return std::nullopt;
    }
    if (modifier_or_lock(event.virtual_key)) return std::nullopt;
    // Alt with a key is no typed text: a key of its own, as on a PC, that the programs do
    // not know; the keys of an Alt+number pad code give nothing but their character. AltGr
    // reports Ctrl+Alt and types its character.
    if (alt && !ctrl) return number_pad(event) ? std::nullopt : std::optional<Key>(kUnknown);
    switch (event.virtual_key) {
    case vk::up: return Key{extended('H')};
    case vk::down: return Key{extended('P')};
    case vk::left: return Key{extended('K')};
    case vk::right: return Key{extended('M')};
    case vk::home: return Key{extended('G')};
    case vk::end: return Key{extended('O')};
    case vk::page_up: return Key{extended('I')};
    case vk::page_down: return Key{extended('Q')};
    case vk::insert: return Key{extended('R')};
    case vk::del: return Key{extended('S')};
    case vk::escape: return Key{"\x1b"};
    case vk::tab:
        if ((event.control_keys & control_key::shift) != 0) return Key{extended('\x0F')};
        break;
    case vk::cancel: return std::nullopt;  // Ctrl+Break reaches the control handler instead
    case vk::f11: return Key{keys::f11};
    case vk::f12: return Key{keys::f12};
    default: break;
    }
    if (event.virtual_key >= vk::f1 && event.virtual_key <= vk::f10)
        return Key{extended(static_cast<char>(';' + (event.virtual_key - vk::f1)))};
    if (event.character != 0) return character_key(event.character, page);
    return kUnknown;  // a key without a code of its own
}

}  // namespace

std::vector<Key> keys_of_event(const KeyEvent& event, const CodePage& page) {
    const auto key = key_of(event, page);
    if (!key) return {};
    const std::size_t count = event.repeat > 0 ? event.repeat : 1;
    return std::vector<Key>(count, *key);
}

}  // namespace console
