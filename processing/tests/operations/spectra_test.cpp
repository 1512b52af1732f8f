// Amplitude spectra: the bins against numpy's rfft of the same tapered buffer, the rewritten timing,
// the destination's extent, a sine's peak, narrowed extents and the same bytes on one core as on all.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "processing/operations/amplitude_spectra.h"
#include "processing/primitives/fft.h"
#include "processing/tests/fakes.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

// Fixture that builds a synthetic line and runs the process on it by its registered name, so that
// each test checks the whole path through creation, SetRunParameters and Run.
class SpectraTest : public LineFixture {
protected:
    // The time window grows with the sample count, which fixes the sample step at 0.4 ns whatever
    // the size. The name carries both sizes, so lines of different shapes in one test do not
    // collide.
    std::shared_ptr<Orlo::GprLineData> Line(uint32_t traces, uint32_t samples) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.timeWindow_ns = 0.4 * samples;
        o.frequency_MHz = 250;
        o.timeZeroPt = 30;
        return MakeLine("S" + std::to_string(traces) + "x" + std::to_string(samples), o);
    }
    // With no extent the line itself serves as the request. The checks here are EXPECTs because
    // gtest's fatal ASSERTs cannot be used in a function that returns a value. A request inside
    // the source still counts as RESULT_WHOLE, so only an unusual outcome needs the third
    // argument.
    static std::shared_ptr<Orlo::GprLineData> Run(const Orlo::GprLineData& line,
                                                  const Orlo::IExtent<long long>* extent = nullptr,
                                                  EResult expected = RESULT_WHOLE) {
        const auto p = ICorvelProcess::CreateCorvelProcess("Amplitude Spectra");
        EXPECT_TRUE(p);
        FakeDescriptor d;
        ProcessParameterErrorInfo info;
        EXPECT_EQ(p->SetRunParameters(line, extent ? *extent : line, d, false, &info), 0)
            << info.Description();
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(p->Run(*dst, nullptr, nullptr, 0), expected) << p->GetNoDataExplain();
        return dst;
    }
};

TEST_F(SpectraTest, FiveHundredSamplesGiveFiveHundredThirteenBinsOfNumpysSpectrum) {
    const std::size_t traces = 6;
    const auto line = Line(traces, 500);
    const auto dst = Run(*line);
    ASSERT_EQ(dst->TraceIdxBegin(), 0);
    ASSERT_EQ(dst->TraceCount(), 6);
    ASSERT_EQ(dst->SampleIdxBegin(), 0);
    // 500 samples need N = 1024, the first power of two not below 1000, and a real transform of
    // that length has N / 2 + 1 = 513 bins, 0 to 512.
    ASSERT_EQ(dst->SampleIdxLast(), 512);
    const auto p = dst->GprProcessingParam();
    EXPECT_NEAR(p.SampleDeltaT_ns, 1000.0 / (1024 * 0.4), 1e-9);  // 2.441 MHz; bin 512 is 1250 MHz
    EXPECT_EQ(p.TimeZeroIdx, 0);
    EXPECT_TRUE(dst->LegacyGprParam()->GetGprParam()->DewowApplied);
    EXPECT_EQ(line->GprProcessingParam().SampleDeltaT_ns, 0.4);  // the source keeps its timing

    // numpy's rfft of the same padded, tapered buffers, times 2/N.
    Fft fft;
    // Setup must come before LoadTrace, since it fixes the length and the tapers. Forward is not
    // called, so numpy receives the padded time signal and does the whole transform itself.
    fft.Setup(line.get());
    ASSERT_EQ(fft.Length(), 1024);
    std::vector<float> buffers;
    for (std::size_t t = 0; t < traces; ++t) {
        fft.LoadTrace(static_cast<long long>(t), false);
        buffers.insert(buffers.end(), fft.Buffer(), fft.Buffer() + 1024);
    }
    // The buffers reach numpy as floats, hence the tolerance.
    const auto expected = Numpy(scratch_.path(), "attributes_spectrum", buffers, traces, 1024, "{}");
    ASSERT_EQ(expected.size(), traces * 513);
    const auto bins = SamplesOf(*dst);
    // The tolerance is scaled by the largest bin of all traces, because bins near zero carry
    // rounding error that would fail any comparison relative to their own size.
    double peak = 0;
    for (double v : expected) peak = std::max(peak, v);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        ASSERT_GE(bins[i], 0.0f) << i;
        ASSERT_NEAR(bins[i], expected[i], 1e-6 * peak) << i;
    }
}

TEST_F(SpectraTest, ASineAtABinCentreIsDilutedByThePadding) {
    // 256 samples, N = 512: bin 40 is 40 x 1000 / (512 x 0.4) MHz. The peak is about A n / N, a little
    // more for the tapered reflections beyond the trace's ends.
    const auto line = Line(2, 256);
    // f is 195.3125 MHz. At 0.4 ns that is 40 / 512 cycles a sample, so the 256 samples hold
    // exactly 20 cycles and the energy gathers at bin 40. The factor 1e-3 below turns MHz times ns
    // into cycles.
    const double A = 300, f = 40 * 1000.0 / (512 * 0.4);
    for (long long t = 0; t < 2; ++t)
        for (long long s = 0; s < 256; ++s)
            (*line->data())[t][s] =
                static_cast<float>(A * std::sin(2 * std::numbers::pi * f * 1e-3 * 0.4 * double(s)));
    const auto dst = Run(*line);
    const auto& d = *dst->data();
    for (long long t = 0; t < 2; ++t) {
        // The strict comparison keeps the lowest bin on a tie. Bins run to N / 2 = 256, inclusive.
        long long best = 0;
        for (long long k = 0; k <= 256; ++k)
            if (d[t][k] > d[t][best]) best = k;
        EXPECT_EQ(best, 40);
        // The expected height is 300 x 256 / 512 = 150, and the 15 percent margin of 22.5 leaves
        // room for the tapered reflections.
        EXPECT_NEAR(d[t][40], A * 256 / 512, 0.15 * A * 256 / 512);
    }
}

TEST_F(SpectraTest, TheDestinationExtentChanges) {
    const auto line = Line(5, 100);
    // DestExtentChange is called on an object that has had no SetRunParameters, so its answer must
    // depend on the line passed in alone. A null extent is allowed and only asks whether the
    // extent changes.
    CAmplitudeSpectra spectra;
    EXPECT_TRUE(spectra.DestExtentChange(*line, nullptr));
    // The requested samples 10..20 are replaced by the bin range, while traces 1..3 stay. 100
    // samples give N = 256, hence bins 0..128.
    Orlo::CExtent e(1, 3, 10, 20);
    EXPECT_TRUE(spectra.DestExtentChange(*line, &e));
    EXPECT_EQ(e.TraceIdxBegin(), 1);
    EXPECT_EQ(e.TraceIdxLast(), 3);
    EXPECT_EQ(e.SampleIdxBegin(), 0);
    EXPECT_EQ(e.SampleIdxLast(), 128);  // N = 256

    // A narrowed trace range keeps its traces, each the spectrum of the whole source trace.
    const Orlo::CExtent part(1, 3, 10, 20);
    const auto narrowed = Run(*line, &part);
    const auto whole = Run(*line);
    ASSERT_EQ(narrowed->TraceIdxBegin(), 1);
    ASSERT_EQ(narrowed->TraceIdxLast(), 3);
    ASSERT_EQ(narrowed->SampleIdxLast(), 128);
    // Equality is exact: narrowing the request must not alter the arithmetic for a trace, and
    // samples 10..20 must not cut the input of its transform.
    for (long long t = 1; t <= 3; ++t)
        for (long long k = 0; k <= 128; ++k) ASSERT_EQ((*narrowed->data())[t][k], (*whole->data())[t][k]);
}

TEST_F(SpectraTest, ALineBasedBelowZeroGivesTheSameSpectra) {
    const auto line = Line(4, 90);
    const auto expected = SamplesOf(*Run(*line));
    // Traces keep their shifted numbering in the result, but bins are counted from 0 wherever the
    // source's samples begin. An index used without subtracting the source's first one would show
    // up here.
    const auto shifted = Shifted(*line, -7, -25);
    const auto dst = Run(*shifted);
    EXPECT_EQ(dst->TraceIdxBegin(), -7);
    EXPECT_EQ(dst->SampleIdxBegin(), 0);
    EXPECT_EQ(SamplesOf(*dst), expected);
}

TEST_F(SpectraTest, ALineWithoutTimingIsRefused) {
    const auto plain = Plain({{1, 2, 3}});
    const auto p = ICorvelProcess::CreateCorvelProcess("Amplitude Spectra");
    FakeDescriptor d;
    ProcessParameterErrorInfo info;
    // The refusal comes while the parameters are set, before any destination is touched, and info
    // must carry an error for the caller to show.
    EXPECT_EQ(p->SetRunParameters(*plain, *plain, d, false, &info), ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
}

TEST_F(SpectraTest, OneCoreWritesTheSameBytesAsAll) {
    const auto line = Line(300, 200);
    std::vector<float> one, all;
    {
        // The limit lasts as long as this object, so the block's end lifts it before the second
        // run.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        one = SamplesOf(*Run(*line));
    }
    all = SamplesOf(*Run(*line));
    ASSERT_EQ(one.size(), all.size());
    // memcmp is stricter than comparing floats, as it also tells 0.0 from -0.0. The sizes are
    // asserted first so that it cannot read past the shorter vector.
    EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace CorvelTest
