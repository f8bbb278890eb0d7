// Odd and hostile files and answers, run in-process on the headless console: every byte
// value, NUL, LF-only and CR LF lines, Ctrl-Z in the middle, a ten-megabyte line, millions
// of lines, settings of binary garbage, answers at the edges of the number prompt. Nothing
// crashes or waits for ever, and the message gets exactly what the rules say.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "faults.h"

namespace faults {
namespace {

using namespace std::string_literals;

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

struct Outcome {
    bool ended = false;  // through the program's end, not for want of keys
    std::string message;
    bool copy_left = false;
    int bells = 0;
    std::string screen;  // the last screen's text
};

// Runs the picker in a scratch folder of its own holding `files` (the big ones written by
// `make_files`), with the keys, until it ends.
Outcome run_in_process(const Picker& picker, const std::vector<FileBytes>& files, const std::vector<std::string>& keys,
                       const std::function<void()>& make_files = [] {}) {
    testing_support::ScratchDir folder;
    for (const auto& file : files) write_file(file.name, file.bytes);
    make_files();
    K backend;
    for (const auto& key : keys) backend.keys({key});
    console::Console con(backend, picker.capitals, "");
    Outcome out;
    out.ended = testing_support::run_headless(con, picker.run);
    out.message = file_exists("timed.msg") ? read_file("timed.msg") : "(none)";
    out.copy_left = file_exists("timed.$$$");
    out.bells = con.screen().bells();
    out.screen = testing_support::text(con.screen());
    return out;
}

const std::string kIni = "Bob\r\non\r\n25\r\n";
const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd\r\n";
const std::string kKludge = "\x01TAG: ZaskTag v1.01+\r\n";
const std::string kTear = "--- \r";
const std::string kOldOrigin = " * Origin: Old (1:1/1)\r";
const std::string kNewOrigin = " * Origin: Text (1:1/1)\r\n";
const std::string kAppended = "\n\r\r\n--- \r\n" + kNewOrigin;  // the separator, a tear line, the origin line

// Files and keys that lead each picker to its confirmation with one-line lists, and "y".
std::vector<FileBytes> lists_for(const Picker& picker, const std::string& message) {
    if (picker.name == "zasktag") return {{"zasktag.ini", kIni}, {"tag.lin", "Tag\r\n"}, {"timed.msg", message}};
    return {{"zaskline.lin", "Text\r\n"}, {"zaskline.add", "1:1/1\r\n"}, {"timed.msg", message}};
}
std::vector<std::string> keys_to_yes(const Picker& picker) {
    if (picker.name == "zasktag") return menu(1) + typed("y");
    return menu(4) + typed("1") + typed("1") + typed("y");
}

// ---- messages ------------------------------------------------------------------------

struct MessageCase {
    const char* name;
    std::string message;
    std::string zasktag;   // what ZaskTag writes (brag switch on)
    std::string zaskline;  // what ZaskLine writes
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

const std::string kLow = bytes(0, 127, {10, 13, 26});  // a line of every byte but CR, LF and Ctrl-Z
const std::string kHigh = bytes(128, 255);

std::vector<MessageCase> message_cases() {
    const std::string tag = "... Tag\r\n" + kBrag;
    return {
        {"EveryByteInTheLines", kLow + "\r" + kHigh + "\r" + kTear + kOldOrigin,
         kLow + "\r" + kHigh + "\r" + tag + kTear + kOldOrigin + "\n",
         kLow + "\r" + kHigh + "\r" + kTear + kNewOrigin},
        // The line after a tear line is read whole (NUL dropped, a LF alone ends it) and
        // written with CR LF.
        {"LineAfterATearLineIsReadWhole", "Hi\r---\ra\0b\nc\rBye\r"s + kTear + kOldOrigin,
         "Hi\r---\rab\r\nc\rBye\r" + tag + kTear + kOldOrigin + "\n", "Hi\r---\rab\r\nc\rBye\r" + kTear + kNewOrigin},
        {"CtrlZInTheMiddle", "Hi\rthere\x1a" + kTear + kOldOrigin, "Hi\rthere\r" + tag, "Hi\rthere\r" + kAppended},
        {"CrLfLinesOfHighBytes", kHigh + "\r\n" + kHigh + "\r\n--- \r\n * Origin: x\r\n",
         kHigh + "\r\n" + kHigh + "\r\n" + tag + "--- \r\n * Origin: x\r\n",
         kHigh + "\r\n" + kHigh + "\r\n--- \r\n" + kNewOrigin},
        // A LF alone ends a line, and a message of such lines gets lines ended so.
        {"LfOnlyLines", "one\ntwo\nthree\n", "one\ntwo\nthree\n... Tag\n___ Bob's ZaskTag v1.01+ for timEd\n",
         "one\ntwo\nthree\n\n\n--- \n * Origin: Text (1:1/1)\n"},
        {"TenMegabyteLine", "Hi\r" + kTenMegabytes + "\r" + kTear + kOldOrigin,
         "Hi\r" + kTenMegabytes + "\r" + tag + kTear + kOldOrigin + "\n", "Hi\r" + kTenMegabytes + "\r" + kTear + kNewOrigin},
        {"TenMegabyteFinalLine", "Hi\r" + kTenMegabytes, "Hi\r" + kTenMegabytes + "\r" + tag,
         "Hi\r" + kTenMegabytes + "\r" + kAppended},
    };
}

class OddMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(OddMessages, GetWhatTheRulesSay) {
    for (const Picker* picker : {&zasktag(), &zaskline()}) {
        SCOPED_TRACE(picker->name);
        const Outcome out = run_in_process(*picker, lists_for(*picker, expand(GetParam().message)), keys_to_yes(*picker));
        ASSERT_TRUE(out.ended) << out.screen;
        EXPECT_TRUE(out.message == expand(picker->name == "zasktag" ? GetParam().zasktag : GetParam().zaskline))
            << ::testing::PrintToString(out.message.substr(0, 400));
        EXPECT_FALSE(out.copy_left);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, OddMessages, ::testing::ValuesIn(message_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- lists ---------------------------------------------------------------------------

struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> choose;  // the keys that choose the line, from the menu on
    std::string line;                 // the text the chosen line gives
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class OddLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(OddLists, GiveTheLineAsRead) {
    const ListCase& c = GetParam();
    const std::string list = expand(c.list);
    const std::string line = expand(c.line);
    const std::string message = "Hello\r" + kTear + kOldOrigin;
    {
        SCOPED_TRACE("zasktag");
        const Outcome out = run_in_process(zasktag(), {{"zasktag.ini", kIni}, {"tag.lin", list}, {"timed.msg", message}},
                                           c.choose + typed("y"));
        ASSERT_TRUE(out.ended) << out.screen;
        EXPECT_EQ(out.message, "Hello\r... " + line + "\r\n" + kBrag + kTear + kOldOrigin + "\n");
    }
    {
        SCOPED_TRACE("zaskline");
        const Outcome out = run_in_process(
            zaskline(), {{"zaskline.lin", list}, {"zaskline.add", "1:1/1\r\n"}, {"timed.msg", message}},
            c.choose + typed("1") + typed("y"));
        ASSERT_TRUE(out.ended) << out.screen;
        EXPECT_EQ(out.message, "Hello\r" + kTear + " * Origin: " + line + " (1:1/1)\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, OddLists,
    ::testing::Values(
        // NUL is dropped when a line is read; a LF alone ends a line.
        ListCase{"LfOnlyLinesAndNul", "one\ntw\0o\nthree\n"s, menu(4) + typed("2"), "two"},
        ListCase{"EveryByte", bytes(0, 255, {10, 13, 26}) + "\r\n", menu(4) + typed("1"), bytes(1, 255, {10, 13, 26})},
        // Nothing from a Ctrl-Z on is read: the list has two lines.
        ListCase{"CtrlZInTheMiddle", "First\r\nSec\x1a" "ond\r\nThird\r\n", menu(4) + typed("2"), "Sec"},
        ListCase{"CrAloneEndsALine", "First\rSecond\r", menu(4) + typed("2"), "Second"},
        ListCase{"TenMegabyteLine", "x\r\n" + kTenMegabytes + "\r\ny\r\n", menu(4) + typed("2"), kTenMegabytes}),
    [](const auto& p) { return std::string(p.param.name); });

// Five million lines, one of which holds the search text: the random match always finds
// that one and fetches it.
TEST(ManyLines, RandomMatchFindsTheOneLine) {
    constexpr int kLines = 5'000'000;
    testing_support::ScratchDir dir;
    const std::string list = faults::here() + "/list";
    {
        std::ofstream out(list, std::ios::binary);
        std::string piece;
        char line[32];
        for (int i = 1; i <= kLines; ++i) {
            if (i == kLines - 1)
                piece += "The NeEdLe line\r\n";
            else
                piece.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "Line %d\r\n", i)));
            if (piece.size() > (1 << 20)) {
                out << piece;
                piece.clear();
            }
        }
        out << piece;
    }
    const auto linked_as = [&](const char* name) { return [&list, name] { ASSERT_EQ(::link(list.c_str(), name), 0); }; };
    const std::string message = "Hello\r" + kTear + kOldOrigin;
    const Outcome tag = run_in_process(zasktag(), {{"zasktag.ini", kIni}, {"timed.msg", message}},
                                       menu(2) + typed("needle") + typed("y"), linked_as("tag.lin"));
    ASSERT_TRUE(tag.ended) << tag.screen;
    EXPECT_EQ(tag.message, "Hello\r... The NeEdLe line\r\n" + kBrag + kTear + kOldOrigin + "\n");
    const Outcome line = run_in_process(zaskline(), {{"zaskline.add", "1:1/1\r\n"}, {"timed.msg", message}},
                                        menu(2) + typed("needle") + typed("1") + typed("y"), linked_as("zaskline.lin"));
    ASSERT_TRUE(line.ended) << line.screen;
    EXPECT_EQ(line.message, "Hello\r" + kTear + " * Origin: The NeEdLe line (1:1/1)\r\n");
}

// ---- settings of binary garbage --------------------------------------------------------

struct SettingsCase {
    const char* name;
    std::string ini;
    std::string message;  // timed.msg afterwards ("" when it must stay as it was)
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class GarbageSettings : public ::testing::TestWithParam<SettingsCase> {};

const std::string kHello = "Hello\r" + kTear + kOldOrigin;

TEST_P(GarbageSettings, EndAsTheSettingsSay) {
    const SettingsCase& c = GetParam();
    // A settings error screen takes the first key and ends; the menu takes them all.
    const Outcome out = run_in_process(zasktag(), {{"zasktag.ini", c.ini}, {"tag.lin", "Tag\r\n"}, {"timed.msg", kHello}},
                                       menu(1) + typed("y"));
    ASSERT_TRUE(out.ended) << out.screen;
    if (c.message.empty()) {
        EXPECT_EQ(out.screen.substr(0, 66), "  zasktag.ini not found, run zaskcfg.exe before running Zasktag\n  ");
        EXPECT_EQ(out.message, kHello);
    } else {
        EXPECT_TRUE(out.message == c.message) << ::testing::PrintToString(out.message);
    }
    EXPECT_FALSE(out.copy_left);
}

// Random bytes: the settings hold when three line ends come before the first Ctrl-Z.
std::vector<SettingsCase> settings_cases() {
    const std::string name = bytes(33, 255, {26}) + std::string(1, '\0');  // the NUL is dropped
    const std::string plain = "Hello\r... Tag\r\n" + kTear + kOldOrigin + "\n";
    std::vector<SettingsCase> cases = {
        {"NoLineEnds", bytes(0, 255, {10, 13}), ""},
        {"GarbageNameWithTheBragLine", "  " + name + "  \r\non\r\n\xff 1E39 x\r\n",
         "Hello\r... Tag\r\n___ " + bytes(33, 255, {26}) + "'s ZaskTag v1.01+ for timEd\r\n" + kTear + kOldOrigin + "\n"},
        {"GarbageLinesAndHugeScreen", name + "\r\n\x01on\x02\r\n1E39\r\n", kKludge + plain},
        {"GarbageLinesAndNegativeScreen", name + "\r\non \r\n-1E39\r\nmore\r\n", kKludge + plain},
    };
    static const char* names[] = {"Random1", "Random2", "Random3", "Random4", "Random5", "Random6"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::string ini;
        // Line ends are made common, so that some of these files get past the settings.
        // Line ends are made common, so that some of these files get past the settings; no
        // LF, so that every CR ends a line.
        for (int i = 0; i < 300; ++i) {
            const auto byte = static_cast<char>(random() % 8 == 0 ? '\r' : random() % 256);
            ini.push_back(byte == '\n' ? 'n' : byte);
        }
        const std::string usable = ini.substr(0, ini.find('\x1a'));
        const auto ends = std::count(usable.begin(), usable.end(), '\r');
        // Bytes after the last CR make one more line, ended by the end of the file.
        const std::size_t last_end = usable.rfind('\r');
        const bool rest = (last_end == std::string::npos ? 0 : last_end + 1) < usable.size();
        const bool three_lines = ends + (rest ? 1 : 0) >= 3;
        cases.push_back({names[seed - 1], ini, three_lines ? kKludge + plain : ""});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, GarbageSettings, ::testing::ValuesIn(settings_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- answers -------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::vector<std::string> answers;  // at the number prompts of the origin or tagline list
    int line;                          // the line chosen in the end
    int bells = 0;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class EdgeAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(EdgeAnswers, ChooseTheLineTheNumberSays) {
    const AnswerCase& c = GetParam();
    std::string list;
    for (int i = 1; i <= 30; ++i) list += "Line " + std::to_string(i) + "\r\n";
    std::vector<std::string> answers;
    for (const auto& a : c.answers) answers = answers + typed(a);
    const std::string chosen = "Line " + std::to_string(c.line);
    {
        SCOPED_TRACE("zasktag");
        const Outcome out = run_in_process(zasktag(), {{"zasktag.ini", kIni}, {"tag.lin", list}, {"timed.msg", kHello}},
                                           menu(4) + answers + typed("y"));
        ASSERT_TRUE(out.ended) << out.screen;
        EXPECT_EQ(out.message, "Hello\r... " + chosen + "\r\n" + kBrag + kTear + kOldOrigin + "\n");
        EXPECT_EQ(out.bells, c.bells);
    }
    {
        SCOPED_TRACE("zaskline");
        const Outcome out = run_in_process(zaskline(), {{"zaskline.lin", list}, {"zaskline.add", "1:1/1\r\n"}, {"timed.msg", kHello}},
                                           menu(4) + answers + typed("1") + typed("y"));
        ASSERT_TRUE(out.ended) << out.screen;
        EXPECT_EQ(out.message, "Hello\r" + kTear + " * Origin: " + chosen + " (1:1/1)\r\n");
        EXPECT_EQ(out.bells, c.bells);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EdgeAnswers,
    ::testing::Values(
        // 100 is past the lines listed so far: asked again.
        AnswerCase{"OneD2IsAHundred", {"1D2", "2"}, 2},
        AnswerCase{"OneD1IsTen", {"1D1"}, 10},
        // Too large to hold: "Overflow", "Redo from start", asked again.
        AnswerCase{"OneE39Overflows", {"1E39", "3"}, 3},
        AnswerCase{"TwoHundredFiftyFiveNinesOverflow", {std::string(255, '9'), "6"}, 6},
        // Minus zero and a lone point are 0: the next page.
        AnswerCase{"MinusZeroIsEnter", {"-0", "25"}, 25},
        AnswerCase{"PointIsEnter", {".", "30"}, 30},
        // 255 characters are taken; the 256th is refused with a beep.
        AnswerCase{"TheKeyPastTheLongestAnswerBeeps", {std::string(254, '0') + "4" + "7"}, 4, 1},
        AnswerCase{"FractionIsCutToItsWholePart", {"7.9"}, 7}),
    [](const auto& p) { return std::string(p.param.name); });

// A search text of 300 characters keeps 255 of them and beeps for the rest; nothing
// matches, so the see-again question follows, and "n" ends without touching the message.
TEST(LongestSearchText, KeepsTwoHundredFiftyFiveCharactersAndFindsNothing) {
    // A search text cut short would match the second line.
    const std::string list = "Line 1\r\n" + std::string(254, 'a') + "b\r\n";
    const Outcome tag = run_in_process(zasktag(), {{"zasktag.ini", kIni}, {"tag.lin", list}, {"timed.msg", kHello}},
                                       menu(2) + typed(std::string(255, 'A') + std::string(45, 'c')) + typed("n"));
    ASSERT_TRUE(tag.ended) << tag.screen;
    EXPECT_EQ(tag.bells, 45);
    EXPECT_EQ(tag.screen.substr(0, 48), "Would you like to see the list again? (y/n)  > n");
    EXPECT_EQ(tag.message, kHello);
    const Outcome line = run_in_process(zaskline(), {{"zaskline.lin", list}, {"zaskline.add", "1:1/1\r\n"}, {"timed.msg", kHello}},
                                        menu(2) + typed(std::string(255, 'A') + std::string(45, 'c')) + typed("n"));
    ASSERT_TRUE(line.ended) << line.screen;
    EXPECT_EQ(line.bells, 45);
    EXPECT_EQ(line.message, kHello);
}

}  // namespace
}  // namespace faults
