// The quadrature against scipy's correlation with the odd-lag kernel, the envelope, instantaneous
// frequency and phase on signals whose answers are known, the operator's length, shifted and narrowed
// extents, and the same bytes on one core as on all.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "processing/framework/catalogue.h"
#include "processing/gains/envelope.h"
#include "processing/gains/hilbert.h"
#include "processing/gains/instant_freq.h"
#include "processing/gains/instant_phase.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

/// The base class on its own: the quadrature trace.
class Quadrature : public CHilbert {
public:
    explicit Quadrature(double width) : CHilbert(width) {}
    const SProcessDef& ProcessDef() const override { return CEnvelope::_processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return CEnvelope::_paramsDef; }
};

class HilbertTest : public LineFixture {
protected:
    /// 250 MHz, 0.4 ns: a pulse width is 6 ns, 15 samples.
    std::shared_ptr<Orlo::GprLineData> Line(uint32_t traces, uint32_t samples) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.timeWindow_ns = 0.4 * samples;
        o.frequency_MHz = 250;
        o.timeZeroPt = 20;
        return MakeLine("H" + std::to_string(traces) + "x" + std::to_string(samples), o);
    }
    /// Every trace: amplitude x sin(2 pi f t) at 0.4 ns, f in MHz.
    static void Sine(Orlo::GprLineData& line, double amplitude, double f) {
        auto& a = *line.data();
        for (long long t = line.TraceIdxBegin(); t <= line.TraceIdxLast(); ++t)
            for (long long s = line.SampleIdxBegin(); s <= line.SampleIdxLast(); ++s)
                a[t][s] = static_cast<float>(
                    amplitude * std::sin(2 * std::numbers::pi * f * 1e-3 * 0.4 * double(s + 3 * t)));
    }
    static FakeDescriptor Params(double width, double epsilon) {
        FakeDescriptor d;
        d.Set("Window Width", std::to_string(width), "1.0").Set("Epsilon", std::to_string(epsilon), "x");
        return d;
    }
    static std::shared_ptr<Orlo::GprLineData> Run(ICorvelProcess& p, FakeDescriptor& d,
                                                  const Orlo::GprLineData& line,
                                                  const Orlo::IExtent<long long>* extent = nullptr) {
        ProcessParameterErrorInfo info;
        EXPECT_GE(p.SetRunParameters(line, extent ? *extent : line, d, false, &info), 0)
            << info.Description();
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_GE(p.Run(*dst, nullptr, nullptr, 0), RESULT_CLIPPED) << p.GetNoDataExplain();
        return dst;
    }
    static std::shared_ptr<Orlo::GprLineData> Run(const std::string& name, double width, double epsilon,
                                                  const Orlo::GprLineData& line,
                                                  const Orlo::IExtent<long long>* extent = nullptr) {
        const auto p = ICorvelProcess::CreateCorvelProcess(name);
        EXPECT_TRUE(p) << name;
        FakeDescriptor d = Params(width, epsilon);
        return Run(*p, d, line, extent);
    }
    static std::shared_ptr<Orlo::GprLineData> RunQuadrature(double width, const Orlo::GprLineData& line) {
        Quadrature q(width);
        FakeDescriptor d = Params(width, 0);
        return Run(q, d, line);
    }
};

TEST_F(HilbertTest, TheQuadratureIsScipysCorrelationWithTheOddLagKernelMirrored) {
    const auto line = Line(12, 300);
    // Window width 1 at 250 MHz and 0.4 ns: 6 ns, 16 samples made odd, 17 taps: lags 1, 3, 5, 7. Width
    // 3: 45 samples, 47 taps, h = 23.
    for (auto [width, h] : {std::pair{1.0, 8}, std::pair{3.0, 23}}) {
        SCOPED_TRACE(width);
        const auto expected = Numpy(scratch_.path(), "attributes_quadrature", SamplesOf(*line), 12, 300,
                                    "{\"h\": " + std::to_string(h) + "}");
        const auto q = SamplesOf(*RunQuadrature(width, *line));
        ASSERT_EQ(q.size(), expected.size());
        double peak = 0;
        for (double v : expected) peak = std::max(peak, std::fabs(v));
        for (std::size_t i = 0; i < q.size(); ++i) ASSERT_NEAR(q[i], expected[i], 1e-6 * peak) << i;
    }
    // A constant trace has no quadrature, ends included.
    auto& a = *line->data();
    for (auto row : a)
        for (auto& v : row) v = 250;
    for (float v : SamplesOf(*RunQuadrature(1.0, *line))) ASSERT_EQ(v, 0.0f);
}

TEST_F(HilbertTest, EnvelopeOfASineIsItsRootMeanSquare) {
    const auto line = Line(3, 400);
    Sine(*line, 1000, 250);
    const double rms = 1000 / std::sqrt(2.0);
    // The truncated operator is exact only in the limit: within 3 % with the default width and a long
    // one. The ends see a mirrored trace and are left out.
    for (auto [width, tolerance] : {std::pair{1.0, 0.03}, std::pair{8.0, 0.03}}) {
        const auto e = Run("Envelope", width, 0, *line);
        const auto& d = *e->data();
        for (long long t = 0; t < 3; ++t)
            for (long long s = 80; s < 320; ++s)
                ASSERT_NEAR(d[t][s], rms, tolerance * rms) << width << " " << s;
    }
}

TEST_F(HilbertTest, AnOperatorOfOneSampleHasNoQuadrature) {
    const auto line = Line(4, 64);
    const auto x = SamplesOf(*line);
    const auto e = SamplesOf(*Run("Envelope", 0.01, 0, *line));
    const auto f = SamplesOf(*Run("Instantaneous Frequency", 0.01, 1.0, *line));
    ASSERT_EQ(e.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_FLOAT_EQ(e[i], std::fabs(x[i]) / std::sqrt(2.0f)) << i;
        ASSERT_EQ(f[i], 0.0f) << i;
    }
}

TEST_F(HilbertTest, InstantaneousFrequency) {
    const auto line = Line(2, 400);
    Sine(*line, 800, 250);
    // A sine at the centre frequency: the central difference of the phase over two samples of
    // 2 pi x 0.1 cycles gives 9.84375 x sin(0.2 pi) / (0.2 pi), within what the truncated operator
    // allows.
    const double expected = 9.84375 * std::sin(0.2 * std::numbers::pi) / (0.2 * std::numbers::pi);
    const auto f = Run("Instantaneous Frequency", 8.0, 1.0, *line);
    const auto q = RunQuadrature(8.0, *line);
    const auto& d = *f->data();
    for (long long t = 0; t < 2; ++t) {
        for (long long s = 80; s < 320; ++s) ASSERT_NEAR(d[t][s], expected, 0.03 * expected) << s;
        // The last two samples keep the quadrature.
        EXPECT_EQ(d[t][398], (*q->data())[t][398]);
        EXPECT_EQ(d[t][399], (*q->data())[t][399]);
    }
    // No signal and no epsilon: 0, not 0/0.
    for (auto row : *line->data())
        for (auto& v : row) v = 0;
    for (float v : SamplesOf(*Run("Instantaneous Frequency", 1.0, 0.0, *line))) ASSERT_EQ(v, 0.0f);
}

TEST_F(HilbertTest, InstantaneousPhaseIsDampedBelowEpsilon) {
    // With an operator of one sample the quadrature is 0, so the phase is 0 for a positive sample and pi
    // for a negative one, times 10, times min(1, |x| / epsilon).
    const auto line = Line(1, 8);
    const float x[8] = {-0.1f, -1.0f, 0.1f, 3.0f, -0.2f, 0.0f, -0.05f, -50.0f};
    for (int s = 0; s < 8; ++s) (*line->data())[0][s] = x[s];
    const auto p = SamplesOf(*Run("Instantaneous Phase", 0.01, 0.2, *line));
    const double pi10 = 10 * std::numbers::pi;
    const double expected[8] = {pi10 / 2, pi10, 0, 0, pi10, 0, pi10 / 4, pi10};
    for (int s = 0; s < 8; ++s) EXPECT_NEAR(p[s], expected[s], 1e-5) << s;
    // Epsilon 0 damps nothing and a zero sample stays 0.
    const auto undamped = SamplesOf(*Run("Instantaneous Phase", 0.01, 0.0, *line));
    const double plain[8] = {pi10, pi10, 0, 0, pi10, 0, pi10, pi10};
    for (int s = 0; s < 8; ++s) EXPECT_NEAR(undamped[s], plain[s], 1e-5) << s;
}

TEST_F(HilbertTest, ParametersAndTheirDefaults) {
    const std::tuple<const char*, double, double> cases[] = {
        {"Envelope", 1.0, 1.0}, {"Instantaneous Frequency", 1.0, 1.0}, {"Instantaneous Phase", 1.0, 0.2}};
    const auto line = Line(2, 64);
    for (auto [name, width, epsilon] : cases) {
        const auto p = ICorvelProcess::CreateCorvelProcess(name);
        auto* h = dynamic_cast<CHilbert*>(p.get());
        ASSERT_TRUE(h) << name;
        EXPECT_EQ(h->WindowWidth(), width);
        EXPECT_EQ(h->Epsilon(), epsilon);
        // Defaults are taken; the envelope reads no epsilon.
        FakeDescriptor d;
        d.Set("Window Width", "1.0", "1.0").Set("Epsilon", std::to_string(epsilon), std::to_string(epsilon));
        ProcessParameterErrorInfo info;
        EXPECT_EQ(p->SetRunParameters(*line, *line, d, false, &info),
                  name == std::string("Envelope") ? 1 : 2);
        d.Set("Window Width", "2.5", "1.0").Set("Epsilon", "0.7", "x");
        p->SetRunParameters(*line, *line, d, false, &info);
        EXPECT_EQ(h->WindowWidth(), 2.5);
        EXPECT_EQ(h->Epsilon(), name == std::string("Envelope") ? 1.0 : 0.7);
    }
    EXPECT_EQ(CHilbert::_two_over_pi, 2 / std::numbers::pi);
    EXPECT_EQ(CInstantFreq().Scale(), 9.84375);
    EXPECT_EQ(CInstantPhase().Scale(), 10.0);
}

TEST_F(HilbertTest, ALineWithoutTimingIsRefused) {
    const auto plain = Plain({{1, 2, 3}});
    for (const char* name : {"Envelope", "Instantaneous Frequency", "Instantaneous Phase"}) {
        const auto p = ICorvelProcess::CreateCorvelProcess(name);
        FakeDescriptor d = Params(1, 1);
        ProcessParameterErrorInfo info;
        EXPECT_EQ(p->SetRunParameters(*plain, *plain, d, false, &info), ICorvelProcess::BAD_SOURCE_DATA)
            << name;
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    }
}

TEST_F(HilbertTest, ANarrowedExtentMirrorsAtItsOwnEnds) {
    const auto line = Line(10, 200);
    const Orlo::CExtent part(2, 6, 40, 139);
    // The narrowed result is the whole-trace result of the cut-out part.
    auto cut = Line(5, 100);
    for (long long t = 0; t < 5; ++t)
        for (long long s = 0; s < 100; ++s) (*cut->data())[t][s] = (*line->data())[t + 2][s + 40];
    for (const char* name : {"Envelope", "Instantaneous Frequency", "Instantaneous Phase"}) {
        SCOPED_TRACE(name);
        const auto narrowed = Run(name, 1.0, 1.0, *line, &part);
        const auto expected = Run(name, 1.0, 1.0, *cut);
        ASSERT_EQ(narrowed->TraceIdxBegin(), 2);
        ASSERT_EQ(narrowed->SampleIdxBegin(), 40);
        EXPECT_EQ(SamplesOf(*narrowed), SamplesOf(*expected));
    }
}

TEST_F(HilbertTest, ALineBasedBelowZeroGivesTheSameAttributes) {
    const auto line = Line(6, 120);
    const auto shifted = Shifted(*line, -4, -30);
    for (const char* name : {"Envelope", "Instantaneous Frequency", "Instantaneous Phase"}) {
        const auto dst = Run(name, 1.0, 1.0, *shifted);
        EXPECT_EQ(dst->TraceIdxBegin(), -4);
        EXPECT_EQ(dst->SampleIdxBegin(), -30);
        EXPECT_EQ(SamplesOf(*dst), SamplesOf(*Run(name, 1.0, 1.0, *line))) << name;
    }
}

TEST_F(HilbertTest, OneCoreWritesTheSameBytesAsAll) {
    const auto line = Line(300, 128);
    for (const char* name : {"Envelope", "Instantaneous Frequency", "Instantaneous Phase"}) {
        std::vector<float> one, all;
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            one = SamplesOf(*Run(name, 1.5, 0.5, *line));
        }
        all = SamplesOf(*Run(name, 1.5, 0.5, *line));
        ASSERT_EQ(one.size(), all.size());
        EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0) << name;
    }
}

}  // namespace
}  // namespace CorvelTest
