// The pickers as GoldED+ calls them: a message with LF line ends and kludge lines in a
// folder of the editor's, named on the command line through the hook-up script of the
// README (examples/golded.sh), from a current folder that is neither the message's nor the
// lists'. The message comes out byte for byte as the same bytes do as timed.msg (the
// picker's lines in their place, ended by LF as the message's own), with its owner and mode
// kept and nothing left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support.h"
#include "tmux.h"

namespace {

using testing_support::names_in;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

const std::string kBin = ZASK_BIN_DIR;
const std::string kMessage =
    "\x01MSGID: 2:250/17 5f3a9c21\n\x01PID: GED+LNX 1.1.5\n\x01"
    "CHRS: IBMPC 2\nHello Sam,\n\nThe meeting is on.\n\n"
    "--- GoldED+/LNX 1.1.5\n * Origin: Somewhere nice (2:250/17)\n";

// Text to wait for on the screen, then the keys to press ("Up", "Enter", or text typed).
struct Step {
    std::string wait;
    std::vector<std::string> keys;
};

struct Lists {
    const char* picker;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<Step> steps;  // from the menu to the confirmation
    std::string ending;       // how the message ends afterwards, from its tear line's text on
};

// Runs `command` in tmux in `folder`, answers the picker's screens and waits for its end;
// the exit status, or -1.
int run_picker(const std::string& folder, const std::string& command, const Lists& lists) {
    const std::string notes = std::filesystem::absolute(folder).string() + "/../notes-";
    testing_support::TmuxSession tmux{folder, command + "; echo $? > " + shell_quote(notes + "status") + "; : > " +
                                                  shell_quote(notes + "done") + "; exec sleep 600"};
    if (!tmux.started()) return -1;
    for (const Step& step : lists.steps) {
        if (!tmux.wait_for_text(step.wait)) return -1;
        for (const std::string& key : step.keys) {
            if (key == "Up" || key == "Enter")
                tmux.keys({key});
            else
                tmux.type(key);
        }
    }
    if (!testing_support::wait_for_file(notes + "done")) return -1;
    const int status = std::atoi(read_file(notes + "status").c_str());
    std::filesystem::remove(notes + "done");
    return status;
}

class AsGoldEdCallsThem : public ::testing::TestWithParam<Lists> {};

TEST_P(AsGoldEdCallsThem, TheMessageFileComesOutAsTimedMsgWould) {
    const Lists& lists = GetParam();
    testing_support::ScratchDir dir;
    for (const char* folder : {"lists", "plain", "golded", "golded/msgs"})
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const auto& [name, bytes] : lists.files) {
        write_file("lists/" + name, bytes);
        write_file("plain/" + name, bytes);
    }
    write_file("plain/timed.msg", kMessage);
    write_file("golded/msgs/golded.msg", kMessage);
    ASSERT_EQ(::chmod("golded/msgs/golded.msg", 0640), 0);
    ASSERT_EQ(::chown("golded/msgs/golded.msg", 1000, 1000), 0);

    // The same bytes as timed.msg, the way timEd's users run the picker.
    ASSERT_EQ(run_picker("plain", shell_quote(kBin + "/" + lists.picker), lists), 0);
    const std::string expected = read_file("plain/timed.msg");
    ASSERT_NE(expected, kMessage);
    // The picker's lines go where they go in timed.msg, ended by LF as the message's own.
    EXPECT_EQ(expected, kMessage.substr(0, kMessage.find("The meeting")) + lists.ending) << expected;

    // The EXTERNUTIL line of the README, from GoldED+'s own folder.
    const std::string home = std::filesystem::absolute("lists").string();
    const std::string command = "ZASK_HOME=" + shell_quote(home) + " PATH=" + shell_quote(kBin) + ":$PATH sh " +
                                shell_quote(std::string(ZASK_EXAMPLES) + "/golded.sh") + " " + lists.picker +
                                " msgs/golded.msg";
    ASSERT_EQ(run_picker("golded", command, lists), 0);
    EXPECT_EQ(read_file("golded/msgs/golded.msg"), expected);
    struct stat st {};
    ASSERT_EQ(::stat("golded/msgs/golded.msg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(names_in("golded/msgs"), std::vector<std::string>{"golded.msg"});
    EXPECT_EQ(names_in("golded"), std::vector<std::string>{"msgs"});
    EXPECT_EQ(names_in("lists").size(), lists.files.size());
}

INSTANTIATE_TEST_SUITE_P(
    Pickers, AsGoldEdCallsThem,
    ::testing::Values(Lists{"zasktag",
                            {{"zasktag.ini", "Bob\r\non\r\n25\r\n"}, {"tag.lin", "The modem sings\r\n"}},
                            {{"Highlight desired option", {"Enter"}}, {" Okay? [y/n]", {"y", "Enter"}}},
                            "The meeting is on.\n\n... The modem sings\n___ Bob's ZaskTag v1.01+ for timEd\n"
                            "--- GoldED+/LNX 1.1.5\n * Origin: Somewhere nice (2:250/17)\n"},
                      Lists{"zaskline",
                            {{"zaskline.lin", "The Kettle Is On\r\n"}, {"zaskline.add", "2:250/17.3\r\n"}},
                            {{"Highlight desired option", {"Up", "Enter"}},
                             {" 1 - The Kettle Is On", {"1", "Enter"}},
                             {" 1 - 2:250/17.3", {"1", "Enter"}},
                             {" Okay? [y/n]", {"y", "Enter"}}},
                            "The meeting is on.\n\n--- GoldED+/LNX 1.1.5\n * Origin: The Kettle Is On (2:250/17.3)\n"}),
    [](const auto& p) { return std::string(p.param.picker); });

}  // namespace
