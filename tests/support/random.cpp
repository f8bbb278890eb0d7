/*
 * Checks that a draw is even by sorting its results into equal ranges and comparing the chi-square
 * of the counts with a limit worked out from the number of ranges.
 */
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace testing_support {

void expect_even_draws(long n, int runs, const std::function<long(double clock)>& draw, int groups) {
    if (groups == 0) groups = static_cast<int>(n);
    ASSERT_GE(groups, 2);
    ASSERT_EQ(n % groups, 0) << "the ranges must be of one size";
    const double expected = static_cast<double>(runs) / groups;
    ASSERT_GE(expected, 5.0) << "too few runs for a chi-square test";
    std::vector<int> count(static_cast<std::size_t>(groups));
    for (int i = 0; i < runs; ++i) {
        const double clock = 12 * 3600.0 + i * 0.37;
        const long got = draw(clock);
        if (got < 1 || got > n) {
            ADD_FAILURE() << "at clock " << clock << " the draw gave " << got << ", not a number from 1 to " << n;
            continue;
        }
        // Integer division picks the range: with n = 100 and 10 groups, 10 gives 90 / 100 = 0, 11
        // gives 100 / 100 = 1 and 100 gives 990 / 100 = 9.
        ++count[static_cast<std::size_t>((got - 1) * groups / n)];
    }
    double chi_square = 0;
    std::string counts;
    for (const int c : count) {
        chi_square += (c - expected) * (c - expected) / expected;
        counts += " " + std::to_string(c);
    }
    // The value that chi-square with this many degrees of freedom exceeds only once in a
    // thousand times (Wilson and Hilferty's approximation).
    const double df = groups - 1;
    // 3.09 is the normal deviate exceeded once in a thousand times; 10 groups give df = 9 and a
    // limit of about 28.1.
    const double limit = df * std::pow(1 - 2 / (9 * df) + 3.09 * std::sqrt(2 / (9 * df)), 3);
    EXPECT_LT(chi_square, limit) << "draws in each of " << groups << " ranges of 1.." << n << ":" << counts;
    for (std::size_t k = 0; k < count.size(); ++k)
        EXPECT_GT(count[k], 0) << "no draw in range " << k + 1 << " of " << groups << ":" << counts;
}

}  // namespace testing_support
