// A terminal smaller than 80x25 shows a notice instead of the screen; once it is large
// enough the program goes on, and the terminal shows exactly what the model holds.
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
    return "Please make this terminal at least 80x25 (it is " + std::to_string(columns) + "x" + std::to_string(rows) +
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
    if (c.columns < 80 || c.rows < 25) {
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
                                           SizeCase{"ZaskLineStartsAt79x24", &zaskline(), 79, 24, 0, 0},
                                           SizeCase{"ZaskTagShrunkAtTheMenu", &zasktag(), 80, 25, 60, 20},
                                           SizeCase{"ZaskLineShrunkAtTheMenu", &zaskline(), 80, 25, 80, 24}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
