// A message named on the command line (--message FILE) in a folder that other users share,
// as /tmp is: whatever another user has put there under a name the copy could take neither
// receives the message nor stops the rewrite, and what an earlier run of this user left is
// cleaned away. The picker runs as user 1000 from a folder of its own that holds its lists.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "faults.h"

namespace faults {
namespace {

using testing_support::names_in;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

constexpr unsigned kUser = 1000;
constexpr unsigned kOtherUser = 1001;
const std::string kMessage = "Hello\r" + kMessageEnd;

struct PlantCase {
    const char* name;
    const Picker* picker;
    unsigned owner;  // of what lies under the copy's name
    bool link;       // a link to "precious", else a file
    bool stays;      // else it is a leftover, and goes
};
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class SharedFolder : public InScratch, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(SharedFolder, AMessageNamedOnTheCommandLine) {
    const PlantCase& c = GetParam();
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    const Picker& picker = *c.picker;
    write_lists(picker);
    ASSERT_EQ(::chmod(kWork.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(".", 0755), 0);
    ASSERT_EQ(::mkdir("shared", 0777), 0);
    ASSERT_EQ(::chmod("shared", 01777), 0);
    write_file("shared/golded.msg", kMessage);
    ASSERT_EQ(::chown("shared/golded.msg", kUser, kUser), 0);
    ASSERT_EQ(::chmod("shared/golded.msg", 0600), 0);
    write_file("precious", "not for the message\r");
    ASSERT_EQ(::chown("precious", kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod("precious", 0666), 0);
    if (c.link) {
        ASSERT_EQ(::symlink("../precious", "shared/golded.$$$"), 0);
        ASSERT_EQ(::lchown("shared/golded.$$$", c.owner, c.owner), 0);
    } else {
        write_file("shared/golded.$$$", "planted\r");
        ASSERT_EQ(::chown("shared/golded.$$$", c.owner, c.owner), 0);
        ASSERT_EQ(::chmod("shared/golded.$$$", 0666), 0);
    }
    const std::string copy = here() + "/" + picker.name;
    std::filesystem::copy_file(picker.path(), copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);

    PaneRun run(launch("setpriv", "--reuid=1000 --regid=1000 --clear-groups " + shell_quote(copy) +
                                      " --message ../shared/golded.msg"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
    ASSERT_TRUE(run.ended(bound_to_end(30s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);

    EXPECT_EQ(read_file("shared/golded.msg"), new_message(picker, "Hello\r"));
    struct stat st {};
    ASSERT_EQ(::stat("shared/golded.msg", &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file("precious"), "not for the message\r");
    if (c.stays) {
        EXPECT_EQ(names_in("shared"), (std::vector<std::string>{"golded.$$$", "golded.msg"}));
        if (!c.link) {
            EXPECT_EQ(read_file("shared/golded.$$$"), "planted\r");
        }
    } else {
        EXPECT_EQ(names_in("shared"), std::vector<std::string>{"golded.msg"});
    }
    // The settings and lists come from the current folder, which gets nothing.
    EXPECT_EQ(names_in(kWork).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Plants, SharedFolder,
                         ::testing::Values(PlantCase{"ZaskTagAnotherUsersFile", &zasktag(), kOtherUser, false, true},
                                           PlantCase{"ZaskLineAnotherUsersFile", &zaskline(), kOtherUser, false, true},
                                           PlantCase{"ZaskTagAnotherUsersLink", &zasktag(), kOtherUser, true, true},
                                           PlantCase{"ZaskLineAnotherUsersLink", &zaskline(), kOtherUser, true, true},
                                           PlantCase{"ZaskTagALeftoverOfThisUser", &zasktag(), kUser, false, false},
                                           PlantCase{"ZaskLineALinkOfThisUser", &zaskline(), kUser, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
