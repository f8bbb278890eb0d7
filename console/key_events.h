// The keys of a Windows console, from its key events to PC keys. The event is a plain
// value here, so the mapping is the same code wherever it is tested.
#pragma once

#include <cstdint>
#include <vector>

#include "console/backend.h"

namespace console {

// One key event as the console reports it.
struct KeyEvent {
    std::uint16_t virtual_key = 0;
    char16_t character = 0;          // a UTF-16 code unit; 0 for a key that types nothing
    std::uint32_t control_keys = 0;  // the console's control key state
    bool key_down = true;
    std::uint16_t repeat = 1;  // a held key reports its repeats in one event
};

// The console's own numbers for the keys and states the mapping looks at.
namespace virtual_key {
inline constexpr std::uint16_t cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t back = 0x08;
inline constexpr std::uint16_t tab = 0x09;
inline constexpr std::uint16_t clear = 0x0C;  // 5 on the number pad without Num Lock
inline constexpr std::uint16_t enter = 0x0D;
inline constexpr std::uint16_t shift = 0x10;
inline constexpr std::uint16_t control = 0x11;
inline constexpr std::uint16_t menu = 0x12;  // Alt
inline constexpr std::uint16_t pause = 0x13;
inline constexpr std::uint16_t capital = 0x14;  // Caps Lock
inline constexpr std::uint16_t escape = 0x1B;
inline constexpr std::uint16_t page_up = 0x21;
inline constexpr std::uint16_t page_down = 0x22;
inline constexpr std::uint16_t end = 0x23;
inline constexpr std::uint16_t home = 0x24;
inline constexpr std::uint16_t left = 0x25;
inline constexpr std::uint16_t up = 0x26;
inline constexpr std::uint16_t right = 0x27;
inline constexpr std::uint16_t down = 0x28;
inline constexpr std::uint16_t insert = 0x2D;
inline constexpr std::uint16_t del = 0x2E;
inline constexpr std::uint16_t left_windows = 0x5B;
inline constexpr std::uint16_t right_windows = 0x5C;
inline constexpr std::uint16_t numpad0 = 0x60;  // numpad1-numpad9 follow one by one
inline constexpr std::uint16_t numpad9 = 0x69;
inline constexpr std::uint16_t f1 = 0x70;  // F2-F12 follow one by one
inline constexpr std::uint16_t f10 = 0x79;
inline constexpr std::uint16_t f11 = 0x7A;
inline constexpr std::uint16_t f12 = 0x7B;
inline constexpr std::uint16_t num_lock = 0x90;
inline constexpr std::uint16_t scroll = 0x91;      // Scroll Lock
inline constexpr std::uint16_t left_shift = 0xA0;  // the left and right Shift, Ctrl and Alt follow
inline constexpr std::uint16_t right_menu = 0xA5;
inline constexpr std::uint16_t process_key = 0xE5;  // a key the input method takes
}  // namespace virtual_key

namespace control_key {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t enhanced = 0x0100;
}  // namespace control_key

// The PC keys an event stands for, the same codes the terminal's keys give: one per
// repeat, none for a release or a modifier or lock key alone. A key without a character
// that has no code of its own (5 on the number pad, F13, Alt with a letter) is the unknown
// key, as a terminal's sequence that names no key is. A typed character comes as its byte
// in the code page, one without a byte there as an unmappable key.
std::vector<Key> keys_of_event(const KeyEvent& event, const CodePage& page = CodePage::pc());

}  // namespace console
