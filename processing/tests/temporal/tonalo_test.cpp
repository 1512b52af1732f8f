// Tonalo: the weight table each target size chooses, the halving that carries through the balancing
// (a doubled line gives a doubled output), zero lines, the same bytes on one core as on all, and lines
// the filter bank cannot serve.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "processing/temporal/high_low_spectral_bal.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Walks the array's contiguous storage instead of indexing it, so index bases other than 0 make no
// difference. The line must already hold an array, since data() is dereferenced unchecked.
template <class F>
void ForEachSample(Orlo::GprLineData& line, F f) {
    auto& a = *line.data();
    std::for_each(a.data(), a.data() + a.num_elements(), f);
}

class TonaloTest : public LineFixture {
protected:
    static FakeDescriptor Size(const std::string& size) {
        FakeDescriptor d;
        d.Set("Target Size", size, "Medium");
        return d;
    }
    /// Runs Tonalo over `line`; the result, the output in `dst`.
    static int Run(const Orlo::IGprLineData& line, Orlo::GprLineData& dst,
                   const std::string& size = "Medium") {
        // A fresh process for each call keeps the weights chosen for one size out of the next run.
        CHighLowSpectralBal t;
        FakeDescriptor d = Size(size);
        ProcessParameterErrorInfo info;
        // ASSERT_EQ would not compile in a function that returns int, so a refused set-up is
        // recorded here and the run still goes ahead.
        EXPECT_EQ(t.SetRunParameters(line, Orlo::CExtent(line), d, false, &info), 1);
        return t.Run(dst, nullptr, nullptr, 0);
    }
};

TEST_F(TonaloTest, TargetSizesChooseTheirWeights) {
    const auto line = MakeLine("T", {});
    // "small" expects the same seven weights as "Large": names match by exact case, and an
    // unmatched one takes the Large table. "Very Small" shares the table of "Small".
    const struct {
        const char* size;
        int bands;
        std::vector<float> weights;
    } cases[] = {{"Small", 6, {0, 0, 0, 1, 8, 64}},   {"Medium", 6, {0, 0, 1, 3, 5, 5}},
                 {"Large", 7, {1, 5, 3, 2, 1, 0, 0}}, {"small", 7, {1, 5, 3, 2, 1, 0, 0}},
                 {"", 7, {1, 5, 3, 2, 1, 0, 0}},      {"Very Small", 6, {0, 0, 0, 1, 8, 64}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CHighLowSpectralBal t;
        FakeDescriptor d = Size(c.size);
        ProcessParameterErrorInfo info;
        EXPECT_EQ(t.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 1);
        EXPECT_EQ(t.BandCount(), c.bands);
        for (std::size_t i = 0; i < c.weights.size(); ++i) EXPECT_EQ(t.Weights()[i], c.weights[i]) << i;
    }
    const auto made = ICorvelProcess::CreateCorvelProcess("Tonalo");
    // Stops the test on a null or foreign object, because the next checks dereference it.
    ASSERT_TRUE(std::dynamic_pointer_cast<CHighLowSpectralBal>(made));
    EXPECT_EQ(made->ProcessDef().hide, "false");
    EXPECT_NE(made->GetNoDataExplain().find("250 MHz"), std::string::npos);
}

TEST_F(TonaloTest, ADoubledLineDoublesTheOutputAndZeroLinesStayZero) {
    Orlo::Testing::SyntheticLineOptions o;  // 250 MHz, 100 ns over 512 samples
    o.traces = 30;
    const auto line = MakeLine("L", o);
    auto doubled = MakeLine("D", o);
    // Doubling a float is exact short of overflow, so a mismatch further down comes from the
    // processing and not from the input.
    ForEachSample(*doubled, [](float& s) { s *= 2; });
    Orlo::GprLineData a(nullptr), b(nullptr);
    ASSERT_EQ(Run(*line, a), RESULT_WHOLE);
    ASSERT_EQ(Run(*doubled, b), RESULT_WHOLE);
    const auto x = SamplesOf(a), y = SamplesOf(b);
    ASSERT_EQ(x.size(), std::size_t(30 * 512));
    double peak = 0, change = 0;
    const auto in = SamplesOf(*line);
    for (std::size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, double(std::fabs(x[i])));
        change = std::max(change, double(std::fabs(x[i] - in[i])));
    }
    ASSERT_GT(change, 1.0);  // the line was filtered
    // The tolerance follows the largest output: a peak of 5000 allows 0.5. One relative to each
    // sample would shrink to nothing near zero crossings.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], 2 * x[i], 1e-4 * peak) << i;

    auto zero = MakeLine("Z", o);
    ForEachSample(*zero, [](float& s) { s = 0; });
    Orlo::GprLineData z(nullptr);
    ASSERT_EQ(Run(*zero, z), RESULT_WHOLE);
    for (float v : SamplesOf(z)) ASSERT_EQ(v, 0.0f);

    // The same bytes whatever the number of cores.
    Orlo::GprLineData one(nullptr);
    {
        // The limit holds while this object lives, so the run has to stay inside the block.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_EQ(Run(*line, one), RESULT_WHOLE);
    }
    const auto o1 = SamplesOf(one);
    ASSERT_EQ(o1.size(), x.size());
    // Stricter than comparing floats: 0.0f and -0.0f are equal as values but differ in their
    // bytes. The size check above keeps the read within both arrays.
    EXPECT_EQ(std::memcmp(o1.data(), x.data(), x.size() * sizeof(float)), 0);
}

TEST_F(TonaloTest, ALineTheBankCannotServeKeepsTheHalvedCopy) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 4;
    o.samples = 100;
    o.timeWindow_ns = 40;   // 0.4 ns: Nyquist 1250 MHz
    o.frequency_MHz = 500;  // the top band sits on it
    const auto line = MakeLine("N", o);
    Orlo::GprLineData dst(nullptr);
    EXPECT_EQ(Run(*line, dst, "Small"), RESULT_FAILED);
    const auto in = SamplesOf(*line), out = SamplesOf(dst);
    ASSERT_EQ(in.size(), out.size());
    // Halving a normal float changes just its exponent, so the comparison needs no tolerance.
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] / 2) << i;
}

}  // namespace
}  // namespace CorvelTest
