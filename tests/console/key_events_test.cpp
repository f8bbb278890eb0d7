// Keys of the Windows console: each key event becomes the PC key that the terminal's key
// decoder gives for the same key, and typed characters become code page 437 bytes or are
// refused the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/key_events.h"
#include "console/keys.h"
#include "console/pc_keys.h"

namespace {

using console::KeyDecoder;
using console::KeyEvent;
namespace vk = console::virtual_key;
namespace ck = console::control_key;

const std::string kUnmappable = "<unmappable>";
const std::string E = "\x1b";

std::string ext(char scan) { return std::string{'\0', scan}; }

std::vector<std::string> codes(const std::vector<console::Key>& keys) {
    std::vector<std::string> out;
    for (const auto& key : keys) out.push_back(key.unmappable ? kUnmappable : key.code);
    return out;
}

// What the terminal's decoder makes of the bytes, a lone Escape settled by its timeout.
std::vector<std::string> from_terminal(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.elapse(KeyDecoder::kEscapeTimeoutMs);
    std::vector<std::string> out;
    while (auto key = decoder.next()) out.push_back(key->unmappable ? kUnmappable : key->code);
    return out;
}

KeyEvent down(std::uint16_t key, char16_t c = 0, std::uint32_t state = 0, std::uint16_t repeat = 1) {
    return KeyEvent{key, c, state, true, repeat};
}

struct EventCase {
    const char* name;
    KeyEvent event;
    std::vector<std::string> keys;
    std::optional<std::string> terminal;  // what a terminal sends for the same key
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<EventCase>& c) { return c.param.name; }

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, GiveThePcKeysTheTerminalGivesForTheSameKey) {
    EXPECT_EQ(codes(console::keys_of_event(GetParam().event)), GetParam().keys);
    if (GetParam().terminal) {
        EXPECT_EQ(from_terminal(*GetParam().terminal), GetParam().keys) << "on a terminal";
    }
}

constexpr std::uint16_t kNumpad7 = 0x67;
constexpr std::uint16_t kA = 0x41, kC = 0x43, kH = 0x48, kQ = 0x51, kX = 0x58;

INSTANTIATE_TEST_SUITE_P(
    Keys, Events,
    ::testing::Values(
        EventCase{"Up", down(vk::up, 0, ck::enhanced), {ext('H')}, E + "[A"},
        EventCase{"Down", down(vk::down, 0, ck::enhanced), {ext('P')}, E + "[B"},
        EventCase{"Left", down(vk::left, 0, ck::enhanced), {ext('K')}, E + "[D"},
        EventCase{"Right", down(vk::right, 0, ck::enhanced), {ext('M')}, E + "[C"},
        EventCase{"Home", down(vk::home, 0, ck::enhanced), {ext('G')}, E + "[H"},
        EventCase{"End", down(vk::end, 0, ck::enhanced), {ext('O')}, E + "[F"},
        EventCase{"PageUp", down(vk::page_up, 0, ck::enhanced), {ext('I')}, E + "[5~"},
        EventCase{"PageDown", down(vk::page_down, 0, ck::enhanced), {ext('Q')}, E + "[6~"},
        EventCase{"Insert", down(vk::insert, 0, ck::enhanced), {ext('R')}, E + "[2~"},
        EventCase{"Delete", down(vk::del, 0, ck::enhanced), {ext('S')}, E + "[3~"},
        EventCase{"HomeOnTheNumberPad", down(vk::home), {ext('G')}, E + "[1~"},
        EventCase{"SevenOnTheNumberPadWithNumLock", down(kNumpad7, u'7', ck::num_lock), {"7"}, "7"},
        EventCase{"CtrlUp", down(vk::up, 0, ck::enhanced | ck::left_ctrl), {ext('H')}, E + "[1;5A"},
        EventCase{"ShiftDelete", down(vk::del, 0, ck::enhanced | ck::shift), {ext('S')}, E + "[3;2~"},
        EventCase{"F1", down(vk::f1), {ext(';')}, E + "OP"},
        EventCase{"F2", down(vk::f1 + 1), {ext('<')}, E + "OQ"},
        EventCase{"F3", down(vk::f1 + 2), {ext('=')}, E + "OR"},
        EventCase{"F4", down(vk::f1 + 3), {ext('>')}, E + "OS"},
        EventCase{"F5", down(vk::f1 + 4), {ext('?')}, E + "[15~"},
        EventCase{"F6", down(vk::f1 + 5), {ext('@')}, E + "[17~"},
        EventCase{"F7", down(vk::f1 + 6), {ext('A')}, E + "[18~"},
        EventCase{"F8", down(vk::f1 + 7), {ext('B')}, E + "[19~"},
        EventCase{"F9", down(vk::f1 + 8), {ext('C')}, E + "[20~"},
        EventCase{"F10", down(vk::f10), {ext('D')}, E + "[21~"},
        EventCase{"ShiftF1", down(vk::f1, 0, ck::shift), {ext(';')}, E + "[1;2P"},
        EventCase{"F11", down(vk::f11), {console::keys::f11}, E + "[23~"},
        EventCase{"F12", down(vk::f12), {console::keys::f12}, E + "[24~"},
        EventCase{"ShiftF12", down(vk::f12, 0, ck::shift), {console::keys::f12}, E + "[24;2~"},
        // Keys without a code of their own: the one key that names none.
        EventCase{"FiveOnTheNumberPadWithoutNumLock", down(vk::clear), {console::keys::unknown}, E + "[E"},
        EventCase{"F13", down(vk::f12 + 1), {console::keys::unknown}, E + "[25~"},
        EventCase{"Pause", down(vk::pause), {console::keys::unknown}, std::nullopt},
        // Wine reports Escape without its character, Windows with it.
        EventCase{"EscapeWithoutCharacter", down(vk::escape), {"\x1b"}, E},
        EventCase{"EscapeWithCharacter", down(vk::escape, 0x1B), {"\x1b"}, E},
        EventCase{"Enter", down(vk::enter, u'\r'), {"\r"}, "\r"},
        EventCase{"EnterOnTheNumberPad", down(vk::enter, u'\r', ck::enhanced), {"\r"}, E + "OM"},
        EventCase{"CtrlEnter", down(vk::enter, u'\n', ck::left_ctrl), {"\r"}, "\n"},
        EventCase{"Backspace", down(vk::back, u'\b'), {"\b"}, "\x7f"},
        EventCase{"CtrlBackspace", down(vk::back, 0x7F, ck::left_ctrl), {"\b"}, "\x7f"},
        EventCase{"CtrlH", down(kH, u'\b', ck::left_ctrl), {"\b"}, "\b"},
        EventCase{"Tab", down(vk::tab, u'\t'), {"\t"}, "\t"},
        EventCase{"ShiftTab", down(vk::tab, u'\t', ck::shift), {ext('\x0F')}, E + "[Z"},
        EventCase{"CtrlC", down(kC, 0x03, ck::left_ctrl), {"\x03"}, "\x03"},
        EventCase{"CtrlA", down(kA, 0x01, ck::right_ctrl), {"\x01"}, "\x01"},
        EventCase{"SmallLetter", down(kA, u'a'), {"a"}, "a"},
        EventCase{"CapitalLetter", down(kA, u'A', ck::shift), {"A"}, "A"},
        EventCase{"AccentedLetter", down(0, u'\u00E9'), {"\x82"}, "\xc3\xa9"},
        EventCase{"BoxDrawing", down(0, u'\u2500'), {"\xc4"}, "\xe2\x94\x80"},
        EventCase{"SmileyHasNoTypedByte", down(0, u'\u263A'), {kUnmappable}, "\xe2\x98\xba"},
        EventCase{"Euro", down(0, u'\u20AC'), {kUnmappable}, "\xe2\x82\xac"},
        EventCase{"AltGrTypesItsCharacter", down(kQ, u'@', ck::right_alt | ck::left_ctrl), {"@"}, "@"},
        EventCase{"AltComposedCharacterOnRelease", KeyEvent{vk::menu, u'\u00E9', 0, false, 1}, {"\x82"}, "\xc3\xa9"},
        EventCase{"HeldKeyRepeats", down(vk::down, 0, 0, 3), {ext('P'), ext('P'), ext('P')}, E + "[B" + E + "[B" + E + "[B"},
        // Alt with a key is a key of its own on a PC, which the programs do not know (a
        // terminal sends Escape and the letter for it); Alt with a number pad key is part of
        // the character it composes, which comes when Alt is let go.
        EventCase{"AltLetter", down(kX, u'x', ck::left_alt), {console::keys::unknown}, std::nullopt},
        EventCase{"AltF4", down(vk::f1 + 3, 0, ck::left_alt), {console::keys::unknown}, std::nullopt},
        EventCase{"AltOnTheNumberPad", down(vk::end, 0, ck::left_alt), {}, std::nullopt},
        EventCase{"AltOnTheNumberPadWithNumLock", down(vk::numpad0 + 1, u'1', ck::left_alt | ck::num_lock), {}, std::nullopt},
        // Nothing comes, and nothing is refused with a beep either.
        EventCase{"CtrlBreak", down(vk::cancel, 0, ck::left_ctrl), {}, std::nullopt},
        EventCase{"Release", KeyEvent{kA, u'a', 0, false, 1}, {}, std::nullopt},
        EventCase{"ShiftAlone", down(vk::shift, 0, ck::shift), {}, std::nullopt},
        EventCase{"CtrlAlone", down(vk::control, 0, ck::left_ctrl), {}, std::nullopt},
        EventCase{"AltAlone", down(vk::menu, 0, ck::left_alt), {}, std::nullopt},
        EventCase{"LeftShiftAlone", down(vk::left_shift, 0, ck::shift), {}, std::nullopt},
        EventCase{"CapsLockAlone", down(vk::capital), {}, std::nullopt},
        EventCase{"NumLockAlone", down(vk::num_lock, 0, ck::num_lock), {}, std::nullopt},
        EventCase{"WindowsKeyAlone", down(vk::left_windows), {}, std::nullopt},
        // Wine's console reports a sequence it does not know (ESC [ 1 ~ among them) as a key of
        // nothing: the key that names none, as the sequence is on a terminal.
        EventCase{"KeyOfNothing", down(0), {console::keys::unknown}, E + "[99~"}),
    case_name);

// Every character of the basic plane typed as such gives what a terminal gives for its
// UTF-8: the same byte, the same control keys, the same refusals.
TEST(EventCharacters, EachGivesWhatTheTerminalGivesForItsUtf8) {
    // NUL is no character typed: see KeyOfNothing.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        if (c < 0x80) {
            utf8 = std::string(1, static_cast<char>(c));
        } else if (c < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        }
        const auto event = codes(console::keys_of_event(down(0, static_cast<char16_t>(c))));
        ASSERT_EQ(event, from_terminal(utf8)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
}

// A character beyond the basic plane comes as two events, one for each half of its pair:
// it is refused once, as its UTF-8 is on a terminal.
TEST(EventCharacters, APairOfHalvesIsRefusedOnce) {
    std::vector<std::string> keys;
    for (const char16_t half : {char16_t{0xD83D}, char16_t{0xDE00}}) {  // U+1F600
        const auto some = codes(console::keys_of_event(down(0, half)));
        keys.insert(keys.end(), some.begin(), some.end());
    }
    EXPECT_EQ(keys, std::vector<std::string>{kUnmappable});
    EXPECT_EQ(from_terminal("\xf0\x9f\x98\x80"), std::vector<std::string>{kUnmappable});
}

}  // namespace
