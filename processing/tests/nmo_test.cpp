// Normal moveout correction: the identity (but the last sample) without separation, the stretch of a
// separated line measured on a ramp, the header it writes, the whole line whatever extent was asked for,
// and lines whose timing cannot size the stretch.
#include <gtest/gtest.h>

#include <cmath>

#include "processing/nmo.h"
#include "processing/tests/filter_run_p.h"
#include "utils/gpr/gpr_processing_param.h"

namespace CorvelTest {
namespace {

class NmoTest : public LineFixture {
protected:
    static FakeDescriptor Velocity(const std::string& v) {
        FakeDescriptor d;
        ICorvelProcess::CreateCorvelProcess(CNMO_Correct::Name())->GetProcessDescription(d);
        d.Set("Velocity", v);
        return d;
    }
};

TEST_F(NmoTest, WithoutSeparationEverySampleButTheLastStays) {
    auto o = Line250(40, 300);
    o.antennaSeparation = 0;
    const auto line = MakeLine("N0", o);
    const double t0 = line->GprProcessingParam().TimeZeroIdx;
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    const auto in = SamplesOf(*line), out = SamplesOf(*run.dst);
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t t = 0; t < 40; ++t)
        for (std::size_t s = 0; s < 300; ++s)
            ASSERT_EQ(out[t * 300 + s], s == 299 ? 0.0f : in[t * 300 + s]) << t << " " << s;
    EXPECT_EQ(run.dst->GprProcessingParam().TimeZeroIdx, t0);
    EXPECT_EQ(run.dst->GprProcessingParam().AntennaSeparation_m, 0);
}

TEST_F(NmoTest, ASeparatedLineIsStretchedToCoincidentTimes) {
    // 1 m at 0.1 ns and 0.1 m/ns: the air delay is 1000 / (100 x 0.3) = 33.3 samples, the ground offset
    // 100 samples. Time zero at sample 60 moves to 26.67.
    auto o = Line250(12, 400);
    o.timeWindow_ns = 40;
    o.antennaSeparation = 1;
    o.timeZeroPt = 61;
    const auto line = MakeLine("N1", o);
    ASSERT_DOUBLE_EQ(line->GprProcessingParam().TimeZeroIdx, 60);
    Fill(*line, [](long long, long long s) { return double(s); });
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    const double h = run.dst->GprProcessingParam().TimeZeroIdx;
    EXPECT_NEAR(h, 60 - 1000.0 / 30, 1e-4);
    EXPECT_EQ(run.dst->GprProcessingParam().AntennaSeparation_m, 0);
    EXPECT_DOUBLE_EQ(line->GprProcessingParam().AntennaSeparation_m, 1);
    // On a ramp the output is the source position itself: i above time zero, the hyperbola below it,
    // and 0 where that falls past the last but one sample.
    const auto out = SamplesOf(*run.dst);
    int stretched = 0, cut = 0;
    for (std::size_t t = 0; t < 12; ++t)
        for (int i = 0; i < 400; ++i) {
            const double v = i < h ? i : h + std::sqrt(100.0 * 100.0 + (i - h) * (i - h));
            const float got = out[t * 400 + std::size_t(i)];
            if (v < 399 && i < 399) {
                ASSERT_NEAR(got, v, 2e-3 * v + 1e-3) << t << " " << i;
                stretched += i >= h;
            } else {
                ASSERT_EQ(got, 0.0f) << t << " " << i;
                ++cut;
            }
        }
    EXPECT_GT(stretched, 0);
    EXPECT_GT(cut, 12);
}

TEST_F(NmoTest, TheWholeLineIsCorrectedWhateverExtentWasAsked) {
    const auto line = MakeLine("N2", Line250(30, 200));
    const Orlo::CExtent part(5, 9, 20, 80);
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.12"), *line, &part);
    ASSERT_EQ(run.result, RESULT_CLIPPED);
    EXPECT_EQ(run.dst->TraceCount(), 30);
    EXPECT_EQ(run.dst->SampleCount(), 200);
    EXPECT_DOUBLE_EQ(dynamic_cast<const CNMO_Correct&>(*run.process).Velocity(), 0.12);
}

TEST_F(NmoTest, LinesWithoutAUsableIntervalAreRefused) {
    const auto line = MakeLine("N3", Line250(5, 50));
    auto p = line->GprProcessingParam();
    p.SampleDeltaT_ns = 0;
    line->GprProcessingParam(p);
    auto run = RunByName(CNMO_Correct::Name(), Velocity("0.10"), *line);
    EXPECT_EQ(run.set, ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(run.info.Parameter(), "Data");
    EXPECT_EQ(run.info.Description().rfind("Normal Moveout Correction: ", 0), 0u) << run.info.Description();
}

}  // namespace
}  // namespace CorvelTest
