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
    const char* name;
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

INSTANTIATE_TEST_SUITE_P(
    Keys, Sequences,
    ::testing::Values(
        SequenceCase{"UpCsi", E + "[A", {ext('H')}}, SequenceCase{"UpSs3", E + "OA", {ext('H')}},
        SequenceCase{"DownCsi", E + "[B", {ext('P')}}, SequenceCase{"DownSs3", E + "OB", {ext('P')}},
        SequenceCase{"RightCsi", E + "[C", {ext('M')}}, SequenceCase{"RightSs3", E + "OC", {ext('M')}},
        SequenceCase{"LeftCsi", E + "[D", {ext('K')}}, SequenceCase{"LeftSs3", E + "OD", {ext('K')}},
        SequenceCase{"HomeCsi", E + "[H", {ext('G')}}, SequenceCase{"HomeSs3", E + "OH", {ext('G')}},
        SequenceCase{"HomeTilde1", E + "[1~", {ext('G')}}, SequenceCase{"HomeRxvt", E + "[7~", {ext('G')}},
        SequenceCase{"EndCsi", E + "[F", {ext('O')}}, SequenceCase{"EndSs3", E + "OF", {ext('O')}},
        SequenceCase{"EndTilde4", E + "[4~", {ext('O')}}, SequenceCase{"EndRxvt", E + "[8~", {ext('O')}},
        SequenceCase{"PageUp", E + "[5~", {ext('I')}}, SequenceCase{"PageDown", E + "[6~", {ext('Q')}},
        SequenceCase{"Insert", E + "[2~", {ext('R')}}, SequenceCase{"Delete", E + "[3~", {ext('S')}},
        SequenceCase{"F1Ss3", E + "OP", {ext(';')}}, SequenceCase{"F1Tilde", E + "[11~", {ext(';')}},
        SequenceCase{"F1Linux", E + "[[A", {ext(';')}}, SequenceCase{"F2Ss3", E + "OQ", {ext('<')}},
        SequenceCase{"F2Tilde", E + "[12~", {ext('<')}}, SequenceCase{"F2Linux", E + "[[B", {ext('<')}},
        SequenceCase{"F3Ss3", E + "OR", {ext('=')}}, SequenceCase{"F3Tilde", E + "[13~", {ext('=')}},
        SequenceCase{"F3Linux", E + "[[C", {ext('=')}}, SequenceCase{"F4Ss3", E + "OS", {ext('>')}},
        SequenceCase{"F4Tilde", E + "[14~", {ext('>')}}, SequenceCase{"F4Linux", E + "[[D", {ext('>')}},
        SequenceCase{"F5Tilde", E + "[15~", {ext('?')}}, SequenceCase{"F5Linux", E + "[[E", {ext('?')}},
        SequenceCase{"F6", E + "[17~", {ext('@')}}, SequenceCase{"F7", E + "[18~", {ext('A')}},
        SequenceCase{"F8", E + "[19~", {ext('B')}}, SequenceCase{"F9", E + "[20~", {ext('C')}},
        SequenceCase{"F10", E + "[21~", {ext('D')}},
        SequenceCase{"BackspaceDel", "\x7f", {"\b"}}, SequenceCase{"BackspaceCtrlH", "\b", {"\b"}},
        SequenceCase{"EnterCr", "\r", {"\r"}}, SequenceCase{"EnterKeypad", E + "OM", {"\r"}},
        SequenceCase{"EnterCtrlJ", "\n", {"\r"}}, SequenceCase{"Tab", "\t", {"\t"}},
        SequenceCase{"ShiftTabCsi", E + "[Z", {ext('\x0f')}}, SequenceCase{"ShiftTabLinux", E + "\t", {ext('\x0f')}},
        SequenceCase{"CtrlC", "\x03", {"\x03"}},
        // Modifiers are swallowed with the sequence.
        SequenceCase{"CtrlUp", E + "[1;5A", {ext('H')}}, SequenceCase{"ShiftDelete", E + "[3;2~", {ext('S')}},
        SequenceCase{"ShiftF1", E + "[1;2P", {ext(';')}}, SequenceCase{"CtrlF4", E + "[1;5S", {ext('>')}},
        SequenceCase{"OldXtermShiftF1", E + "O2P", {ext(';')}}, SequenceCase{"CtrlShiftHome", E + "[1;6H", {ext('G')}},
        SequenceCase{"CtrlF5", E + "[15;5~", {ext('?')}}, SequenceCase{"ColonModifier", E + "[1:5A", {ext('H')}},
        SequenceCase{"RxvtShiftUp", E + "[a", {ext('H')}}, SequenceCase{"RxvtCtrlLeft", E + "Od", {ext('K')}},
        SequenceCase{"RxvtShiftInsert", E + "[2$", {ext('R')}}, SequenceCase{"RxvtCtrlDelete", E + "[3^", {ext('S')}},
        SequenceCase{"RxvtCtrlShiftPageUp", E + "[5@", {ext('I')}},
        // No PC key: dropped whole.
        SequenceCase{"F11Dropped", E + "[23~", {}}, SequenceCase{"F12Dropped", E + "[24~", {}},
        SequenceCase{"UnknownFinalDropped", E + "[5x", {}}, SequenceCase{"BareCsiPDropped", E + "[P", {}},
        SequenceCase{"PrivateMarkerDropped", E + "[?1;2c", {}}, SequenceCase{"IntermediateDropped", E + "[1 q", {}},
        SequenceCase{"LinuxNonKeyDropped", E + "[[Z", {}}, SequenceCase{"UnknownSs3Dropped", E + "Oz", {}},
        // Escape followed by another byte: Escape, then that byte (Alt+letter).
        SequenceCase{"AltX", E + "x", {"\x1b", "x"}}, SequenceCase{"EscapeEscapeUp", E + E + "[A", {"\x1b", ext('H')}},
        // A stray control byte breaks a sequence off and counts on its own.
        SequenceCase{"BrokenByCtrlC", E + "[1\x03", {"\x03"}}, SequenceCase{"BrokenByEscape", E + "O" + E + "[B", {ext('P')}},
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
