/*
 * Checks points, distances, clipping against a rectangle and axis swapping. Points in the plane
 * come first, then whole-number screen coordinates, then positions with units and axes that may be
 * missing. A missing axis is given as NaN, so several cases fix what NaN does to equality,
 * ordering and distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::POINT;
using Orlo::RECT;
using Orlo::S2DPoint;
using U = Orlo::UNIT_TYPE;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Point, ValueSemantics) {
    // Point equality differs from that of plain doubles in two ways: 0.0 and -0.0 are unequal, and
    // a NaN equals itself.
    EXPECT_FALSE(S2DPoint(0.0, 1.0) == S2DPoint(-0.0, 1.0));
    EXPECT_TRUE(S2DPoint(0.0, 1.0) != S2DPoint(-0.0, 1.0));
    EXPECT_TRUE(S2DPoint(kNaN, 1.0) == S2DPoint(kNaN, 1.0));
    // Order goes by x first, and y decides only when the x values are equal.
    EXPECT_TRUE(S2DPoint(1, 5) < S2DPoint(2, 0));
    EXPECT_TRUE(S2DPoint(1, 5) < S2DPoint(1, 6));
    EXPECT_FALSE(S2DPoint(1, 6) < S2DPoint(1, 5));
    // With a NaN in x neither point is less than the other, so "not less either way" does not mean
    // equal.
    EXPECT_FALSE(S2DPoint(kNaN, 0) < S2DPoint(1, 0));
    EXPECT_FALSE(S2DPoint(1, 0) < S2DPoint(kNaN, 0));

    S2DPoint p(1, 2);
    p += S2DPoint(10, 20);
    EXPECT_EQ(p, S2DPoint(11, 22));
    p -= S2DPoint(1, 2);
    EXPECT_EQ(p, S2DPoint(10, 20));
    EXPECT_EQ(p + S2DPoint(1, 1), S2DPoint(11, 21));
    EXPECT_EQ(p - S2DPoint(1, 1), S2DPoint(9, 19));
    p.Set(3, 4);
    EXPECT_EQ(p, S2DPoint(3, 4));
    EXPECT_EQ(S2DPoint(), S2DPoint(0, 0));

    const Orlo::Position<double> pos(100, 200, 300, U::CENTIMETER);
    // The conversion takes metres and drops Z: 100 cm and 200 cm become 1 and 2.
    EXPECT_EQ(S2DPoint(pos), S2DPoint(1, 2));
}

TEST(ScreenPlane, Distances) {
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(POINT{0, 0}, POINT{3, 4}), 5);
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(POINT{2, 7}, POINT{2, 3}), 4);
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(POINT{7, 2}, POINT{3, 2}), 4);
    // The square of 120000 is 14400000000, beyond 32 bits, so the squares must not be formed in a
    // 32-bit int.
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(POINT{-60000, 0}, POINT{60000, 1}), std::hypot(120000.0, 1.0));

    EXPECT_DOUBLE_EQ(Orlo::DistanceToLine(5, 3, 0, 0, 10, 0), 3);
    EXPECT_DOUBLE_EQ(Orlo::DistanceToLine(-3, 4, 0, 0, 10, 0), 5);  // beyond the first end
    EXPECT_DOUBLE_EQ(Orlo::DistanceToLine(13, 4, 0, 0, 10, 0), 5);  // beyond the second end
    // A segment of no length has no direction, and the result is NaN; callers that may pass equal
    // ends must expect it.
    EXPECT_TRUE(std::isnan(Orlo::DistanceToLine(1, 1, 2, 2, 2, 2)));
    // Single-precision intermediates: the nearest point 0.1 is held as a float.
    EXPECT_EQ(Orlo::DistanceToLine(0.1, 1, 0, 0, 1, 0), std::hypot(0.1 - static_cast<float>(0.1), 1.0));
    EXPECT_DOUBLE_EQ(Orlo::DistanceToLine(POINT{5, 3}, POINT{0, 0}, POINT{10, 0}), 3);

    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(Orlo::DistanceToRect(POINT{5, 5}, r), 0.0);
    // The far corner belongs to the rectangle, so its distance is 0.
    EXPECT_EQ(Orlo::DistanceToRect(POINT{10, 10}, r), 0.0);
    EXPECT_DOUBLE_EQ(Orlo::DistanceToRect(POINT{15, 5}, r), 5);
    EXPECT_DOUBLE_EQ(Orlo::DistanceToRect(POINT{5, -2}, r), 2);
    // Past a corner both axes count: 3 across and 4 down give 5.
    EXPECT_DOUBLE_EQ(Orlo::DistanceToRect(POINT{13, 14}, r), 5);
    EXPECT_DOUBLE_EQ(Orlo::DistanceToRect(POINT{-1, 5}, POINT{0, 0}, POINT{10, 10}), 1);
}

TEST(ScreenPlane, OutcodesAndClipping) {
    const RECT r{0, 0, 10, 10};
    struct Case {
        POINT p;
        int code;
    };
    // One bit for each side: 1 for x too small, 2 for x too large, 4 for y too large, 8 for y too
    // small. Corners add up, so (11, 11) is 2 + 4 = 6, and a point on the edge is 0.
    const Case cases[] = {{{5, 5}, 0},   {{-1, 5}, 1},  {{11, 5}, 2}, {{5, 11}, 4},  {{5, -1}, 8},
                          {{-1, -1}, 9}, {{11, 11}, 6}, {{0, 10}, 0}, {{11, -1}, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(Orlo::CompOutCode(c.p, r), c.code);
        EXPECT_EQ(Orlo::PointInRect(c.p, r), c.code == 0);
    }
    EXPECT_TRUE(Orlo::LineCrossesRect(POINT{-1, -1}, POINT{5, 5}, r));
    EXPECT_FALSE(Orlo::LineCrossesRect(POINT{-5, -1}, POINT{-3, 20}, r));  // both left
    EXPECT_TRUE(Orlo::LineCrossesRect(POINT{5, -5}, POINT{5, 20}, r));
    EXPECT_TRUE(Orlo::LineCrossesRect(POINT{20, 5}, POINT{-20, 5}, r));
    EXPECT_TRUE(Orlo::LineCrossesRect(POINT{5, 20}, POINT{6, -20}, r));
    // At x = 0 this segment has y = 5.2, between 0 and 10, so it enters through the left side.
    EXPECT_TRUE(Orlo::LineCrossesRect(POINT{-5, 5}, POINT{20, 6}, r));
    // Only the side chosen by the first end is tested, so this crossing segment reports false.
    EXPECT_FALSE(Orlo::LineCrossesRect(POINT{-5, -1}, POINT{20, 5}, r));
}

TEST(PositionDistance, LeavesOutMissingAxes) {
    Orlo::Position<double> a(0, 0, 0, U::METER), b(3, 4, 12, U::METER);
    // The root of 9 + 16 + 144 is 13; once b loses its Z, 9 + 16 remain and give 5.
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(a, b), 13);
    b.Z(kNaN, U::METER);
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(a, b), 5);
    const Orlo::Position<float> c(300, 400, 0, U::CENTIMETER);
    // Unit and number type may differ between the two: 300 and 400 cm count as 3 and 4 m.
    EXPECT_DOUBLE_EQ(Orlo::CalcDistance(a, c), 5);
    // A default-built position gives NaN, not a distance of 0.
    EXPECT_TRUE(std::isnan(Orlo::CalcDistance(a, Orlo::Position<double>())));

    Orlo::Position<double> n(1, 1, 1, U::METER);
    // b still has no Z; the call reports false, and the X of n stays as it was.
    EXPECT_FALSE(Orlo::RepositionSegment(a, b, n));
    EXPECT_EQ(n.X(U::METER), 1);
}

TEST(Pairs, ReverseXY) {
    Orlo::S2DMeasure p(5, 2, U::METER);
    // The result says whether the pair was swapped. With false, (5, 2) becomes (2, 5) and a second
    // call changes nothing; with true, (2, 5) is swapped back.
    EXPECT_TRUE(Orlo::ReverseXY(p, false));
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 5);
    EXPECT_FALSE(Orlo::ReverseXY(p, false));
    EXPECT_EQ(p.x, 2);
    EXPECT_TRUE(Orlo::ReverseXY(p, true));
    EXPECT_EQ(p.x, 5);
}

}  // namespace
