// What the rewrite checks before the copy takes the message's place, each tried with real
// processes: a message whose own name is that of the copy, access lists and extended
// attributes, a file system that cannot lock, a copy swapped or a message written while the
// copy is made, a message the user may not write, and a link re-pointed meanwhile. The
// message is either replaced whole, or stays exactly as it is with the error screen and
// nothing left beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "faults.h"

namespace faults {
namespace {

using testing_support::names_in;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

const std::string kMessage = "Hello\r" + kMessageEnd;

// What a command writes on its standard output.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

// The access list of a file as getfacl shows it, without the lines that name the file.
std::string access_list(const std::string& name) { return output_of("getfacl -cp " + shell_quote(name) + " 2>&1"); }

// The picker run in the work folder up to its answer, then caught (SIGSTOP) while it
// writes `copy`; `meanwhile` runs then, and the picker goes on.
struct Caught {
    bool ok = false;
    std::size_t copied = 0;
};
Caught catch_copy(PaneRun& run, const Picker& picker, const std::string& copy, const std::function<void()>& meanwhile) {
    Caught caught;
    const pid_t pid = run.pid();
    if (pid <= 0 || !confirm(run, picker)) return caught;
    if (!stopped_while_copying(pid, copy)) return caught;
    caught.copied = size_of(copy);
    meanwhile();
    caught.ok = ::kill(pid, SIGCONT) == 0;
    return caught;
}

// The picker ends with the error screen and status 1.
void expect_error_screen(PaneRun& run, const Picker& picker) {
    ASSERT_TRUE(error_screen_shown(run, picker, bound(60s))) << run.tmux().screen();
    leave_error_screen(run, picker);
    ASSERT_TRUE(run.ended(bound_to_end(30s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 1);
}

class RewriteChecks : public InScratch, public ::testing::WithParamInterface<const Picker*> {
protected:
    const Picker& picker() const { return *GetParam(); }
};

// ---- 1: the message's own name is the copy's ---------------------------------------

TEST_P(RewriteChecks, AMessageNamedLikeTheCopyIsReplacedNeverRemoved) {
    write_lists(picker());
    ASSERT_EQ(::mkdir("store", 0755), 0);
    write_file("store/timed.$$$", kMessage);
    ASSERT_EQ(::symlink("../store/timed.$$$", work("timed.msg").c_str()), 0);

    PaneRun run(launch(picker().path()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, picker())) << run.tmux().screen();
    ASSERT_TRUE(run.ended(bound_to_end(30s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(read_file("store/timed.$$$"), new_message(picker(), "Hello\r"));
    EXPECT_EQ(names_in("store"), std::vector<std::string>{"timed.$$$"});
    EXPECT_TRUE(std::filesystem::is_symlink(work("timed.msg")));
}

// ---- 2: access lists and extended attributes ----------------------------------------

struct RightsCase {
    const char* name;
    std::string message_list;    // setfacl -m for the message ("" for none)
    std::string folder_default;  // setfacl -d -m for the work folder ("" for none)
};
void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

class RightsKept : public InScratch, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(RightsKept, FromTheCopysFirstByteOn) {
    const RightsCase& c = GetParam();
    const Picker& picker = zasktag();
    write_lists(picker);
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    write_file(work("timed.msg"), message);
    ASSERT_EQ(::chmod(work("timed.msg").c_str(), 0600), 0);
    if (!c.message_list.empty()) {
        ASSERT_EQ(std::system(("setfacl -m " + c.message_list + " " + shell_quote(work("timed.msg"))).c_str()), 0);
    }
    ASSERT_EQ(::setxattr(work("timed.msg").c_str(), "user.zask", "kept", 4, 0), 0);
    if (!c.folder_default.empty()) {
        ASSERT_EQ(std::system(("setfacl -d -m " + c.folder_default + " " + shell_quote(kWork)).c_str()), 0);
    }
    const std::string rights = access_list(work("timed.msg"));
    ASSERT_NE(rights.find("user::rw-"), std::string::npos) << rights;

    PaneRun run(launch(picker.path()));
    ASSERT_TRUE(run.started());
    std::string during;
    const Caught caught = catch_copy(run, picker, work("timed.$$$"), [&] { during = access_list(work("timed.$$$")); });
    ASSERT_TRUE(caught.ok) << run.tmux().screen();
    EXPECT_GT(caught.copied, 0u);
    EXPECT_EQ(during, rights);

    ASSERT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(access_list(work("timed.msg")), rights);
    char value[16] = {};
    EXPECT_EQ(::getxattr(work("timed.msg").c_str(), "user.zask", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(Lists, RightsKept,
                         ::testing::Values(RightsCase{"AnAccessListOfTheMessage", "u:1000:rw", ""},
                                           RightsCase{"TheFoldersDefaultGivesNothing", "", "u:1000:rwx,g::rwx,o::rwx"},
                                           RightsCase{"BothAtOnce", "u:1001:r", "u:1000:rwx"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- 3: no working lock; a copy swapped; another run's live copy --------------------

TEST_P(RewriteChecks, WithoutAWorkingLockTheMessageStays) {
    write_lists(picker());
    write_file(work("timed.msg"), kMessage);
    PaneRun run(launch(picker().path(), "",
                       "export LD_PRELOAD=" + shell_quote(ZASK_NO_LOCK) + " ASAN_OPTIONS=verify_asan_link_order=0"));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, picker())) << run.tmux().screen();
    expect_error_screen(run, picker());
    EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    EXPECT_EQ(names_in(kWork).size(), 3u);
}

TEST_P(RewriteChecks, ACopySwappedMeanwhileNeverTakesTheMessagesPlace) {
    write_lists(picker());
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    write_file(work("timed.msg"), message);
    const auto before = checksum_of_file(work("timed.msg"));
    PaneRun run(launch(picker().path()));
    ASSERT_TRUE(run.started());
    const Caught caught = catch_copy(run, picker(), work("timed.$$$"), [] {
        ::unlink(work("timed.$$$").c_str());
        write_file(work("timed.$$$"), "planted\r");
    });
    ASSERT_TRUE(caught.ok) << run.tmux().screen();
    expect_error_screen(run, picker());
    EXPECT_EQ(checksum_of_file(work("timed.msg")), before);
    // Not this run's copy: it stays for whoever made it.
    EXPECT_EQ(read_file(work("timed.$$$")), "planted\r");
}

// The copy made longer by someone else while it is written (past where this run's bytes
// end): it is not the copy this run wrote, whole.
TEST_P(RewriteChecks, ACopyGrownMeanwhileNeverTakesTheMessagesPlace) {
    write_lists(picker());
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    write_file(work("timed.msg"), message);
    const auto before = checksum_of_file(work("timed.msg"));
    PaneRun run(launch(picker().path()));
    ASSERT_TRUE(run.started());
    const Caught caught = catch_copy(run, picker(), work("timed.$$$"),
                                     [] { ASSERT_EQ(::truncate(work("timed.$$$").c_str(), 1 << 30), 0); });
    ASSERT_TRUE(caught.ok) << run.tmux().screen();
    expect_error_screen(run, picker());
    EXPECT_EQ(checksum_of_file(work("timed.msg")), before);
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

// Two messages of one folder whose copies have one name: the second run never takes the
// first one's copy, still being written, for a leftover.
TEST_P(RewriteChecks, ALiveCopyOfAnotherRunIsNeverRemoved) {
    write_lists(picker());
    const std::string first = text_lines(64u << 20) + kMessageEnd;
    write_file(work("timed.msg"), first);
    ASSERT_EQ(::mkdir("other", 0755), 0);
    for (const char* name : {"zasktag.ini", "tag.lin", "zaskline.lin", "zaskline.add"})
        if (file_exists(work(name))) write_file(std::string("other/") + name, read_file(work(name)));
    write_file(work("timed.txt"), kMessage);
    ASSERT_EQ(::symlink("../work/timed.txt", "other/timed.msg"), 0);

    PaneRun run(launch(picker().path()), 80, 25, "first.");
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(confirm(run, picker())) << run.tmux().screen();
    ASSERT_TRUE(stopped_while_copying(pid, work("timed.$$$")));

    // The second one starts in the other folder, whose timed.msg leads to work/timed.txt.
    PaneRun second(launch(picker().path(), "", "cd ../other"), 80, 25, "second.");
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(confirm(second, picker())) << second.tmux().screen();
    ASSERT_TRUE(second.ended(bound_to_end(30s))) << second.tmux().screen();
    EXPECT_EQ(second.status(), 0);
    EXPECT_EQ(read_file(work("timed.txt")), new_message(picker(), "Hello\r"));
    EXPECT_TRUE(file_exists(work("timed.$$$")));

    ::kill(pid, SIGCONT);
    ASSERT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
    EXPECT_EQ(run.status(), 0);
    Checksum expected;
    expected.add(rewritten(picker(), first));
    EXPECT_EQ(checksum_of_file(work("timed.msg")), expected.value());
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

// ---- 4: the message written while the copy is made ----------------------------------

TEST_P(RewriteChecks, AMessageWrittenMeanwhileKeepsItsNewText) {
    write_lists(picker());
    write_file(work("timed.msg"), text_lines(64u << 20) + kMessageEnd);
    PaneRun run(launch(picker().path()));
    ASSERT_TRUE(run.started());
    const Caught caught = catch_copy(run, picker(), work("timed.$$$"), [] {
        // An editor that saves in place: same file, same size.
        const int fd = ::open(work("timed.msg").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "EDITED", 6, 0), 6);
        ::close(fd);
    });
    ASSERT_TRUE(caught.ok) << run.tmux().screen();
    expect_error_screen(run, picker());
    std::string start(6, '\0');
    const int fd = ::open(work("timed.msg").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::read(fd, start.data(), start.size()), 6);
    ::close(fd);
    EXPECT_EQ(start, "EDITED");
    EXPECT_EQ(size_of(work("timed.msg")), text_lines(64u << 20).size() + kMessageEnd.size());
    EXPECT_FALSE(file_exists(work("timed.$$$")));
}

// ---- 5: a message that the user may not write ---------------------------------------

struct WriterCase {
    const char* name;
    std::string message_list;  // setfacl -m for the message ("" for none)
    bool replaced;
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class OnlyAWriterReplaces : public InScratch, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(OnlyAWriterReplaces, TheMessage) {
    const WriterCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and setpriv";
    const Picker& picker = zaskline();
    write_lists(picker);
    write_file(work("timed.msg"), kMessage);
    ASSERT_EQ(::chmod(work("timed.msg").c_str(), 0644), 0);
    if (!c.message_list.empty()) {
        ASSERT_EQ(std::system(("setfacl -m " + c.message_list + " " + shell_quote(work("timed.msg"))).c_str()), 0);
    }
    ASSERT_EQ(::chmod(kWork.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(".", 0755), 0);
    const std::string copy = here() + "/" + picker.name;
    std::filesystem::copy_file(picker.path(), copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);

    PaneRun run(launch("setpriv", "--reuid=1000 --regid=1000 --clear-groups " + shell_quote(copy)));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
    if (c.replaced) {
        ASSERT_TRUE(run.ended(bound_to_end(30s))) << run.tmux().screen();
        EXPECT_EQ(run.status(), 0);
        EXPECT_EQ(read_file(work("timed.msg")), new_message(picker, "Hello\r"));
    } else {
        expect_error_screen(run, picker);
        EXPECT_EQ(read_file(work("timed.msg")), kMessage);
        struct stat st {};
        ASSERT_EQ(::stat(work("timed.msg").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
    EXPECT_EQ(names_in(kWork).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Users, OnlyAWriterReplaces,
                         ::testing::Values(WriterCase{"AnotherUsersMessage", "", false},
                                           WriterCase{"AnAccessListThatLetsTheUserWrite", "u:1000:rw", true},
                                           WriterCase{"AnAccessListThatLetsTheUserRead", "u:1000:r", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- 8: the link re-pointed while the copy is made ----------------------------------

TEST_P(RewriteChecks, ALinkRepointedMeanwhileLeavesTheMessage) {
    write_lists(picker());
    ASSERT_EQ(::mkdir("store", 0755), 0);
    const std::string message = text_lines(64u << 20) + kMessageEnd;
    write_file("store/m", message);
    const auto before = checksum_of_file("store/m");
    ASSERT_EQ(::symlink("../store/m", work("timed.msg").c_str()), 0);
    PaneRun run(launch(picker().path()));
    ASSERT_TRUE(run.started());
    const Caught caught = catch_copy(run, picker(), "store/timed.$$$", [] {
        // The message moves, and the link follows it.
        ASSERT_EQ(::rename("store/m", "store/moved"), 0);
        ASSERT_EQ(::symlink("../store/moved", work("new-link").c_str()), 0);
        ASSERT_EQ(::rename(work("new-link").c_str(), work("timed.msg").c_str()), 0);
    });
    ASSERT_TRUE(caught.ok) << run.tmux().screen();
    expect_error_screen(run, picker());
    EXPECT_EQ(checksum_of_file("store/moved"), before);
    EXPECT_EQ(names_in("store"), std::vector<std::string>{"moved"});
}

INSTANTIATE_TEST_SUITE_P(Pickers, RewriteChecks, ::testing::Values(&zasktag(), &zaskline()),
                         [](const auto& p) { return p.param->name; });

}  // namespace
}  // namespace faults
