// The displayed limits from the limit modes and the header, the samples a trace needs with topography,
// and the generated axis titles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/tests/fake_display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "utils/gpr/gpr_desati.h"

namespace {

using Orlo::UNIT_TYPE;
using Trevan::CViewParam;
using Trevan::Testing::CFakeDisplaySource;
namespace DeSaTi = Orlo::GPRDeSaTi;

// Settings that match the fake line: 0.1 m/ns, the velocity the expected values are worked out
// with, and the -1, -1 pair that the fake header uses for a line without elevations.
CViewParam Params() {
    CViewParam p;
    p.settings.currentVelocity.Set(0.1, UNIT_TYPE::METER);
    p.settings.elevationRange.Set(-1, -1, UNIT_TYPE::METER);
    return p;
}

// The automatic bottom is half a sample past the last point: (500 - 20) x 0.4 + 0.2 = 192.2 ns.
// The depth is taken at index 500, one past the last index 499, so the two bottoms are not the
// same instant.
TEST(ViewLimits, AutomaticTopAndBottomFollowTheRecord) {
    CFakeDisplaySource line;
    CViewParam p = Params();
    EXPECT_FALSE(CViewParam::ComputeLimits(line.header, p));
    EXPECT_EQ(p.settings.timeRange.x, 0);
    EXPECT_NEAR(p.settings.timeRange.y, 192.2, 1e-9);
    EXPECT_EQ(p.settings.depthRange.x, 0);
    EXPECT_DOUBLE_EQ(p.settings.depthRange.y, DeSaTi::SampleIdx2Depth(500, 0.1, 0.5, 0.4, 20));

    // Start mode 1 puts the top at the first sample, before time zero: (1 - 20) x 0.4 = -7.6 ns.
    // The depth limit is worked out in metres and then expressed in the display unit, while the
    // velocity stays in metres.
    p.settings.startLimit = 1;
    p.settings.unitOfMeasure = UNIT_TYPE::FOOT;
    CViewParam::ComputeLimits(line.header, p);
    EXPECT_NEAR(p.settings.timeRange.x, (1 - 20) * 0.4, 1e-12);
    EXPECT_EQ(p.settings.depthRange.units, UNIT_TYPE::FOOT);
    EXPECT_NEAR(p.settings.depthRange.y, DeSaTi::SampleIdx2Depth(500, 0.1, 0.5, 0.4, 20) / 0.3048, 1e-9);
}

// Start modes 2, 3 and 4 take the top from the user as a time, a depth or an elevation. The limits
// that were not entered are derived from the one that was.
TEST(ViewLimits, UserTopsBeyondTheDataOrAboveTheDatum) {
    CFakeDisplaySource line;
    CViewParam p = Params();
    p.settings.startLimit = 2;
    p.settings.timeRange.x = 250;
    // A top of 250 ns lies past the record's end at 192.2 ns. The return value reports this, but
    // the user's value is kept, not clamped.
    EXPECT_TRUE(CViewParam::ComputeLimits(line.header, p));
    EXPECT_EQ(p.settings.timeRange.x, 250);

    p.settings.startLimit = 3;
    p.settings.depthRange.Set(3, 4, UNIT_TYPE::METER);
    EXPECT_FALSE(CViewParam::ComputeLimits(line.header, p));
    EXPECT_EQ(p.settings.depthRange.x, 3);
    // Checks the derived time by going back to depth. 3 m gives 2 x sqrt(9 + 0.0625) / 0.1 - 1.668
    // = 58.54 ns, which is index 19 + 146.35.
    EXPECT_NEAR(DeSaTi::SampleIdx2Depth(20 - 1 + p.settings.timeRange.x / 0.4, 0.1, 0.5, 0.4, 20), 3, 1e-9);

    // One metre above a datum of 100 m: the top lies before time zero and at no depth.
    line.header.datum = 100;
    p.settings.startLimit = 4;
    p.settings.datumStart.Set(101, UNIT_TYPE::METER);
    // A top above the datum is not reported as beyond the data, and the elevation the user entered
    // is left as it was.
    EXPECT_FALSE(CViewParam::ComputeLimits(line.header, p));
    EXPECT_LT(p.settings.timeRange.x, 0);
    EXPECT_EQ(p.settings.depthRange.x, 0);
    EXPECT_EQ(p.settings.datumStart.value, 101);
}

// Modes and limits are read from `source` and the result goes into `target`, which takes over the
// source's unit. Its own 0 to 2 m must not survive.
TEST(ViewLimits, ASourceInAnotherUnitSetsTheTargetsLimitsInIt) {
    CFakeDisplaySource line;
    CViewParam target = Params();
    target.settings.depthRange.Set(0, 2, UNIT_TYPE::METER);
    CViewParam source = Params();
    source.settings.unitOfMeasure = UNIT_TYPE::FOOT;
    source.settings.endLimit = 2;
    source.settings.depthRange.Set(0, 10, UNIT_TYPE::FOOT);
    source.processing.applyTopo = false;
    CViewParam::ComputeLimits(line.header, target, &source);
    EXPECT_EQ(target.settings.depthRange.units, UNIT_TYPE::FOOT);
    EXPECT_DOUBLE_EQ(target.settings.depthRange.y, 10);
    // 10 ft is 3.048 m, so the bottom time is 61.165 - 1.668 = 59.497 ns. Using 10 as metres would
    // give about 198 ns.
    EXPECT_NEAR(target.settings.timeRange.y,
                DeSaTi::Depth2FlightTime(3.048, 0.1, 0.5) - 0.5 / DeSaTi::kLightSpeed_m_per_ns, 1e-9);
}

// Ground zero 40 replaces the header's point 20, so index 40 is one sample after zero, 0.4 ns.
// Index 139 is 100 samples or 40 ns, a plain 2 m, as the 0.5 m separation is left out.
TEST(ViewLimits, TopographyUsesTheGroundZeroSampleAndNoSeparation) {
    CFakeDisplaySource line;
    CViewParam p = Params();
    p.processing.applyTopo = true;
    p.processing.groundZeroSample = 40;
    // With -1 there is no topography sample count, so the bottom falls back on the record's 500
    // points and lies at 184.2 ns. With 600 samples it moves down to 224.2 ns.
    p.processing.topoSamples = -1;
    EXPECT_DOUBLE_EQ(Trevan::SampleToDisplayTime(40, p, line.header), 0.4);
    EXPECT_DOUBLE_EQ(Trevan::SampleToDisplayDepth(139, p, line.header), 100 * 0.4 * 0.1 / 2);
    CViewParam::ComputeLimits(line.header, p);
    EXPECT_NEAR(p.settings.timeRange.y, (501 - 40) * 0.4 - 0.2, 1e-9);  // the record's points
    p.processing.topoSamples = 600;
    CViewParam::ComputeLimits(line.header, p);
    EXPECT_NEAR(p.settings.timeRange.y, (601 - 40) * 0.4 - 0.2, 1e-9);
}

// Shifted traces need room for the record's full depth plus the difference in elevation along the
// line.
TEST(ViewLimits, TopographySamplesCoverTheRecordAndTheElevationRange) {
    CFakeDisplaySource line;
    CViewParam p = Params();
    p.processing.topoVelocity.Set(0.1, UNIT_TYPE::METER);
    CViewParam::ComputeTopoSamples(p, line.header, false);
    // The surface reflection arrives 5 - 1.668 = 3.332 ns after time zero, near index 27.3. The
    // separation is used up in finding this point, so the depths counted from it use a separation
    // of 0.
    const double z = DeSaTi::Depth2SampleIdx(0, 0.1, 0.5, 0.4, 20);
    const double record = DeSaTi::SampleIdx2Depth(500, 0.1, 0.5, 0.4, 20);
    EXPECT_EQ(p.processing.topoSamples, int(DeSaTi::Depth2SampleIdx(record, 0.1, 0, 0.4, z) + 1));

    line.header.elevationRange.Set(12, 10, UNIT_TYPE::METER);
    CViewParam::ComputeTopoSamples(p, line.header, true);
    // Elevations from 12 down to 10 m add 2 m, which is 40 ns or 100 samples at 0.1 m/ns. The cast
    // cuts the fraction off; rounding could give one sample more.
    EXPECT_EQ(p.processing.topoSamples, int(DeSaTi::Depth2SampleIdx(record + 2, 0.1, 0, 0.4, z) + 1));
    EXPECT_GT(p.processing.groundZeroSample, 0);
    // The header's topography velocity wins over the section's.
    line.header.topographyVelocity.Set(0.05, UNIT_TYPE::METER);
    CViewParam::ComputeTopoSamples(p, line.header, false);
    const double z2 = DeSaTi::Depth2SampleIdx(0, 0.05, 0.5, 0.4, 20);
    EXPECT_EQ(
        p.processing.topoSamples,
        int(DeSaTi::Depth2SampleIdx(DeSaTi::SampleIdx2Depth(500, 0.05, 0.5, 0.4, 20) + 2, 0.05, 0, 0.4, z2) +
            1));
}

// Titles take their unit from the axis increment, not from `unitOfMeasure`. Velocities are
// converted to it and shown with three decimals: 0.1 / 0.3048 = 0.328. The velocity-analysis title
// stays in m/ns even with the increment in feet.
TEST(ViewAxisTitles, GeneratedFromTheLineAndTheUnits) {
    struct SCase {
        const char* what;
        bool velocityAnalysis, survey, shifted, topo;
        int axis;
        const char* title;
    };
    const std::vector<SCase> cases{
        {"position", false, false, false, false, 0, "Position (ft)"},
        {"depth", false, false, false, false, 2, "Depth(ft), V=0.328 (ft/ns)"},
        {"time", false, false, false, false, 1, "Time (ns)"},
        {"velocity analysis", true, false, false, false, 0, "Velocity (m/ns)"},
        {"CMP survey", false, true, false, false, 0, "Antenna Separation (ft)"},
        {"shifted line", false, false, true, false, 2, "Elevation(ft), V=0.164 ft/ns"},
        {"topography applied", false, false, false, true, 2, "Elevation(ft), V=0.328 ft/ns"},
    };
    for (const SCase& c : cases) {
        CFakeDisplaySource line;
        line.header.cmpVelocityAnalysis = c.velocityAnalysis;
        line.header.cmpSurvey = c.survey;
        line.header.topographyShifted = c.shifted;
        // Set for all cases but visible in just one: a line already shifted shows the header's
        // 0.05 m/ns as 0.164 ft/ns, while topography applied by the settings shows the current
        // velocity.
        line.header.topographyVelocity.Set(0.05, UNIT_TYPE::METER);
        CViewParam p = Params();
        p.processing.applyTopo = c.topo;
        for (auto& inc : p.settings.inc) inc.units = UNIT_TYPE::FOOT;
        p.settings.inc[1].units = UNIT_TYPE::NANOSECOND;
        CViewParam::BuildAxisTitles(c.axis, &line, p);
        EXPECT_EQ(p.settings.title[static_cast<std::size_t>(c.axis)], c.title) << c.what;
    }
    // A source without a header and no source at all both leave the existing title untouched, so a
    // title survives while nothing is loaded.
    CFakeDisplaySource none;
    none.loaded = false;
    CViewParam p = Params();
    p.settings.title[0] = "Mine";
    CViewParam::BuildAxisTitles(0, &none, p);
    CViewParam::BuildAxisTitles(0, nullptr, p);
    EXPECT_EQ(p.settings.title[0], "Mine");
}

}  // namespace
