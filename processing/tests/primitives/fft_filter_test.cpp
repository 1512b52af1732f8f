// The FFT length, the real FFT against numpy in the library's sign and packing, the trace buffer, the
// sliding-window filters and their application along and across traces against scipy.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <random>
#include <sstream>

#include "processing/primitives/fft.h"
#include "processing/primitives/filter_boxcar.h"
#include "processing/primitives/filter_fir.h"
#include "processing/primitives/filters.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

class FftTest : public LineFixture {};

TEST(FftLength, IsAPowerOfTwoAtLeastTwiceTheSamples) {
    // The pairs sit on both sides of each step: 256 samples fit 512 exactly, while 257 need at
    // least 514 and so go to 1024.
    const std::pair<unsigned, int> cases[] = {{1, 2},     {2, 4},      {3, 8},      {100, 256},  {255, 512},
                                              {256, 512}, {257, 1024}, {500, 1024}, {1024, 2048}};
    for (auto [n, N] : cases) EXPECT_EQ(NextFftLength(n), N) << n;
}

// The n / 2 + 1 bins of a real signal fit into n doubles because the first and last have no
// imaginary part. RealFft can therefore work in place, and numpy's result is compared element by
// element in the same packing.
TEST_F(FftTest, RealFftIsTheConjugateOfNumpysInThePackedLayout) {
    const std::size_t traces = 6, n = 256;
    // A fixed seed keeps the noise the same from run to run, so a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 100);
    std::vector<float> samples(traces * n);
    for (auto& v : samples) v = noise(random);
    const auto expected = Numpy(scratch_.path(), "corvel4_rfft_packed", samples, traces, n, "{}");
    ASSERT_EQ(expected.size(), samples.size());
    for (std::size_t t = 0; t < traces; ++t) {
        std::vector<double> data(samples.begin() + long(t * n), samples.begin() + long((t + 1) * n));
        const std::vector<double> input = data;
        // The second argument is half the number of real values, here 128 for 256 samples. Passing
        // n would make the transform run over twice the buffer.
        RealFft(data.data(), n / 2, 1);
        // Each trace has its own scale, since an absolute tolerance would mean little for noise of
        // this size and a relative one would fail on small elements.
        double largest = 0;
        for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(expected[t * n + k]));
        for (std::size_t k = 0; k < n; ++k)
            ASSERT_NEAR(data[k], expected[t * n + k], 1e-6 * largest) << t << " " << k;
        // The inverse is not normalised: forward followed by inverse multiplies the input by n /
        // 2, here 128, and the caller has to divide that out.
        RealFft(data.data(), n / 2, -1);
        for (std::size_t k = 0; k < n; ++k)
            ASSERT_NEAR(data[k], input[k] * double(n) / 2, 1e-9 * largest) << k;
    }
    // A constant: only element 0, N x a.
    std::vector<double> constant(64, 1.25);
    RealFft(constant.data(), 32, 1);
    // 64 values of 1.25 add up to 80, with no scaling on the way forward.
    EXPECT_NEAR(constant[0], 80.0, 1e-12);
    for (std::size_t k = 1; k < 64; ++k) EXPECT_NEAR(constant[k], 0.0, 1e-12) << k;
}

TEST_F(FftTest, TheTraceBufferIsCentredTaperedAndStoredBack) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 3;
    o.samples = 100;
    o.timeWindow_ns = 40;  // 0.4 ns
    o.frequency_MHz = 250;
    o.timeZeroPt = 21;  // t0 = 20; a pulse is 15 samples
    const auto line = MakeLine("FFT", o);
    Fft fft;
    fft.Setup(line.get());
    EXPECT_EQ(fft.Length(), 256);
    // The 100 samples sit in the middle of the 256: (256 - 100) / 2 = 78 is the first and 78 + 99
    // = 177 the last.
    EXPECT_EQ(fft.Start(), 78);
    EXPECT_EQ(fft.Last(), 177);
    // e = floor(20 - 3 + 0.5) = 17, limited to n / 10 = 10; tail 100 - 17 - 21 = 62, limited to 10.
    ASSERT_EQ(fft.HeadTaper().size(), 10u);
    ASSERT_EQ(fft.TailTaper().size(), 10u);
    // The weights fall off along a half cosine whose divisor is the taper length plus one, 11
    // here. The first weight, next to the trace, is thus about 0.98 and not a full 1.
    EXPECT_NEAR(fft.HeadTaper()[0], (std::cos(M_PI / 11) + 1) / 2, 1e-15);

    fft.LoadTrace(1, false);
    const double* b = fft.Buffer();
    const auto& data = *line->data();
    EXPECT_EQ(b[78], data[1][0]);
    // The padding mirrors the trace about its end sample without repeating it: 77 takes its value
    // from 79, and 178 from 176. With ten weights a side only 68..77 and 178..187 are filled,
    // which leaves element 0 at zero.
    EXPECT_EQ(b[77], fft.HeadTaper()[0] * b[79]);
    EXPECT_EQ(b[178], fft.TailTaper()[0] * b[176]);
    EXPECT_EQ(b[0], 0.0);

    // Forward, inverse and store give the trace back; a copy works on its own buffer.
    Fft copy(fft);
    fft.Forward();
    fft.Inverse();
    Orlo::GprLineData dst(nullptr);
    // A GprLineData built on nullptr has no samples yet, so it needs InitializeDestination before
    // StoreTrace can write to it.
    ASSERT_TRUE(dst.InitializeDestination(*line));
    fft.StoreTrace(dst, 1);
    for (long long s = 0; s < 100; ++s) EXPECT_NEAR((*dst.data())[1][s], data[1][s], 1e-3) << s;
    EXPECT_EQ(copy.Buffer()[78], data[1][0]);

    // Time zero at the first sample: no head taper; a short trace: no taper at all.
    o.timeZeroPt = 1;
    const auto early = MakeLine("EARLY", o);
    fft.Setup(early.get());
    EXPECT_TRUE(fft.HeadTaper().empty());
    o.samples = 9;
    o.timeWindow_ns = 3.6;
    const auto shortLine = MakeLine("SHORT", o);
    fft.Setup(shortLine.get());
    EXPECT_TRUE(fft.HeadTaper().empty());
    EXPECT_TRUE(fft.TailTaper().empty());
}

// Checks both windows value by value, as they are fed, drained and redesigned.
TEST(Filters, BoxcarAndWeightedWindows) {
    CFilterBoxcar box;
    box.Size(3);
    std::vector<float> out;
    for (float x : {1.f, 2.f, 3.f, 4.f}) out.push_back(box.Add(x));
    for (int i = 0; i < 4; ++i) out.push_back(box.RemoveOldest());
    // The boxcar divides by the number of values held, not by its size: 1, then (1 + 2) / 2, then
    // (1 + 2 + 3) / 3. Adding 4 pushes out the 1 and gives 3. Draining leaves 3.5 for 3 and 4,
    // then 4; the third removal still gives 4 and the fourth gives 0.
    EXPECT_EQ(out, (std::vector<float>{1, 1.5f, 2, 3, 3.5f, 4, 4, 0}));

    CFilterFIR fir;
    fir.Design(1, CFilterFIR::TRIANGULAR);
    EXPECT_EQ(fir.Coefficients(), (std::vector<double>{0.25, 0.5, 0.25}));
    // Add answers for the window as it stood before the new value. The third call, which completes
    // 4, 8, 4, therefore still gives 0, and the fourth gives 0.25 x 4 + 0.5 x 8 + 0.25 x 4 = 6. A
    // caller has to allow for this lag of one value.
    EXPECT_EQ(fir.Add(4), 0.0f);
    EXPECT_EQ(fir.Add(8), 0.0f);
    EXPECT_EQ(fir.Add(4), 0.0f);
    EXPECT_EQ(fir.Add(0), 6.0f);  // the window 4, 8, 4
    EXPECT_EQ(fir.HalfWidth(), 1u);
    // Design takes the half width h and makes 2h + 1 weights that add up to 1, so h = 2 gives five
    // weights of 0.2. Each call replaces the weights of the one before.
    fir.Design(2, CFilterFIR::RECTANGULAR);
    for (double c : fir.Coefficients()) EXPECT_DOUBLE_EQ(c, 0.2);
    // A type outside the enumeration falls back to the rectangular window instead of failing.
    fir.Design(2, static_cast<CFilterFIR::EType>(7));
    EXPECT_EQ(fir.Size(), 5u);
    for (double c : fir.Coefficients()) EXPECT_DOUBLE_EQ(c, 0.2);
    fir.Design(1, CFilterFIR::RECTANGULAR);
    // Complement turns the average into what the average leaves behind: the centre becomes 1 - 1/3
    // and its neighbours -1/3.
    fir.Complement();
    EXPECT_NEAR(fir.Coefficients()[0], -1.0 / 3, 1e-15);
    EXPECT_NEAR(fir.Coefficients()[1], 2.0 / 3, 1e-15);
    fir.Design(4, CFilterFIR::BLACKMAN_NUTTALL);
    double sum = 0;
    for (double c : fir.Coefficients()) sum += c;
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(fir.Coefficients()[0], fir.Coefficients()[8]);
    // A half width of 0 leaves a single weight of 1, a filter that passes values through
    // unchanged.
    fir.Design(0, CFilterFIR::TRIANGULAR);
    EXPECT_EQ(fir.Coefficients(), std::vector<double>{1.0});
}

TEST(Filters, WindowLengthIsOddAndLimitedByTheTrace) {
    // 8 / 0.4 is 20 samples, raised to 21 so that the window has a centre; 7.9 / 0.4 = 19.75 ends
    // at 21 too. The trace caps the length at the largest odd number that fits, 15 of 16. A sample
    // step of 0 also gives that cap, and an empty trace gives 0.
    EXPECT_EQ(WindowLength(1000, 8, 0.4), 21u);
    EXPECT_EQ(WindowLength(1000, 7.9, 0.4), 21u);
    EXPECT_EQ(WindowLength(16, 8, 0.4), 15u);
    EXPECT_EQ(WindowLength(0, 8, 0.4), 0u);
    EXPECT_EQ(WindowLength(1000, 8, 0), 999u);
    // Five time units at 0.4 are 12.5 samples, so this range covers traces shorter and longer than
    // the window. An odd result also rules out 0 for the shortest trace.
    for (unsigned n = 1; n < 40; ++n) {
        const unsigned w = WindowLength(n, 5, 0.4);
        EXPECT_EQ(w % 2, 1u) << n;
        EXPECT_LE(w, n % 2 ? n : n - 1) << n;
    }
}

class ApplyTest : public LineFixture {};

TEST_F(ApplyTest, ARectangularWindowOfThreeOnAShortTrace) {
    const auto source = Plain({{1, 2, 3}});
    CFilterFIR fir;
    fir.Design(1, CFilterFIR::RECTANGULAR);
    Orlo::GprLineData dst(nullptr);
    ASSERT_TRUE(dst.InitializeDestination(*source));
    ASSERT_TRUE(ApplyAlongSamples(*source, fir, dst));
    // Beyond the ends the samples are reflected with the end one repeated, unlike the Fft buffer:
    // (1 + 1 + 2) / 3 = 4 / 3 at the start and (2 + 3 + 3) / 3 = 8 / 3 at the end.
    EXPECT_FLOAT_EQ((*dst.data())[0][0], 4.0f / 3);
    EXPECT_FLOAT_EQ((*dst.data())[0][1], 2.0f);
    EXPECT_FLOAT_EQ((*dst.data())[0][2], 8.0f / 3);

    // A destination the source does not hold is refused.
    Orlo::GprLineData wider(nullptr);
    ASSERT_TRUE(wider.InitializeDestination(*source));
    // The extent now asks for a trace 1, while the source holds trace 0 only.
    wider.Extent(Orlo::CExtent(0, 1, 0, 2));
    EXPECT_FALSE(ApplyAlongSamples(*source, fir, wider));
}

TEST_F(ApplyTest, BothDirectionsMatchScipysReflectedCorrelation) {
    const std::size_t traces = 70, n = 90;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-500, 500);
    std::vector<std::vector<float>> rows(traces, std::vector<float>(n));
    std::vector<float> flat;
    // One pass fills both the rows of the source and the flat copy for scipy, trace after trace,
    // so the two hold the same values in the same order.
    for (auto& row : rows)
        for (auto& v : row) flat.push_back(v = value(random));
    // Based away from 0, as after a pad.
    const auto source = Plain(rows, -4, -11);
    // Half widths, so the longest window has 61 weights: it still fits 70 traces and 90 samples
    // but reaches beyond an edge for most positions.
    const unsigned widths[] = {1, 5, 30};
    for (int axis : {1, 0}) {
        std::vector<CFilterFIR> filters;
        std::ostringstream params;
        // 17 significant digits let a double survive the trip through text unchanged, so scipy
        // works with the very weights of the filter.
        params.precision(17);
        params << "{\"axis\": " << axis << ", \"weights\": [";
        for (unsigned h : widths) {
            filters.emplace_back().Design(h, CFilterFIR::BLACKMAN_NUTTALL);
            params << (h == widths[0] ? "[" : ", [");
            for (std::size_t i = 0; i < filters.back().Coefficients().size(); ++i)
                params << (i ? ", " : "") << filters.back().Coefficients()[i];
            params << "]";
        }
        params << "]}";
        const auto expected = Numpy(scratch_.path(), "corvel4_correlate", flat, traces, n, params.str());
        ASSERT_EQ(expected.size(), 3 * traces * n);
        for (std::size_t f = 0; f < 3; ++f) {
            SCOPED_TRACE(::testing::Message() << "h " << widths[f] << " axis " << axis);
            // Index 1 holds the run limited to one thread and index 0 the run on all cores. The
            // limit is released at the end of each pass.
            std::vector<float> results[2];
            for (int cores : {1, 0}) {
                std::unique_ptr<tbb::global_control> limit;
                if (cores)
                    limit = std::make_unique<tbb::global_control>(
                        tbb::global_control::max_allowed_parallelism, 1);
                Orlo::GprLineData dst(nullptr);
                ASSERT_TRUE(dst.InitializeDestination(*source));
                ASSERT_TRUE(axis == 1 ? ApplyAlongSamples(*source, filters[f], dst)
                                      : ApplyAlongTraces(*source, filters[f], dst));
                results[cores] = SamplesOf(dst);
            }
            EXPECT_EQ(results[0], results[1]);
            ASSERT_EQ(results[0].size(), traces * n);
            // The reference holds the results of the three filters one after another, hence the
            // offset f x traces x n.
            for (std::size_t i = 0; i < traces * n; ++i)
                ASSERT_NEAR(results[0][i], expected[f * traces * n + i], 1e-4) << i;
        }
    }
}

}  // namespace
}  // namespace CorvelTest
