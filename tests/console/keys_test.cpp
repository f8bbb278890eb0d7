// The key decoder: what each terminal sequence becomes, the Escape timeout, and typed
// characters mapped to code page 437. Its clock is virtual, so nothing here sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

using console::KeyDecoder;

const std::string kUnmappable = "<unmappable>";

std::string ext(char scan) { return std::string{'\0', scan}; }

// Every key that came out, an unmappable character as kUnmappable.
std::vector<std::string> drain(KeyDecoder& decoder) {
    std::vector<std::string> keys;
    while (auto key = decoder.next()) keys.push_back(key->unmappable ? kUnmappable : key->code);
    return keys;
}

struct SequenceCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> keys;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

// A letter after every sequence proves that it was swallowed whole.
TEST_P(Sequences, InOneBurst) {
    KeyDecoder decoder;
    decoder.feed(GetParam().bytes + "a");
    auto expected = GetParam().keys;
    expected.push_back("a");
    EXPECT_EQ(drain(decoder), expected);
    EXPECT_FALSE(decoder.waiting());
}

// Split over reads that come within the timeout of each other, the result is the same.
TEST_P(Sequences, ByteByByte) {
    KeyDecoder decoder;
    for (const char byte : GetParam().bytes) {
        decoder.feed(std::string(1, byte));
        decoder.elapse(KeyDecoder::kEscapeTimeoutMs - 1);
    }
    decoder.feed("a");
    auto expected = GetParam().keys;
    expected.push_back("a");
    EXPECT_EQ(drain(decoder), expected);
}

const std::string E = "\x1b";

// The PC key of each key name of the tables below.
std::string pc(const std::string& key) {
    static const std::vector<std::pair<std::string, std::string>> kPc = {
        {"Up", ext('H')},       {"Down", ext('P')},     {"Right", ext('M')},    {"Left", ext('K')},
        {"Home", ext('G')},     {"End", ext('O')},      {"PageUp", ext('I')},   {"PageDown", ext('Q')},
        {"Insert", ext('R')},   {"Delete", ext('S')},   {"F1", ext(';')},       {"F2", ext('<')},
        {"F3", ext('=')},       {"F4", ext('>')},       {"F5", ext('?')},       {"F6", ext('@')},
        {"F7", ext('A')},       {"F8", ext('B')},       {"F9", ext('C')},       {"F10", ext('D')},
        {"F11", ext('\x85')},   {"F12", ext('\x86')},   {"ShiftTab", ext('\x0f')}, {"Backspace", "\b"},
        {"Enter", "\r"},        {"Tab", "\t"},          {"Unknown", ext('\xff')},
    };
    // The longest name that ends the key's name ("PageUp", not "Up").
    const std::pair<std::string, std::string>* found = nullptr;
    for (const auto& entry : kPc)
        if (key.ends_with(entry.first) && (found == nullptr || entry.first.size() > found->first.size())) found = &entry;
    if (found == nullptr) ADD_FAILURE() << "no PC key for " << key;
    return found == nullptr ? std::string() : found->second;
}

// What each terminal sends for the keys the programs know, by key name (a modifier in front
// of the name is swallowed with the sequence). "Unknown" marks whole sequences of keys the
// programs do not know: each is one key of its own.
struct TerminalKeys {
    const char* terminal;
    std::vector<std::pair<const char*, std::string>> keys;
};

// The keys every one of them sends alike.
const std::vector<std::pair<const char*, std::string>> kCommon = {
    {"PageUp", E + "[5~"}, {"PageDown", E + "[6~"}, {"F6", E + "[17~"},  {"F7", E + "[18~"},
    {"F8", E + "[19~"},    {"F9", E + "[20~"},      {"F10", E + "[21~"}, {"F11", E + "[23~"},
    {"F12", E + "[24~"},   {"Backspace", "\x7f"},   {"Enter", "\r"},     {"Tab", "\t"},
};

const std::vector<TerminalKeys> kTerminals = {
    {"Xterm",
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[H"},
      {"End", E + "[F"}, {"Insert", E + "[2~"}, {"Delete", E + "[3~"}, {"F1", E + "OP"}, {"F2", E + "OQ"},
      {"F3", E + "OR"}, {"F4", E + "OS"}, {"F5", E + "[15~"}, {"ShiftTab", E + "[Z"},
      {"ShiftUp", E + "[1;2A"}, {"CtrlLeft", E + "[1;5D"}, {"CtrlHome", E + "[1;5H"}, {"ShiftEnd", E + "[1;2F"},
      {"CtrlPageUp", E + "[5;5~"}, {"ShiftDelete", E + "[3;2~"}, {"AltInsert", E + "[2;3~"},
      {"ShiftF1", E + "[1;2P"}, {"CtrlF4", E + "[1;5S"}, {"ShiftF5", E + "[15;2~"}, {"CtrlF12", E + "[24;5~"},
      {"ColonCtrlUp", E + "[1:5A"}, {"OldShiftF1", E + "O2P"}}},
    {"XtermApplication",  // after ESC [ ? 1 h and ESC =
     {{"Up", E + "OA"}, {"Down", E + "OB"}, {"Right", E + "OC"}, {"Left", E + "OD"}, {"Home", E + "OH"},
      {"End", E + "OF"}, {"KeypadEnter", E + "OM"}}},
    {"Linux",
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[1~"},
      {"End", E + "[4~"}, {"Insert", E + "[2~"}, {"Delete", E + "[3~"}, {"F1", E + "[[A"}, {"F2", E + "[[B"},
      {"F3", E + "[[C"}, {"F4", E + "[[D"}, {"F5", E + "[[E"}, {"ShiftTab", E + "\t"},
      {"AppUp", E + "OA"}, {"AppLeft", E + "OD"}, {"Keypad5Unknown", E + "[G"}, {"ShiftF3Unknown", E + "[25~"}}},
    {"Rxvt",
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[7~"},
      {"End", E + "[8~"}, {"Insert", E + "[2~"}, {"Delete", E + "[3~"}, {"F1", E + "[11~"}, {"F2", E + "[12~"},
      {"F3", E + "[13~"}, {"F4", E + "[14~"}, {"F5", E + "[15~"}, {"ShiftTab", E + "[Z"}, {"AppUp", E + "OA"},
      {"KeypadEnter", E + "OM"}, {"ShiftUp", E + "[a"}, {"ShiftDown", E + "[b"}, {"ShiftRight", E + "[c"},
      {"ShiftLeft", E + "[d"}, {"CtrlUp", E + "Oa"}, {"CtrlDown", E + "Ob"}, {"CtrlRight", E + "Oc"},
      {"CtrlLeft", E + "Od"}, {"ShiftHome", E + "[7$"}, {"CtrlHome", E + "[7^"}, {"CtrlShiftHome", E + "[7@"},
      {"ShiftInsert", E + "[2$"}, {"CtrlDelete", E + "[3^"}, {"CtrlShiftPageUp", E + "[5@"}, {"CtrlF1", E + "[11^"}}},
    {"St",  // its keypad in numeric mode, as the programs leave it
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[H"},
      {"End", E + "[4~"}, {"Insert", E + "[4h"}, {"Delete", E + "[P"}, {"F1", E + "OP"}, {"F2", E + "OQ"},
      {"F3", E + "OR"}, {"F4", E + "OS"}, {"F5", E + "[15~"}, {"ShiftTab", E + "[Z"}, {"AppUp", E + "OA"},
      {"AppHome", E + "[1~"}, {"KeypadApplicationInsert", E + "[2~"}, {"KeypadApplicationDelete", E + "[3~"},
      {"KeypadApplicationEnter", E + "OM"}, {"ShiftF1", E + "[1;2P"}, {"ShiftUp", E + "[1;2A"},
      {"AppShiftHome", E + "[1;2H"}, {"CtrlDeleteUnknown", E + "[M"}, {"ShiftDeleteUnknown", E + "[2K"},
      {"ShiftHomeUnknown", E + "[2J"}, {"CtrlEndUnknown", E + "[J"}, {"ShiftEndUnknown", E + "[K"},
      {"CtrlInsertUnknown", E + "[L"}, {"ShiftInsertUnknown", E + "[4l"}, {"Keypad5Unknown", E + "[E"}}},
    {"Tmux",
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[1~"},
      {"End", E + "[4~"}, {"Insert", E + "[2~"}, {"Delete", E + "[3~"}, {"F1", E + "OP"}, {"F2", E + "OQ"},
      {"F3", E + "OR"}, {"F4", E + "OS"}, {"F5", E + "[15~"}, {"ShiftTab", E + "[Z"}, {"KeypadEnter", "\n"},
      {"AppUp", E + "OA"}, {"AppDown", E + "OB"}, {"AppRight", E + "OC"}, {"AppLeft", E + "OD"},
      {"AppKeypadEnter", E + "OM"}, {"AppKeypad5Unknown", E + "Ou"}}},
    {"Screen",
     {{"Up", E + "[A"}, {"Down", E + "[B"}, {"Right", E + "[C"}, {"Left", E + "[D"}, {"Home", E + "[1~"},
      {"End", E + "[4~"}, {"Insert", E + "[2~"}, {"Delete", E + "[3~"}, {"F1", E + "OP"}, {"F2", E + "OQ"},
      {"F3", E + "OR"}, {"F4", E + "OS"}, {"F5", E + "[15~"}, {"ShiftTab", E + "[Z"}, {"AppUp", E + "OA"},
      {"AppDown", E + "OB"}, {"AppRight", E + "OC"}, {"AppLeft", E + "OD"}}},
};

std::vector<SequenceCase> terminal_cases() {
    std::vector<SequenceCase> cases;
    for (const auto& terminal : kTerminals) {
        auto keys = terminal.keys;
        if (std::string(terminal.terminal) != "XtermApplication") keys.insert(keys.end(), kCommon.begin(), kCommon.end());
        for (const auto& [key, bytes] : keys) {
            cases.push_back(SequenceCase{std::string(terminal.terminal) + key, bytes, {pc(key)}});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, Sequences, ::testing::ValuesIn(terminal_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Keys, Sequences,
    ::testing::Values(
        SequenceCase{"BackspaceCtrlH", "\b", {"\b"}}, SequenceCase{"EnterCtrlJ", "\n", {"\r"}},
        SequenceCase{"CtrlC", "\x03", {"\x03"}},
        // Any other whole sequence is one key that names nothing the programs know.
        SequenceCase{"UnknownFinal", E + "[5x", {ext('\xff')}}, SequenceCase{"BareCsiQ", E + "[Q", {ext('\xff')}},
        SequenceCase{"PrivateMarker", E + "[?1;2c", {ext('\xff')}}, SequenceCase{"Intermediate", E + "[1 q", {ext('\xff')}},
        SequenceCase{"LinuxNonKey", E + "[[Z", {ext('\xff')}}, SequenceCase{"UnknownSs3", E + "Oz", {ext('\xff')}},
        SequenceCase{"UnknownTilde", E + "[99~", {ext('\xff')}}, SequenceCase{"PasteStart", E + "[200~", {ext('\xff')}},
        SequenceCase{"OtherModeSet", E + "[3h", {ext('\xff')}}, SequenceCase{"TwoUnknownAreTwoKeys", E + "[G" + E + "[E", {ext('\xff'), ext('\xff')}},
        // Escape followed by another byte: Escape, then that byte (Alt+letter).
        SequenceCase{"AltX", E + "x", {"\x1b", "x"}}, SequenceCase{"EscapeEscapeUp", E + E + "[A", {"\x1b", ext('H')}},
        // A stray control byte breaks a sequence off and counts on its own.
        SequenceCase{"BrokenByCtrlC", E + "[1\x03", {"\x03"}}, SequenceCase{"BrokenByEscape", E + "O" + E + "[B", {ext('P')}},
        SequenceCase{"LinuxBrokenByCtrlC", E + "[[\x03", {"\x03"}},
        // Plain bytes.
        SequenceCase{"Letters", "Zy 9~", {"Z", "y", " ", "9", "~"}}, SequenceCase{"CtrlA", "\x01", {"\x01"}},
        SequenceCase{"NulDropped", std::string(1, '\0'), {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EscapeKey, AloneItIsEscapeAfter50MsNot49) {
    KeyDecoder decoder;
    decoder.feed(E);
    EXPECT_TRUE(drain(decoder).empty());
    EXPECT_EQ(decoder.ms_until_settled(), 50);
    decoder.elapse(49);
    EXPECT_TRUE(drain(decoder).empty());
    EXPECT_TRUE(decoder.waiting());
    EXPECT_EQ(decoder.ms_until_settled(), 1);
    decoder.elapse(1);
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"\x1b"});
    EXPECT_FALSE(decoder.waiting());
}

TEST(EscapeKey, TheTimeoutCountsFromTheLastByte) {
    KeyDecoder decoder;
    decoder.feed("ab");
    decoder.elapse(40);
    decoder.feed(E);
    decoder.elapse(40);
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"a", "b"}));
    decoder.elapse(10);
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"\x1b"});
}

TEST(EscapeKey, TwoEscapesInOneBurstAreTwoKeys) {
    KeyDecoder decoder;
    decoder.feed(E + E);
    decoder.elapse(50);
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"\x1b", "\x1b"}));
}

// A flood of parameter or modifier digits is no key, and it is not kept waiting for an end
// that would make it one, whether it comes at once or byte by byte.
TEST(Flood, OfDigitsIsNoKeyAndWaitsForNothing) {
    for (const std::string& lead : {E + "[", E + "O"}) {
        for (const bool at_once : {true, false}) {
            SCOPED_TRACE(lead + (at_once ? " at once" : " byte by byte"));
            KeyDecoder decoder;
            const std::string flood = lead + std::string(100, '2');
            if (at_once) {
                decoder.feed(flood);
            } else {
                for (const char byte : flood) decoder.feed(std::string(1, byte));
            }
            EXPECT_FALSE(decoder.waiting());
            decoder.feed("P");
            const auto keys = drain(decoder);
            ASSERT_FALSE(keys.empty());
            EXPECT_EQ(keys.back(), "P");
            for (const auto& key : keys) EXPECT_NE(key.front(), '\0');
        }
    }
}

class CutOff : public ::testing::TestWithParam<SequenceCase> {};

// A sequence cut off by the timeout is dropped: none of its bytes are typed.
TEST_P(CutOff, IsDroppedAtTheTimeout) {
    KeyDecoder decoder;
    decoder.feed(GetParam().bytes);
    decoder.elapse(49);
    EXPECT_TRUE(drain(decoder).empty());
    decoder.elapse(1);
    EXPECT_TRUE(drain(decoder).empty());
    EXPECT_FALSE(decoder.waiting());
    decoder.feed("~A");  // what would have finished it is now typed on its own
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"~", "A"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CutOff,
    ::testing::Values(SequenceCase{"Csi", E + "[", {}}, SequenceCase{"CsiDigit", E + "[1", {}},
                      SequenceCase{"CsiModifier", E + "[1;5", {}}, SequenceCase{"Ss3", E + "O", {}},
                      SequenceCase{"Ss3Modifier", E + "O2", {}}, SequenceCase{"Linux", E + "[[", {}},
                      SequenceCase{"Utf8TwoOfThree", "\xe2\x94", {}}, SequenceCase{"Utf8OneOfTwo", "\xc3", {}}),
    [](const auto& p) { return std::string(p.param.name); });

class Typed : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Typed, BecomesCodePage437) {
    KeyDecoder decoder;
    decoder.feed(GetParam().bytes);
    EXPECT_EQ(drain(decoder), GetParam().keys);
    EXPECT_FALSE(decoder.waiting());
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Typed,
    ::testing::Values(
        SequenceCase{"EAcute", "\xc3\xa9", {"\x82"}}, SequenceCase{"SharpS", "\xc3\x9f", {"\xe1"}},
        SequenceCase{"BoxLine", "\xe2\x94\x80", {"\xc4"}}, SequenceCase{"RightGuillemet", "\xc2\xbb", {"\xaf"}},
        SequenceCase{"NoBreakSpace", "\xc2\xa0", {"\xff"}}, SequenceCase{"GreekBetaLooksLikeSharpS", "\xce\xb2", {"\xe1"}},
        SequenceCase{"PesetaSign", "\xe2\x82\xa7", {"\x9e"}},
        // The glyphs of the control bytes are not typed back into control bytes.
        SequenceCase{"SmileyUnmappable", "\xe2\x98\xba", {kUnmappable}},
        SequenceCase{"PointerUnmappable", "\xe2\x96\xba", {kUnmappable}},
        SequenceCase{"EuroUnmappable", "\xe2\x82\xac", {kUnmappable}},
        SequenceCase{"EmojiIsOneUnmappable", "\xf0\x9f\x98\x80", {kUnmappable}},
        SequenceCase{"OverlongUnmappable", "\xe0\x80\xaf", {kUnmappable}},
        SequenceCase{"BadLeadByteUnmappable", "\xff", {kUnmappable}},
        SequenceCase{"StrayContinuationUnmappable", "\x80", {kUnmappable}},
        SequenceCase{"BrokenOffThenAscii", "\xc3x", {kUnmappable, "x"}},
        SequenceCase{"MixedWithAscii", "a\xc3\xa9z", {"a", "\x82", "z"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
