// The configurator's file and the permission bits it keeps or gets, and a file it may not
// replace: POSIX only.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/zaskcfg.h"
#include "support.h"

namespace {

using console::Console;
using K = console::HeadlessBackend;
using testing_support::read_file;

struct ZaskcfgFiles : ::testing::Test {
    testing_support::ScratchDir dir;
    K keys;
    Console con{keys, "ZASKCFG", ""};
    bool run() { return testing_support::run_headless(con, zaskcfg::run); }
};

mode_t mode_of(const char* name) {
    struct stat st {};
    EXPECT_EQ(::stat(name, &st), 0);
    return st.st_mode & 07777;
}

// Ctrl+C at the last question: the old file keeps its permission bits too.
TEST_F(ZaskcfgFiles, CtrlCKeepsTheOldFilesPermissionBits) {
    testing_support::write_file("zasktag.ini", "Old\r\non\r\n50\r\n");
    ASSERT_EQ(::chmod("zasktag.ini", 0640), 0);
    keys.type("Ann");
    keys.type("y");
    keys.keys({K::ctrl_c});
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file("zasktag.ini"), "Old\r\non\r\n50\r\n");
    EXPECT_EQ(mode_of("zasktag.ini"), 0640u);
}

// The new file takes the old one's place with its permission bits.
TEST_F(ZaskcfgFiles, ReplacesTheOldFileKeepingItsPermissionBits) {
    testing_support::write_file("zasktag.ini", "Old\r\non\r\n50\r\n");
    ASSERT_EQ(::chmod("zasktag.ini", 0604), 0);
    keys.type("Ann");
    keys.type("n");
    keys.type("25");
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file("zasktag.ini"), "Ann\r\noff\r\n25\r\n");
    EXPECT_EQ(mode_of("zasktag.ini"), 0604u);
    EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
}

// A new file gets the permission bits the umask gives.
TEST_F(ZaskcfgFiles, ANewFileHasTheBitsOfTheUmask) {
    const mode_t old_mask = ::umask(027);
    keys.type("Ann");
    keys.type("n");
    keys.type("25");
    const bool ended = run();
    ::umask(old_mask);
    ASSERT_TRUE(ended);
    EXPECT_EQ(mode_of("zasktag.ini"), 0640u);
}

TEST_F(ZaskcfgFiles, UnwritableFolderEndsWithTheReportAfterTheLastAnswer) {
    ::chmod(".", 0555);
    if (::access(".", W_OK) == 0) {
        // root writes anywhere: a read-only file plays the part instead
        ::chmod(".", 0755);
        testing_support::write_file("zasktag.ini", "keep");
        ::chmod("zasktag.ini", 0444);
    }
    keys.type("Ann");
    keys.type("y");
    keys.type("25");
    ASSERT_TRUE(run());
    // The report starts on a new line below the last answer.
    EXPECT_EQ(con.screen().row_text(16).substr(0, 7), "  \xC4\x10 25");
    const std::string report = con.screen().row_text(17);
    EXPECT_EQ(report.substr(0, 53), "Path/File access error in module ZASKCFG  at address ");
    EXPECT_EQ(report[57], ':');
    EXPECT_EQ(con.screen().row(), 18);
    ::chmod(".", 0755);
    if (testing_support::file_exists("zasktag.ini")) {
        EXPECT_EQ(read_file("zasktag.ini"), "keep");
    }
    EXPECT_FALSE(testing_support::file_exists("zasktag.$$$"));
}

}  // namespace
