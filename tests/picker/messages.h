// One timEd message and what each picker makes of it, with the lines the picker tests
// choose: ZaskTag the tagline "Tag" with Bob's brag line, ZaskLine the origin text "Text"
// with the address 1:2/3. Either picker run on the other's result gives the same message.
#pragma once

#include <string>

namespace messages {

inline const std::string kTagline = "... Tag\r\n";
inline const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd\r\n";
inline const std::string kNewOrigin = " * Origin: Text (1:2/3)\r\n";

// As timEd writes it: lines ended by a CR alone, the tear line right above the origin line.
inline const std::string kBody = "Hello Ann\rThe kettle is on.\r";
inline const std::string kTear = "--- timEd 1.10+\r";
inline const std::string kOldOrigin = " * Origin: Old Board (1:1/1)\r";
inline const std::string kTimEd = kBody + kTear + kOldOrigin;

// ZaskTag, brag switch on: the tagline above the tear line; the origin line, read whole,
// is written with CR LF.
inline const std::string kTagged = kBody + kTagline + kBrag + kTear + kOldOrigin + "\n";
// ZaskLine: the new origin line in the place of the old one.
inline const std::string kOriginPlaced = kBody + kTear + kNewOrigin;
// Both, in either order.
inline const std::string kBoth = kBody + kTagline + kBrag + kTear + kNewOrigin;

// The same message as a Linux editor writes it, each line ended by a LF alone: what a
// picker makes of it then ends each of its lines with a LF alone too.
inline std::string with_lf(std::string message) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        out += message[i] == '\r' ? '\n' : message[i];
    }
    return out;
}

}  // namespace messages
