// Average Trace, Background Average Subtraction and Background Subtraction: their examples, extents that
// are part of the line, numpy's mean, the horizontal window they complement; and the bytes of every time
// and background filter on one core against all cores.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstring>

#include "processing/spatial/background_subtraction.h"
#include "processing/tests/filter_run_p.h"

namespace CorvelTest {
namespace {

// Runs the averaging and background filters by name over small synthetic lines and compares the
// samples they write with hand-worked values, numpy results or the output of the horizontal
// filter. Many comparisons demand exact equality after one conversion to float, so they fix where
// a process rounds as well as what it computes. Descriptors carry the parameter texts into each
// run, and the run hands back the setup result, the error info, the process object and the output
// line. The last test repeats runs under a thread limit and also checks that the shared input line
// is left unchanged.
class BackgroundTest : public LineFixture {
protected:
    // The last argument of each Set is the default text, the one before it the text in use.
    static FakeDescriptor Window(const std::string& width, const std::string& type) {
        return FakeDescriptor().Set("Filter Width", width, "1.0").Set("Type", type, "rectangular");
    }
};

TEST_F(BackgroundTest, AverageTraceIsTheMeanOfTheWholeLine) {
    auto line = MakeLine("AVG", Line250(3, 20));
    // Sample 5 holds 1, 2 and 6 over the three traces, so its mean is 9 / 3 = 3. Elsewhere the
    // trace term averages (0 + 0.25 + 0.5) / 3 = 0.25. These values are exact in float, which is
    // why plain equality works below.
    Fill(*line, [](long long t, long long s) {
        return s == 5 ? (t == 0 ? 1 : t == 1 ? 2 : 6) : 0.25 * t + s;
    });
    for (bool part : {false, true}) {
        SCOPED_TRACE(part ? "a requested extent of one trace" : "the whole line");
        // Only trace 1, samples 2 to 10. The expectations are the same for both passes: the
        // process must widen this request to all three traces and all 20 samples.
        const Orlo::CExtent one(1, 1, 2, 10);
        auto r = RunByName("Average Trace", FakeDescriptor(), *line, part ? &one : nullptr);
        ASSERT_EQ(r.result, RESULT_WHOLE);
        EXPECT_EQ(r.dst->TraceIdxBegin(), 0);
        EXPECT_EQ(r.dst->TraceCount(), 1);
        EXPECT_EQ(r.dst->SampleIdxBegin(), 0);
        EXPECT_EQ(r.dst->SampleCount(), 20);
        EXPECT_EQ(r.dst->GprProcessingParam().LastTraceIdx, 0);
        const auto out = r.dst->data();
        EXPECT_EQ((*out)[0][5], 3.0f);
        for (long long s = 0; s < 20; ++s) {
            if (s != 5) {
                EXPECT_EQ((*out)[0][s], float(0.25 + s)) << s;
            }
        }
    }
    const auto big = MakeLine("AVGN", Line250(57, 128));
    auto r = RunByName("Average Trace", FakeDescriptor(), *big);
    const auto want = Numpy(scratch_.path(), "corvel4_average_trace", SamplesOf(*big), 57, 128, "{}");
    const auto got = SamplesOf(*r.dst);
    ASSERT_EQ(got.size(), want.size());
    // The reference arrives in double and is rounded once to float. An average accumulated in
    // float would drift in the last bits and fail here.
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], float(want[k])) << k;
}

TEST_F(BackgroundTest, BackgroundAverageSubtractionUsesTheExtentsTraces) {
    auto flat = MakeLine("BAS", Line250(6, 30));
    // The value depends on the sample only, so every trace equals the mean trace and the
    // difference has to be exactly zero.
    Fill(*flat, [](long long, long long s) { return std::sin(0.4 * s) * 12; });
    auto zeros = RunByName("Background Average Subtraction", FakeDescriptor(), *flat);
    ASSERT_EQ(zeros.result, RESULT_WHOLE);
    for (float v : SamplesOf(*zeros.dst)) EXPECT_EQ(v, 0.0f);

    const auto line = MakeLine("BASN", Line250(40, 100));
    auto whole = RunByName("Background Average Subtraction", FakeDescriptor(), *line);
    const auto want = Numpy(scratch_.path(), "corvel4_background_average", SamplesOf(*line), 40, 100, "{}");
    const auto got = SamplesOf(*whole.dst);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], float(want[k])) << k;

    // Traces 10 .. 14, samples 3 .. 50: their own mean, nothing else read.
    const Orlo::CExtent part(10, 14, 3, 50);
    auto r = RunByName("Background Average Subtraction", FakeDescriptor(), *line, &part);
    // Any successful result is accepted here, since the request covers only part of the line.
    ASSERT_GT(r.result, RESULT_FAILED);
    const auto in = line->data();
    const auto out = r.dst->data();
    for (long long s = 3; s <= 50; ++s) {
        double sum = 0;
        for (long long t = 10; t <= 14; ++t) sum += (*in)[t][s];
        // The mean is rounded to float before the subtraction, and the difference, taken in
        // double, is rounded again. Keeping the mean in double could change the last bit and break
        // the equality below.
        const float mean = float(sum / 5);
        for (long long t = 10; t <= 14; ++t) ASSERT_EQ((*out)[t][s], float(double((*in)[t][s]) - mean));
    }
}

TEST_F(BackgroundTest, BackgroundSubtractionIsTheLineLessTheHorizontalFilter) {
    const auto line = MakeLine("BGS", Line250(50, 64));
    const auto in = SamplesOf(*line);
    for (const char* type : {"rectangular", "TRIANGULAR", "Blackman-Nuttall"}) {
        // From a window of three traces up to a width far beyond the line, where the window length
        // is cut to what the line allows.
        for (const char* width : {"0.06", "0.5", "100"}) {
            SCOPED_TRACE(::testing::Message() << type << " " << width);
            auto sub = RunByName("Background Subtraction", Window(width, type), *line);
            auto avg = RunByName("Horizontal", Window(width, type), *line);
            ASSERT_EQ(sub.result, RESULT_WHOLE) << sub.info.Description();
            ASSERT_EQ(avg.result, RESULT_WHOLE);
            const auto a = SamplesOf(*avg.dst);
            const auto got = SamplesOf(*sub.dst);
            // The average comes from the horizontal filter's float output, so the subtraction has
            // to work from an average already rounded to float.
            for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], float(double(in[k]) - a[k])) << k;
            const auto* f = dynamic_cast<CBackgroundSubtraction*>(sub.process.get());
            ASSERT_TRUE(f);
            // Equal lengths show that both processes turn the same width text into the same number
            // of taps, including where the width is cut.
            EXPECT_EQ(f->Filter().Size(),
                      dynamic_cast<CHorizontalFilter*>(avg.process.get())->Filter().Size());
        }
    }
    // Half width 1: coefficients -1/3, 2/3, -1/3; a line constant across traces gives zeros, edges
    // included.
    auto flat = MakeLine("BGSF", Line250(9, 16));
    Fill(*flat, [](long long, long long s) { return 3.5 * s - 7; });
    auto r = RunByName("Background Subtraction", Window("0.06", "rectangular"), *flat);
    ASSERT_EQ(r.result, RESULT_WHOLE);
    // The reference points into the process object, which r keeps alive. The three values are a
    // centre tap of 1 less an even average of 1/3 each, so they sum to zero.
    const auto& c = dynamic_cast<CBackgroundSubtraction*>(r.process.get())->Filter().Coefficients();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], -1.0 / 3, 1e-15);
    EXPECT_NEAR(c[1], 2.0 / 3, 1e-15);
    EXPECT_NEAR(c[2], -1.0 / 3, 1e-15);
    for (float v : SamplesOf(*r.dst)) EXPECT_EQ(v, 0.0f);
    // One trace against its neighbours: x - (left + x + right) / 3.
    auto spike = MakeLine("BGSS", Line250(5, 4));
    // Trace 2 gives 9 - 9 / 3 = 6 and trace 1 gives 0 - 9 / 3 = -3. Trace 0 sees itself mirrored
    // at the edge and trace 1, all zero, so the spike two traces away must not reach it.
    Fill(*spike, [](long long t, long long) { return t == 2 ? 9.0 : 0.0; });
    auto s = RunByName("Background Subtraction", Window("0.06", "rectangular"), *spike);
    EXPECT_FLOAT_EQ((*s.dst->data())[2][1], 6.0f);
    EXPECT_FLOAT_EQ((*s.dst->data())[1][1], -3.0f);
    EXPECT_FLOAT_EQ((*s.dst->data())[0][1], 0.0f);
}

TEST_F(BackgroundTest, BackgroundSubtractionTypeNames) {
    const auto line = MakeLine("BGT", Line250(5, 8));
    // The width is valid, so the refusal can only come from the type, and the message must repeat
    // the text as it was given.
    auto square = RunByName("Background Subtraction", Window("1", "square"), *line);
    EXPECT_EQ(square.set, -2);
    EXPECT_EQ(square.info.Parameter(), "Type");
    EXPECT_EQ(square.info.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_EQ(square.info.Description(), "Background Subtraction: Unknown filter type square");
    auto o = Line250(5, 8);
    // The width is a distance, and without a step between traces it cannot be turned into a number
    // of taps.
    o.stepSize = 0;
    const auto noStep = MakeLine("BGT0", o);
    auto refused = RunByName("Background Subtraction", Window("1", "rectangular"), *noStep);
    EXPECT_EQ(refused.set, ICorvelProcess::BAD_SOURCE_DATA);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(refused.info.Description().rfind("Background Subtraction: ", 0), 0u)
        << refused.info.Description();
    auto upper = RunByName("Background Subtraction", Window("1", "TRIANGULAR"), *line);
    EXPECT_EQ(upper.set, 2);
    EXPECT_EQ(dynamic_cast<CBackgroundSubtraction*>(upper.process.get())->Type(), CFilterFIR::TRIANGULAR);
}

// Floating-point addition is not associative, so a sum whose grouping followed the thread count
// could round differently from run to run. Equal bytes show that the way work is divided does not
// reach the output.
TEST_F(BackgroundTest, EveryFilterWritesTheSameBytesOnOneCoreAsOnAll) {
    const auto line = MakeLine("ONE", Line250(300, 128));
    const std::pair<std::string, FakeDescriptor> runs[] = {
        {"Dewow", FakeDescriptor().Set("Window Width", "1.33", "1.33")},
        {"AGC", FakeDescriptor().Set("Window Width", "3", "1.5").Set("Maximum Gain", "200", "500.0")},
        {"Bandpass", FakeDescriptor()},
        {"Highpass", FakeDescriptor().Set("Cutoff Frequency", "20", "50.0")},
        {"Lowpass", FakeDescriptor().Set("Cutoff Frequency", "70", "50.0")},
        {"Average Trace", FakeDescriptor()},
        {"Background Average Subtraction", FakeDescriptor()},
        {"Background Subtraction", Window("0.7", "Blackman-Nuttall")},
        {"Migration", FakeDescriptor().Set("Velocity", "0.1", "0.10")},
        {"Deconvolution", FakeDescriptor()},
        {"Normal Moveout Correction", FakeDescriptor()},
    };
    // Taken before any run and compared after all of them, because every filter reads this same
    // line and must not write to it.
    const auto before = SamplesOf(*line);
    for (const auto& [name, d] : runs) {
        SCOPED_TRACE(name);
        std::vector<float> one, all;
        {
            // The limit lasts as long as this object, so the enclosing block has to close before
            // the second run for that one to use all cores.
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            auto r = RunByName(name, d, *line);
            ASSERT_GT(r.result, RESULT_FAILED) << r.info.Description();
            one = SamplesOf(*r.dst);
        }
        auto r = RunByName(name, d, *line);
        all = SamplesOf(*r.dst);
        ASSERT_EQ(one.size(), all.size());
        // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0 and accepts a
        // NaN only with identical bits.
        EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(SamplesOf(*line), before);
}

}  // namespace
}  // namespace CorvelTest
