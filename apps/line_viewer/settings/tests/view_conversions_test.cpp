// Sample, time and depth conversions of a line view against hand-computed values, and the re-expression
// of stored settings for a new display unit or velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/line_viewer/settings/tests/fake_display_source.h"
#include "apps/line_viewer/settings/view_conversions.h"

namespace {

using Orlo::UNIT_TYPE;
using Trevan::CViewConversions;
using Trevan::CViewParam;
using Trevan::Testing::CFakeDisplaySource;

// Speed of light in m/ns, restated here so that the expected times do not depend on the constant
// of the code under test. Over 1 m of separation the air wave needs 1 / 0.299792458 = 3.336 ns.
constexpr double kC0 = 0.299792458;

// One line with its converter. `conv` is bound to the two members above it, so they must stay
// declared first. The tests change `params` and `source` after construction and expect the next
// conversion to follow.
struct SLine {
    CFakeDisplaySource source;
    CViewParam params;
    CViewConversions conv{params, source};

    SLine(double timeZero, double interval, double separation, double velocity) {
        source.header.timeZeroPoint = timeZero;
        source.header.sampleInterval = interval;
        source.header.antennaSeparation.Set(separation, UNIT_TYPE::METER);
        params.settings.currentVelocity.Set(velocity, UNIT_TYPE::METER);
    }
};

// Sample indices count from 0 but the time-zero point counts from 1, so time = (index - (point -
// 1)) x interval. With point 1 and 0.8 ns, index 10 is at 8 ns and index -1 at -0.8 ns.
TEST(ViewConversions, SampleAndTimeFollowTheChosenTimeZero) {
    SLine line(1, 0.8, 1, 0.1);
    struct SCase {
        double index;
        double time;
    };
    for (const SCase c : {SCase{0, 0}, SCase{10, 8}, SCase{-1, -0.8}, SCase{2.5, 2}}) {
        EXPECT_NEAR(line.conv.SampleIdx2Time(c.index, false), c.time, 1e-12) << c.index;
        EXPECT_NEAR(line.conv.Time2SampleIdx(c.time), c.index, 1e-12) << c.time;
    }

    // With topography the ground-zero sample is time zero whatever the header says, in both directions
    // once the settings apply it.
    line.params.processing.groundZeroSample = 25;
    // Ground zero 25 is index 24, so index 34 is ten samples later: 10 x 0.8 = 8 ns.
    EXPECT_NEAR(line.conv.SampleIdx2Time(24, true), 0, 1e-12);
    EXPECT_NEAR(line.conv.SampleIdx2Time(34, true), 8, 1e-12);
    // Time2SampleIdx has no topography argument and goes by `applyTopo`. While that is off, time 0
    // is still at the header's point, index 0, although a ground-zero sample is already set.
    EXPECT_NEAR(line.conv.Time2SampleIdx(0), 0, 1e-12);
    line.params.processing.applyTopo = true;
    EXPECT_NEAR(line.conv.Time2SampleIdx(0), 24, 1e-12);
    EXPECT_NEAR(line.conv.Time2SampleIdx(8), 34, 1e-12);
}

// Without topography a depth is a slanted path between antennas 1 m apart, timed from the air
// wave. With it the path is straight down and back: 2 m at 0.1 m/ns takes 2 x 2 / 0.1 = 40 ns.
TEST(ViewConversions, DepthsCountTheSeparationOnlyWithoutTopography) {
    SLine line(1, 0.8, 1, 0.1);
    line.params.processing.groundZeroSample = 25;
    struct SCase {
        double depth;
        bool topo;
        double time;
    };
    const double air = 1 / kC0;  // the direct wave's lead over a reflector at the surface
    // At depth 0 the wave still crosses the 1 m between the antennas, 10 ns at 0.1 m/ns, less the
    // 3.336 ns of air wave: 6.664 ns. At 2 m it is 41.231 - 3.336 = 37.895 ns.
    for (const SCase c : {SCase{0, false, 10 - air}, SCase{2, false, 2 * std::sqrt(4 + 0.25) / 0.1 - air},
                          SCase{0, true, 0}, SCase{2, true, 40}, SCase{0.5, true, 10}}) {
        EXPECT_NEAR(line.conv.Depth2Time(c.depth, 0.1, c.topo), c.time, 1e-9) << c.depth << " " << c.topo;
        const double index = line.conv.Depth2SampleIdx(c.depth, 0.1, c.topo);
        // The index starts from the time zero in force, 24 with topography and 0 without. For 2 m
        // with topography it is 24 + 40 / 0.8 = 74, which the next check turns back into 2 m.
        EXPECT_NEAR(index, (c.topo ? 24 : 0) + c.time / 0.8, 1e-9);
        EXPECT_NEAR(line.conv.SampleIdx2Depth(index, 0.1, false, c.topo), c.depth, 1e-9);
    }
    EXPECT_NEAR(line.conv.Depth2Time(0, 0.1, false), 6.664, 5e-4);

    // Time2Depth reads the time by the settings' own flag and the depth by the argument.
    EXPECT_NEAR(line.conv.Time2Depth(2 * std::sqrt(4.25) / 0.1 - air, 0.1, false, false), 2, 1e-9);
    // The flag has to agree with the argument here. Were it still off, 40 ns would be read as
    // index 50, and index 50 counted from ground zero is 26 samples or 1.04 m instead of 2 m.
    line.params.processing.applyTopo = true;
    EXPECT_NEAR(line.conv.Time2Depth(40, 0.1, false, true), 2, 1e-9);
}

// A flight time too short for the 1 m between the antennas has no real depth under the square
// root, so it is held at 0. The third time, 6.664 ns, lies exactly on that edge.
TEST(ViewConversions, ReflectionsWithinTheDirectWaveAreAtTheSurface) {
    SLine line(1, 0.8, 1, 0.1);
    // Flight time = time + 1/c0; within 1 / 0.1 = 10 ns of zero the depth is 0.
    for (const double time : {0.0, 5.0, 10 - 1 / kC0, -2.0})
        EXPECT_EQ(line.conv.Time2Depth(time, 0.1, false, false), 0) << time;
    // Just past the edge: 7 + 3.336 = 10.336 ns is a half path of 0.517 m, and sqrt(0.517² - 0.5²)
    // gives about 0.13 m.
    EXPECT_GT(line.conv.Time2Depth(7, 0.1, false, false), 0);
}

// A velocity argument of 0 stands for the one in the settings, so each pair below must agree
// exactly, with and without topography.
TEST(ViewConversions, ZeroVelocityMeansTheCurrentOneAndOnlyTheIndexDepthRounds) {
    SLine line(20, 0.4, 0.5, 0.1);
    for (const bool topo : {false, true}) {
        EXPECT_DOUBLE_EQ(line.conv.Depth2SampleIdx(1.5, 0, topo), line.conv.Depth2SampleIdx(1.5, 0.1, topo));
        EXPECT_DOUBLE_EQ(line.conv.Depth2Time(1.5, 0, topo), line.conv.Depth2Time(1.5, 0.1, topo));
        EXPECT_DOUBLE_EQ(line.conv.Time2Depth(30, 0, false, topo),
                         line.conv.Time2Depth(30, 0.1, false, topo));
        EXPECT_DOUBLE_EQ(line.conv.SampleIdx2Depth(200, 0, false, topo),
                         line.conv.SampleIdx2Depth(200, 0.1, false, topo));
    }
    // The same 0.1 m/ns held in feet, about 0.328 ft/ns. The fallback has to convert it to metres
    // first, or the time would come out more than three times too short.
    line.params.settings.currentVelocity.Set(0.1 / 0.3048, UNIT_TYPE::FOOT);
    EXPECT_NEAR(line.conv.VelocityInMeters(), 0.1, 1e-12);
    EXPECT_NEAR(line.conv.Depth2Time(1.5, 0, false), line.conv.Depth2Time(1.5, 0.1, false), 1e-9);

    // SampleIdx2Depth rounds the velocity too coarsely to tell 0.10049 from 0.1, while Time2Depth
    // below uses it as given. Depths from the two can therefore differ slightly for the same
    // point.
    EXPECT_DOUBLE_EQ(line.conv.SampleIdx2Depth(200, 0.10049, false, false),
                     line.conv.SampleIdx2Depth(200, 0.1, false, false));
    EXPECT_NE(line.conv.Time2Depth(30, 0.10049, false, false), line.conv.Time2Depth(30, 0.1, false, false));
}

// Interval, separation and current velocity are all 0. The conversions do not guard their
// divisions, so 8 / 0 gives infinity and 0 / 0 NaN; callers must test a result with
// IsUsableCoordinate before drawing with it. Negative coordinates such as -3.5 remain usable.
TEST(ViewConversions, DegenerateValuesComeBackAsTheyAreAndAreNotUsable) {
    SLine line(1, 0, 0, 0);
    EXPECT_TRUE(std::isinf(line.conv.Time2SampleIdx(8)));
    EXPECT_FALSE(Trevan::IsUsableCoordinate(line.conv.Time2SampleIdx(8)));
    EXPECT_TRUE(std::isnan(line.conv.Time2SampleIdx(0)));
    EXPECT_FALSE(Trevan::IsUsableCoordinate(line.conv.Time2SampleIdx(0)));
    EXPECT_FALSE(Trevan::IsUsableCoordinate(line.conv.Depth2SampleIdx(1, 0, false)));
    EXPECT_FALSE(Trevan::IsUsableCoordinate(Trevan::kNoDepth));
    EXPECT_TRUE(Trevan::IsUsableCoordinate(-3.5));
}

TEST(ViewConversions, NoDepthMarkerBecomesZeroOnlyWhereAsked) {
    // A negative velocity (a sign slip in a setting) leaves the reflection geometry without a solution.
    SLine line(1, 0.8, 1, 0.1);
    // An assertion, because the checks below mean nothing unless this input really yields the
    // marker.
    ASSERT_EQ(line.conv.Time2Depth(0, -0.1, false, false), Trevan::kNoDepth);
    EXPECT_EQ(line.conv.Time2Depth(0, -0.1, true, false), 0);
    // The same flag that turns the marker into 0 in Time2Depth has no such effect here:
    // SampleIdx2Depth returns the marker either way, so its callers have to handle it.
    EXPECT_EQ(line.conv.SampleIdx2Depth(0, -0.1, true, false), Trevan::kNoDepth);
    EXPECT_EQ(line.conv.SampleIdx2Depth(0, -0.1, false, false), Trevan::kNoDepth);
}

// The bottom is turned into time at the current velocity and back into depth at the new one.
// Without separation, 2 m at 0.1 m/ns is 40 ns, which is 1 m at 0.05 and 4 m at 0.2.
TEST(ViewConversions, NewVelocityKeepsTheBottomOnItsTime) {
    SLine line(1, 0.8, 0, 0.1);
    struct SCase {
        Orlo::SMeasure bottom;
        Orlo::SMeasure velocity;
        double expected;
        Orlo::Enum<UNIT_TYPE> unit;
    };
    const Orlo::SMeasure feet2(2 / 0.3048, UNIT_TYPE::FOOT);
    for (const SCase c : {SCase{{2, UNIT_TYPE::METER}, {0.05, UNIT_TYPE::METER}, 1, UNIT_TYPE::METER},
                          SCase{{2, UNIT_TYPE::METER}, {0.2, UNIT_TYPE::METER}, 4, UNIT_TYPE::METER},
                          SCase{feet2, {0.05 / 0.3048, UNIT_TYPE::FOOT}, 1 / 0.3048, UNIT_TYPE::FOOT}}) {
        const Orlo::SMeasure moved = line.conv.ConvertDepthForVelocity(c.bottom, c.velocity);
        EXPECT_NEAR(moved.value, c.expected, 1e-9);
        EXPECT_EQ(moved.units, c.unit);
    }
    // With topography the separation is 0 whatever the header has.
    line.source.header.antennaSeparation.Set(1, UNIT_TYPE::METER);
    // If the 1 m separation still counted, the bottom would come out near 0.90 m instead of 1 m.
    line.params.processing.applyTopo = true;
    line.params.processing.groundZeroSample = 25;
    EXPECT_NEAR(line.conv.ConvertDepthForVelocity({2, UNIT_TYPE::METER}, {0.05, UNIT_TYPE::METER}).value, 1,
                1e-9);
}

// Each length carries its own unit and is converted together with it. The time increment is no
// length and must keep both value and unit, even though it shares the `inc` array with two
// lengths.
TEST(ViewConversions, ConvertFieldsToFeetAndBackLeavesTheTimeIncrement) {
    CFakeDisplaySource source;
    CViewParam p;
    // A reference into `p`, so the checks after each conversion read the converted values.
    auto& s = p.settings;
    s.depthRange.Set(0.5, 3, UNIT_TYPE::METER);
    s.currentVelocity.Set(0.1, UNIT_TYPE::METER);
    s.elevationRange.Set(120, 100, UNIT_TYPE::METER);
    s.datumStart.Set(110, UNIT_TYPE::METER);
    s.inc = {Orlo::SMeasure(1, UNIT_TYPE::METER), Orlo::SMeasure(10, UNIT_TYPE::METER),
             Orlo::SMeasure(0.5, UNIT_TYPE::METER)};
    s.defaultTitle = true;
    const CViewParam before = p;

    CViewConversions::ConvertFields(&p, UNIT_TYPE::FOOT, &source);
    EXPECT_EQ(s.unitOfMeasure, UNIT_TYPE::FOOT);
    EXPECT_NEAR(s.depthRange.y, 3 / 0.3048, 1e-9);
    EXPECT_EQ(s.depthRange.units, UNIT_TYPE::FOOT);
    EXPECT_NEAR(s.currentVelocity.value, 0.1 / 0.3048, 1e-12);
    EXPECT_EQ(s.currentVelocity.units, UNIT_TYPE::FOOT);
    EXPECT_NEAR(s.elevationRange.y, 100 / 0.3048, 1e-9);
    EXPECT_NEAR(s.datumStart.value, 110 / 0.3048, 1e-9);
    EXPECT_NEAR(s.inc[Trevan::kAxisPosition].value, 1 / 0.3048, 1e-12);
    EXPECT_NEAR(s.inc[Trevan::kAxisDepth].value, 0.5 / 0.3048, 1e-12);
    // Compared exactly: the 10 must not have passed through any factor, and the unit it was given
    // stays too, odd as it is for a time.
    EXPECT_EQ(s.inc[Trevan::kAxisTime].value, 10);
    EXPECT_EQ(s.inc[Trevan::kAxisTime].units, UNIT_TYPE::METER);
    EXPECT_NE(s.title[Trevan::kAxisDepth], before.settings.title[Trevan::kAxisDepth]);

    // Back again, within a rounding error. A field converted in one direction only, or twice,
    // would be off by a factor of 3.28.
    CViewConversions::ConvertFields(&p, UNIT_TYPE::METER, &source);
    EXPECT_NEAR(s.depthRange.x, 0.5, 1e-12);
    EXPECT_NEAR(s.depthRange.y, 3, 1e-12);
    EXPECT_NEAR(s.currentVelocity.value, 0.1, 1e-12);
    EXPECT_NEAR(s.elevationRange.x, 120, 1e-9);
    EXPECT_NEAR(s.datumStart.value, 110, 1e-9);
    EXPECT_NEAR(s.inc[Trevan::kAxisPosition].value, 1, 1e-12);
    EXPECT_NEAR(s.inc[Trevan::kAxisDepth].value, 0.5, 1e-12);
    EXPECT_EQ(s.inc[Trevan::kAxisTime].value, 10);
}

}  // namespace
