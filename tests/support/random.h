// Random numbers in tests: a fixed generator for test data, and a check that a program's
// draws come out even.
#pragma once

#include <cstdint>
#include <functional>

namespace testing_support {

// The same numbers on every run, so that a failing case can be run again.
class TestRandom {
public:
    explicit TestRandom(std::uint32_t seed) : state_(seed) {}
    // A number from 0 to n - 1.
    std::uint32_t below(std::uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

private:
    std::uint32_t state_;
};

// Calls `draw` `runs` times, each with a clock value of its own (fixed ones, from noon on, so
// the check never depends on the real time), and expects every number from 1 to n to be
// drawn and all of them equally often: the draws are counted in `groups` equal ranges of 1..n
// (0: one range per number), and the counts must pass a chi-square test at the 0.1 % level.
// `draw` returns the number drawn, or anything outside 1..n when nothing was.
void expect_even_draws(long n, int runs, const std::function<long(double clock)>& draw, int groups = 0);

}  // namespace testing_support
