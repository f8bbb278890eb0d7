// The random modes: which lines a draw can give, the search text, and the dead ends.
#include <set>

#include "random.h"
#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::write_file;

// The number after `prefix` in an origin text such as "Line 7"; 0 for any other text.
long number_in(const std::string& origin, const std::string& prefix) {
    return origin.starts_with(prefix) ? std::stol(origin.substr(prefix.size())) : 0;
}

struct ZaskLineRandom : ZaskLineRun {
    void SetUp() override { write_file("zaskline.add", list_of({"2:2/2"})); }

    // The origin text that a run starting at `clock` ends up with in the confirmation, or
    // "" when it never got there.
    std::string drawn(int item, const std::vector<std::string>& before_address, double clock) {
        keys = std::make_unique<Keys>(clock);
        choose(item);
        answer(before_address);
        answer({"1"});
        run();
        const std::string row = text(1, 1);
        const std::string prefix = " * Origin: ";
        const std::string suffix = " (2:2/2)\n";
        if (!row.starts_with(prefix) || !row.ends_with(suffix)) return "";
        return row.substr(prefix.size(), row.size() - prefix.size() - suffix.size());
    }
};

TEST_F(ZaskLineRandom, CompletelyRandomDrawsEveryLineAlike) {
    write_file("zaskline.lin", list_of({"Line 1", "Line 2", "Line 3", "Line 4"}));
    testing_support::expect_even_draws(4, 240, [&](double clock) { return number_in(drawn(1, {}, clock), "Line "); });
}

TEST_F(ZaskLineRandom, RandomMatchIgnoresTheCaseOfAToZ) {
    write_file("zaskline.lin", list_of({"Apple pie", "banana split", "Cherry", "\x8E" "pfel"}));
    const std::pair<std::string, std::string> cases[] = {
        {"BANANA", "banana split"}, {"cherry", "Cherry"}, {"PiE", "Apple pie"}, {"\x8E", "\x8E" "pfel"}};
    for (const auto& [search, line] : cases) {
        SCOPED_TRACE(search);
        const std::string got = drawn(2, {search}, 12 * 3600.0);
        // Code page 437 letters are kept as they are; the screen shows them in UTF-8.
        EXPECT_EQ(got, line == "\x8E" "pfel" ? "\xC3\x84pfel" : line);
    }
    // The accented capital is no A to Z letter: its small form does not match it.
    EXPECT_EQ(drawn(2, {"\x84"}, 12 * 3600.0), "");
    EXPECT_TRUE(text(2, 2).starts_with(kSeeAgain));
}

TEST_F(ZaskLineRandom, NoMatchLeadsStraightToTheQuestion) {
    write_file("zaskline.lin", list_of({"Apple pie"}));
    choose(2);
    answer({"zzz"});
    EXPECT_FALSE(run());
    // No dots, no banner, no pause, no address list.
    EXPECT_TRUE(keys->paused.empty());
    EXPECT_EQ(text(1, 2), "\n" + kSeeAgain + " >\n");
}

TEST_F(ZaskLineRandom, EmptyListInRandomMatchLeadsToTheQuestion) {
    write_file("zaskline.lin", "");
    choose(2);
    answer({"a"});
    EXPECT_FALSE(run());
    EXPECT_EQ(text(1, 2), "\n" + kSeeAgain + " >\n");
}

TEST_F(ZaskLineRandom, EmptyListInCompletelyRandomEndsInTheErrorScreen) {
    write_file("zaskline.lin", "");
    choose(1);
    EXPECT_TRUE(run());
    // Line 1 is drawn; its read fails, the banner is empty and the address list's opening
    // shows the error.
    EXPECT_EQ(text(1, 6), ".\n\n \xC2\xBB\xC2\xBB\xC2\xBB\n\n" + kErrorFirst + "\n" + kErrorSecond + "\n");
}

TEST_F(ZaskLineRandom, EmptyAnswerToASearchPromptAsksAgain) {
    write_file("zaskline.lin", list_of({"Alpha", "Needle"}));
    for (const int item : {2, 3}) {
        SCOPED_TRACE("menu item " + std::to_string(item));
        keys = std::make_unique<Keys>();
        choose(item);
        answer({"", "needle"});
        run();
        const std::size_t first = menu(item).size();
        EXPECT_EQ(keys->text_at(first + 1), keys->text_at(first));
        EXPECT_NE(keys->text_at(first).find("Enter search string"), std::string::npos);
    }
}

// Beyond the 5000th match as often as before it.
TEST_F(ZaskLineRandom, MoreThan5000MatchesAreAllLikely) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10000; ++i) lines.push_back("Match " + std::to_string(i));
    write_file("zaskline.lin", list_of(lines));
    testing_support::expect_even_draws(
        10000, 40, [&](double clock) { return number_in(drawn(2, {"match"}, clock), "Match "); }, 2);
}

TEST_F(ZaskLineRandom, CompletelyRandomAfterARefusedMatchDrawsOverAllLines) {
    write_file("zaskline.lin", list_of({"Apple", "Banana", "Cherry"}));
    std::set<std::string> second_pass;
    for (int i = 0; i < 30; ++i) {
        keys = std::make_unique<Keys>(12 * 3600.0 + i * 0.71);
        choose(2);
        answer({"banana", "1", "n"});
        choose(1);
        answer({"1"});
        run();
        second_pass.insert(text(1, 1));
    }
    // The first pass could only give Banana; the second pass gives the others as well.
    EXPECT_EQ(second_pass, (std::set<std::string>{" * Origin: Apple (2:2/2)\n", " * Origin: Banana (2:2/2)\n",
                                                  " * Origin: Cherry (2:2/2)\n"}));
}

}  // namespace
}  // namespace zaskline_test
