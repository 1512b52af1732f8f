#include "utils/gpr/gpr_desati.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using namespace Orlo::GPRDeSaTi;

TEST(GPRDeSaTi, DirectWaveAndZeroSeparation) {
    const double t = SampleIdx2FlightTime(24, 1, 0.4, 25);
    EXPECT_DOUBLE_EQ(t, 3.335640951981521);
    EXPECT_EQ(FlightTime2Depth(t, 0.1, 1), 0.0);
    EXPECT_DOUBLE_EQ(Depth2FlightTime(5, 0.1, 0), 100.0);
    EXPECT_DOUBLE_EQ(FlightTime2Depth(100, 0.1, 0), 5.0);
    EXPECT_DOUBLE_EQ(FlightTime2SampleIdx(t, 1, 0.4, 25), 24.0);
}

TEST(GPRDeSaTi, DepthAndSampleAreInverseBeyondTheDirectWave) {
    for (double depth : {0.5, 1.0, 2.75, 10.0}) {
        SCOPED_TRACE(depth);
        const double idx = Depth2SampleIdx(depth, 0.1, 1, 0.4, 25);
        EXPECT_NEAR(SampleIdx2Depth(idx, 0.1, 1, 0.4, 25), depth, 1e-9);
    }
}

TEST(GPRDeSaTi, NegativeTimesImpossibleGeometryAndSignedZero) {
    // Beyond the direct wave a negative time gives the mirrored depth.
    EXPECT_DOUBLE_EQ(FlightTime2Depth(-100, 0.1, 0), -5.0);
    // Only a negative velocity passes the direct-wave test with a path shorter than the separation.
    EXPECT_EQ(FlightTime2Depth(1, -0.5, 2), -DBL_MAX);
    // A flight time of exactly 0 gives -0.
    const double zeroIdx = FlightTime2SampleIdx(0, 0, 0.4, 25);
    const double d = SampleIdx2Depth(zeroIdx, 0.1, 0, 0.4, 25);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(std::signbit(d));
}

}  // namespace
