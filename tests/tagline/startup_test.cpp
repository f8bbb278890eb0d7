// Start-up: zasktag.ini, the list name, the error screens and the texts built from the settings.
#include "tests/tagline/zasktag_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

// Files written to a scratch folder and a queue of keys set up an in-process run, whose outcome is
// then read from the screen or from timed.msg. Files, keys and hooks have to be in place before
// run(), which plays the program through at once. A true result means the program ended. The
// header and page-size tests expect false instead: their keys run out on purpose, so that the
// screen they check is still standing.
const std::string kMessage = "Hi\r--- \r * Origin: here (1:2/3)\r";

// The screen was cleared in the same colour, so whole rows carry it.
std::string settings_error(int foreground) {
    return paint::row({{foreground, 0, "  zasktag.ini not found, run zaskcfg.exe before running Zasktag"}}, foreground) +
           paint::row({{foreground, 0, "  (press any key to end) "}}, foreground);
}

// `present` tells a missing zasktag.ini from an empty one, since `bytes` is empty in both cases.
struct SettingsCase {
    const char* name;
    bool present;
    std::string bytes;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class BadSettings : public ZaskTagRun, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BadSettings, ShowTheSettingsErrorScreenInWhiteAndEndAfterAKey) {
    const SettingsCase& c = GetParam();
    if (c.present) write_file("zasktag.ini", c.bytes);
    // With a usable list and message in place, the settings are the one thing that can bring up an
    // error screen.
    write_file("tag.lin", list_of({"one"}));
    write_file("timed.msg", kMessage);
    // The two K::none entries must not count as the key that ends the screen. That keys_left() is
    // 0 afterwards shows the program went on past them to "q".
    keys.keys({K::none, K::none, "q"});
    ASSERT_TRUE(run());
    // The blank third row is compared in white too, which shows that the screen was cleared in
    // that colour and not merely written on.
    EXPECT_EQ(rows(1, 3), settings_error(15) + paint::row({}, 15));
    EXPECT_EQ(keys.keys_left(), 0u);
    // The rows keep their white, but the current colour must be back to grey when the program
    // ends.
    EXPECT_EQ(screen().foreground(), 7);
    EXPECT_EQ(read_file("timed.msg"), kMessage);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// Two lines are too few even though both are valid. A third line that is there but empty is
// accepted: PageSizeIsScreenLinesLessFour runs with one and gets a page of 0 entries.
INSTANTIATE_TEST_SUITE_P(Files, BadSettings,
                         ::testing::Values(SettingsCase{"Missing", false, ""}, SettingsCase{"Empty", true, ""},
                                           SettingsCase{"TwoLines", true, "Bob\r\non\r\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same two texts as in BadSettings, but in colour 7 instead of 15, because here the settings
// fail on a later pass and not at the first start.
TEST_F(ZaskTagRun, SettingsErrorAfterASettingsRestartIsGrey) {
    write_file("zasktag.ini", ini());
    write_file("tag.lin", list_of({"one"}));
    // Mode 2 finds nothing; zasktag.ini is gone when the user asks to see the list again.
    keys.keys({K::down, K::enter});
    keys.type("nothing");
    keys.type("y");
    keys.keys({"q"});
    // Hooks count keys from 0, so with n keys queued "q" is n - 1, and n - 2 is the last key of
    // the "y" answer. The file is thus still there for the first read and gone before the restart
    // reads it again. The index must be worked out before run(), as keys_left() shrinks while keys
    // are taken.
    keys.before_key(keys.keys_left() - 2, [] { std::remove("zasktag.ini"); });
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(1, 2), settings_error(7));
}

TEST_F(ZaskTagRun, MissingListShowsTheListErrorScreen) {
    write_file("zasktag.ini", ini());
    write_file("timed.msg", kMessage);
    keys.keys({"x"});
    // No list is written under any name, so tag.lin could not stand in for the one asked for.
    ASSERT_TRUE(run("other.lin"));
    EXPECT_EQ(rows(1, 3), paint::row({{15, 0, " Error reading timEd's text files"}}, 15) +
                              paint::row({{15, 0, " (any key to end ZaskTag)"}}, 15) + paint::row({}, 15));
    EXPECT_EQ(read_file("timed.msg"), kMessage);
}

// The list named on the command line, blanks around it dropped and its case kept; a name
// in another letter case is found too.
TEST_F(ZaskTagRun, ListNameComesFromTheCommandLine) {
    struct Case {
        const char* tail;
        const char* file;
    };
    // An empty tail falls back to tag.lin, and the last case shows that a blank inside the name is
    // kept.
    for (const Case& c : {Case{"", "tag.lin"}, Case{"  mine.lin  ", "mine.lin"}, Case{"Mine.LIN", "mine.lin"},
                          Case{"my list.lin", "my list.lin"}}) {
        SCOPED_TRACE(std::string("tail '") + c.tail + "'");
        testing_support::ScratchDir inner;
        write_file("zasktag.ini", ini());
        // The tagline carries the name of its file, so the message written at the end tells which
        // list was read.
        write_file(c.file, list_of({std::string("from ") + c.file}));
        // An empty message leaves nothing around the tagline: the result is the tagline and the
        // brag line alone.
        write_file("timed.msg", "");
        keys.keys({K::enter});
        keys.type("y");
        ASSERT_TRUE(run(c.tail));
        EXPECT_EQ(read_file("timed.msg"), std::string("... from ") + c.file + "\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n");
    }
}

// What the name and brag lines of zasktag.ini make of the new message.
struct BragCase {
    const char* name;
    std::string name_line;
    std::string brag_line;
    // Empty when the brag line is off. The test also takes from this text whether the kludge line
    // is expected.
    std::string written;  // after the tagline
};

void PrintTo(const BragCase& c, std::ostream* os) { *os << c.name; }

class BragLine : public ZaskTagRun, public ::testing::WithParamInterface<BragCase> {};

TEST_P(BragLine, FollowsTheTagline) {
    const BragCase& c = GetParam();
    write_file("zasktag.ini", c.name_line + "\r\n" + c.brag_line + "\r\n25\r\n");
    write_file("tag.lin", list_of({"Tag"}));
    write_file("timed.msg", "Text\r--- \r * Origin: o\r");
    keys.keys({K::enter});
    keys.type("y");
    ASSERT_TRUE(run());
    // Taken from the expected text and not from `brag_line`, so the test does not repeat the rule
    // it checks. For "On" `written` is empty, so `on` is false and the message must begin with the
    // kludge line.
    const bool on = c.written.starts_with("___");
    // The tagline and brag line go in above the tear line, and the origin line, which ended in CR
    // alone, now ends in CR LF.
    EXPECT_EQ(read_file("timed.msg"), std::string(on ? "" : "\x01TAG: ZaskTag v1.01+\r\n") + "Text\r... Tag\r\n" +
                                          c.written + "--- \r * Origin: o\r\n");
}

// A name ending in s or S takes a bare apostrophe, any other, even an empty one, takes 's. The
// name is trimmed but the brag setting is not: it has to be exactly "on", so "on " counts as off.
INSTANTIATE_TEST_SUITE_P(
    Settings, BragLine,
    ::testing::Values(BragCase{"NameEndingInSmallS", "James", "on", "___ James' ZaskTag v1.01+ for timEd\r\n"},
                      BragCase{"NameEndingInCapitalS", "JONES", "on", "___ JONES' ZaskTag v1.01+ for timEd\r\n"},
                      BragCase{"OtherName", "Bob", "on", "___ Bob's ZaskTag v1.01+ for timEd\r\n"},
                      BragCase{"NameIsTrimmed", "  Bob  ", "on", "___ Bob's ZaskTag v1.01+ for timEd\r\n"},
                      BragCase{"EmptyName", "", "on", "___ 's ZaskTag v1.01+ for timEd\r\n"},
                      BragCase{"CapitalOnIsOff", "Bob", "On", ""},
                      BragCase{"AllCapitalsIsOff", "Bob", "ON", ""},
                      BragCase{"TrailingBlankIsOff", "Bob", "on ", ""},
                      BragCase{"YesIsOff", "Bob", "yes", ""},
                      BragCase{"EmptyIsOff", "Bob", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZaskTagRun, HeaderShowsThePossessiveName) {
    for (const auto& [name, possessive] : {std::pair{"James", "James'"}, std::pair{"Bob", "Bob's"}, std::pair{"", "'s"}}) {
        SCOPED_TRACE(possessive);
        testing_support::ScratchDir inner;
        write_file("zasktag.ini", ini(name));
        write_file("tag.lin", list_of({"Tag"}));
        keys.keys({K::enter});
        // Enter picks the first mode and then the keys run out, which leaves the header on the
        // screen. No timed.msg is needed, as nothing gets confirmed.
        ASSERT_FALSE(run());
        EXPECT_EQ(rows(1, 1), header(possessive));
    }
}

// The screen-lines line gives the number of entries on a page of the full list, 21 at most
// (the page of 25 lines): a taller page would scroll its first entries off the screen.
TEST_F(ZaskTagRun, PageSizeIsScreenLinesLessFour) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
    struct Case {
        const char* line;
        int entries;
    };
    for (const Case& c : {Case{"10", 6}, Case{"25", 21}, Case{"26", 21}, Case{"43 lines", 21}, Case{"50", 21}, Case{"5", 1}, Case{"4", 0}, Case{"", 0},
                          Case{"abc", 0}}) {
        SCOPED_TRACE(std::string("screen lines '") + c.line + "'");
        testing_support::ScratchDir inner;
        write_file("zasktag.ini", ini("Bob", "on", c.line));
        write_file("tag.lin", list_of(lines));
        keys.keys({K::down, K::down, K::down, K::enter});
        ASSERT_FALSE(run());
        if (c.entries == 0) {
            // Nothing is ever listed: the see-again question follows the first screen.
            EXPECT_EQ(text(1, 1), "Would you like to see the list again? (y/n)  >\n");
            continue;
        }
        // The page's last entry stands two rows above the number prompt (a long page scrolls).
        const int prompt = screen().row();
        const std::string last = std::to_string(c.entries) + " - line " + std::to_string(c.entries);
        EXPECT_EQ(text(prompt - 2, prompt), last + "\n\nChoose a number, or [enter] for more  >\n");
        // The whole page is on the screen: its first entry too.
        EXPECT_EQ(text(prompt - 1 - c.entries, prompt - 1 - c.entries), "1 - line 1\n");
    }
}

}  // namespace
