// ZaskTag in another code page: a Cyrillic search typed in 866 finds the line in either
// case, the line goes into the message byte for byte, or, when the message names another
// charset in its ^ACHRS kludge, in that charset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tagline/zasktag_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::read_file;
using testing_support::write_file;

struct CodePageRun : ZaskTagRun {
    // Mode 2 with `typed` (bytes of the code page) on a list, the pick confirmed.
    bool random_match(int number, const std::vector<std::string>& list, const std::string& typed, const std::string& message) {
        keys.set_code_page(*console::CodePage::find(number));
        write_file("zasktag.ini", ini("Bob", "off"));
        write_file("tag.lin", list_of(list));
        write_file("timed.msg", message);
        keys.keys({K::down, K::enter});
        keys.type(typed);
        keys.type("y");
        return run();
    }
    // Mode 1 on a list of one line, the pick confirmed.
    bool only_line(int number, const std::string& line, const std::string& message) {
        keys.set_code_page(*console::CodePage::find(number));
        write_file("zasktag.ini", ini("Bob", "off"));
        write_file("tag.lin", list_of({line}));
        write_file("timed.msg", message);
        keys.keys({K::enter});
        keys.type("y");
        return run();
    }
};

const std::string kKludge = "\x01TAG: ZaskTag v1.01+\r\n";
const std::string kEnd = "Hi\r--- \r * Origin: x\r";
// Кот в сапогах (Puss in Boots), in 866.
const std::string kCat = "\x8A\xAE\xE2 \xA2 \xE1\xA0\xAF\xAE\xA3\xA0\xE5";

TEST_F(CodePageRun, ACyrillicSearchFindsTheLineInEitherCaseAndWritesItsBytes) {
    // кот, КОТ and кОт find "Кот"; with 437 the same bytes fold A-Z alone, and find nothing.
    for (const std::string typed : {"\xAA\xAE\xE2", "\x8A\x8E\x92", "\xAA\x8E\xE2"}) {
        ASSERT_TRUE(random_match(866, {"A dog's life", kCat, "Cats and dogs"}, typed, kEnd));
        EXPECT_EQ(read_file("timed.msg"), kKludge + "Hi\r... " + kCat + "\r\n--- \r * Origin: x\r\n") << typed;
    }
    // The é of 850, typed as a capital.
    ASSERT_TRUE(random_match(850, {"Tea", "Caf\x82 cr\x8Ame", "Coffee"}, "CAF\x90", kEnd));
    EXPECT_EQ(read_file("timed.msg"), kKludge + "Hi\r... Caf\x82 cr\x8Ame\r\n--- \r * Origin: x\r\n");
}

TEST_F(CodePageRun, TheLinesGoInTheCharsetTheMessageNames) {
    struct Case {
        int number;
        std::string chrs;  // the kludge line, "" for none
        std::string line;  // the list's line
        std::string written;
    };
    // Кот in UTF-8, in 866, and where 850 has no Cyrillic.
    const std::string utf8 = "\xD0\x9A\xD0\xBE\xD1\x82";
    const std::vector<Case> cases = {
        {866, "\x01" "CHRS: UTF-8 4", "\x8A\xAE\xE2", utf8},
        {866, "\x01" "CHRS: CP866 2", "\x8A\xAE\xE2", "\x8A\xAE\xE2"},
        {866, "\x01" "CHRS: IBMPC 2", "\x8A\xAE\xE2", "\x8A\xAE\xE2"},
        {866, "", "\x8A\xAE\xE2", "\x8A\xAE\xE2"},
        {866, "\x01" "CHRS: CP850 2", "\x8A\xAE\xE2 \xF8", "??? \xF8"},  // ° is in both
        {866, "\x01" "CHRS: KOI8-R 2", "\x8A\xAE\xE2", "\x8A\xAE\xE2"},  // no table of it: as it is
        {850, "\x01" "CHRS: LATIN-1 2", "Caf\x82 \x9E", "Caf\xE9 \xD7"},  // é ×
        {850, "\x01" "CHRS: UTF-8 4", "Caf\x82", "Caf\xC3\xA9"},
        {437, "\x01" "CHRS: CP866 2", "Caf\x82 \xE1 \xB3", "Caf? ? \xB3"},  // é and ß have none there; │ has
        {437, "\x01" "CHRS: IBMPC 2", "Caf\x82", "Caf\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chrs);
        const std::string kludges = c.chrs.empty() ? "" : "\x01MSGID: 2:5020/1 1234abcd\r" + c.chrs + "\r";
        ASSERT_TRUE(only_line(c.number, c.line, kludges + kEnd));
        // The program's own kludge line is ASCII: as it is in every charset.
        EXPECT_EQ(read_file("timed.msg"), kKludge + kludges + "Hi\r... " + c.written + "\r\n--- \r * Origin: x\r\n");
    }
}

// The name of zasktag.ini, in 866, is carried into the brag line, which a UTF-8 message
// gets in UTF-8 with the tagline.
TEST_F(CodePageRun, TheBragLineGoesInTheMessagesCharsetToo) {
    keys.set_code_page(*console::CodePage::find(866));
    write_file("zasktag.ini", ini("\x8A\xAE\xE2", "on"));
    write_file("tag.lin", list_of({"\x8C\xEF\xE3"}));
    write_file("timed.msg", "\x01" "CHRS: UTF-8 4\rHi\r--- \r * Origin: x\r");
    keys.keys({K::enter});
    keys.type("y");
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file("timed.msg"), "\x01" "CHRS: UTF-8 4\rHi\r... \u041C\u044F\u0443\r\n"
                                      "___ \u041A\u043E\u0442's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: x\r\n");
}

}  // namespace
