#include "console/headless.h"

#include <cmath>

namespace console {

void HeadlessBackend::keys(std::initializer_list<std::string> codes) {
    for (const auto& code : codes) keys_.push_back(Key{code, false});
}

void HeadlessBackend::type(const std::string& text, bool enter_after) {
    for (const char c : text) keys_.push_back(Key{std::string(1, c), false});
    if (enter_after) keys_.push_back(Key{enter, false});
}

void HeadlessBackend::unmappable() { keys_.push_back(Key{"?", true}); }

std::optional<Key> HeadlessBackend::next_key(const Screen&, bool wait) {
    for (;;) {
        if (keys_.empty()) throw ScriptExhausted();
        Key key = keys_.front();
        keys_.pop_front();
        if (!key.code.empty()) return key;
        clock_ += 0.001;  // an empty poll lets a little time pass
        if (!wait) return std::nullopt;
    }
}

void HeadlessBackend::sleep(const Screen&, double seconds) {
    // The PC clock moves in steps of about 0.055 s; round up to whole hundredths.
    const double step = std::ceil(seconds * 100.0) / 100.0;
    slept_ += step;
    clock_ += step;
    if (clock_ >= 86400) clock_ -= 86400;
}

}  // namespace console
