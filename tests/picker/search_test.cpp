// The pickers' search: a line contains the search text when its lower-case form does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/text.h"
#include "picker/pick.h"
#include "picker/search.h"
#include "random.h"
#include "support.h"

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

// The list searched a buffer at a time, on every path of the scans, against the plain rule
// a line at a time: read_line (a byte at a time), lower_case and find_text. Random lists of a few bytes that fold or nearly
// fold, every line end and line breaker (CR, LF, CR LF, LF CR, NUL, now and then a
// Ctrl-Z), runs of empty lines, over several read buffers; texts of one to five bytes,
// some with a CR, a LF or a NUL in them. The table is large enough to keep every match.
TEST(Search, ListSearchedABufferAtATimeAgreesWithTheRuleALineAtATime) {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", "", console::ScanPath::portable};
    con.install_error_trap();
    testing_support::TestRandom random(1995);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random.below(static_cast<std::uint32_t>(n))); };
    const std::string letters = "aAbBeEtThH-@` \x82\x90";
    const std::vector<std::string> breaks = {"\r\n", "\r\n", "\r\n", "\r", "\n", std::string(1, '\0'), "\n\r", "\r\r\n"};
    long matches = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        // Mostly plain lines, in some lists a line breaker now and then, in a few everywhere.
        const std::size_t odd = round % 3 == 0 ? 0 : round % 3 == 1 ? 400 : 8;
        const std::size_t size = below(4) == 0 ? below(300) : 20000 + below(200000);
        std::string list;
        while (list.size() < size) {
            std::string line(below(below(8) == 0 ? 400 : 60), ' ');
            for (char& c : line) c = letters[below(letters.size())];
            list += line;
            list += below(odd + 1) == 0 && odd > 0 ? breaks[below(breaks.size())] : "\r\n";
            // Now and then a long run of empty lines.
            if (below(500) == 0) for (std::size_t n = below(6000); n > 0; --n) list += "\r\n";
        }
        if (below(10) == 0) list.insert(below(list.size() + 1), "\x1a");
        std::string text(1 + below(5), ' ');
        for (char& c : text) c = letters[below(letters.size())];
        if (below(8) != 0) text = console::lower_case(text);
        if (below(20) == 0) text[below(text.size())] = "\r\n"[below(3)];
        testing_support::write_file("list.txt", list);

        // The rule a line at a time, read a byte at a time.
        std::vector<long> want;
        std::vector<std::string> all;
        std::string want_last = "kept";
        long lines = 0;
        con.open_read("list.txt", 1);
        while (!con.at_end(1)) {
            con.read_line(1, want_last);
            all.push_back(want_last);
            ++lines;
            if (console::find_text(console::lower_case(want_last), text) > 0) want.push_back(lines);
        }
        con.close_file(1);
        matches += static_cast<long>(want.size());

        for (const console::ScanPath path : testing_support::scan_paths()) {
            SCOPED_TRACE(console::scan_path_name(path));
            console::Console on_path{keys, "TEST", "", path};
            on_path.install_error_trap();
            const picker::SearchText wanted(text, path);
            picker::MatchTable table(list.size() + 2);
            std::string last = "kept";
            long counter = 1;
            on_path.open_read("list.txt", 1);
            picker::search_list(on_path, 1, last, counter, &wanted, table);
            on_path.close_file(1);
            std::vector<long> got;
            for (long k = 1; k <= table.count(); ++k) got.push_back(table.place(k).line);

            ASSERT_EQ(counter - 1, lines) << "text \"" << text << "\"";
            ASSERT_EQ(got, want) << "text \"" << text << "\"";
            ASSERT_EQ(last, want_last);
            ASSERT_EQ(on_path.error_number(), 0);

            // Where each line found in a buffer begins, as the fetch of a match skips to it.
            if (!wanted.across_lines()) continue;
            on_path.open_read("list.txt", 1);
            for (long number = 1; !on_path.at_end(1); ++number) {
                const std::string_view view = on_path.plain_lines(1);
                number += wanted.each_matching_line(view, [&](long index, std::size_t begin) {
                    const std::size_t end = view.find('\r', begin);
                    EXPECT_EQ(view.substr(begin, end - begin), all[static_cast<std::size_t>(number + index - 1)]);
                    return true;
                });
                on_path.skip_bytes(1, view.size());
                on_path.read_line(1, last);
            }
            on_path.close_file(1);
            ASSERT_EQ(on_path.error_number(), 0);
        }
    }
    EXPECT_EQ(con.error_number(), 0);
    EXPECT_GT(matches, 20000);
}

}  // namespace

namespace {

// In each code page, with its own capitals and small letters (pairs one bit apart and pairs
// further apart, such as 866's "р" and "Р"), lines of every length around the widths of
// the scans: a line at a time and a buffer of lines at a time, on every path, against the
// code page's lower case and find_text.
TEST(Search, InEveryCodePageAgreesWithItsLowerCase) {
    struct Case {
        int number;
        std::string alphabet;
    };
    const std::vector<Case> cases = {
        {437, "aAsS \x82\x90\x84\x8E"},
        {850, "aAe \x82\x90\x84\x8E\xA0\xB5\xE1"},                    // é É ä Ä á Á ß
        {866, "aA \x8A\xAA\x8E\xAE\x92\xE2\x90\xE0\xF0\xF1\xB3"},     // К к О о Т т Р р Ё ё │
        {852, "zZ \xA6\xA7\x9C\x98\xE7\xE6\xE0\xA2"},                 // Ž ž ť Ś š Š Ó ó
    };
    testing_support::TestRandom random(866);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random.below(static_cast<std::uint32_t>(n))); };
    for (const Case& c : cases) {
        const console::CodePage& page = *console::CodePage::find(c.number);
        SCOPED_TRACE(c.number);
        int found = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string wanted(1 + below(4), ' ');
            for (char& ch : wanted) ch = c.alphabet[below(c.alphabet.size())];
            wanted = page.lower_case(wanted);
            std::string list;
            std::vector<long> want;
            for (long index = 0; index < 12; ++index) {
                std::string line(below(150), ' ');
                for (char& ch : line) ch = c.alphabet[below(c.alphabet.size())];
                const bool in = console::find_text(page.lower_case(line), wanted) > 0;
                ASSERT_EQ(picker::contains_lowered(line, wanted, page), in) << "line \"" << line << "\" wanted \"" << wanted << "\"";
                if (in) want.push_back(index);
                list += line + "\r\n";
            }
            found += static_cast<int>(want.size());
            for (const console::ScanPath path : testing_support::scan_paths()) {
                const picker::SearchText text(wanted, page, path);
                std::vector<long> got;
                text.each_matching_line(list, [&](long index, std::size_t) {
                    got.push_back(index);
                    return true;
                });
                ASSERT_EQ(got, want) << console::scan_path_name(path) << " wanted \"" << wanted << "\"";
            }
        }
        EXPECT_GT(found, 3000);  // both answers come up often
    }
    // With 437 only A-Z fold, as always; with 866 "кот" finds "Кот" and "КОТ".
    EXPECT_FALSE(picker::contains_lowered("Caf\x90", "caf\x82", console::CodePage::pc()));
    const console::CodePage& cp866 = *console::CodePage::find(866);
    EXPECT_TRUE(picker::contains_lowered("\x8A\xAE\xE2 \xA8 \xAF\xA5\xE1", cp866.lower_case("\xAA\xAE\xE2"), cp866));
    EXPECT_TRUE(picker::contains_lowered("\x8A\x8E\x92!", cp866.lower_case("\x8A\xAE\xE2"), cp866));
    EXPECT_FALSE(picker::contains_lowered("\x8A\x8E\x92!", "\xAA\xAE\xE2", console::CodePage::pc()));
}

}  // namespace
