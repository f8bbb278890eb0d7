// What the rewrite tests of zasktag share: the lines it writes, and a run that confirms
// the one tagline of the list.
#pragma once

#include <string>

#include "picker/message.h"
#include "tests/tagline/zasktag_fixture.h"

namespace zasktag_test {

inline const std::string kTag = "... Tag\r\n";
inline const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd\r\n";
inline const std::string kKludge = "\x01TAG: ZaskTag v1.01+\r\n";
inline const std::string kLong(6000, 'L');
inline const std::string kFull(4999, 'F');  // with its CR a line of exactly 5000 bytes
inline const std::string kHuge(3 * picker::kHeldBytes, 'H');  // far more than the scanner holds

struct Rewrite : ZaskTagRun {
    // Confirms the one tagline "Tag" in mode 1.
    // `then`: keys after the confirmation (for an error screen).
    bool confirm(const std::string& message, bool brag, const std::string& then = "") {
        testing_support::write_file("timed.msg", message);
        return confirm_as_it_is(brag, then);
    }
    bool confirm_as_it_is(bool brag, const std::string& then = "") {
        testing_support::write_file("zasktag.ini", ini("Bob", brag ? "on" : "off"));
        testing_support::write_file("tag.lin", list_of({"Tag"}));
        keys.keys({K::enter});
        keys.type("y");
        if (!then.empty()) keys.keys({then});
        return run();
    }
};

inline const std::string kMessage = "Hi\r--- \r * Origin: x\r";

inline std::string list_error() {
    return " Error reading timEd's text files\n (any key to end ZaskTag)\n";
}

}  // namespace zasktag_test
