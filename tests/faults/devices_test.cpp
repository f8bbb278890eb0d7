// A device where a list, the address list or the message should be, named on the command
// line or linked from the fixed name: only ordinary files are read, so the program shows
// its error screen at once, as for a folder, instead of reading without end.
#include <sys/stat.h>
#include <unistd.h>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;
using testing_support::shell_quote;

const std::string kMessage = "Hello\r" + kMessageEnd;

// /dev/zero never ends; an unused loop device (a block device) reads as empty.
const char* const kCharacterDevice = "/dev/zero";
const char* const kBlockDevice = "/dev/loop0";

struct DeviceCase {
    const char* name;
    const Picker* picker;
    const char* device;
    std::string linked_as;  // the fixed name linked to the device; "" when it is named on the command line
    std::vector<std::string> keys;  // from the menu on, up to what makes the program open it
    bool confirmed = false;         // the keys come at the confirmation
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceInstead : public InScratch, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceInstead, ShowsTheErrorScreenAtOnce) {
    const DeviceCase& c = GetParam();
    struct stat st {};
    if (::stat(c.device, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) GTEST_SKIP() << "no " << c.device;
    write_lists(*c.picker);
    testing_support::write_file(work("timed.msg"), kMessage);
    if (!c.linked_as.empty()) {
        ::unlink(work(c.linked_as).c_str());
        ASSERT_EQ(::symlink(c.device, work(c.linked_as).c_str()), 0);
    }
    PaneRun run(launch(c.picker->path(), c.linked_as.empty() ? shell_quote(c.device) : ""));
    ASSERT_TRUE(run.started());
    ASSERT_GT(run.pid(), 0);
    // ZaskTag opens its list first of all; else the keys lead to the opening.
    if (c.confirmed) {
        ASSERT_TRUE(at_confirmation(run, *c.picker)) << run.tmux().screen();
    } else if (!c.keys.empty()) {
        ASSERT_TRUE(run.tmux().wait_for_text("Highlight desired option and [ENTER]")) << run.tmux().screen();
    }
    send(run.tmux(), c.keys);
    ASSERT_TRUE(error_screen_shown(run, *c.picker, bound(1s))) << run.tmux().screen();
    leave_error_screen(run, *c.picker);
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 1);
    EXPECT_TRUE(run.modes_kept());
    if (c.linked_as == "timed.msg") {
        char target[64] = {};
        ASSERT_GT(::readlink(work("timed.msg").c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, c.device);
    } else {
        EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    }
    EXPECT_FALSE(testing_support::file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceInstead,
    ::testing::Values(DeviceCase{"ZaskTagListNamed", &zasktag(), kCharacterDevice, "", {}},
                      DeviceCase{"ZaskTagListLinked", &zasktag(), kCharacterDevice, "tag.lin", {}},
                      DeviceCase{"ZaskTagListIsABlockDevice", &zasktag(), kBlockDevice, "tag.lin", {}},
                      DeviceCase{"ZaskTagMessageLinked", &zasktag(), kCharacterDevice, "timed.msg", typed("y"), true},
                      DeviceCase{"ZaskLineOriginListNamed", &zaskline(), kCharacterDevice, "", menu(1)},
                      DeviceCase{"ZaskLineAddressListLinked", &zaskline(), kCharacterDevice, "zaskline.add", menu(4) + typed("1")},
                      DeviceCase{"ZaskLineMessageLinked", &zaskline(), kCharacterDevice, "timed.msg", typed("y"), true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
