// A terminal smaller than 80x24 shows a notice instead of the screen; once it is large
// enough the program goes on, and the terminal shows exactly what the model holds. One of
// 80x24, the size most terminals open at, shows rows 1-24 of the screen and works in full.
#include "faults.h"

namespace faults {
namespace {

struct SizeCase {
    const char* name;
    const Picker* picker;
    int columns, rows;  // the size the terminal starts with
    int shrunk_columns, shrunk_rows;  // made this small at the menu (0: not at all)
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

std::string notice(int columns, int rows) {
    return "Please make this terminal at least 80x24 (it is " + std::to_string(columns) + "x" + std::to_string(rows) +
           ").";
}

class TerminalSize : public InScratch, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TerminalSize, ShowsANoticeThenTheScreenOnceLargeEnough) {
    const SizeCase& c = GetParam();
    write_lists(*c.picker);
    testing_support::write_file(work("timed.msg"), "Hello\r" + kMessageEnd);
    // The menu as it stands while it polls (its bar's first cell turns blue on the second
    // round), then with the bar on the second item.
    const ModelRun model = run_model(*c.picker,
                                     {{"zasktag.ini", "Bob\r\non\r\n25\r\n"},
                                      {"tag.lin", "Tag\r\n"},
                                      {"zaskline.lin", "Text\r\n"},
                                      {"zaskline.add", "1:1/1\r\n"}},
                                     {K::none, K::none, K::down, K::none, K::none});
    ASSERT_EQ(model.screens.size(), 6u);
    const std::string& menu_shown = model.screens[1];
    const std::string& moved = model.screens[4];

    PaneRun run(launch(c.picker->path()), c.columns, c.rows);
    ASSERT_TRUE(run.started());
    auto& tmux = run.tmux();
    if (c.columns < 80 || c.rows < 24) {
        ASSERT_TRUE(tmux.wait_for_text(notice(c.columns, c.rows))) << tmux.screen();
    } else {
        ASSERT_TRUE(shows(tmux, menu_shown)) << tmux_screen(tmux);
        ASSERT_TRUE(tmux.resize(c.shrunk_columns, c.shrunk_rows));
        ASSERT_TRUE(tmux.wait_for_text(notice(c.shrunk_columns, c.shrunk_rows))) << tmux.screen();
    }
    ASSERT_TRUE(tmux.resize(80, 25));
    EXPECT_TRUE(shows(tmux, menu_shown)) << tmux_screen(tmux) << "\nwanted\n" << menu_shown;
    send(tmux, {K::down});
    EXPECT_TRUE(shows(tmux, moved)) << tmux_screen(tmux) << "\nwanted\n" << moved;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSize,
                         ::testing::Values(SizeCase{"ZaskTagStartsAt79x24", &zasktag(), 79, 24, 0, 0},
                                           SizeCase{"ZaskLineStartsAt80x23", &zaskline(), 80, 23, 0, 0},
                                           SizeCase{"ZaskTagShrunkAtTheMenu", &zasktag(), 80, 25, 60, 20},
                                           SizeCase{"ZaskLineShrunkAtTheMenu", &zaskline(), 80, 25, 80, 23}),
                         [](const auto& p) { return std::string(p.param.name); });

// The model's screen without its row 25, which the programs never write.
std::string first_24_rows(const std::string& screen) {
    std::size_t end = 0;
    for (int row = 0; row < 24; ++row) end = screen.find('\n', end) + 1;
    const std::size_t cursor = screen.rfind("cursor ");
    EXPECT_EQ(screen.substr(end, cursor - end).find_first_not_of(" 0123456789abcdef|\n"), std::string::npos)
        << "row 25 holds something: " << screen.substr(end, cursor - end);
    return screen.substr(0, end) + screen.substr(cursor);
}

struct FullCase {
    const char* name;
    const Picker* picker;
    std::vector<std::string> keys;      // the whole run, up to the confirmation
    std::vector<std::size_t> compared;  // the keys at which a prompt waits
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class At80x24 : public InScratch, public ::testing::WithParamInterface<FullCase> {};

TEST_P(At80x24, ShowsRowsOneTo24AndWorksInFull) {
    const FullCase& c = GetParam();
    // Lists long enough to fill a page down to row 24, the chosen line first.
    std::vector<std::string> taglines = {"Tag"}, texts = {"Text"};
    for (int i = 2; i <= 30; ++i) {
        taglines.push_back("Tagline " + std::to_string(i));
        texts.push_back("Origin text " + std::to_string(i));
    }
    const std::string message = "Hello\r" + kMessageEnd;
    const std::vector<FileBytes> files = {{"zasktag.ini", "Bob\r\non\r\n25\r\n"},
                                          {"tag.lin", list_of(taglines)},
                                          {"zaskline.lin", list_of(texts)},
                                          {"zaskline.add", "1:1/1\r\n"},
                                          {"timed.msg", message}};
    for (const FileBytes& file : files) testing_support::write_file(work(file.name), file.bytes);
    const ModelRun model = run_model(*c.picker, files, c.keys);
    ASSERT_TRUE(model.ended);

    PaneRun run(launch(c.picker->path()), 80, 24);
    ASSERT_TRUE(run.started());
    auto& tmux = run.tmux();
    ASSERT_TRUE(tmux.wait_for_text("Highlight desired option and [ENTER]")) << tmux.screen();
    std::size_t sent = 0;
    for (const std::size_t at : c.compared) {
        send(tmux, std::vector<std::string>(c.keys.begin() + static_cast<long>(sent), c.keys.begin() + static_cast<long>(at)));
        sent = at;
        const std::string wanted = first_24_rows(model.screens[at]);
        EXPECT_TRUE(shows(tmux, wanted)) << "at key " << at << ":\n" << tmux_screen(tmux, 24) << "\nwanted\n" << wanted;
    }
    send(tmux, std::vector<std::string>(c.keys.begin() + static_cast<long>(sent), c.keys.end()));
    ASSERT_TRUE(run.ended()) << tmux.screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(testing_support::read_file(work("timed.msg")), new_message(*c.picker, "Hello\r"));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, At80x24,
    ::testing::Values(FullCase{"ZaskTag", &zasktag(), menu(4) + typed("1") + typed("y"), {2, 4}},
                      FullCase{"ZaskLine", &zaskline(), menu(4) + typed("1") + typed("1") + typed("y"), {2, 4, 6}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
