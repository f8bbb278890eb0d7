// What confirming a tagline makes of timed.msg where only a POSIX system can show it:
// permission bits, a limit on the size of files, a link into /proc.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tagline/rewrite_fixture.h"

namespace {

using namespace zasktag_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

TEST_F(Rewrite, ReplacedMessageKeepsItsPermissions) {
    write_file("timed.msg", "Hi\r");
    ASSERT_EQ(::chmod("timed.msg", 0604), 0);
    ASSERT_TRUE(confirm(read_file("timed.msg"), true));
    struct stat st {};
    ASSERT_EQ(::stat("timed.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(read_file("timed.msg"), "Hi\r" + kTag + kBrag);
}

// A write to timed.$$$ that fails (past a limit on the size of files) leaves the message
// as it was.
TEST_F(Rewrite, FailedWriteKeepsTheMessageAndRemovesTheCopy) {
    for (const std::string& message : {kMessage, std::string(200000, 'x') + "\r" + kMessage}) {
        SCOPED_TRACE(message.size());
        testing_support::ScratchDir inner;
        write_file("timed.msg", message);
        // The settings and the list, written next, are smaller.
        const testing_support::FileSizeLimit limit(16);
        ASSERT_TRUE(confirm_as_it_is(true, "x"));
        EXPECT_EQ(text(1, 2), list_error());
        EXPECT_EQ(read_file("timed.msg"), message);
        EXPECT_FALSE(file_exists("timed.$$$"));
        EXPECT_EQ(keys.keys_left(), 0u);
    }
}

// A message that cannot be read (reading the process's own memory at 0 fails; the copy
// cannot be made beside it either) is left as it is, and no copy stays behind.
TEST_F(Rewrite, FailedReadKeepsTheMessageAndRemovesTheCopy) {
    ASSERT_EQ(::symlink("/proc/self/mem", "timed.msg"), 0);
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_FALSE(file_exists("timed.$$$"));
    char target[64] = {};
    ASSERT_GT(::readlink("timed.msg", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/proc/self/mem");
}

}  // namespace
