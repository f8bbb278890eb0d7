// Numbers as text, text as numbers, and the string helpers.
#include <cmath>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/headless.h"
#include "console/text.h"

namespace {

using namespace console;

TEST(NumberToText, PlainAndExponentForms) {
    struct Case {
        double number;
        const char* text;
    };
    // Seven digits are kept: 1234567 stays plain, while 12345678 is rounded to 1.234568E+07. The
    // size decides the form too, as 1e7 has one digit but takes an exponent. The place of the sign
    // holds a blank for zero and above, negative zero included.
    for (const Case c : {Case{0, " 0"}, Case{20, " 20"}, Case{-3, "-3"}, Case{2.5, " 2.5"}, Case{0.5, " .5"},
                         Case{0.001, " .001"}, Case{-0.25, "-.25"}, Case{1234567, " 1234567"},
                         Case{12345678, " 1.234568E+07"}, Case{-1e-8, "-1E-08"}, Case{1e7, " 1E+07"},
                         Case{100, " 100"}, Case{0.1, " .1"}, Case{1.5e20, " 1.5E+20"}, Case{3.4e38, " 3.4E+38"},
                         Case{-0.0, " 0"}, Case{123.4567, " 123.4567"}, Case{0.0000001, " .0000001"}}) {
        EXPECT_EQ(number_to_text(c.number), c.text) << c.number;
    }
    // Values beyond single precision, infinity included, are held at its largest number with their
    // sign kept.
    EXPECT_EQ(number_to_text(1e300), " 3.402823E+38");
    EXPECT_EQ(number_to_text(-HUGE_VAL), "-3.402823E+38");
}

TEST(TextToNumber, Rules) {
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are skipped even between digits, so "2 0" gives 20. Reading stops at the first byte
    // that does not fit and keeps what came before: "2.5.1" gives 2.5 and "1e" gives 1.
    for (const Case c : {Case{" 20 ", 20}, Case{"x20", 0}, Case{"1e2", 100}, Case{"", 0}, Case{"2 0", 20},
                         Case{"20 words", 20}, Case{"abc", 0}, Case{"-", 0}, Case{"-3", -3}, Case{"1D2", 100},
                         Case{"1d-1", 0.1}, Case{".5", 0.5}, Case{"43 lines", 43}, Case{"\t7\r\n", 7},
                         Case{"1e", 1}, Case{"+4", 4}, Case{"2.5.1", 2.5}}) {
        EXPECT_FLOAT_EQ(static_cast<float>(text_to_number(c.text)), static_cast<float>(c.value)) << c.text;
    }
    // The limit is that of single precision, about 3.4E38, although the value is held as a double.
    EXPECT_TRUE(parse_number("1E39").overflow);
    EXPECT_FALSE(parse_number("3E38").overflow);
}

TEST(TextToNumber, RoundTripsAtSevenDigits) {
    // None of these has more than seven significant digits, so printing them loses nothing.
    for (const double x : {0.5, 3.0, 1234567.0, 1.234568e7, 9.999999e-5, -42.125, 3.402823e38, 1e-30}) {
        EXPECT_FLOAT_EQ(static_cast<float>(text_to_number(number_to_text(x))), static_cast<float>(x)) << x;
    }
}

TEST(Strings, CaseTrimFindAndParts) {
    // Bytes above 0x7f pass through unchanged in both directions.
    EXPECT_EQ(upper_case("abc\x84Z"), "ABC\x84Z");
    EXPECT_EQ(lower_case("ABC\x8Ez"), "abc\x8Ez");
    // Blanks alone are trimmed; a tab stops the trimming.
    EXPECT_EQ(trim_left("  \ta "), "\ta ");
    EXPECT_EQ(trim_right(" a\t  "), " a\t");
    // Positions count from 1, and 0 means not found. An empty text is found at 1, except in an
    // empty one, where the answer is 0.
    EXPECT_EQ(find_text("abc", ""), 1);
    EXPECT_EQ(find_text("", ""), 0);
    EXPECT_EQ(find_text("", "a"), 0);
    EXPECT_EQ(find_text("Abc", "a"), 0);
    EXPECT_EQ(find_text("xabab", "ab"), 2);
    EXPECT_EQ(left_part("abc", 1), "a");
    EXPECT_EQ(left_part("abc", 9), "abc");
    EXPECT_EQ(right_part("abc", 1), "c");
    EXPECT_EQ(right_part("abc", 5), "abc");
    EXPECT_EQ(right_part("", 1), "");
}

TEST(Program, TheTailIsKeptAsTyped) {
    HeadlessBackend keys;
    Console con{keys, "T", "  mine.lin  "};
    EXPECT_EQ(con.raw_tail(), "  mine.lin  ");
}

TEST(Program, RandomFractionsAreInSteps) {
    HeadlessBackend keys;
    Console a{keys, "T", ""}, b{keys, "T", ""};
    EXPECT_EQ(a.random_fraction(), b.random_fraction());  // the same sequence without a seed
    a.seed_random(43200.5);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        const double f = a.random_fraction();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        // 16777216 is 2 to the 24th. Each fraction must be a whole number of such steps, so
        // scaling it up leaves nothing for the cast to cut off.
        EXPECT_EQ(f * 16777216.0, static_cast<double>(static_cast<long>(f * 16777216.0)));
        // The index stays within 0 to 2 because the assertions above have already ended the test
        // for a fraction outside 0 to 1.
        ++counts[static_cast<int>(f * 3)];
    }
    for (const int n : counts) EXPECT_NEAR(n, 10000, 600);
}

TEST(Program, PauseLetsTheClockRunAlsoAcrossMidnight) {
    // The clock starts at 86398, two seconds before midnight. Five seconds later it reads 3, not
    // 86403, so waiting for the plain sum would not end.
    HeadlessBackend keys(86400 - 2);
    Console con{keys, "T", ""};
    con.pause(5);
    EXPECT_GE(keys.slept(), 5.0);
    EXPECT_LT(keys.slept(), 5.1);
    EXPECT_NEAR(keys.now(), 3.0, 0.1);
}

}  // namespace
