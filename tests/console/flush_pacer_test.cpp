// The pace of screen updates during long output, on a clock the test hands in: the interval
// counts from the first change that has not been shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/flush_pacer.h"

namespace {

using console::FlushPacer;

// Changes at these times (ms), each looked at as the pacer asks; the times at which it
// wants the screen shown, which is then shown at once.
std::vector<std::int64_t> shown_at(FlushPacer& pacer, const std::vector<std::int64_t>& changes) {
    std::vector<std::int64_t> shown;
    for (const std::int64_t now : changes)
        if (pacer.look() && pacer.due(now)) {
            shown.push_back(now);
            pacer.shown(now);
        }
    return shown;
}

TEST(FlushPacer, AScreenDrawnLongAfterTheLastShowIsNotShownHalfDone) {
    // Shown at a prompt at 0; the next screen is drawn seconds later, in 20 ms.
    FlushPacer pacer(0);
    pacer.shown(0);
    std::vector<std::int64_t> changes;
    for (std::int64_t t = 5000; t <= 5020; t += 2) changes.push_back(t);
    EXPECT_EQ(shown_at(pacer, changes), std::vector<std::int64_t>{});
}

TEST(FlushPacer, LongOutputIsShownAboutEveryIntervalFromItsFirstChange) {
    FlushPacer pacer(0);
    pacer.shown(0);
    std::vector<std::int64_t> changes;
    for (std::int64_t t = 1000; t <= 1100; t += 5) changes.push_back(t);
    const auto shown = shown_at(pacer, changes);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front(), 1000 + FlushPacer::kIntervalMs);
    EXPECT_LE(shown.front(), 1000 + FlushPacer::kIntervalMs + 5);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        // The next interval counts from the first change after the show.
        EXPECT_GE(shown[i] - shown[i - 1], FlushPacer::kIntervalMs);
        EXPECT_LE(shown[i] - shown[i - 1], FlushPacer::kIntervalMs + 10);
    }
}

TEST(FlushPacer, ChangesFasterThanTheClockAreLookedAtSeldom) {
    FlushPacer pacer(0);
    int looks = 0;
    for (int i = 0; i < 10000; ++i)
        if (pacer.look()) {
            ++looks;
            pacer.due(1000);  // the same millisecond each time
        }
    EXPECT_LT(looks, 100);
}

}  // namespace
