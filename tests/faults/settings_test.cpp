// ZaskCfg's promises about zasktag.ini, with the real program: on a full disk (a tmpfs of
// its own, filled, in a mount namespace of its own) the failed write of the new file is
// reported as soon as the third answer is given, and the old file is kept whole with no
// zasktag.$$$ beside it; killed before its end (SIGKILL), it leaves the old file as it was.
#include <signal.h>
#include <unistd.h>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;
using testing_support::shell_quote;

const std::string kOld = "Old Name\r\noff\r\n50\r\n";

TEST_F(InScratch, ZaskCfgOnAFullDiskReportsAtOnceAndKeepsTheOldFile) {
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root and unshare to mount";
    // The old file and a filler in a tmpfs of 64 KiB mounted on the work folder; what is
    // left there afterwards is noted outside, before the namespace goes.
    const std::string out = here() + "/after.";
    const std::string script = "mount -t tmpfs -o size=64k tmpfs . && cd \"$PWD\" || exit 99\n"
                               "printf 'Old Name\\r\\noff\\r\\n50\\r\\n' > zasktag.ini\n"
                               "head -c 1048576 /dev/zero > fill 2>/dev/null\n" +
                               shell_quote(program_path("zaskcfg")) + "; status=$?\n" +
                               "cat zasktag.ini > " + shell_quote(out + "settings") + "; ls -a > " +
                               shell_quote(out + "listing") + "\nexit $status\n";
    PaneRun run("exec unshare -m sh -c " + shell_quote(script));
    ASSERT_TRUE(run.started());
    auto& tmux = run.tmux();
    ASSERT_TRUE(tmux.wait_for_text(" What is your name? ")) << tmux.screen();
    send(tmux, typed("Joe Blow") + typed("y"));
    ASSERT_TRUE(tmux.wait_for_text(" How many lines per screen do you want? ")) << tmux.screen();
    send(tmux, typed("25"));
    // The report, on the row below the last answer.
    ASSERT_TRUE(tmux.wait_for_text("Disk full in module ZASKCFG  at address ")) << tmux.screen();
    EXPECT_EQ(tmux.row(17).substr(0, 40), "Disk full in module ZASKCFG  at address ") << tmux.screen();
    EXPECT_EQ(tmux.screen().find("ZASKTAG.INI created"), std::string::npos) << tmux.screen();
    ASSERT_TRUE(run.ended()) << tmux.screen();
    EXPECT_EQ(run.status(), 1);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(read_file(out + "settings"), kOld);
    const std::string listing = read_file(out + "listing");
    EXPECT_NE(listing.find("zasktag.ini"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("zasktag.$$$"), std::string::npos) << listing;
}

TEST_F(InScratch, ZaskCfgKilledBeforeItsEndLeavesTheOldFile) {
    testing_support::write_file(work("zasktag.ini"), kOld);
    PaneRun run(launch(program_path("zaskcfg")));
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    auto& tmux = run.tmux();
    ASSERT_TRUE(tmux.wait_for_text(" What is your name? ")) << tmux.screen();
    send(tmux, typed("Joe Blow") + typed("y"));
    ASSERT_TRUE(tmux.wait_for_text(" How many lines per screen do you want? ")) << tmux.screen();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(run.ended()) << tmux.screen();
    EXPECT_EQ(run.status(), 128 + SIGKILL);
    EXPECT_EQ(read_file(work("zasktag.ini")), kOld);
    EXPECT_FALSE(testing_support::file_exists(work("zasktag.$$$")));
}

}  // namespace
}  // namespace faults
