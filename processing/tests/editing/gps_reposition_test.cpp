// Reposition Using GPS: the step from the path length of the line's "GPS" set, checked against geod on
// the same sphere; repeated fixes, negative steps, and lines or sets with nothing to measure.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "processing/editing/reposition_by_gps.h"
#include "processing/tests/line_edit_fixture.h"
#include "testing/position_fake/position_set_fake.h"
#include "testing/scratch_dir.h"

namespace CorvelTest {
namespace {

using Orlo::CExtent;
using Orlo::Testing::FakePositionSets;

/// A line that hands out the position sets of the test.
class SetLine : public Orlo::GprLineData {
public:
    SetLine() : Orlo::GprLineData(nullptr) {}
    Orlo::PositionSetIterator PositionSetBegin() const override { return sets.begin(); }
    Orlo::PositionSetIterator PositionSetEnd() const override { return sets.end(); }
    FakePositionSets sets;
};

/// geod's inverse distance in metres on a sphere of radius 6371 km; NaN when geod is not there.
double Geod(double lat1, double lon1, double lat2, double lon2) {
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "echo " << lat1 << ' ' << lon1 << ' ' << lat2 << ' ' << lon2
        << " | geod -I +a=6371000 +b=6371000 -f %.6f 2>/dev/null";
    std::istringstream out(Orlo::Testing::RunCommand(cmd.str()));
    double az1 = 0, az2 = 0, distance = std::nan("");
    if (!(out >> az1 >> az2 >> distance)) return std::nan("");
    return distance;
}

class GpsRepositionTest : public LineEditFixture {
protected:
    std::shared_ptr<SetLine> Line(uint32_t traces, double step) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 16;
        o.stepSize = step;
        Orlo::Testing::WriteSyntheticLine(scratch_ / "G", o);
        auto line = std::make_shared<SetLine>();
        EXPECT_EQ(line->Load((scratch_ / "G").string()), 0);
        return line;
    }
    /// Runs the process; its result, with the new step in `step`.
    static int Run(const SetLine& src, Orlo::GprLineData& dst) {
        CReposition_byGPS process;
        FakeDescriptor d;
        EXPECT_EQ(process.SetRunParameters(src, CExtent(src), d, false, nullptr), 0);
        return process.Run(dst, nullptr, nullptr, 0);
    }
    // 100 m along a meridian on the sphere of the formula, in degrees.
    static constexpr double kDegrees100m = 100.0 / 6371000.0 * 180.0 / 3.141592653589793;
};

TEST_F(GpsRepositionTest, DistanceMatchesGeodOnTheSameSphere) {
    const double pairs[][4] = {
        {51.0, 7.0, 51.0 + kDegrees100m, 7.0},
        {-33.9, 18.4, -33.9008, 18.4013},
        {10.0, 179.9995, 10.0004, -179.9998},
        {0.0, 0.0, 0.5, 0.5},
    };
    for (const auto& p : pairs) {
        const double expected = Geod(p[0], p[1], p[2], p[3]);
        if (std::isnan(expected)) GTEST_SKIP() << "geod (proj-bin) is not installed";
        const double d = CReposition_byGPS::GPS_Distance(p[0], p[1], p[2], p[3]);
        EXPECT_NEAR(d, expected, 1e-3 * std::max(1.0, expected / 100.0)) << p[0] << "," << p[1];
    }
}

TEST_F(GpsRepositionTest, StepIsThePathLengthOverTheTraceIntervals) {
    struct Case {
        const char* name;
        double step;
        int repeats;  // each fix given this many times
        double expected;
    };
    const Case cases[] = {
        {"three fixes 100 m apart on 51 traces", 0.05, 1, 4.0},
        {"repeated fixes add nothing", 0.05, 3, 4.0},
        {"a negative step stays negative", -0.05, 1, -4.0},
        {"a zero step becomes negative", 0.0, 1, -4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = Line(51, c.step);
        src->sets.Add("gps");  // the name is matched exactly
        auto& gps = src->sets.Add("GPS");
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < c.repeats; ++r) gps.AddFix(51.0 + i * kDegrees100m, 7.0, i * 25.0);
        src->sets.Add("GPS").AddFix(0, 0).AddFix(1, 1);  // only the first "GPS" set counts
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(Run(*src, dst), RESULT_WHOLE);
        EXPECT_NEAR(dst.GprProcessingParam().StepSize_m, c.expected, 1e-6);
        EXPECT_TRUE(SameExtent(dst, *src));
        EXPECT_EQ(SamplesOf(dst), SamplesOf(*src));
        EXPECT_EQ(src->GprProcessingParam().StepSize_m, c.step);
    }
}

TEST_F(GpsRepositionTest, NothingToMeasureKeepsTheStep) {
    struct Case {
        const char* name;
        uint32_t traces;
        int fixes;
    };
    const Case cases[] = {{"a line of one trace", 1, 3},
                          {"a set without fixes", 51, 0},
                          {"a single fix", 51, 1},
                          {"every fix at one place", 51, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = Line(c.traces, 0.05);
        auto& gps = src->sets.Add("GPS");
        for (int i = 0; i < c.fixes; ++i) gps.AddFix(51.0 + i * kDegrees100m, 7.0, i);
        for (int i = 0; i < -c.fixes; ++i) gps.AddFix(51.0, 7.0, i);
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(Run(*src, dst), RESULT_WHOLE);
        EXPECT_NEAR(dst.GprProcessingParam().StepSize_m, 0.05, 1e-12);
        EXPECT_EQ(SamplesOf(dst), SamplesOf(*src));
    }
}

TEST_F(GpsRepositionTest, WithoutAGpsSetTheResultIsMinusOne) {
    const auto src = Line(51, 0.05);
    src->sets.Add("Straight").AddFix(51, 7).AddFix(52, 7);
    Orlo::GprLineData dst(nullptr);
    EXPECT_EQ(Run(*src, dst), RESULT_NO_OVERLAP);
}

}  // namespace
}  // namespace CorvelTest
