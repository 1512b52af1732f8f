// Migration: the FFT sizes and where the traces sit, both routines against numpy's evaluation of the
// same Stolt mapping, a diffraction hyperbola collapsing to its apex, extents that are part of a line,
// the parameter and data checks, and work memory that cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "processing/spatial/migration_fft.h"
#include "processing/spatial/migration_p.h"
#include "processing/tests/filter_run_p.h"
#include "testing/synthetic/point_diffractor.h"
#include "utils/core/orlo_error.h"

namespace CorvelTest {
namespace {

class MigrationTest : public LineFixture {
protected:
    /// One hyperbola (apex under the middle trace, 0.2 of the window after time zero), no layers.
    static Orlo::Testing::SyntheticLineOptions Diffractor(uint32_t traces, uint32_t samples) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.hyperbolas = 1;
        o.layers = 0;
        return o;
    }
    static FakeDescriptor Velocity(const std::string& v) {
        return FakeDescriptor().Set("Velocity", v, "0.10");
    }

    struct SCall {
        double t0 = 25;
        double dx = 0.05;
        double dtPs = 195.3125;
        double v = 100;
        int timePad = 0;
        int tracePad = 0;
        int taper = 3;
        int scaling = 1;
        bool earlier = false;
    };
    static std::string Params(const SCall& c) {
        std::ostringstream p;
        p.precision(17);
        p << "{\"t0\": " << c.t0 << ", \"dx\": " << c.dx << ", \"dt_ps\": " << c.dtPs << ", \"v\": " << c.v
          << ", \"time_pad\": " << c.timePad << ", \"trace_pad\": " << c.tracePad
          << ", \"taper\": " << c.taper << ", \"scaling\": " << c.scaling
          << ", \"earlier\": " << (c.earlier ? 1 : 0) << "}";
        return p.str();
    }
    static std::vector<float> Ours(const SCall& c, const std::vector<float>& in, unsigned traces,
                                   unsigned samples) {
        std::vector<float> out(in.size(), -7.0f);
        if (c.earlier) {
            CMigrationFFT::F_K_Mig_Sub(out.data(), in.data(), traces, samples, c.t0, c.dx, c.dtPs, c.v,
                                       c.taper, c.scaling);
        } else {
            EXPECT_TRUE(CMigrationFFT::F_K_Mig_Sub_v2(out.data(), in.data(), traces, samples, c.t0, c.dx,
                                                      c.dtPs, c.v, c.timePad, c.tracePad, c.taper,
                                                      c.scaling));
        }
        return out;
    }
};

TEST_F(MigrationTest, SizesHoldTwiceTheSamplesAndThePowerOfTwoAboveTheTracesCentred) {
    // Along time twice the smallest length of factors 2, 3 and 5 not below the samples.
    struct Case {
        unsigned traces, samples;
        int timePad, tracePad;
        std::size_t n, m, firstRow;
    };
    const Case cases[] = {
        {100, 500, 0, 0, 1000, 128, 14},  // rows 14 .. 113
        {100, 512, 0, 0, 1024, 128, 14}, {128, 1, 0, 0, 2, 256, 64},        {100, 333, 0, 0, 720, 128, 14},
        {1, 500, 1, 2, 2000, 8, 3},      {100, 500, -3, -1, 1000, 128, 14},  // negative pads count as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.traces << " x " << c.samples);
        const auto g = MigrationGeometry(c.traces, c.samples, c.timePad, c.tracePad);
        EXPECT_EQ(g.n, c.n);
        EXPECT_EQ(g.m, c.m);
        EXPECT_EQ(g.firstRow, c.firstRow);
    }
}

TEST_F(MigrationTest, BothRoutinesMatchNumpysStoltMapping) {
    // 100 traces of 500 samples: n = 1000, the traces in rows 14 .. 113 of 128; numpy places them there
    // too, and the wrap-around of the transforms makes any other placement differ.
    const unsigned traces = 100, samples = 500;
    const auto line = MakeLine("NP", Diffractor(traces, samples));
    const auto in = SamplesOf(*line);
    const auto p = line->GprProcessingParam();
    SCall base;
    base.t0 = p.TimeZeroIdx + 1;
    base.dx = std::fabs(p.StepSize_m);
    base.dtPs = p.SampleDeltaT_ns * 1000;
    base.v = 100;
    struct Case {
        const char* name;
        SCall call;
    };
    std::vector<Case> cases;
    cases.push_back({"as the process calls it", base});
    SCall c = base;
    c.taper = 1;
    c.scaling = 0;
    cases.push_back({"no taper, to a peak", c});
    c = base;
    c.taper = 4;
    c.scaling = 2;
    c.timePad = 1;
    c.tracePad = 1;
    c.t0 = 20.5;
    cases.push_back({"three-term taper, padded, time zero between samples", c});
    c = base;
    c.timePad = 2;
    c.tracePad = 1;
    cases.push_back({"padded more along time than along the traces", c});
    c = base;
    c.scaling = 9;
    c.v = 60;
    cases.push_back({"scaled by the frequency step, slower", c});
    c = base;
    c.earlier = true;
    c.taper = 1;
    cases.push_back({"earlier form, as the semblance calls it", c});
    c = base;
    c.earlier = true;
    c.scaling = 0;
    c.t0 = 21;
    cases.push_back({"earlier form to a peak of 50", c});
    // One run of the script for all cases, their results stacked.
    std::string all = "{\"cases\": [";
    for (const auto& k : cases) all += (&k == &cases[0] ? "" : ", ") + Params(k.call);
    all += "]}";
    const auto stacked = Numpy(scratch_.path(), "migration_stolt", in, traces, samples, all);
    ASSERT_EQ(stacked.size(), cases.size() * in.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& k = cases[c];
        SCOPED_TRACE(k.name);
        const double* expected = stacked.data() + c * in.size();
        const auto out = Ours(k.call, in, traces, samples);
        double peak = 0;
        for (std::size_t i = 0; i < in.size(); ++i) peak = std::max(peak, std::fabs(expected[i]));
        ASSERT_GT(peak, 0);
        double worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - expected[i]));
        EXPECT_LE(worst, 1e-4 * peak) << "peak " << peak;
        if (k.call.earlier) {
            // Samples up to the truncated time zero are zero.
            const auto cut = static_cast<unsigned>(k.call.t0);
            for (unsigned t = 0; t < traces; ++t)
                for (unsigned s = 0; s <= cut; ++s) ASSERT_EQ(out[t * samples + s], 0.0f) << t << " " << s;
        }
    }
}

TEST_F(MigrationTest, AHyperbolaCollapsesToItsApex) {
    const unsigned traces = 101, samples = 512;
    auto o = Diffractor(traces, samples);
    const auto line = MakeLine("HYP", o);
    auto r = RunByName("Migration", Velocity("0.1"), *line);
    ASSERT_EQ(r.set, 0) << r.info.Description();
    ASSERT_EQ(r.result, RESULT_WHOLE);
    EXPECT_DOUBLE_EQ(dynamic_cast<CMigrationFFT&>(*r.process).Velocity(), 0.1);

    // The apex: the middle trace, 0.2 of the window after time zero (the 1-based point 25).
    const double dt = o.timeWindow_ns / samples;
    const double apexSample = 0.2 * o.timeWindow_ns / dt + o.timeZeroPt - 1;
    const long long apexTrace = (traces - 1) / 2;
    // Below the direct wave at time zero, which stays where it is.
    const long long first = static_cast<long long>(o.timeZeroPt) + 40;
    struct Peak {
        long long trace = 0, sample = 0;
        double peakOverEnergy = 0;
    };
    auto peakOf = [&](const Orlo::IGprLineData& l) {
        Peak p;
        double top = 0, energy = 0;
        const auto data = l.data();
        for (long long t = 0; t < traces; ++t)
            for (long long s = first; s < samples; ++s) {
                const double x = (*data)[t][s];
                energy += x * x;
                if (x * x > top) {
                    top = x * x;
                    p.trace = t;
                    p.sample = s;
                }
            }
        p.peakOverEnergy = top / energy;
        return p;
    };
    const Peak before = peakOf(*line), after = peakOf(*r.dst);
    EXPECT_GT(after.peakOverEnergy, 5 * before.peakOverEnergy)
        << after.peakOverEnergy << " vs " << before.peakOverEnergy;
    // The focused wavelet comes out with the phase that a migration for true two-dimensional waves gives
    // a plain hyperbola, which moves its largest sample off the apex; its envelope peaks at the apex.
    auto envelope = RunByName("Envelope", FakeDescriptor(), *r.dst);
    ASSERT_EQ(envelope.result, RESULT_WHOLE) << envelope.info.Description();
    const Peak focus = peakOf(*envelope.dst);
    EXPECT_LE(std::abs(focus.trace - apexTrace), 1) << focus.trace;
    EXPECT_LE(std::fabs(double(focus.sample) - apexSample), 1.0) << focus.sample << " vs " << apexSample;
    // The source is left alone.
    EXPECT_EQ(SamplesOf(*MakeLine("HYP2", o)), SamplesOf(*line));
}

TEST_F(MigrationTest, ADiffractorHalfwayDownFocusesWhateverTheRecordLength) {
    // With the time axis padded only to the power of two above the samples, the operator wraps the lower
    // half of a 500- or 1,000-sample record around to before time zero and the apex gathers a fraction.
    for (const unsigned samples : {500u, 512u, 1000u}) {
        SCOPED_TRACE(samples);
        Orlo::Testing::SPointDiffractor d;
        d.samples = samples;
        auto o = Line250(d.traces, samples);
        o.timeZeroPt = d.timeZeroPt;
        o.stepSize = d.dx_m;
        o.hyperbolas = 0;
        o.layers = 0;
        const auto line = MakeLine("DEEP" + std::to_string(samples), o);
        Fill(*line, [&](long long t, long long s) { return d.Sample(uint32_t(t), uint32_t(s)); });
        const auto r = RunByName("Migration", Velocity("0.1"), *line);
        ASSERT_EQ(r.result, RESULT_WHOLE) << r.info.Description();
        const auto out = r.dst->data();
        EXPECT_GE(Orlo::Testing::FocusedShare(d, [&](uint32_t t, uint32_t s) { return (*out)[t][s]; }), 0.7);
    }
}

TEST_F(MigrationTest, AnExtentThatIsPartOfTheLineMigratesThoseRowsOnly) {
    // Rows taken by their own indices: a window inside a line based away from 0 gives what the routine
    // gives for that window copied out on its own.
    const auto made = MakeLine("PART", Diffractor(90, 300));
    const auto line = Shifted(*made, -7, 12);
    const Orlo::CExtent part(3, 60, 40, 291);
    auto r = RunByName("Migration", Velocity("0.12"), *line, &part);
    ASSERT_EQ(r.result, RESULT_WHOLE) << r.info.Description();
    ASSERT_EQ(r.dst->TraceIdxBegin(), 3);
    ASSERT_EQ(r.dst->TraceCount(), 58);
    ASSERT_EQ(r.dst->SampleIdxBegin(), 40);
    ASSERT_EQ(r.dst->SampleCount(), 252);
    std::vector<float> window;
    const auto src = line->data();
    for (long long t = 3; t <= 60; ++t)
        for (long long s = 40; s <= 291; ++s) window.push_back((*src)[t][s]);
    const auto p = line->GprProcessingParam();
    std::vector<float> expected(window.size());
    ASSERT_TRUE(CMigrationFFT::F_K_Mig_Sub_v2(expected.data(), window.data(), 58, 252, p.TimeZeroIdx + 1,
                                              std::fabs(p.StepSize_m), p.SampleDeltaT_ns * 1000, 120, 0, 0, 3,
                                              1));
    EXPECT_EQ(SamplesOf(*r.dst), expected);
}

TEST_F(MigrationTest, ParametersAndLinesItCannotUse) {
    const auto line = MakeLine("CHK", Diffractor(20, 64));
    auto process = ICorvelProcess::CreateCorvelProcess("Migration");
    ASSERT_TRUE(process);
    auto& migration = dynamic_cast<CMigrationFFT&>(*process);
    ProcessParameterErrorInfo info;
    FakeDescriptor d = Velocity("0.16");
    EXPECT_EQ(process->SetRunParameters(*line, *line, d, false, &info), 0);
    EXPECT_DOUBLE_EQ(migration.Velocity(), 0.16);
    d = Velocity("0.10");
    EXPECT_EQ(process->SetRunParameters(*line, *line, d, false, &info), 0);
    EXPECT_DOUBLE_EQ(migration.Velocity(), 0.1);

    // A copy keeps the velocity.
    d = Velocity("0.07");
    ASSERT_EQ(process->SetRunParameters(*line, *line, d, false, &info), 0);
    const CMigrationFFT copy(migration);
    EXPECT_DOUBLE_EQ(copy.Velocity(), 0.07);

    // A velocity of 0 would divide by nothing; a rejected validation keeps the earlier configuration.
    d = Velocity("0");
    EXPECT_EQ(process->Validate(*line, *line, d, info), ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(info.Parameter(), "Velocity");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_TRUE(process->IsValid());

    auto o = Diffractor(20, 64);
    o.stepSize = 0;
    const auto noStep = MakeLine("NOSTEP", o);
    auto refused = RunByName("Migration", Velocity("0.1"), *noStep);
    EXPECT_EQ(refused.set, ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(refused.info.Description(), "Migration: the line has no step size between traces.");

    // The routine refuses what it cannot use and writes nothing.
    std::vector<float> in(20 * 64, 1.0f), out(in.size(), -7.0f);
    EXPECT_FALSE(CMigrationFFT::F_K_Mig_Sub_v2(out.data(), in.data(), 20, 64, 25, 0, 100, 100, 0, 0, 3, 1));
    EXPECT_FALSE(
        CMigrationFFT::F_K_Mig_Sub_v2(out.data(), in.data(), 20, 64, 25, 0.05, 100, NAN, 0, 0, 3, 1));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == -7.0f; }));

    // A silent section scaled to its peak has no peak to divide by: it stays silent, not NaN.
    std::fill(in.begin(), in.end(), 0.0f);
    for (bool earlier : {false, true}) {
        std::fill(out.begin(), out.end(), -7.0f);
        if (earlier)
            CMigrationFFT::F_K_Mig_Sub(out.data(), in.data(), 20, 64, 5, 0.05, 100, 100, 3, 0);
        else
            EXPECT_TRUE(
                CMigrationFFT::F_K_Mig_Sub_v2(out.data(), in.data(), 20, 64, 5, 0.05, 100, 100, 0, 0, 3, 0));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; })) << earlier;
    }
}

TEST_F(MigrationTest, WorkMemoryThatCannotBeHadWritesNothing) {
    const auto line = MakeLine("MEM", Diffractor(30, 100));
    const auto in = SamplesOf(*line);
    std::vector<float> out(in.size(), -7.0f);
    const SWorkMemory refused{.refuse = true};
    EXPECT_FALSE(CMigrationFFT::F_K_Mig_Sub_v2(out.data(), in.data(), 30, 100, 25, 0.05, 195.3125, 100, 0, 0,
                                               3, 1, refused));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == -7.0f; }));
    try {
        CMigrationFFT::F_K_Mig_Sub(out.data(), in.data(), 30, 100, 25, 0.05, 195.3125, 100, 1, 1, refused);
        ADD_FAILURE() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_STREQ(e.what(), "Allocating f3tensor in migration");
    }
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == -7.0f; }));
    // The same process object: refused, then with its memory back.
    CMigrationFFT process;
    process.SetMemory(refused);
    FakeDescriptor d = Velocity("0.1");
    ProcessParameterErrorInfo info;
    ASSERT_EQ(process.SetRunParameters(*line, *line, d, false, &info), 0);
    auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
    EXPECT_EQ(process.Run(*dst, nullptr, nullptr, 0), RESULT_FAILED);
    process.SetMemory({});
    dst = std::make_shared<Orlo::GprLineData>(nullptr);
    EXPECT_EQ(process.Run(*dst, nullptr, nullptr, 0), RESULT_WHOLE);
}

}  // namespace
}  // namespace CorvelTest
