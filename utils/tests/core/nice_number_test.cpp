/*
 * Checks NiceCeil, which raises a value to the next step of a 1-2-5 series, and DecimalsNeeded,
 * which tells how many decimals a number needs in print.
 */
#include <gtest/gtest.h>

#include <limits>

#include "utils/core/units/nice_number.h"

using Orlo::DecimalsNeeded;
using Orlo::NiceCeil;

TEST(NiceNumber, RoundsUpToOneTwoOrFiveTimesAPowerOfTen) {
    const std::pair<double, double> cases[] = {{0.3, 0.5},   {1, 1},     {3, 5},       {7, 10},
                                               {12, 20},     {250, 500}, {0.03, 0.05}, {0.1, 0.1},
                                               {1000, 1000}, {2.0001, 5}};
    for (const auto& [x, nice] : cases) EXPECT_DOUBLE_EQ(NiceCeil(x), nice) << x;
}

// A zero range once made the step search spin for ever; a value with no step gives 0, "no ticks".
TEST(NiceNumber, NoStepForValuesThatAreNotPositive) {
    // Infinity and the smallest denormal are positive, yet they must give 0 as well.
    for (const double x :
         {0.0, -3.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::denorm_min()})
        EXPECT_EQ(NiceCeil(x), 0) << x;
}

TEST(NiceNumber, DecimalsNeeded) {
    // The sign doesn't count, so -2.5 needs 1 decimal, and 1e-14 is small enough to need none.
    const std::pair<double, int> cases[] = {{0.25, 2}, {5, 0},     {0.1, 1}, {0.0001, 4},
                                            {-2.5, 1}, {1e-14, 0}, {20, 0}};
    for (const auto& [v, decimals] : cases) EXPECT_EQ(DecimalsNeeded(v), decimals) << v;
}
