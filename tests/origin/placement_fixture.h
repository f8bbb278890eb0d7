// What the placement tests of zaskline share: the origin line it writes, a run that picks
// and confirms it, and the table of failures of the rewrite.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/origin/zaskline_fixture.h"

namespace zaskline_test {

inline const std::string kNew = " * Origin: Text (1:2/3)";
// What goes at the end of a message that has no origin line of its own.
inline const std::string kAppended = "\n\r\r\n--- \r\n" + kNew + "\r\n";

struct ZaskLinePlacement : ZaskLineRun {
    void SetUp() override {
        testing_support::write_file("zaskline.lin", list_of({"Text"}));
        testing_support::write_file("zaskline.add", list_of({"1:2/3"}));
    }
    // Picks "Text" and "1:2/3" from the lists and says yes.
    bool pick_and_confirm() {
        keys = std::make_unique<Keys>();
        choose(4);
        answer({"1", "1", "y"});
        return run();
    }
};

// Each failure shows the error screen after the answer, and timed.msg stays as it was.
struct FailureCase {
    const char* name;
    std::function<void()> arrange;
    bool copy_in_the_way = false;  // a folder of that name, not the program's copy
    // What is in force while the program runs, when anything is.
    std::function<std::shared_ptr<void>()> in_force = {};
};
inline void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ZaskLineRewriteFailures : public ZaskLinePlacement, public ::testing::WithParamInterface<FailureCase> {};

}  // namespace zaskline_test
