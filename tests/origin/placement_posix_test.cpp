// What zaskline makes of timed.msg where only a POSIX system can show it: permission bits,
// a limit on the size of files.
#include <sys/stat.h>

#include "tests/origin/placement_fixture.h"

namespace zaskline_test {
namespace {

using testing_support::read_file;
using testing_support::write_file;

TEST_F(ZaskLinePlacement, KeepsThePermissionBits) {
    write_file("timed.msg", "Hi\r");
    ASSERT_EQ(::chmod("timed.msg", 0640), 0);
    ASSERT_TRUE(pick_and_confirm());
    struct stat st {};
    ASSERT_EQ(::stat("timed.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file("timed.msg"), "Hi\r" + kAppended);
}

INSTANTIATE_TEST_SUITE_P(
    Posix, ZaskLineRewriteFailures,
    // The copy cannot be written whole.
    ::testing::Values(FailureCase{"WriteFails", [] {}, false,
                                  [] { return std::make_shared<testing_support::FileSizeLimit>(8); }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zaskline_test
