// Whole program screens through the writer: the configurator runs on the headless console,
// and every screen it shows is also drawn into a terminal emulator, diff after diff.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "config/zaskcfg.h"
#include "console/escape_writer.h"
#include "emulator.h"
#include "support.h"

namespace {

using K = console::HeadlessBackend;

// The headless backend that also draws into an emulator, at every change and every wait.
class MirrorBackend : public K {
public:
    void screen_changed(const console::Screen& screen) override { draw(screen); }
    void flush(const console::Screen& screen) override {
        K::flush(screen);
        draw(screen);
        // Whenever the program waits, the terminal shows exactly the model.
        if (testing_support::as_seen(terminal.picture()) != testing_support::as_seen(testing_support::picture(screen))) ++mismatches;
    }
    void finish(const console::Screen& screen) override { terminal.feed(writer.finish(screen)); }

    console::ScreenWriter writer;
    testing_support::Emulator terminal;
    int mismatches = 0;

private:
    void draw(const console::Screen& screen) { terminal.feed(writer.render(screen)); }
};

struct RunCase {
    const char* name;
    std::vector<std::string> keys;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ZaskcfgOnATerminal : public ::testing::TestWithParam<RunCase> {};

TEST_P(ZaskcfgOnATerminal, ShowsTheModelAtEveryWaitAndAtTheEnd) {
    testing_support::ScratchDir dir;
    MirrorBackend backend;
    for (const auto& key : GetParam().keys) backend.keys({key});
    console::Console con{backend, "ZASKCFG", ""};
    ASSERT_TRUE(testing_support::run_headless(con, zaskcfg::run));
    EXPECT_GT(backend.flushes(), 3);
    EXPECT_EQ(backend.mismatches, 0);
    testing_support::expect_shows(backend.terminal, con.screen());
    EXPECT_EQ(backend.terminal.bells(), con.screen().bells());

    backend.finish(con.screen());
    EXPECT_EQ(testing_support::as_seen(backend.terminal.picture()), testing_support::as_seen(testing_support::picture(con.screen())));
    EXPECT_TRUE(backend.terminal.cursor_visible());
    EXPECT_EQ(backend.terminal.cursor_row(), con.screen().row());
    EXPECT_EQ(backend.terminal.cursor_column(), con.screen().cursor_column());
    // The shell goes on in the terminal's own colours (not in the yellow of the last line).
    EXPECT_EQ(backend.terminal.pen(), testing_support::Emulator().pen());
}

std::vector<std::string> typed(std::initializer_list<std::string> answers) {
    std::vector<std::string> keys;
    for (const auto& answer : answers) {
        for (const char c : answer) keys.emplace_back(1, c);
        keys.push_back(K::enter);
    }
    return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ZaskcfgOnATerminal,
    ::testing::Values(RunCase{"JoeBlowYes20", typed({"Joe Blow", "yes", "20"})},
                      RunCase{"RefusedNumberScrollsTheScreen", typed({"Ann", "y", "abc", "1,2", "25"})},
                      RunCase{"EditingAndBeeps",
                              [] {
                                  auto keys = typed({});
                                  for (const char c : std::string("wrong")) keys.emplace_back(1, c);
                                  for (const auto& k : {K::escape, std::string("J"), std::string("x"), K::backspace,
                                                        std::string("o"), K::home, K::insert, std::string("Mr "),
                                                        K::end, K::enter})
                                      keys.push_back(k);
                                  auto rest = typed({"n", std::string(300, '9'), "25"});
                                  keys.insert(keys.end(), rest.begin(), rest.end());
                                  return keys;
                              }()},
                      RunCase{"CtrlCAtTheFirstQuestion", {"J", "o", K::ctrl_c}}),
    [](const auto& p) { return std::string(p.param.name); });

// A name typed up to column 80 of row 7 (the answer starts in column 6): at the next wait
// the terminal shows the cursor in column 80 of row 7, not at the start of row 8; one byte
// more and it stands after that byte on row 8.
TEST(ZaskcfgCursorOnATerminal, AtAPendingWrapShowsInColumn80) {
    class CursorNotes : public MirrorBackend {
    public:
        std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
            if (terminal.cursor_visible()) shown.emplace_back(terminal.cursor_row(), terminal.cursor_column());
            return MirrorBackend::next_key(screen, wait);
        }
        std::vector<std::pair<int, int>> shown;
    };
    testing_support::ScratchDir dir;
    CursorNotes backend;
    backend.type(std::string(75, 'a'), false);
    backend.keys({"b", K::backspace, K::enter});
    for (const auto& key : typed({"n", "25"})) backend.keys({key});
    console::Console con{backend, "ZASKCFG", ""};
    ASSERT_TRUE(testing_support::run_headless(con, zaskcfg::run));
    ASSERT_GE(backend.shown.size(), 78u);
    EXPECT_EQ(backend.shown[0], std::make_pair(7, 6));
    EXPECT_EQ(backend.shown[75], std::make_pair(7, 80));  // after the 75th byte
    EXPECT_EQ(backend.shown[76], std::make_pair(8, 2));   // after "b"
    EXPECT_EQ(backend.shown[77], std::make_pair(7, 80));  // the "b" taken back
}

}  // namespace
