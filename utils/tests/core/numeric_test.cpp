/*
 * Exercises tolerant comparison, decimal rounding, range and step limits, and the mapping between
 * signal counts and millivolts. The comparison tests use values one and two representable steps
 * apart, where the tolerance decides the result. ValidateLimits only reports on a value,
 * ConstrainLimits changes its argument in place and returns a status, and ConstrainToLimits
 * returns the adjusted value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "utils/core/units/numeric.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Tolerance, RelativeToTheLargerMagnitude) {
    // 2^-52 is the gap between 1.0 and the next double and equals DBL_EPSILON, so one step lies
    // within the default tolerance and two steps lie outside it.
    const double one_ulp = std::ldexp(1.0, -52);
    EXPECT_TRUE(Orlo::ApproximatelyEqual(1.0, 1.0 + one_ulp));
    // A relative tolerance shrinks with the operands, so even 1e-300 differs from 0; the fourth
    // argument used below adds an absolute tolerance for values near zero.
    EXPECT_FALSE(Orlo::ApproximatelyEqual(1e-300, 0));
    EXPECT_TRUE(Orlo::ApproximatelyEqual(0, 0));
    EXPECT_TRUE(Orlo::ApproximatelyEqual(1e-300, 0, DBL_EPSILON, 1e-12));
    EXPECT_FALSE(Orlo::DefinitelyLessThan(1.0, 1.0 + one_ulp));
    EXPECT_TRUE(Orlo::DefinitelyLessThan(1.0, 1.0 + 2 * one_ulp));
    EXPECT_TRUE(Orlo::DefinitelyGreaterThan(1.0 + 2 * one_ulp, 1.0));
    // The smaller magnitude scales EssentiallyEqual: 100 vs 101 at 1% holds only for ApproximatelyEqual.
    EXPECT_TRUE(Orlo::ApproximatelyEqual(100, 101, 0.01));
    EXPECT_FALSE(Orlo::EssentiallyEqual(100, 101, 0.0099));
    // The unary plus turns each lambda into a plain function pointer; without it the four would
    // have different types and the braced list couldn't be deduced.
    for (auto test : {+[](double a, double b) { return Orlo::ApproximatelyEqual(a, b); },
                      +[](double a, double b) { return Orlo::EssentiallyEqual(a, b); },
                      +[](double a, double b) { return Orlo::DefinitelyLessThan(a, b); },
                      +[](double a, double b) { return Orlo::DefinitelyGreaterThan(a, b); }}) {
        EXPECT_FALSE(test(kNaN, 1.0));
        EXPECT_FALSE(test(kNaN, kNaN));
    }
    EXPECT_TRUE(Orlo::IsNaN(kNaN));
}

TEST(Rounding, DecimalCases) {
    struct Case {
        double v;
        int p;
        double expected;
    };
    // Ties go towards plus infinity: 2.345 gives 2.35 but -2.345 gives -2.34. Negative places
    // round left of the point, so 1234.5 at -2 gives 1200.
    const Case cases[] = {
        {2.345, 2, 2.35}, {-2.345, 2, -2.34}, {2.5, 0, 3.0},        {-0.5, 0, 0.0},
        {1.25, 1, 1.3},   {-1.25, 1, -1.2},   {1234.5, -2, 1200.0}, {3.280839895013123, 2, 3.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + " to " + std::to_string(c.p));
        EXPECT_DOUBLE_EQ(Orlo::Round(c.v, c.p), c.expected);
    }
    EXPECT_DOUBLE_EQ(Orlo::RoundUp(1.231, 2), 1.24);
    EXPECT_DOUBLE_EQ(Orlo::RoundDown(1.239, 2), 1.23);
    EXPECT_DOUBLE_EQ(Orlo::RoundDown(-1.231, 2), -1.24);
    EXPECT_TRUE(Orlo::DEquals(1.004, 1.0, 2));
    EXPECT_TRUE(Orlo::Compare(1.004, 1.0, 2));
    EXPECT_FALSE(Orlo::Compare(1.006, 1.0, 2));
    EXPECT_TRUE(Orlo::LessThan(1.0, 1.006, 2));
    EXPECT_TRUE(Orlo::GreaterThan(1.006, 1.0, 2));
    EXPECT_FALSE(Orlo::LessThan(1.0, 1.004, 2));
}

TEST(Rounding, SignificantDigitsAndMultiples) {
    EXPECT_DOUBLE_EQ(Orlo::RoundToPrecision(123.456, 4), 123.5);
    // The digit count is bounded at both ends: 0 acts as one digit, and 99 leaves this value as it
    // is.
    EXPECT_DOUBLE_EQ(Orlo::RoundToPrecision(123.456, 0), 100.0);
    EXPECT_DOUBLE_EQ(Orlo::RoundToPrecision(123.456, 99), 123.456);
    // 15 digits of a small number do not fit a short text; they must still be kept, not cut off.
    EXPECT_DOUBLE_EQ(Orlo::RoundToPrecision(-1.23456789012345e-200, 15), -1.23456789012345e-200);
    EXPECT_DOUBLE_EQ(Orlo::RoundToMultiple(7.4, 5), 5.0);
    EXPECT_DOUBLE_EQ(Orlo::RoundToMultiple(7.5, 5), 10.0);
}

TEST(Limits, Validate) {
    EXPECT_EQ(Orlo::ValidateLimits(7.5, 0, 10, 2.5), Orlo::LIMIT_OK);
    EXPECT_EQ(Orlo::ValidateLimits(7.6, 0, 10, 2.5), Orlo::LIMIT_NOT_MULTIPLE);
    EXPECT_EQ(Orlo::ValidateLimits(-1.0, 0, 10, 0), Orlo::LIMIT_BELOW_MIN);
    EXPECT_EQ(Orlo::ValidateLimits(11.0, 0, 10, 0), Orlo::LIMIT_ABOVE_MAX);
    // fmod leaves 0.3 - 0.1*k a hair off 0 or off the step: both count as multiples.
    EXPECT_EQ(Orlo::ValidateLimits(0.3, 0, 1, 0.1), Orlo::LIMIT_OK);
    EXPECT_EQ(Orlo::ValidateLimits(-0.3, -1, 1, 0.1), Orlo::LIMIT_OK);

    EXPECT_EQ(Orlo::ValidateLimits(6L, 0L, 10L, 3L), Orlo::LIMIT_OK);
    EXPECT_EQ(Orlo::ValidateLimits(7L, 0L, 10L, 3L), Orlo::LIMIT_NOT_MULTIPLE);
    EXPECT_EQ(Orlo::ValidateLimits(-1L, 0L, 10L, 0L), Orlo::LIMIT_BELOW_MIN);
    EXPECT_EQ(Orlo::ValidateLimits(11L, 0L, 10L, 0L), Orlo::LIMIT_ABOVE_MAX);
    const long lowest = std::numeric_limits<long>::min();
    // The remainder of the lowest long by -1 overflows, which is undefined behaviour, so a step of
    // -1 has to be handled without computing it.
    EXPECT_EQ(Orlo::ValidateLimits(lowest, lowest, 0L, -1L), Orlo::LIMIT_OK);
}

TEST(Limits, Constrain) {
    double v = 3;
    EXPECT_EQ(Orlo::ConstrainLimits(v, 5, 1, 0), Orlo::LIMIT_INVALID);
    EXPECT_EQ(v, 3);
    // A step of 2 is wider than the range 0 to 1 and is refused, as is a minimum above the
    // maximum; either way v stays unchanged.
    EXPECT_EQ(Orlo::ConstrainLimits(v, 0, 1, 2), Orlo::LIMIT_INVALID);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(Orlo::ConstrainLimits(v, 0, 10, 2), Orlo::LIMIT_OK);
    EXPECT_EQ(v, 2);

    struct Case {
        double v, min, max, step, expected;
    };
    // The value is clamped first and then snapped down: 12 becomes 9, then 8. Multiples count from
    // 0, not from the minimum, so -4 becomes 0.5, snaps to 0 and steps up to 1.
    const Case cases[] = {
        {-3, 0, 10, 0, 0},
        {12, 0, 10, 0, 10},
        {7.4, 0, 10, 0, 7.4},
        {7.4, 0, 10, 2.5, 5},
        {7.5, 0, 10, 2.5, 7.5},
        {12, 0, 9, 2, 8},
        // Snapping down below the minimum steps up to the first allowed multiple instead.
        {0.7, 0.5, 10, 1, 1},
        {-4, 0.5, 10, 1, 1},
        // No multiple of the step lies within the limits: the snapped value stays.
        {0.6, 0.5, 0.7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + " in [" + std::to_string(c.min) + ", " + std::to_string(c.max) +
                     "] step " + std::to_string(c.step));
        EXPECT_DOUBLE_EQ(Orlo::ConstrainToLimits(c.v, c.min, c.max, c.step), c.expected);
    }
}

TEST(Signal, CountsAndMillivolts) {
    EXPECT_EQ(Orlo::mv_to_ad(50.0), 32767);
    // Full scale is 50 mV for 32767 counts. Finite input beyond it clamps to plus or minus 32767,
    // while NaN and minus infinity give -32768.
    EXPECT_EQ(Orlo::mv_to_ad(-100.0), -32767);
    EXPECT_EQ(Orlo::mv_to_ad(100.0), 32767);
    EXPECT_EQ(Orlo::mv_to_ad(kNaN), -32768);
    EXPECT_EQ(Orlo::mv_to_ad(0.0), 0);
    EXPECT_EQ(Orlo::mv_to_ad(25.0), 16384);  // 16383.5 rounds away from zero
    EXPECT_EQ(Orlo::mv_to_ad(-25.0), -16384);
    EXPECT_EQ(Orlo::mv_to_ad(std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(Orlo::mv_to_ad(-std::numeric_limits<double>::infinity()), -32768);
    EXPECT_DOUBLE_EQ(Orlo::ad_to_mv(-32768), -50.0);
    EXPECT_DOUBLE_EQ(Orlo::ad_to_mv(-40000), -50.0);
    EXPECT_DOUBLE_EQ(Orlo::ad_to_mv(32767), 50.0);
    // -32768 would not survive this round trip: it reads as -50 mV, which maps back to -32767.
    for (int counts : {-32767, -1000, 0, 1, 12345, 32767})
        EXPECT_EQ(Orlo::mv_to_ad(Orlo::ad_to_mv(counts)), counts);
}

TEST(Version, FiveTabSeparatedFields) {
    const std::string text = Orlo::MathGetVerStr();
    // rfind at position 0 matches only a prefix, so whatever follows PN: isn't checked.
    EXPECT_EQ(text.rfind("Math\t1.1.0.0\tVersion 1 Release 1\t2006-08-22\tPN:", 0), 0u);
}

}  // namespace
