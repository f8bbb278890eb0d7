// The pickers' search: a line contains the search text when its lower-case form does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/text.h"
#include "picker/search.h"
#include "random.h"

namespace {

bool reference(const std::string& line, const std::string& wanted) {
    return console::find_text(console::lower_case(line), wanted) > 0;
}

TEST(Search, Cases) {
    struct Case {
        const char* name;
        std::string line;
        std::string wanted;
        bool found;
    };
    const std::vector<Case> cases = {
        {"MixedCase", "Ask the SysOp first", "sysop", true},
        {"AtTheEnd", "The floppy is mightier than the sword, but slower to load, says the SYSOP", "sysop", true},
        {"AtTheStart", "Sysops never sleep, they wait for the modem to ring at three in the morning", "sysop", true},
        {"CutByTheEnd", "Ask the sys", "sysop", false},
        {"EmptyLine", "", "a", false},
        {"EmptyLineEmptyText", "", "", false},
        {"EmptyText", "x", "", true},
        {"UpperCaseWantedNeverMatches", "ASK THE SYSOP", "SYSOP", false},
        {"OnlyAToZFold", "Caf\x90", "caf\x82", false},
        {"HighBytesAsThemselves", "Un caf\x82 au lait, s'il vous pla\x8Ct, avec le journal du matin", "caf\x82", true},
        {"NotLetterBytesDoNotFold", "a@b", "a`b", false},
        {"OneByte", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxQ", "q", true},
        {"LongerThanTheLine", "abc", "abcd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picker::contains_lowered(c.line, c.wanted), c.found);
        EXPECT_EQ(reference(c.line, c.wanted), c.found);
    }
}

// Lines of every length around sixteen bytes at a time, from a few bytes that fold or
// nearly fold, against lower_case and find_text.
TEST(Search, AgreesWithLowerCaseAndFindText) {
    const std::string alphabet = "aAbBsS-@`\x82\x90 yY";
    testing_support::TestRandom random(7);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random.below(static_cast<std::uint32_t>(n))); };
    int found = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string line(below(70), ' ');
        for (char& c : line) c = alphabet[below(alphabet.size())];
        std::string wanted(below(5), ' ');
        for (char& c : wanted) c = alphabet[below(alphabet.size())];
        // Often the search text lower-cased, as the pickers always give it.
        if (below(4) != 0) wanted = console::lower_case(wanted);
        const bool want = reference(line, wanted);
        found += want ? 1 : 0;
        ASSERT_EQ(picker::contains_lowered(line, wanted), want) << "line \"" << line << "\" wanted \"" << wanted << "\"";
    }
    EXPECT_GT(found, 10000);  // both answers come up often
    EXPECT_LT(found, 190000);
}

}  // namespace
