// Links and names around the message: a link, a file or a pipe planted as timed.$$$, a
// message that is a link, and a replacement that the system refuses (a read-only bind mount of the
// message, a sticky shared folder). The message is rewritten through a new file of the
// picker's own, or stays as it was with the error screen; nothing else is ever written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

const std::string kMessage = "Hello\r" + kMessageEnd;

std::string link_of(const std::string& name) {
    std::error_code error;
    return std::filesystem::read_symlink(name, error).string();
}

unsigned mode_of(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// ---- what lies as timed.$$$ before the picker starts ---------------------------------

struct PlantedCase {
    std::string name;
    const Picker* picker;
    std::function<void()> plant;
};
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedCopy : public InScratch, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedCopy, IsNeverWrittenThrough) {
    const PlantedCase& c = GetParam();
    write_lists(*c.picker);
    write_file(work("timed.msg"), kMessage);
    // A file the link leads to, which only its owner may read.
    write_file("precious", "not for the message\r");
    ASSERT_EQ(::chmod("precious", 0600), 0);
    c.plant();
    const bool fifo = std::filesystem::is_fifo(work("timed.$$$"));

    PaneRun run(launch(c.picker->path()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, *c.picker)) << run.tmux().screen();
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);

    EXPECT_EQ(read_file("precious"), "not for the message\r");
    EXPECT_EQ(mode_of("precious"), 0600u);
    EXPECT_FALSE(file_exists("made-by-the-link"));
    EXPECT_FALSE(std::filesystem::is_symlink(work("timed.msg")));
    EXPECT_EQ(read_file(work("timed.msg")), new_message(*c.picker, "Hello\r"));
    // A pipe is no copy of the picker's: it stays, and the copy took another name.
    EXPECT_EQ(std::filesystem::is_fifo(work("timed.$$$")), fifo);
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(work("timed.$$$"))), fifo);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kWork), {}), fifo ? 4 : 3);
}

std::vector<PlantedCase> planted_cases() {
    const auto link_to = [](const char* target) {
        return [target] { ASSERT_EQ(::symlink(target, work("timed.$$$").c_str()), 0); };
    };
    std::vector<PlantedCase> cases;
    for (const Picker* p : {&zasktag(), &zaskline()}) {
        const std::string name = p->name == "zasktag" ? "ZaskTag" : "ZaskLine";
        cases.push_back({name + "LinkToAFile", p, link_to("../precious")});
        cases.push_back({name + "DanglingLink", p, link_to("../made-by-the-link")});
        // What a killed run leaves.
        cases.push_back({name + "LeftoverFile", p, [] { write_file(work("timed.$$$"), "half a cop"); }});
        cases.push_back({name + "PipeInTheWay", p, [] { ASSERT_EQ(::mkfifo(work("timed.$$$").c_str(), 0644), 0); }});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Copies, PlantedCopy, ::testing::ValuesIn(planted_cases()),
                         [](const auto& p) { return p.param.name; });

// ---- a message that is a link ---------------------------------------------------------

struct LinkedCase {
    const char* name;
    const Picker* picker;
    std::string link;    // what timed.msg leads to, from the work folder
    std::string target;  // the file itself, from the scratch folder
};
void PrintTo(const LinkedCase& c, std::ostream* os) { *os << c.name; }

class LinkedMessage : public InScratch, public ::testing::WithParamInterface<LinkedCase> {};

TEST_P(LinkedMessage, TheFileItLeadsToIsReplacedAndTheLinkStays) {
    const LinkedCase& c = GetParam();
    write_lists(*c.picker);
    ASSERT_EQ(::mkdir("mail", 0755), 0);
    write_file(c.target, kMessage);
    ASSERT_EQ(::chmod(c.target.c_str(), 0640), 0);
    // A link to a link: the last one leads to the file.
    if (c.link == "hop") {
        ASSERT_EQ(::symlink(("../" + c.target).c_str(), work("hop").c_str()), 0);
    }
    ASSERT_EQ(::symlink(c.link.c_str(), work("timed.msg").c_str()), 0);

    PaneRun run(launch(c.picker->path()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, *c.picker)) << run.tmux().screen();
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);

    EXPECT_EQ(link_of(work("timed.msg")), c.link);
    EXPECT_EQ(read_file(c.target), new_message(*c.picker, "Hello\r"));
    EXPECT_EQ(mode_of(c.target), 0640u);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
    EXPECT_FALSE(file_exists("mail/timed.$$$"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedMessage,
    ::testing::Values(LinkedCase{"ZaskTagLinkToAnotherFolder", &zasktag(), "../mail/real.msg", "mail/real.msg"},
                      LinkedCase{"ZaskLineLinkToAnotherFolder", &zaskline(), "../mail/real.msg", "mail/real.msg"},
                      LinkedCase{"ZaskTagLinkToALink", &zasktag(), "hop", "mail/real.msg"},
                      LinkedCase{"ZaskLineLinkToALink", &zaskline(), "hop", "mail/real.msg"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- a replacement that the system refuses --------------------------------------------

struct RefusedCase {
    const char* name;
    const Picker* picker;
    std::function<void()> arrange;
    std::function<std::string(const Picker&)> launch_words;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

bool root_with(const char* tool) { return ::geteuid() == 0 && ::access(tool, X_OK) == 0; }

// The message is a read-only bind mount of itself, in a mount namespace of the run's own:
// it can be read, but not renamed over (EBUSY).
std::string in_read_only_mount(const Picker& picker) {
    const std::string inner = "mount --bind timed.msg timed.msg && mount -o remount,bind,ro timed.msg && exec " +
                              shell_quote(picker.path());
    return launch("unshare", "-m --propagation private sh -c " + shell_quote(inner));
}

// In a folder open to all with the sticky bit, as /tmp is, one user may not rename over
// another user's file (EPERM), even one that everyone may write.
void sticky_folder() {
    ASSERT_EQ(::chown(work("timed.msg").c_str(), 1001, 1001), 0);
    ASSERT_EQ(::chmod(work("timed.msg").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(kWork.c_str(), 01777), 0);
    ::chmod(".", 0755);
}

std::string as_another_user(const Picker& picker) {
    const std::string copy = here() + "/" + picker.name;
    std::filesystem::copy_file(picker.path(), copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return launch("setpriv", "--reuid=1000 --regid=1000 --clear-groups " + shell_quote(copy));
}

class RefusedReplacement : public InScratch, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedReplacement, ShowsTheErrorScreenAndLeavesTheMessage) {
    const RefusedCase& c = GetParam();
    if (!root_with("/usr/bin/unshare") || !root_with("/usr/bin/setpriv")) GTEST_SKIP() << "needs root, unshare and setpriv";
    write_lists(*c.picker);
    write_file(work("timed.msg"), kMessage);
    c.arrange();

    PaneRun run(c.launch_words(*c.picker));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, *c.picker)) << run.tmux().screen();
    ASSERT_TRUE(error_screen_shown(run, *c.picker)) << run.tmux().screen();
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
    leave_error_screen(run, *c.picker);
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), 1);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(
    Renames, RefusedReplacement,
    ::testing::Values(RefusedCase{"ZaskTagReadOnlyBindMount", &zasktag(), [] {}, in_read_only_mount},
                      RefusedCase{"ZaskLineReadOnlyBindMount", &zaskline(), [] {}, in_read_only_mount},
                      RefusedCase{"ZaskTagStickyFolder", &zasktag(), sticky_folder, as_another_user},
                      RefusedCase{"ZaskLineStickyFolder", &zaskline(), sticky_folder, as_another_user}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
