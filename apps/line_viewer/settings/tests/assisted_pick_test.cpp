// Assisted picking without a window: the picking sizes of a line, the smart point's offset, the pick
// processing against the command-line runner of the same chain (made once per velocity and window),
// and the search for the strongest response near a click.
#include "apps/line_viewer/settings/assisted_pick.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"

namespace {

using Trevan::CPickData;
using Trevan::SPickRequest;

TEST(AssistedPickGeometry, TheOffsetAndTheSearchWindowFollowFrequencyIntervalAndStep) {
    const struct {
        double frequency, interval, step;
        double offset, halfHeight, halfWidth;
    } cases[] = {
        {250, 0.8, 0.05, 3.3225, 3.75, 2},
        {500, 0.4, -0.025, 3.3225, 3.75, 2},  // a line recorded backwards searches as wide
        {100, 0.5, 0.1, 13.29, 15, 2.5},
        {0, 0.8, 0.05, 0, 0, 0},  // no frequency: no window rather than an infinite one
        {250, 0, 0.05, 0, 0, 2},
        {250, 0.8, 0, 3.3225, 3.75, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " MHz " << c.interval << " ns " << c.step << " m");
        Trevan::SHDHeader header;
        header.frequency = c.frequency;
        header.sampleInterval = c.interval;
        header.stepSize = Orlo::SMeasure(c.step, Orlo::UNIT_TYPE::METER);
        const Trevan::SPickGeometry g = Trevan::PickGeometryOf(header);
        EXPECT_NEAR(g.offset, c.offset, 1e-12);
        EXPECT_NEAR(g.halfHeight, c.halfHeight, 1e-12);
        EXPECT_NEAR(g.halfWidth, c.halfWidth, 1e-12);
    }
}

TEST(AssistedPickGeometry, APointGoesAboveTheStrongestSampleByTheOffsetLessThePreferredShift) {
    // u = 7.5 samples: the three preferred responses put the point 0.443 u, 0.233 u or 0.094 u up.
    const double u = 7.5, p = 0.443 * u;
    const struct {
        bool assisted;
        double timeShift, offset;
    } cases[] = {
        {false, 0, 0.443 * u},  {false, 0.21 * u, 0.233 * u}, {false, 0.349 * u, 0.094 * u},
        {false, -2, 0.443 * u},  // a negative shift is not taken off
        {true, 0, 0},            // the assisted display is already shifted by the offset
        {true, 0.21 * u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.assisted << " " << c.timeShift);
        EXPECT_NEAR(Trevan::SmartPointOffset(p, c.assisted, c.timeShift), c.offset, 1e-12);
    }
}

class AssistedPickData : public ::testing::Test {
protected:
    /// A line of 60 traces of 256 points, 0.05 m apart at 250 MHz, time zero at point 25: the direct
    /// wave and, unless `flat`, one diffraction hyperbola, without noise.
    void Open(bool flat = false) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 60;
        o.samples = 256;
        o.layers = 0;
        o.hyperbolas = flat ? 0 : 1;
        o.noise = 0;
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE", o);
        ASSERT_EQ(line_.Load((dir_ / "LINE").string()), 0);
        header_ = line_.GetHDFile().GetHeader();
        ASSERT_NE(header_, nullptr);
    }

    std::string Runner(const std::vector<std::string>& stages) {
        std::vector<std::string> argv{(Orlo::Testing::ProgramDir() / "corvel3_run").string(),
                                      (dir_ / "LINE").string(), (dir_ / "out.i16").string()};
        argv.insert(argv.end(), stages.begin(), stages.end());
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int status = Orlo::Testing::WaitForExit(Orlo::Testing::SpawnProgram(argv, -1, null, null));
        if (null >= 0) close(null);
        EXPECT_EQ(status, 0);
        return Orlo::Testing::ReadFileBytes(dir_ / "out.i16");
    }

    /// The processed samples trace after trace.
    std::vector<int16_t> TraceAfterTrace(const CPickData& data) const {
        std::vector<int16_t> out;
        for (int t = 0; t < header_->numberOfTraces; ++t)
            for (int s = 0; s < header_->pointsPerTrace; ++s) {
                int16_t value = 0;
                EXPECT_TRUE(data.ValueAt(t, s, value));
                out.push_back(value);
            }
        return out;
    }

    Orlo::Testing::ScratchDir dir_{"trevan-assisted-pick"};
    Trevan::CRawGprLine line_;
    const Trevan::SHDHeader* header_ = nullptr;
};

TEST_F(AssistedPickData, IsTheRunnersChainAndIsMadeOncePerVelocityAndWindow) {
    Open();
    CPickData data;
    EXPECT_FALSE(data.HasData());
    // Without a window the background is the whole line's: 59 traces.
    ASSERT_TRUE(data.Prepare(line_, *header_, SPickRequest{0.1, 0, 0.05, 25}));
    ASSERT_TRUE(data.HasData());
    EXPECT_EQ(data.RunCount(), 1);
    // 1500 / 250 MHz / (100 / 256) ns is 15.36 samples: an envelope 15 wide; the sizes follow it.
    EXPECT_NEAR(data.Geometry().offset, 15.36 * 0.443, 1e-9);
    EXPECT_NEAR(data.Geometry().halfHeight, 7.68, 1e-9);
    EXPECT_NEAR(data.Geometry().halfWidth, 2, 1e-12);
    const std::vector<int16_t> ours = TraceAfterTrace(data);
    const std::string theirs =
        Runner({"DEWOW@", "BGSUB@:WINDOW=59", "MIGRAT:VELOC@=0.100;TZ@@@@=25.000", "ENVLP@:FILWID=15"});
    ASSERT_EQ(theirs.size(), ours.size() * 2);
    EXPECT_EQ(std::memcmp(theirs.data(), ours.data(), theirs.size()), 0);

    // The same velocity and window again: nothing is processed.
    EXPECT_FALSE(data.Prepare(line_, *header_, SPickRequest{0.1, 0, 0.05, 25}));
    EXPECT_EQ(data.RunCount(), 1);

    // A window of 0.52 m over 0.05 m steps is 10 whole steps.
    ASSERT_TRUE(data.Prepare(line_, *header_, SPickRequest{0.1, 0.52, 0.05, 25}));
    EXPECT_EQ(data.RunCount(), 2);
    const std::vector<int16_t> windowed = TraceAfterTrace(data);
    const std::string theirsWindowed =
        Runner({"DEWOW@", "BGSUB@:WINDOW=10", "MIGRAT:VELOC@=0.100;TZ@@@@=25.000", "ENVLP@:FILWID=15"});
    ASSERT_EQ(theirsWindowed.size(), windowed.size() * 2);
    EXPECT_EQ(std::memcmp(theirsWindowed.data(), windowed.data(), theirsWindowed.size()), 0);

    // Another velocity processes again; the sizes stay those of the first preparation.
    EXPECT_TRUE(data.Prepare(line_, *header_, SPickRequest{0.12, 0.52, 0.05, 25}));
    EXPECT_FALSE(data.Prepare(line_, *header_, SPickRequest{0.12, 0.52, 0.05, 25}));
    EXPECT_EQ(data.RunCount(), 3);
    EXPECT_NEAR(data.Geometry().halfWidth, 2, 1e-12);
}

TEST_F(AssistedPickData, TheSearchMovesOntoTheLargestValueOfItsWindowOrStays) {
    Open();
    CPickData data;
    double trace = 10, sample = 40;
    EXPECT_FALSE(data.FindBrightestNear(trace, sample));  // nothing prepared: the click stays
    EXPECT_EQ(trace, 10);
    EXPECT_EQ(sample, 40);
    ASSERT_TRUE(data.Prepare(line_, *header_, SPickRequest{0.1, 0, 0.05, 25}));

    // The largest value of the line sits where migration gathered the hyperbola.
    int apexTrace = 0, apexSample = 0;
    int16_t apex = 0;
    for (int t = 0; t < header_->numberOfTraces; ++t)
        for (int s = 0; s < header_->pointsPerTrace; ++s) {
            int16_t v = 0;
            ASSERT_TRUE(data.ValueAt(t, s, v));
            if (v > apex) {
                apex = v;
                apexTrace = t;
                apexSample = s;
            }
        }
    ASSERT_GT(apex, 0);

    // Each search lands on the largest value of its own window (traces +/- 2, samples +/- 7.68, cut at
    // the line's edges), whatever it is.
    const struct {
        const char* name;
        double trace, sample;
    } cases[] = {
        {"on the apex", double(apexTrace), double(apexSample)},
        {"a little off", apexTrace + 1.6, apexSample - 5.2},
        {"at the first trace and sample", 0, 0},
        {"beyond the last trace and sample", 70, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int t0 = int(c.trace - 2 + 0.5), t1 = int(c.trace + 2 + 0.5);
        int s0 = int(c.sample - 7.68 + 0.5), s1 = int(c.sample + 7.68 + 0.5);
        int16_t best = 0;
        double wantTrace = c.trace, wantSample = c.sample;
        for (int t = std::max(t0, 0); t <= std::min(t1, 59); ++t)
            for (int s = std::max(s0, 0); s <= std::min(s1, 255); ++s) {
                int16_t v = 0;
                ASSERT_TRUE(data.ValueAt(t, s, v));
                if (v > best) {
                    best = v;
                    wantTrace = t;
                    wantSample = s;
                }
            }
        double t = c.trace, s = c.sample;
        EXPECT_EQ(data.FindBrightestNear(t, s), best > 0);
        EXPECT_EQ(t, wantTrace);
        EXPECT_EQ(s, wantSample);
    }
    double t = apexTrace + 1.6, s = apexSample - 5.2;
    ASSERT_TRUE(data.FindBrightestNear(t, s));
    EXPECT_EQ(t, apexTrace);
    EXPECT_EQ(s, apexSample);
}

TEST_F(AssistedPickData, WhereNothingIsPositiveTheClickStays) {
    // The same direct wave on every trace is the background itself: nothing is left of it.
    Open(true);
    CPickData data;
    ASSERT_TRUE(data.Prepare(line_, *header_, SPickRequest{0.1, 0, 0.05, 25}));
    ASSERT_TRUE(data.HasData());
    double trace = 30, sample = 25;
    EXPECT_FALSE(data.FindBrightestNear(trace, sample));
    EXPECT_EQ(trace, 30);
    EXPECT_EQ(sample, 25);
}

}  // namespace
