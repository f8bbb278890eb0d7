// The keys as poll_key and the prompts see them: a key with a character is that byte; a key
// without one is NUL followed by the PC keyboard's scan code for it.
#pragma once

#include <string>

namespace console {

enum class ScanCode : unsigned char {
    shift_tab = 0x0F,
    f1 = 0x3B,  // F1 to F10 follow one another
    f10 = 0x44,
    home = 0x47,
    up = 0x48,
    page_up = 0x49,
    left = 0x4B,
    right = 0x4D,
    end = 0x4F,
    down = 0x50,
    page_down = 0x51,
    insert = 0x52,
    del = 0x53,
    f11 = 0x85,  // F11 and F12 follow one another, apart from F1 to F10
    f12 = 0x86,
    // A whole key sequence from the terminal that names none of the keys above (the keypad's
    // 5, a key with a modifier that only some terminal sends): one key that ends a wait for
    // any key and does nothing anywhere else. No key of a PC keyboard has this code.
    unknown = 0xFF,
};

inline std::string extended_key(ScanCode scan) { return std::string{'\0', static_cast<char>(scan)}; }

// F1 to F12, n from 1.
inline std::string function_key(int n) {
    if (n >= 11) return extended_key(static_cast<ScanCode>(static_cast<int>(ScanCode::f11) + n - 11));
    return extended_key(static_cast<ScanCode>(static_cast<int>(ScanCode::f1) + n - 1));
}

// The scan code of an extended key (NUL + scan code); false for any other key.
inline bool scan_code_of(const std::string& key, ScanCode& scan) {
    if (key.size() != 2 || key[0] != '\0') return false;
    scan = static_cast<ScanCode>(static_cast<unsigned char>(key[1]));
    return true;
}

namespace keys {

inline const std::string up = extended_key(ScanCode::up);
inline const std::string down = extended_key(ScanCode::down);
inline const std::string left = extended_key(ScanCode::left);
inline const std::string right = extended_key(ScanCode::right);
inline const std::string home = extended_key(ScanCode::home);
inline const std::string end = extended_key(ScanCode::end);
inline const std::string page_up = extended_key(ScanCode::page_up);
inline const std::string page_down = extended_key(ScanCode::page_down);
inline const std::string insert = extended_key(ScanCode::insert);
inline const std::string del = extended_key(ScanCode::del);
inline const std::string shift_tab = extended_key(ScanCode::shift_tab);
inline const std::string f1 = function_key(1);
inline const std::string f11 = function_key(11);
inline const std::string f12 = function_key(12);
inline const std::string unknown = extended_key(ScanCode::unknown);

inline const std::string enter = "\r";
inline const std::string escape = "\x1b";
inline const std::string backspace = "\b";
inline const std::string tab = "\t";
inline const std::string ctrl_c = "\x03";

}  // namespace keys

}  // namespace console
