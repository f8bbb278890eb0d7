// The copy of timed.msg where only a POSIX system can show it: permission bits, a limit on
// the size of files.
#include <sys/stat.h>

#include "tests/picker/message_fixture.h"

namespace {

using message_test::Fixture;
using message_test::Recorder;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

TEST_F(Fixture, ReplacementKeepsThePermissionBits) {
    write_file("timed.msg", "a\rb\r");
    ASSERT_EQ(::chmod("timed.msg", 0640), 0);
    Recorder recorder;
    ASSERT_EQ(copy_with(recorder), picker::Replacement::replaced);
    struct stat st {};
    ASSERT_EQ(::stat("timed.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// With a limit on the size of files, the copy cannot be written whole.
TEST_F(Fixture, FailedWriteLeavesTheMessageAndRemovesTheCopy) {
    for (const std::size_t size : {std::size_t{10}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        const std::string message = std::string(size, 'm') + "\r---\r * Origin: o\r";
        write_file("timed.msg", message);
        const testing_support::FileSizeLimit limit(4);
        Recorder recorder;
        EXPECT_EQ(copy_with(recorder), picker::Replacement::failed);
        EXPECT_EQ(read_file("timed.msg"), message);
        EXPECT_FALSE(file_exists("timed.$$$"));
        // A big message is not read on after the write that failed.
        EXPECT_EQ(recorder.seen.size(), size < 65536 ? 2u : 0u);
    }
}

}  // namespace
