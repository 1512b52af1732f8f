/*
 * Checks how Interpolator turns a trace number into a position and a distance along a path of
 * vertices. The interpolator remembers the segment of its last answer, so the same questions are
 * put in several orders and to both fresh and used objects, and the answers have to agree. Most
 * paths lie along X only, which keeps the expected values easy to work out. The static helpers for
 * a single segment are tested apart from that remembered state.
 */
#include "utils/gps/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Orlo::Interpolator;
using Orlo::IPosition;
using Orlo::Position;
using Orlo::UNIT_TYPE;

namespace {

Position<double> Vertex(double trace, double x, double y = 0.0, double z = 0.0) {
    Position<double> p(x, y, z, UNIT_TYPE::METER);
    p.Trace(trace);
    return p;
}

struct Query {
    double trace;
    double x;
    // The trace asked for comes back unchanged even where the position is held at an end of the
    // path: query -3 gives X 0 but trace -3.
    double out_trace;
};

// Vertices at traces 0, 10 and 20 with X 0, 100 and 300 m.
const Query kTable[] = {{5, 50, 5},    {15, 200, 15}, {10, 100, 10}, {-3, 0, -3},
                        {25, 300, 25}, {30, 300, 30}, {0, 0, 0},     {20, 300, 20}};

class InterpolatorPath : public ::testing::Test {
protected:
    // Must be declared before shared_, which copies its vertices from here during construction.
    // The iterators handed out below point into these vectors, so neither may be resized while an
    // interpolator is in use.
    std::vector<Position<double>> path_{Vertex(0, 0), Vertex(10, 100), Vertex(20, 300)};
    std::vector<std::shared_ptr<IPosition>> shared_{std::make_shared<Position<double>>(path_[0]),
                                                    std::make_shared<Position<double>>(path_[1]),
                                                    std::make_shared<Position<double>>(path_[2])};
    Orlo::PathIterator begin() const { return Orlo::PathIterator(path_.cbegin()); }
    Orlo::PathIterator end() const { return Orlo::PathIterator(path_.cend()); }
};

// All queries go to one interpolator, so each starts from the state the one before it left. The
// output is new every time, so a stale value cannot pass for an answer.
void RunTable(Interpolator& interp, const std::vector<Query>& queries) {
    for (const Query& q : queries) {
        SCOPED_TRACE(q.trace);
        Position<double> out;
        interp.PositionAlongLine(q.trace, out);
        EXPECT_DOUBLE_EQ(out.X(UNIT_TYPE::METER), q.x);
        EXPECT_DOUBLE_EQ(out.Trace(), q.out_trace);
    }
}

}  // namespace

TEST_F(InterpolatorPath, TableInRisingFallingAndMixedOrder) {
    std::vector<Query> rising(std::begin(kTable), std::end(kTable));
    std::sort(rising.begin(), rising.end(), [](const Query& a, const Query& b) { return a.trace < b.trace; });
    std::vector<Query> falling(rising.rbegin(), rising.rend());
    std::vector<Query> mixed(std::begin(kTable), std::end(kTable));
    for (const auto& order : {rising, falling, mixed}) {
        // A new object for each order keeps the remembered segment of one run out of the next.
        // Paths of values and paths of shared pointers have to give the same table.
        Interpolator by_ref(begin(), end());
        RunTable(by_ref, order);
        Interpolator by_ptr(Orlo::PositionIterator(shared_.cbegin()), Orlo::PositionIterator(shared_.cend()));
        RunTable(by_ptr, order);
    }
}

TEST_F(InterpolatorPath, RisingQueriesResumeInsideTheCachedSegment) {
    Interpolator interp(begin(), end());
    // A step of 0.25 is exact in binary, so the loop lands precisely on the vertices at 0, 10 and
    // 20 as well as between them.
    for (double t = -2.0; t <= 22.0; t += 0.25) {
        SCOPED_TRACE(t);
        Position<double> out;
        interp.PositionAlongLine(t, out);
        // The slope is 10 m per trace up to trace 10 and 20 m after it, held flat outside the
        // path: trace 12.5 gives 150.
        const double expected = t <= 0 ? 0 : t <= 10 ? 10 * t : t <= 20 ? 100 + 20 * (t - 10) : 300;
        EXPECT_NEAR(out.X(UNIT_TYPE::METER), expected, 1e-9);
    }
}

TEST_F(InterpolatorPath, DistanceOnlyInsideSegments) {
    // The calls below form one sequence and cannot be reordered, since a distance may depend on
    // the previous result. Trace 17 lies at X 240 and trace 15 at X 200, which gives the 40.
    Interpolator interp(begin(), end());
    EXPECT_EQ(interp.DistanceAlongLine(-1, nullptr), 0.0);
    EXPECT_EQ(interp.DistanceAlongLine(10, nullptr), 0.0);
    // Trace 15 lies half way from the vertex at 10 (X 100) to the one at 20 (X 300).
    EXPECT_DOUBLE_EQ(interp.DistanceAlongLine(15, nullptr), 100.0);
    // Answered from the cached segment: measured from the previous result.
    EXPECT_DOUBLE_EQ(interp.DistanceAlongLine(17, nullptr), 40.0);
    EXPECT_DOUBLE_EQ(interp.DistanceAlongLine(40, nullptr), 40.0);  // beyond the end: unchanged
}

TEST(Interpolator, DegeneratePaths) {
    std::vector<Position<double>> empty;
    Interpolator none{Orlo::PathIterator(empty.cbegin()), Orlo::PathIterator(empty.cend())};
    // Starts with finite values, so the NaN seen below must have been written by the call. The
    // trace stays 7 and does not become the 4 that was asked for.
    Position<double> out = Vertex(7, 1, 2, 3);
    none.PositionAlongLine(4, out);
    EXPECT_TRUE(std::isnan(out.X(UNIT_TYPE::METER)));
    EXPECT_TRUE(std::isnan(out.Z(UNIT_TYPE::METER)));
    EXPECT_EQ(out.Trace(), 7.0);

    std::vector<Position<double>> one{Vertex(5, 42, 43, 44)};
    Interpolator single{Orlo::PathIterator(one.cbegin()), Orlo::PathIterator(one.cend())};
    // With a single vertex there is nothing to interpolate, so traces before, on and after it all
    // get its position.
    for (double t : {-10.0, 5.0, 99.0}) {
        single.PositionAlongLine(t, out);
        EXPECT_EQ(out.X(UNIT_TYPE::METER), 42.0);
        EXPECT_EQ(out.Y(UNIT_TYPE::METER), 43.0);
    }

    // Two vertices on the same trace: that trace gives the first, later traces interpolate from the second.
    std::vector<Position<double>> twin{Vertex(0, 0), Vertex(10, 100), Vertex(10, 200), Vertex(20, 400)};
    for (bool fresh : {true, false}) {
        Interpolator interp{Orlo::PathIterator(twin.cbegin()), Orlo::PathIterator(twin.cend())};
        // Trace 9.5 makes the segment from 0 to 10 the remembered one, so the step across the
        // doubled trace is tried from a used object too. Trace 15 must give 200 + 200 * 5 / 10 =
        // 300; starting from the first twin would give 250.
        if (!fresh) interp.PositionAlongLine(9.5, out);
        interp.PositionAlongLine(10, out);
        EXPECT_EQ(out.X(UNIT_TYPE::METER), 100.0);
        interp.PositionAlongLine(15, out);
        EXPECT_DOUBLE_EQ(out.X(UNIT_TYPE::METER), 300.0);
    }
}

TEST(Interpolator, SegmentStepsAndBetween) {
    const Position<double> a = Vertex(10, 0, 0, 0), b = Vertex(20, 30, 40, 10);
    Position<double> ab, ba;
    Interpolator::PositionAlongSegment(15, a, b, ab);
    // Swapping the ends must not change the answer: half way is (15, 20, 5) from either side.
    Interpolator::PositionAlongSegment(15, b, a, ba);
    EXPECT_DOUBLE_EQ(ab.X(UNIT_TYPE::METER), 15.0);
    EXPECT_DOUBLE_EQ(ba.Y(UNIT_TYPE::METER), 20.0);
    EXPECT_EQ(ab.Trace(), 15.0);
    EXPECT_DOUBLE_EQ(Interpolator::DistanceAlongSegment(15, a, b, ab), std::sqrt(15. * 15 + 20 * 20 + 5 * 5));

    const Position<double> p10 = Vertex(10, 0), p5 = Vertex(5, 0);
    // The ends may come in falling order, and an end itself counts as between.
    EXPECT_TRUE(Interpolator::Between(p10, p5, Vertex(7, 0)));
    EXPECT_TRUE(Interpolator::Between(p10, p5, Vertex(10, 0)));
    EXPECT_FALSE(Interpolator::Between(p10, p5, Vertex(11, 0)));
    EXPECT_FALSE(Interpolator::Between(p10, p5, Vertex(4, 0)));
    // The value 2 is half way from 0 to 4, so the result is half way from 10 to 20.
    EXPECT_DOUBLE_EQ(Orlo::LinearInterpolate(2, 0, 4, 10, 20), 15.0);
}
