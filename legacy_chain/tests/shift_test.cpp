// De-separation and the combined topographic shift: the static forms on buffers of traces on axis 0,
// the stages inside a chain (samples on axis 0), and where depth zero lands.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/stages/shift_stages.h"
#include "legacy_chain/tests/buffer_util.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/file_type.h"

namespace {

/// traces x samples with traces on axis 0 (the layout of the static shift forms), from [trace][sample].
void MakeTraceMajor(COwnedBuffer& b, int32_t traces, int32_t samples, const std::vector<int16_t>& rows,
                    int16_t fill = 0) {
    MakeBuffer(b, traces, samples, rows, fill);
    CdpSwapAxes(&b.p, 0, 1);
}

/// [trace][sample] of a trace-major buffer.
std::vector<int16_t> TraceMajorValues(const ClvrDataPtr& p) {
    ClvrDataPtr copy;
    CdpClear(&copy);
    CdpShare(&copy, &p);
    CdpSwapAxes(&copy, 0, 1);
    std::vector<int16_t> v = Values(copy);
    CdpRelease(&copy);
    return v;
}

void MakeElevations(COwnedBuffer& b, const std::vector<float>& e) {
    CdpAllocate(&b.p, 4, 0, int32_t(e.size()) - 1, 0, 0, 0, 0, 0);
    std::memcpy(b.p.view.data, e.data(), e.size() * 4);
}

std::vector<int16_t> Ramp(int32_t traces, int32_t samples) {
    std::vector<int16_t> v;
    for (int32_t t = 0; t < traces; ++t)
        for (int32_t s = 0; s < samples; ++s) v.push_back(int16_t(10 * s + t));
    return v;
}

TEST(Corvel3Shifts, DeseparationWithoutSeparationKeepsTheTimeSteps) {
    // s = 0: depth is proportional to time, so a ramp stays a ramp, one sample on (within the count that
    // truncating an interpolation a hair below a whole sample loses).
    COwnedBuffer in, out;
    MakeTraceMajor(in, 2, 10, Ramp(2, 10));
    MakeTraceMajor(out, 2, 10, {}, 77);
    ASSERT_EQ(CCdpProcessToolbox::CdpDeseparate(out.p, in.p, 0.1, 0, 0, 1), 0);
    const std::vector<int16_t> o = TraceMajorValues(out.p);
    for (int t = 0; t < 2; ++t) {
        for (int s = 0; s < 8; ++s)
            EXPECT_NEAR(o[std::size_t(10 * t + s)], 10 * (s + 1) + t, 1) << t << " " << s;
        EXPECT_EQ(o[std::size_t(10 * t + 9)], 0);  // below the last input depth
    }
}

TEST(Corvel3Shifts, DeseparationRefusesADepthStepThatIsNoNumber) {
    for (double v : {0.0, std::nan(""), -0.1}) {
        COwnedBuffer in, out;
        MakeTraceMajor(in, 2, 10, Ramp(2, 10));
        MakeTraceMajor(out, 2, 10, {}, 77);
        EXPECT_EQ(CCdpProcessToolbox::CdpDeseparate(out.p, in.p, v, 0.5, 3, 1), -1) << v;
        EXPECT_EQ(TraceMajorValues(out.p), std::vector<int16_t>(20, 77));
    }
    // A separation the whole trace never passes has no depth step either.
    COwnedBuffer in, out;
    MakeTraceMajor(in, 1, 10, {}, 5);
    MakeTraceMajor(out, 1, 10, {}, 77);
    EXPECT_EQ(CCdpProcessToolbox::CdpDeseparate(out.p, in.p, 0.1, 100, 3, 1), -1);
}

TEST(Corvel3Shifts, DeseparationStageResamplesAlongTheSamplesOfAChain) {
    CMemorySource source(3, 40, [](int32_t t, int32_t s) { return 10 * s + t; });
    source.Header().timeZero = 0;
    source.Header().sampleInterval = 1;
    CProcessChain chain(&source);
    ASSERT_TRUE(chain.AddProcess(Orlo::Str2UID("ANDSEP"), -1, false));
    ASSERT_EQ(chain.GetProcessPtr(0)->SetParams("VELOC@=0.1"), 0);
    ClvrDataPtr out;
    CdpClear(&out);
    ASSERT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), 0);
    const std::vector<int16_t> o = Samples(out);
    CdpRelease(&out);
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 38; ++s)
            EXPECT_NEAR(o[std::size_t(40 * t + s)], 10 * (s + 1) + t, 1) << t << " " << s;
}

TEST(Corvel3Shifts, CombinedShiftMovesEachTraceByItsElevation) {
    // s = 0, t0 = 1, dt = 1 ns, v = 0.1 m/ns: air = gz = 0 and one depth step is 0.05 m.
    constexpr int32_t kSamples = 30;
    std::vector<int16_t> rows;
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < kSamples; ++s) rows.push_back(int16_t(100 * s + 1));
    COwnedBuffer in, out, elevation;
    MakeTraceMajor(in, 4, kSamples, rows);
    MakeTraceMajor(out, 4, kSamples, {}, 77);
    // At the datum, 3 steps below it, 3 steps above it, 5 steps below.
    MakeElevations(elevation, {10.0f, 9.85f, 10.15f, 9.75f});
    ASSERT_EQ(CCdpProcessToolbox::CdpComboShift(out.p, in.p, elevation.p, 0.1, 10, 1234, 0, 1, 1), 0);
    const std::vector<int16_t> o = TraceMajorValues(out.p);
    auto trace = [&](int t) {
        return std::vector<int16_t>(o.begin() + t * kSamples, o.begin() + (t + 1) * kSamples);
    };
    // At the datum the trace moves by gz - air - 1 = -1: the first resampled value (depth 0) would land at
    // sample -1, so output sample k holds input sample k + 1.
    const std::vector<int16_t> atDatum = trace(0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(atDatum[std::size_t(k)], 100 * (k + 1) + 1) << k;
    // Three steps off the datum, up or down, move it three samples further down.
    EXPECT_EQ(trace(1), trace(2));
    for (int k = 3; k < 20; ++k) EXPECT_EQ(trace(1)[std::size_t(k)], atDatum[std::size_t(k - 3)]) << k;
    EXPECT_EQ(trace(1)[2], 1);  // the value of depth 0, off the datum trace's top
    for (int k = 0; k < 2; ++k) EXPECT_EQ(trace(1)[std::size_t(k)], 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(trace(3)[std::size_t(k)], 0);
    for (int k = 5; k < 20; ++k) EXPECT_EQ(trace(3)[std::size_t(k)], atDatum[std::size_t(k - 5)]) << k;

    // The topographic form takes its datum from the sixth argument.
    COwnedBuffer out2;
    MakeTraceMajor(out2, 4, kSamples, {}, 77);
    ASSERT_EQ(CCdpProcessToolbox::CdpTopoShift(out2.p, in.p, elevation.p, 0.1, 1234, 10, 0, 1, 1), 0);
    EXPECT_EQ(TraceMajorValues(out2.p), o);
    // Without elevations nothing is shifted.
    COwnedBuffer none;
    EXPECT_EQ(CCdpProcessToolbox::CdpComboShift(out2.p, in.p, none.p, 0.1, 10, 0, 0, 1, 1), -2);
}

TEST(Corvel3Shifts, CombinedShiftStageUsesItsElevationsAndIsTheSameOnOneCore) {
    CMemorySource source(6, 64, [](int32_t t, int32_t s) { return (s * 37 + t * 11) % 200 - 100; });
    source.Header().timeZero = 5.5;
    source.Header().sampleInterval = 0.4;
    source.Header().separation = 0.3;
    CProcessChain chain(&source);
    ASSERT_TRUE(chain.AddProcess(Orlo::Str2UID("COMBSH"), -1, false));
    auto* stage = dynamic_cast<CCdpPrcComboShift*>(chain.GetProcessPtr(0));
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->SetParams("TPVELO=0.1\nDATUM@=3"), 0);
    ClvrDataPtr out;
    CdpClear(&out);
    EXPECT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), -2);  // no elevations yet
    CdpRelease(&out);
    COwnedBuffer elevation;
    MakeElevations(elevation, {3, 2.9f, 2.5f, 3.1f, 3, 2});
    ASSERT_EQ(stage->SetElevation(&elevation.p), 0);
    auto pull = [&](bool oneCore) {
        std::unique_ptr<tbb::global_control> limit;
        if (oneCore)
            limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
        ClvrDataPtr o;
        CdpClear(&o);
        EXPECT_EQ(chain.ResultData()->GetDataCdp(o, nullptr, &chain), 0);
        std::vector<int16_t> v = Samples(o);
        CdpRelease(&o);
        return v;
    };
    const std::vector<int16_t> all = pull(false);
    EXPECT_EQ(pull(true), all);
    // The stage equals the static form over the same samples laid out with traces on axis 0.
    COwnedBuffer in, expected;
    std::vector<int16_t> rows;
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 64; ++s) rows.push_back(source.At(t, s));
    MakeTraceMajor(in, 6, 64, rows);
    MakeTraceMajor(expected, 6, 64, {}, 0);
    ASSERT_EQ(CCdpProcessToolbox::CdpComboShift(expected.p, in.p, elevation.p, 0.1, 3, 0, 0.3, 5.5, 0.4), 0);
    EXPECT_EQ(all, TraceMajorValues(expected.p));
}

TEST(Corvel3Shifts, CombinedShiftStageOverALineShiftsByItsTraceHeadersElevations) {
    // Nothing hands a stage inside a chain its elevations: over a loaded line it takes those of the
    // trace headers, so the defaults work on a line surveyed without topography (all 0).
    struct Case {
        const char* params;
        double topography;
        double datum, velocity;
    };
    const Case cases[] = {{"", 0, 0, 0.1}, {"TPVELO=0.12\nDATUM@=3", 2.5, 3, 0.12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Orlo::Testing::ScratchDir dir("orlo-corvel3-topo");
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 30;
        o.samples = 128;
        o.timeZeroPt = 12.5;
        o.topography = c.topography;
        Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
        CRawGprLine line;
        ASSERT_EQ(line.LoadData((dir / "LINE").string(), nullptr), 0);
        CProcessChain chain(&line);
        ASSERT_TRUE(chain.AddProcess(Orlo::Str2UID("COMBSH"), -1, false));
        if (*c.params) {  // else the new stage's defaults
            ASSERT_EQ(chain.GetProcessPtr(0)->SetParams(c.params), 0);
        }
        ClvrDataPtr out, raw;
        CdpClear(&out);
        CdpClear(&raw);
        ASSERT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), 0);
        ASSERT_EQ(line.GetDataCdp(raw, nullptr, nullptr), 0);
        const std::vector<int16_t> shifted = Samples(out), samples = Samples(raw);
        CdpRelease(&out);
        CdpRelease(&raw);
        // The static form over the same samples with those elevations.
        COwnedBuffer in, expected, elevation;
        MakeTraceMajor(in, 30, 128, samples);
        MakeTraceMajor(expected, 30, 128, {}, 0);
        MakeElevations(elevation, std::vector<float>(30, float(c.topography)));
        const auto* h = line.GprParamPtr();
        ASSERT_EQ(CCdpProcessToolbox::CdpComboShift(expected.p, in.p, elevation.p, c.velocity, c.datum, 0,
                                                    h->separation, h->timeZero, h->sampleInterval),
                  0);
        EXPECT_EQ(shifted, TraceMajorValues(expected.p));
    }
}

TEST(Corvel3Shifts, GroundZeroSampleIdxEqualsAPythonEvaluation) {
    struct Case {
        uint32_t outLast, inLast;
        double v, s, t0, dt;
        uint32_t expected;
    };
    // Expected values from a Python evaluation of the same formulas and conversions.
    const Case cases[] = {
        {511, 511, 0.1, 0, 1, 0.2, 0},       {511, 511, 0.1, 1, 20.4, 0.2, 52},
        {1023, 511, 0.1, 1, 20.4, 0.2, 52},  {300, 511, 0.1, 1, 20.4, 0.2, 52},
        {255, 511, 0.08, 0.5, 30, 0.25, 47}, {511, 511, 0.12, 0.3, 5, 0.1, 18},
        {100, 1000, 0.1, 2, 40, 0.4, 72},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCdpProcessToolbox::GroundZeroSampleIdx(c.outLast, c.inLast, c.v, c.s, c.t0, c.dt),
                  c.expected)
            << c.outLast << " " << c.s << " " << c.t0;
}

}  // namespace
