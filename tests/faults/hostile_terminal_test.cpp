// Lists, settings and lines that hold terminal control sequences and every byte value:
// the terminal receives none of them as a control sequence. The pane shows, at every
// wait, exactly what the model holds (control bytes of the files as their glyphs, except
// those the console itself acts on), and its title and screen mode stay the program's.
#include <algorithm>

#include "faults.h"

namespace faults {
namespace {

using testing_support::read_file;

// Lines a terminal would take as commands: a new title, a cleared screen, a reset, the
// alternate screen, a clipboard write, reports sent back as if typed; then every byte.
const std::vector<std::string>& hostile_lines() {
    static const std::vector<std::string> lines = {
        "Title \x1b]0;pwned\x07 after",
        "\x1b[2J\x1b[H cleared?",
        "\x1b" "c reset? \x1b[?1049h alternate \x1b[?25h cursor",
        "\x1bP+q544e\x1b\\ \x1b]52;c;cHduZWQ=\x07 \x1b[6n \x1b[21t \x9b" "2J",
        bytes(128, 255),
        bytes(32, 127),
        "",
        // CR and LF would end the line and Ctrl-Z the file; NUL is dropped when it is read.
        bytes(0, 31, {10, 13, 26}),
        "end",
    };
    return lines;
}

struct HostileCase {
    const char* name;
    const Picker* picker;
    std::vector<FileBytes> files;
    std::vector<std::string> keys;       // the whole run
    std::vector<std::size_t> compared;   // the keys at which the pane must show the model's screen
    std::string message;                 // timed.msg afterwards
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const std::string kHello = "Hello\r" + kMessageEnd;

std::vector<HostileCase> hostile_cases() {
    const std::string evil_name = "Evil\x1b]0;ini\x07\x1b[2J\x0c name";
    const std::string tag_end = "\r\n___ " + evil_name + "'s ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Old (1:1/1)\r\n";
    const std::string plain_tag_end = "\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Old (1:1/1)\r\n";
    const std::string list = list_of(hostile_lines());
    // Keys: the menu (two polls), then each answer; an answer's first key is taken when
    // its prompt waits, so that is where the screens are compared.
    return {
        {"ZaskTagShowAll", &zasktag(),
         {{"zasktag.ini", evil_name + "\r\non\r\n25\r\n"}, {"tag.lin", list}, {"timed.msg", kHello}},
         menu(4) + typed("1") + typed("y"), {2, 4},
         "Hello\r... " + hostile_lines()[0] + tag_end},
        {"ZaskTagEveryByteChosen", &zasktag(),
         {{"zasktag.ini", "Bob\r\non\r\n25\r\n"}, {"tag.lin", list}, {"timed.msg", kHello}},
         menu(4) + typed("5") + typed("y"), {2, 4},
         "Hello\r... " + hostile_lines()[4] + plain_tag_end},
        {"ZaskTagControlBytesChosen", &zasktag(),
         {{"zasktag.ini", "Bob\r\non\r\n25\r\n"}, {"tag.lin", list}, {"timed.msg", kHello}},
         menu(4) + typed("8") + typed("y"), {2, 4},
         "Hello\r... " + bytes(1, 31, {10, 13, 26}) + plain_tag_end},
        {"ZaskTagTenMegabyteLine", &zasktag(),
         {{"zasktag.ini", "Bob\r\non\r\n25\r\n"}, {"tag.lin", list_of({kTenMegabytes, "short"})}, {"timed.msg", kHello}},
         menu(4) + typed("1") + typed("y"), {2, 4},
         "Hello\r... " + kTenMegabytes + plain_tag_end},
        // The banner, the dots and the chosen line of a random pick.
        {"ZaskTagRandomPick", &zasktag(),
         {{"zasktag.ini", "Bob\r\non\r\n25\r\n"}, {"tag.lin", list_of({hostile_lines()[0] + hostile_lines()[3]})},
          {"timed.msg", kHello}},
         menu(1) + typed("y"), {1},
         "Hello\r... " + hostile_lines()[0] + hostile_lines()[3] + plain_tag_end},
        {"ZaskLineRandomPick", &zaskline(),
         {{"zaskline.lin", list_of({hostile_lines()[0] + hostile_lines()[2]})}, {"zaskline.add", "1:1/1\r\n"},
          {"timed.msg", kHello}},
         menu(1) + typed("1") + typed("y"), {1, 3},
         "Hello\r--- \r * Origin: " + hostile_lines()[0] + hostile_lines()[2] + " (1:1/1)\r\n"},
        {"ZaskLineShowAll", &zaskline(),
         {{"zaskline.lin", list}, {"zaskline.add", list}, {"timed.msg", kHello}},
         menu(4) + typed("1") + typed("4") + typed("y"), {2, 4, 6},
         "Hello\r--- \r * Origin: " + hostile_lines()[0] + " (" + hostile_lines()[3] + ")\r\n"},
        {"ZaskLineEveryByteChosen", &zaskline(),
         {{"zaskline.lin", list}, {"zaskline.add", list}, {"timed.msg", kHello}},
         menu(4) + typed("8") + typed("5") + typed("y"), {2, 4, 6},
         "Hello\r--- \r * Origin: " + bytes(1, 31, {10, 13, 26}) + " (" + hostile_lines()[4] + ")\r\n"},
    };
}

std::string picture_only(const std::string& screen) { return screen.substr(0, screen.rfind("cursor ")); }

class HostileInput : public InScratch, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, ReachesTheTerminalOnlyAsGlyphs) {
    const HostileCase& c = GetParam();
    std::vector<FileBytes> files = c.files;
    for (auto& file : files) file.bytes = expand(file.bytes);
    const ModelRun model = run_model(*c.picker, files, c.keys);
    ASSERT_TRUE(model.ended);
    for (const auto& file : files) testing_support::write_file(work(file.name), file.bytes);

    PaneRun run(launch(c.picker->path()));
    ASSERT_TRUE(run.started());
    auto& tmux = run.tmux();
    const std::string title = tmux.format("#{pane_title}");
    // The terminal's own modes: the alternate screen, insert, origin, mouse, keypad, wrap.
    const std::string kModes =
        "#{alternate_on} #{insert_flag} #{origin_flag} #{mouse_any_flag} #{keypad_cursor_flag} #{keypad_flag} #{wrap_flag}";
    const std::string modes = tmux.format(kModes);
    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();
    std::size_t sent = 0;
    for (const std::size_t at : c.compared) {
        send(tmux, std::vector<std::string>(c.keys.begin() + static_cast<long>(sent), c.keys.begin() + static_cast<long>(at)));
        sent = at;
        EXPECT_TRUE(shows(tmux, model.screens[at])) << "at key " << at << ":\n"
                                                    << tmux_screen(tmux) << "\nwanted\n" << model.screens[at];
    }
    send(tmux, std::vector<std::string>(c.keys.begin() + static_cast<long>(sent), c.keys.end()));
    ASSERT_TRUE(run.ended()) << tmux.screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(run.cursor_flag(), "1");
    const std::string last = tmux.picture(1, 25);
    EXPECT_EQ(last, testing_support::as_captured(picture_only(model.screens.back()), last));
    EXPECT_EQ(tmux.format("#{pane_title}"), title);
    EXPECT_EQ(tmux.format(kModes), modes);
    EXPECT_EQ(modes.substr(0, 1), "0");
    EXPECT_TRUE(read_file(work("timed.msg")) == expand(c.message));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
