// Runs ZaskLine in-process on the headless console in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "origin/zaskline.h"
#include "support.h"
#include "tests/picker/paint.h"

namespace zaskline_test {

using K = console::HeadlessBackend;

// Keeps a picture of the whole screen each time a key is taken and at each pause, and can
// change the files just before a given key (counted from 0) is handed over.
class Keys : public K {
public:
    using K::K;
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        if (keys_left() > 0) {
            const auto hook = hooks_.find(taken_);
            if (hook != hooks_.end()) hook->second();
            seen.push_back(testing_support::picture(screen));
            texts.push_back(testing_support::text(screen));
            ++taken_;
        }
        return K::next_key(screen, wait);
    }
    void sleep(const console::Screen& screen, double seconds) override {
        paused.push_back(testing_support::picture(screen));
        K::sleep(screen, seconds);
    }
    void before_key(std::size_t index, std::function<void()> action) { hooks_[index] = std::move(action); }
    // The screen as it was when key `index` was taken.
    std::string at(std::size_t index) const { return index < seen.size() ? seen[index] : "(never)"; }
    // Only the text of the screen at that moment.
    std::string text_at(std::size_t index) const { return index < texts.size() ? texts[index] : "(never)"; }
    std::vector<std::string> seen;
    std::vector<std::string> texts;
    std::vector<std::string> paused;

private:
    std::map<std::size_t, std::function<void()>> hooks_;
    std::size_t taken_ = 0;
};

// A list of lines ended by CR LF.
inline std::string list_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// "Line 1" ... "Line n".
inline std::string numbered_list(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("Line " + std::to_string(i));
    return list_of(lines);
}

// The menu keys that choose item 1-4.
inline std::vector<std::string> menu(int item) {
    switch (item) {
    case 1: return {K::enter};
    case 2: return {K::down, K::enter};
    case 3: return {K::down, K::down, K::enter};
    default: return {K::up, K::enter};
    }
}

struct ZaskLineRun : ::testing::Test {
    testing_support::ScratchDir dir;
    std::unique_ptr<Keys> keys = std::make_unique<Keys>();
    std::unique_ptr<console::Console> con;

    void choose(int item) {
        for (const auto& key : menu(item)) keys->keys({key});
    }
    // Each answer typed and ended with Enter.
    void answer(const std::vector<std::string>& answers) {
        for (const auto& text : answers) keys->type(text);
    }
    // Runs ZaskLine with the queued keys; true when it ended (false: it wanted more keys).
    bool run(const std::string& tail = "") {
        con = std::make_unique<console::Console>(*keys, "ZASKLINE", tail);
        return testing_support::run_headless(*con, [](console::Console& c) { origin::ZaskLine(c).run(); });
    }
    const console::Screen& screen() const { return con->screen(); }
    std::string rows(int first, int last) const { return testing_support::picture(screen(), first, last); }
    std::string text(int first, int last) const { return testing_support::text(screen(), first, last); }
};

// One row as picture() shows it, the cells after the runs cleared in `pad` on black.
inline std::string row_on(int pad, std::initializer_list<paint::Run> runs) {
    std::string out = paint::row(runs);
    std::size_t used = 0;
    for (const auto& run : runs) used += run.text.size();
    const std::size_t colours = out.rfind('|', out.rfind('|') - 1) + 1;
    for (std::size_t i = used; i < console::kColumns; ++i) out[colours + i] = "0123456789abcdef"[pad];
    return out;
}

// Rows first..last of a whole-screen picture.
inline std::string rows_of(const std::string& picture, int first, int last) {
    std::string out;
    int row = 1;
    std::size_t start = 0;
    while (start < picture.size() && row <= last) {
        const std::size_t end = picture.find('\n', start);
        if (row >= first) out += picture.substr(start, end - start + 1);
        start = end + 1;
        ++row;
    }
    return out;
}

inline std::string blank_on(int pad) { return row_on(pad, {}); }

// n copies of a row.
inline std::string repeat(const std::string& row, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row;
    return out;
}

inline const std::string kErrorFirst = "There seems to be a problem in either finding or reading one";
inline const std::string kErrorSecond = "of ZASKLINE's data files (ZASKLINE.ADD or ZASKLINE.LIN)";
inline const std::string kSeeAgain = " Would you like to see the list again? ";
inline const std::string kChoose = "Choose a number, or [enter] for more > ";

}  // namespace zaskline_test
