// The exit status of the real programs on each way out: 0 when the program did its work or
// the user declined, 1 after an error screen or report, 130 after Ctrl+C, so that a script
// or an editor can tell whether anything was written.
#include <sys/stat.h>
#include <unistd.h>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;
using testing_support::write_file;

const std::string kMessage = "Hello\r" + kMessageEnd;

struct ExitCase {
    const char* name;
    std::string program;                         // zasktag, zaskline or zaskcfg
    std::function<void()> arrange;               // after the lists and the message are written
    std::function<bool(PaneRun&)> drive;         // to the program's end; false when a screen did not come
    int status;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const Picker& picker_of(const std::string& program) { return program == "zasktag" ? zasktag() : zaskline(); }

std::vector<ExitCase> exit_cases() {
    const auto wait_then = [](std::string text, std::vector<std::string> keys) {
        return [text, keys](PaneRun& run) {
            if (!run.tmux().wait_for_text(text)) return false;
            send(run.tmux(), keys);
            return true;
        };
    };
    const auto break_at = [](std::string text) {
        return [text](PaneRun& run) {
            if (!run.tmux().wait_for_text(text)) return false;
            run.tmux().keys({"C-c"});
            return true;
        };
    };
    const auto confirmed = [](const std::string& program) {
        return [program](PaneRun& run) { return confirm(run, picker_of(program)); };
    };
    const auto error_screen_left = [](const std::string& program) {
        return [program](PaneRun& run) {
            if (!confirm(run, picker_of(program)) || !error_screen_shown(run, picker_of(program))) return false;
            leave_error_screen(run, picker_of(program));
            return true;
        };
    };
    const auto broken_at_confirmation = [](const std::string& program) {
        return [program](PaneRun& run) {
            if (!at_confirmation(run, picker_of(program))) return false;
            run.tmux().keys({"C-c"});
            return true;
        };
    };
    const auto no_message = [] { ::unlink(work("timed.msg").c_str()); };
    return {
        {"ZaskTagWritesTheTagline", "zasktag", {}, confirmed("zasktag"), 0},
        {"ZaskLineWritesTheOriginLine", "zaskline", {}, confirmed("zaskline"), 0},
        {"ZaskTagDeclinedAtTheSeeAgainQuestion", "zasktag", {},
         [](PaneRun& run) {
             if (!run.tmux().wait_for_text("Highlight desired option and [ENTER]")) return false;
             send(run.tmux(), menu(2) + typed("no such text"));
             if (!run.tmux().wait_for_text("Would you like to see the list again?")) return false;
             send(run.tmux(), typed("n"));
             return true;
         },
         0},
        {"ZaskTagMessageMissing", "zasktag", no_message, error_screen_left("zasktag"), 1},
        {"ZaskLineMessageMissing", "zaskline", no_message, error_screen_left("zaskline"), 1},
        {"ZaskTagSettingsMissing", "zasktag", [] { ::unlink(work("zasktag.ini").c_str()); },
         wait_then("(press any key to end)", typed("")), 1},
        {"ZaskTagListMissing", "zasktag", [] { ::unlink(work("tag.lin").c_str()); },
         wait_then("(any key to end ZaskTag)", typed("")), 1},
        {"ZaskTagCtrlCAtAPrompt", "zasktag", {}, broken_at_confirmation("zasktag"), 130},
        {"ZaskTagCtrlCAtTheMenu", "zasktag", {}, break_at("Highlight desired option and [ENTER]"), 130},
        {"ZaskLineCtrlCAtTheMenu", "zaskline", {}, break_at("Highlight desired option and [ENTER]"), 130},
        {"ZaskTagCtrlCAtAKeyWait", "zasktag", [] { ::unlink(work("zasktag.ini").c_str()); },
         break_at("(press any key to end)"), 130},
        {"ZaskLineCtrlCAtAPrompt", "zaskline", {}, broken_at_confirmation("zaskline"), 130},
        {"ZaskCfgDone", "zaskcfg", {}, wait_then(" What is your name? ", typed("Ann") + typed("n") + typed("25")), 0},
        {"ZaskCfgCtrlC", "zaskcfg", {}, break_at(" What is your name? "), 130},
        // A settings file that may not be replaced: the failure report.
        {"ZaskCfgCannotWrite", "zaskcfg",
         [] {
             write_file(work("zasktag.ini"), "Old\r\non\r\n25\r\n");
             ::chmod(work("zasktag.ini").c_str(), 0444);
         },
         wait_then(" What is your name? ", typed("Ann") + typed("n") + typed("25")), 1},
    };
}

class ExitStatus : public InScratch, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatus, SaysHowTheProgramEnded) {
    const ExitCase& c = GetParam();
    write_lists(zasktag());
    write_lists(zaskline());
    write_file(work("timed.msg"), kMessage);
    if (c.program == "zaskcfg") ::unlink(work("zasktag.ini").c_str());
    if (c.arrange) c.arrange();
    PaneRun run(launch(program_path(c.program)));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(c.drive(run)) << run.tmux().screen();
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), c.status);
    EXPECT_TRUE(run.modes_kept());
    // Ended before a line was written: the message is as it was.
    if (c.program != "zaskcfg" && c.status != 0 && !c.arrange) {
        EXPECT_EQ(read_file(work("timed.msg")), kMessage);
    }
    EXPECT_FALSE(testing_support::file_exists(work("timed.$$$")));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ExitStatus, ::testing::ValuesIn(exit_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
