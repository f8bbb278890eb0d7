// File failures that only a POSIX system can show: a device that is always full.
#include <unistd.h>

#include "tests/console/files_fixture.h"

namespace {

using files_test::FilesTest;

TEST_F(FilesTest, FailedWriteIsReported) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(::symlink("/dev/full", "full"), 0);
    con.open_write("full", 1);
    ASSERT_EQ(con.error_number(), 0);
    con.write_line(1, std::string(100000, 'x'));
    con.close_file(1);
    EXPECT_EQ(con.error_number(), 61);
}

}  // namespace
