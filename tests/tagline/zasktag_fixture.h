// Runs ZaskTag in-process on the headless console in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support.h"
#include "tagline/zasktag.h"
#include "tests/picker/paint.h"

namespace zasktag_test {

using K = console::HeadlessBackend;

// Keeps a picture of the whole screen each time a key is taken, and can change the
// files just before a given key (counted from 0) is handed over.
class Keys : public K {
public:
    std::optional<console::Key> next_key(const console::Screen& screen, bool wait) override {
        if (keys_left() > 0) {
            const auto hook = hooks_.find(taken_);
            if (hook != hooks_.end()) hook->second();
            seen.push_back(testing_support::picture(screen));
            ++taken_;
        }
        return K::next_key(screen, wait);
    }
    // Counting starts again with the next run.
    void restart_count() {
        seen.clear();
        taken_ = 0;
    }
    void before_key(std::size_t index, std::function<void()> action) { hooks_[index] = std::move(action); }
    // The screen as it was when key `index` was taken.
    std::string at(std::size_t index) const { return index < seen.size() ? seen[index] : "(never)"; }
    std::vector<std::string> seen;

private:
    std::map<std::size_t, std::function<void()>> hooks_;
    std::size_t taken_ = 0;
};

inline std::string ini(const std::string& name = "Bob", const std::string& brag = "on", const std::string& lines = "25") {
    return name + "\r\n" + brag + "\r\n" + lines + "\r\n";
}

// A list of lines ended by CR LF.
inline std::string list_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// Rows first..last of a whole-screen picture.
inline std::string rows_of(const std::string& picture, int first, int last) {
    std::string out;
    std::size_t start = 0;
    for (int row = 1; row <= last && start < picture.size(); ++row) {
        const std::size_t end = picture.find('\n', start) + 1;
        if (row >= first) out += picture.substr(start, end - start);
        start = end;
    }
    return out;
}

struct ZaskTagRun : ::testing::Test {
    testing_support::ScratchDir dir;
    Keys keys;
    std::unique_ptr<console::Console> con;

    // Runs ZaskTag with the queued keys; true when it ended (false: it wanted more keys).
    bool run(const std::string& tail = "") {
        keys.restart_count();
        con = std::make_unique<console::Console>(keys, "ZASKTAG", tail);
        return testing_support::run_headless(*con, [](console::Console& c) { tagline::ZaskTag(c).run(); });
    }
    const console::Screen& screen() const { return con->screen(); }
    std::string rows(int first, int last) const { return testing_support::picture(screen(), first, last); }
    std::string text(int first, int last) const { return testing_support::text(screen(), first, last); }
};

// The header row: the possessive name and the version in white, the title in light green.
inline std::string header(const std::string& possessive = "Bob's", const std::string& indent = "") {
    return paint::row({{15, 0, indent},
                       {15, 0, possessive},
                       {10, 0, " ZaskTag tagline utility for timEd, version "},
                       {15, 0, "1.01+"}});
}

}  // namespace zasktag_test
