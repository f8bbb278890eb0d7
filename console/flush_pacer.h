// When a backend shows the screen during long output: about 30 times a second, so that
// progress stays visible without flooding the terminal. Changes come once per printed text,
// often far faster than that, so the clock is looked at only now and then.
//
// The interval counts from the first change not yet shown: a screen drawn in less than
// that goes out once, at the wait that follows it, and never half drawn.
#pragma once

#include <algorithm>
#include <cstdint>

namespace console {

class FlushPacer {
public:
    static constexpr std::int64_t kIntervalMs = 33;

    explicit FlushPacer(std::int64_t now_ms = 0) : last_check_ms_(now_ms), first_change_ms_(now_ms) {}

    // A change of the screen: whether to look at the clock for it. The first change after
    // the screen was shown is always looked at, so that its time is known.
    bool look() { return !unshown_ || --countdown_ <= 0; }
    // After a look at the clock: whether the screen is due to be shown.
    bool due(std::int64_t now_ms) {
        if (!unshown_) {
            unshown_ = true;
            first_change_ms_ = now_ms;
            last_check_ms_ = now_ms;
            countdown_ = interval_;
            return false;
        }
        const std::int64_t since = now_ms - last_check_ms_;
        last_check_ms_ = now_ms;
        // Changes come fast: look less often; they come slowly: look at once next time.
        if (since < 2)
            interval_ = std::min(interval_ * 2, kMaxCheckInterval);
        else if (since > kIntervalMs)
            interval_ = 1;
        else
            interval_ = std::max(interval_ / 2, 1);
        countdown_ = interval_;
        return now_ms - first_change_ms_ >= kIntervalMs;
    }
    // The screen was shown: nothing is left unshown.
    void shown(std::int64_t) { unshown_ = false; }
    // A change has not been shown yet.
    bool unshown() const { return unshown_; }
    // Milliseconds until the first change not shown is an interval old (0 when it is).
    std::int64_t ms_until_due(std::int64_t now_ms) const {
        return unshown_ ? std::max<std::int64_t>(first_change_ms_ + kIntervalMs - now_ms, 0) : 0;
    }

private:
    static constexpr int kMaxCheckInterval = 256;
    bool unshown_ = false;
    int countdown_ = 1;
    int interval_ = 1;
    std::int64_t last_check_ms_;
    std::int64_t first_change_ms_;
};

}  // namespace console
