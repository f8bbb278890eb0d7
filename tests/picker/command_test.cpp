// The pickers' command line: --message FILE in front of the list name, and everything else
// as the list name exactly as before.
#include <gtest/gtest.h>

#include "console/file_system.h"
#include "picker/message.h"

namespace {

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<picker::PickerCommand> expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class PickerCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PickerCommand, NamesTheMessageAndTheList) {
    const auto got = picker::picker_command(GetParam().arguments);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (!got) return;
    EXPECT_EQ(got->message, GetParam().expected->message);
    EXPECT_EQ(got->list, GetParam().expected->list);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PickerCommand,
    ::testing::Values(
        CommandCase{"Nothing", {}, picker::PickerCommand{"timed.msg", ""}},
        CommandCase{"AList", {"tag.lin"}, picker::PickerCommand{"timed.msg", "tag.lin"}},
        CommandCase{"AListWithBlanks", {"my", "list.lin"}, picker::PickerCommand{"timed.msg", "my list.lin"}},
        CommandCase{"AQuotedListWithBlanks", {" my  list.lin "}, picker::PickerCommand{"timed.msg", "my  list.lin"}},
        CommandCase{"TheOptionLaterIsPartOfTheList",
                    {"x", "--message", "f"},
                    picker::PickerCommand{"timed.msg", "x --message f"}},
        CommandCase{"LongOption", {"--message", "/tmp/x/golded.msg"}, picker::PickerCommand{"/tmp/x/golded.msg", ""}},
        CommandCase{
            "ShortOption", {"-m", "a b.msg", "my", "list.lin"}, picker::PickerCommand{"a b.msg", "my list.lin"}},
        CommandCase{
            "OptionWithEquals", {"--message=golded.msg", "tag.lin"}, picker::PickerCommand{"golded.msg", "tag.lin"}},
        CommandCase{"OptionWithoutFile", {"--message"}, std::nullopt},
        CommandCase{"ShortOptionWithoutFile", {"-m"}, std::nullopt},
        CommandCase{"EqualsWithoutFile", {"--message=", "tag.lin"}, std::nullopt},
        CommandCase{"AnEmptyFile", {"--message", ""}, std::nullopt},
        CommandCase{"AnotherOptionIsAList", {"--messages"}, picker::PickerCommand{"timed.msg", "--messages"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct CopyNameCase {
    const char* message;
    const char* copy;
};

TEST(CopyName, IsTheMessagesStemAndDollars) {
    for (const CopyNameCase& c :
         {CopyNameCase{"timed.msg", "timed.$$$"}, CopyNameCase{"/tmp/x/golded.msg", "golded.$$$"},
          CopyNameCase{"mail/msg", "msg.$$$"}, CopyNameCase{"a.b.txt", "a.b.$$$"}, CopyNameCase{".msg", ".msg.$$$"},
          CopyNameCase{"dir.d/msg", "msg.$$$"}})
        EXPECT_EQ(picker::copy_name_of(c.message), c.copy) << c.message;
}

TEST(CopyName, OtherNamesKeepTheStemAndDifferEachTime) {
    const std::string one = console::other_copy_name("golded.$$$");
    const std::string two = console::other_copy_name("golded.$$$");
    EXPECT_NE(one, two);
    for (const std::string& name : {one, two}) {
        EXPECT_EQ(name.size(), std::string("golded.abcdef.$$$").size()) << name;
        EXPECT_TRUE(name.starts_with("golded.") && name.ends_with(".$$$")) << name;
        EXPECT_TRUE(console::is_copy_name(name, "golded.$$$")) << name;
        EXPECT_FALSE(console::is_copy_name(name, "timed.$$$")) << name;
    }
    EXPECT_TRUE(console::is_copy_name("golded.$$$", "golded.$$$"));
    for (const char* other : {"golded.msg", "golded.$$", "golded.abcde.$$$", "golded.abc/ef.$$$", "golded.abcdefg.$$$"})
        EXPECT_FALSE(console::is_copy_name(other, "golded.$$$")) << other;
}

}  // namespace
