// ZaskLine in another code page: a Cyrillic search finds its capitals, the screen shows the
// code page's letters, and the origin line goes into a message in the charset its ^ACHRS
// kludge names.
#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::read_file;
using testing_support::write_file;

// Кот в сапогах (Puss in Boots), in 866.
const std::string kCat = "\x8A\xAE\xE2 \xA2 \xE1\xA0\xAF\xAE\xA3\xA0\xE5";
const std::string kCatUtf8 = "\u041A\u043E\u0442 \u0432 \u0441\u0430\u043F\u043E\u0433\u0430\u0445";

struct ZaskLineCodePage : ZaskLineRun {
    // A random match of `typed` in 866, the first address and "y".
    void pick(const std::string& typed, const std::string& message) {
        keys->set_code_page(*console::CodePage::find(866));
        write_file("zaskline.lin", list_of({"A dog's life", kCat, "Cats"}));
        write_file("zaskline.add", list_of({"2:5020/1"}));
        write_file("timed.msg", message);
        choose(2);
        answer({typed, "1", "y"});
        ASSERT_TRUE(run());
    }
};

TEST_F(ZaskLineCodePage, ACyrillicSearchFindsItsCapitals) {
    pick("\xAA\xAE\xE2", "Hi\r--- \r * Origin: Old (1:1/1)\r");
    EXPECT_NE(text(1, 25).find(" * Origin: " + kCatUtf8 + " (2:5020/1)"), std::string::npos) << text(1, 25);
    EXPECT_EQ(read_file("timed.msg"), "Hi\r--- \r * Origin: " + kCat + " (2:5020/1)\r\n");
}

TEST_F(ZaskLineCodePage, TheOriginLineGoesInTheMessagesCharset) {
    pick("\x8A\x8E\x92", "\x01" "CHRS: UTF-8 4\rHi\r--- \r * Origin: Old (1:1/1)\r");
    EXPECT_EQ(read_file("timed.msg"), "\x01" "CHRS: UTF-8 4\rHi\r--- \r * Origin: " + kCatUtf8 + " (2:5020/1)\r\n");
}

}  // namespace
}  // namespace zaskline_test
