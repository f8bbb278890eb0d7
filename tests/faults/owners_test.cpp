// Who may read the message, before, during and after a rewrite: the copy has the message's
// permission bits from its first byte on (the picker is stopped in the middle of a large
// copy and looked at), and the new message keeps the owner and group that the user running
// the picker may give it: root both, a member of the message's group that group, anyone
// else their own.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::shell_quote;

struct Owners {
    unsigned user;
    unsigned group;
    unsigned mode;
    bool operator==(const Owners&) const = default;
};
void PrintTo(const Owners& o, std::ostream* os) { *os << o.user << ":" << o.group << " " << std::oct << o.mode; }

Owners owners_of(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

struct OwnerCase {
    const char* name;
    const Picker* picker;
    std::string run_as;  // setpriv's options; "" for root
    Owners message;
    Owners expected;  // of the copy while it is written, and of the new message
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class OwnersKept : public InScratch, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnersKept, FromTheCopysFirstByteOn) {
    const OwnerCase& c = GetParam();
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    const Picker& picker = *c.picker;
    write_lists(picker);
    // Large enough that the copy takes a while, and the picker is caught in the middle.
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    testing_support::write_file(work("timed.msg"), message);
    ASSERT_EQ(::chown(work("timed.msg").c_str(), c.message.user, c.message.group), 0);
    ASSERT_EQ(::chmod(work("timed.msg").c_str(), c.message.mode), 0);
    ASSERT_EQ(::chmod(kWork.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(".", 0755), 0);
    std::string program = launch(picker.path());
    if (!c.run_as.empty()) {
        const std::string copy = here() + "/" + picker.name;
        std::filesystem::copy_file(picker.path(), copy, std::filesystem::copy_options::overwrite_existing);
        ::chmod(copy.c_str(), 0755);
        program = launch("setpriv", c.run_as + " " + shell_quote(copy));
    }

    PaneRun run(program);
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
    ASSERT_TRUE(stopped_while_copying(pid, work("timed.$$$")));
    const Owners during = owners_of(work("timed.$$$"));
    const std::size_t copied = size_of(work("timed.$$$"));
    ::kill(pid, SIGCONT);
    EXPECT_GT(copied, 0u);
    EXPECT_EQ(during, c.expected);

    ASSERT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(owners_of(work("timed.msg")), c.expected);
    Checksum expected;
    expected.add(rewritten(picker, message));
    EXPECT_EQ(checksum_of_file(work("timed.msg")), expected.value());
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(
    Users, OwnersKept,
    ::testing::Values(
        OwnerCase{"RootKeepsOwnerAndGroup", &zasktag(), "", {1000, 2000, 0600}, {1000, 2000, 0600}},
        OwnerCase{"RootKeepsTheBitsOfAGroupMessage", &zaskline(), "", {1000, 2000, 0640}, {1000, 2000, 0640}},
        OwnerCase{"GroupMemberKeepsTheGroup", &zaskline(), "--reuid=1000 --regid=1000 --groups=2000",
                  {1001, 2000, 0660}, {1000, 2000, 0660}},
        OwnerCase{"AnyoneElseMakesItTheirOwn", &zasktag(), "--reuid=1000 --regid=1000 --clear-groups",
                  {1001, 2000, 0666}, {1000, 1000, 0666}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
