// The window filters against scipy's correlate1d in reflect mode with windows built in Python from the
// same three formulas; tap counts, shape texts, the identity, and lines whose timing cannot size them.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "processing/spatial/horizontal_filter.h"
#include "processing/temporal/vertical_filter.h"
#include "processing/temporal/window_filter.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Drives the horizontal and vertical window filters through their common base: a filter is
// configured with SetRunParameters, then Run fills an empty destination line. Two kinds of
// comparison are used. Against scipy or a sum written out in the test a small tolerance is
// allowed, while runs of the same filter on one core, on all cores and with narrower sums must
// agree exactly. Horizontal widths are distances to each side of a trace, whereas vertical widths
// span the whole window, so the tests convert them differently. Refused setups are followed by a
// Run that must fail.
class WindowFilterTest : public LineFixture {
protected:
    // A width text equal to defaultWidth selects the class's own default instead of being read as
    // a number, so the two should differ unless that is what a test is after.
    static FakeDescriptor Params(const std::string& width, const std::string& type,
                                 const std::string& defaultWidth) {
        FakeDescriptor d;
        d.Set("Filter Width", width, defaultWidth).Set("Type", type, "rectangular");
        return d;
    }

    /// Runs the process over the whole line; the run result and the written samples.
    static EResult RunOver(CWindowFilter& f, const Orlo::GprLineData& line, FakeDescriptor& d,
                           std::vector<float>* samples, ProcessParameterErrorInfo* info = nullptr) {
        // Takes the error details when the caller wants none, so the filter is always given a
        // place to write them.
        ProcessParameterErrorInfo own;
        if (f.SetRunParameters(line, Orlo::CExtent(line), d, false, info ? info : &own) < 0)
            return RESULT_FAILED;
        Orlo::GprLineData dst(nullptr);
        const EResult r = f.Run(dst, nullptr, nullptr, 0);
        // On failure the caller's vector keeps its earlier contents, so the returned result has to
        // be checked first.
        if (samples && r > 0) *samples = SamplesOf(dst);
        return r;
    }
};

// The count is the smallest odd number above the size of the span, cut to the largest odd number
// within the limit. A span of 2.5 gives 3, and exactly 1 also gives 3 because the count must
// exceed it. A span of 100 with limit 40 gives 39, and a limit of 0 gives no taps.
TEST(WindowFilterTaps, CountsFollowTheWidthAndStopAtTheLine) {
    // The spans 1e300 and NAN fit no integer type, so the limit has to be applied before any
    // conversion. Both end at the largest odd count: 41 of 41, and 39 of 40. The sign is ignored,
    // so -2 counts as 2.
    struct Case {
        unsigned long long limit;
        double span;
        unsigned long long taps;
    } cases[] = {{40, 0, 1},     {40, 0.99, 1}, {40, 1, 3},    {40, 2, 3},      {40, 2.5, 3},
                 {40, 20.5, 21}, {40, -2, 3},   {40, 100, 39}, {41, 1e300, 41}, {40, NAN, 39},
                 {0, 5, 0},      {1, 5, 1},     {2, 5, 1},     {40, 38.2, 39}};
    for (const auto& c : cases)
        EXPECT_EQ(CWindowFilter::TapCount(c.limit, c.span), c.taps) << c.limit << " " << c.span;
}

TEST_F(WindowFilterTest, BothDirectionsEqualScipyForEveryShapeAndWidth) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 37;
    o.samples = 90;
    const auto line = MakeLine("WIN", o);
    const auto p = line->GprProcessingParam();
    // Length in nanoseconds that a vertical width of 1 stands for: one and a half periods of the
    // frequency, for example 6 ns at 250 MHz.
    const double pulse = 1500.0 / p.Freq_MHz;
    const std::vector<float> input = SamplesOf(*line);
    const char* shapes[] = {"rectangular", "TRIANGULAR", "Blackman-Nuttall"};
    for (int axis : {0, 1}) {
        const long long n = axis == 0 ? o.traces : o.samples;
        // Longest window in each direction. Across 37 traces it is 73 taps, reaching 36 to each
        // side, so even from an edge trace it covers the whole line with a single reflection.
        // Along 90 samples it is the largest odd number that fits, 89.
        const long long whole = axis == 0 ? 2 * n - 1 : (n % 2 ? n : n - 1);
        std::vector<std::pair<std::string, long long>> runs;  // width text, half length
        for (long long taps : {1LL, 3LL, 21LL, whole}) {
            // A span of taps - 0.5 positions gives exactly `taps`.
            const double span = double(taps) - 0.5;
            // Inverts the filters' own conversion. For 21 taps the span is 20.5 positions; across
            // traces at 0.05 m that is 20.5 * 0.05 / 2 = 0.5125 m to each side, while along time
            // the span is not halved. Staying half a position from a whole number keeps rounding
            // from changing the count.
            const double width = axis == 0 ? span * p.StepSize_m / 2 : span * p.SampleDeltaT_ns / pulse;
            std::ostringstream text;
            // Seventeen digits let the text read back as the same double.
            text.precision(17);
            // The longest window is asked for with a width far beyond the line, which exercises
            // the cut rather than an exact fit.
            text << (taps == whole ? 1e4 : width);
            runs.emplace_back(text.str(), (taps - 1) / 2);
        }
        std::ostringstream params;
        params << "{\"axis\": " << (axis == 0 ? 0 : 1) << ", \"cases\": [";
        bool first = true;
        for (const auto& r : runs)
            for (const char* s : shapes) {
                // The script gets the shape in lower case while the filter gets the mixed-case
                // text, so the filter has to ignore case to match.
                std::string lower = s;
                for (char& c : lower) c = char(std::tolower(c));
                params << (first ? "" : ", ") << "[" << r.second << ", \"" << lower << "\"]";
                first = false;
            }
        params << "]}";
        // One script run covers every width and shape for this direction, with the results laid
        // end to end in the order the cases were written.
        const auto expected =
            Numpy(scratch_.path(), "corvel4_window", input, o.traces, o.samples, params.str());
        const std::size_t size = input.size();
        ASSERT_EQ(expected.size(), runs.size() * 3 * size);
        // Counts the blocks of the stacked reference. The loops below must keep the order of the
        // loops that built the parameters, or each result would be held against the wrong case.
        std::size_t k = 0;
        for (const auto& r : runs)
            for (const char* s : shapes) {
                SCOPED_TRACE(::testing::Message() << "axis " << axis << " width " << r.first << " " << s);
                // On one core, on all, and on all with the sums two lanes to a register.
                std::vector<float> results[3];
                // The run number is also the index into results: 1 is one core, 0 all cores, 2 all
                // cores without the wide sums.
                for (int run : {1, 0, 2}) {
                    // Declared inside the loop so that the one-core limit is released before the
                    // next run starts.
                    std::unique_ptr<tbb::global_control> limit;
                    if (run == 1)
                        limit = std::make_unique<tbb::global_control>(
                            tbb::global_control::max_allowed_parallelism, 1);
                    std::unique_ptr<CWindowFilter> f;
                    if (axis == 0)
                        f = std::make_unique<CHorizontalFilter>();
                    else
                        f = std::make_unique<CVerticalFilter>();
                    f->AllowWideSums(run != 2);
                    auto d = Params(r.first, s, axis == 0 ? "1.0" : "0.20");
                    ASSERT_EQ(RunOver(*f, *line, d, &results[run]), RESULT_WHOLE);
                    EXPECT_EQ(f->Filter().Size(), 2 * r.second + 1);
                }
                // No tolerance here: thread count and register width must not change a single
                // value.
                EXPECT_EQ(results[0], results[1]);
                EXPECT_EQ(results[0], results[2]);
                ASSERT_EQ(results[0].size(), size);
                for (std::size_t i = 0; i < size; ++i) {
                    const double e = expected[k * size + i];
                    // The tolerance is absolute up to magnitude 1 and relative above it, so a
                    // reference of 100 allows 0.002.
                    ASSERT_NEAR(results[0][i], e, 2e-5 * std::max(1.0, std::fabs(e))) << i;
                }
                // A single tap has weight 1 after normalising, so the output must equal the input
                // exactly.
                if (r.second == 0) {
                    EXPECT_EQ(results[0], input);
                }
                ++k;
            }
    }
}

TEST_F(WindowFilterTest, ShapeTextsAndDefaults) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 20;
    o.samples = 32;
    const auto line = MakeLine("SHAPE", o);

    CHorizontalFilter h;
    auto d = Params("2.5", "square", "1.0");
    ProcessParameterErrorInfo info;
    // The width is valid, so the type alone causes the refusal. The message names the process and
    // quotes the text unchanged, which the vertical filter below confirms with a capital letter.
    EXPECT_EQ(h.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), -2);
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_EQ(info.Description(), "Horizontal: Unknown filter type square");
    EXPECT_EQ(info.Parameter(), "Type");
    Orlo::GprLineData dst(nullptr);
    // A refused setup leaves nothing to run with, so Run must report failure rather than fall back
    // on some default.
    EXPECT_EQ(h.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);

    CVerticalFilter v;
    d = Params("0.3", "Square", "0.20");
    EXPECT_EQ(v.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), -2);
    EXPECT_EQ(info.Description(), "Vertical: Unknown filter type Square");

    const struct {
        const char* text;
        CFilterFIR::EType type;
    } texts[] = {{"TRIANGULAR", CFilterFIR::TRIANGULAR},
                 {"blackman-nuttall", CFilterFIR::BLACKMAN_NUTTALL},
                 {"Rectangular", CFilterFIR::RECTANGULAR},
                 {"RECTANGULAR", CFilterFIR::RECTANGULAR}};
    for (const auto& t : texts) {
        CHorizontalFilter f;
        d = Params("0.7", t.text, "1.0");
        EXPECT_EQ(f.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 2) << t.text;
        EXPECT_EQ(f.Type(), t.type) << t.text;
        // The text differs from the default, so this is the number as read, not the class's own
        // value.
        EXPECT_EQ(f.Width(), 0.7);
    }
    // The default text (any letter case) takes the class's own default.
    CHorizontalFilter f;
    d = Params("1.0", "RECTANGULAR", "1.0");
    d.Set("Type", "RECTANGULAR", "rectangular");
    EXPECT_EQ(f.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), 2);
    EXPECT_EQ(f.Width(), 1.0);
    // 1 m each side at 0.05 m: 41 taps.
    Orlo::GprLineData out(nullptr);
    ASSERT_EQ(f.Run(out, nullptr, nullptr, 0), RESULT_WHOLE);
    EXPECT_EQ(f.Filter().Size(), 39u);  // the line has 20 traces: 2N - 1
}

TEST_F(WindowFilterTest, ASubExtentReflectsAtItsOwnEdges) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 30;
    o.samples = 40;
    const auto line = MakeLine("SUB", o);
    CHorizontalFilter f;
    auto d = Params("0.1", "rectangular", "1.0");  // 0.1 m each side at 0.05 m: 5 taps
    ProcessParameterErrorInfo info;
    // Traces 5 to 14 and samples 3 to 20. Traces 3, 4, 15 and 16 exist in the line and are within
    // reach of the five taps, but must not be read.
    ASSERT_GE(f.SetRunParameters(*line, Orlo::CExtent(5, 14, 3, 20), d, false, &info), 0);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(f.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    ASSERT_EQ(f.Filter().Size(), 5u);
    const auto in = line->data();
    const auto out = dst.data();
    // Mirrors about the outer side of the edge trace, so the edge itself is repeated: 4 reads 5, 3
    // reads 6, 15 reads 14 and 16 reads 13. Reach is two traces, so one reflection is enough.
    auto at = [&](long long t, long long s) {
        if (t < 5) t = 5 + (5 - t) - 1;
        if (t > 14) t = 14 - (t - 14) + 1;
        return double((*in)[t][s]);
    };
    // The output is addressed with the source line's own indices, not from zero.
    for (long long t = 5; t <= 14; ++t)
        for (long long s = 3; s <= 20; ++s) {
            double sum = 0;
            for (long long k = -2; k <= 2; ++k) sum += at(t + k, s);
            EXPECT_NEAR((*out)[t][s], sum / 5, 1e-4 * std::max(1.0, std::fabs(sum))) << t << " " << s;
        }
}

TEST_F(WindowFilterTest, ABlackmanNuttallWindowOverManyTracesOfASubExtentEqualsItsWeightedSum) {
    // Enough traces that the first window's sums are taken in several stretches of rows, and columns that
    // neither start nor end on a register.
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 300;
    o.samples = 40;
    const auto line = MakeLine("LONG", o);
    // That is 280 traces by 35 samples, so the longest window below has 2 * 280 - 1 = 559 taps.
    const long long t0 = 10, t1 = 289, s0 = 3, s1 = 37, n = t1 - t0 + 1;
    const auto in = line->data();
    for (const char* width : {"5", "10000"}) {  // 201 taps at 0.05 m, and the whole sub-extent: 2n - 1
        SCOPED_TRACE(width);
        std::vector<float> results[3];
        long long taps = 0;
        // The same three variants under the same indices as in the scipy test: one core, all
        // cores, all cores without wide sums.
        for (int run : {1, 0, 2}) {
            std::unique_ptr<tbb::global_control> limit;
            if (run == 1)
                limit =
                    std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
            CHorizontalFilter f;
            f.AllowWideSums(run != 2);
            auto d = Params(width, "Blackman-Nuttall", "1.0");
            ProcessParameterErrorInfo info;
            ASSERT_GE(f.SetRunParameters(*line, Orlo::CExtent(t0, t1, s0, s1), d, false, &info), 0);
            Orlo::GprLineData dst(nullptr);
            ASSERT_EQ(f.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
            taps = static_cast<long long>(f.Filter().Size());
            const auto out = dst.data();
            // Gathered trace by trace with samples innermost, the order in which k walks through
            // the results further down.
            for (long long t = t0; t <= t1; ++t)
                for (long long s = s0; s <= s1; ++s) results[run].push_back((*out)[t][s]);
        }
        EXPECT_EQ(taps, std::string(width) == "5" ? 201 : 2 * n - 1);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[0], results[2]);
        // w(i) = a0 - a1 cos(ti) + a2 cos(2ti) - a3 cos(3ti), t = 2 pi / (taps - 1), over reflected traces.
        const long long h = (taps - 1) / 2;
        std::vector<double> w(static_cast<std::size_t>(taps));
        double total = 0;
        for (long long i = 0; i < taps; ++i) {
            // Dividing by taps - 1 makes the first and last weights equal, about 0.00036 each,
            // with the middle one at 1.
            const double a = 2 * M_PI * double(i) / double(taps - 1);
            w[i] = 0.3635819 - 0.4891775 * std::cos(a) + 0.1365995 * std::cos(2 * a) -
                   0.0106411 * std::cos(3 * a);
            total += w[i];
        }
        // Positions count from the sub-extent's first trace: -1 reads 0 and 280 reads 279. With
        // 559 taps they run from -279 to 558, which map to 278 and 1, so a single reflection
        // always lands inside.
        auto reflect = [&](long long q) { return q < 0 ? -q - 1 : q >= n ? 2 * n - 1 - q : q; };
        std::size_t k = 0;
        for (long long p = 0; p < n; ++p)
            for (long long s = s0; s <= s1; ++s, ++k) {
                double sum = 0;
                for (long long i = 0; i < taps; ++i) sum += w[i] * (*in)[t0 + reflect(p + i - h)][s];
                // The filter's weights sum to 1 while those built here do not, so the total is
                // divided out.
                sum /= total;
                ASSERT_NEAR(results[0][k], sum, 2e-5 * std::max(1.0, std::fabs(sum))) << p << " " << s;
            }
    }
}

// Every shape in both directions, narrow and over the whole sub-extent, on a line long enough that the
// first window's sums come in several stretches and with columns that do not start on a register. Every
// register width gives the same bytes here, and so must every build: ORLO_WINDOW_BYTES_OUT=FILE writes
// them, and ORLO_WINDOW_BYTES_EXPECT=FILE compares them with those another build wrote (one configured
// with ORLO_PORTABLE_SIMD against one with the wide paths, or an unoptimised one against an optimised
// one). scripts/test compares both its -O0 build and its ORLO_PORTABLE_SIMD build with its optimised one.
TEST_F(WindowFilterTest, EveryPathAndBuildGivesTheSameBytes) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 300;
    o.samples = 40;
    const auto line = MakeLine("BYTES", o);
    const Orlo::CExtent extent(10, 289, 3, 37);
    // Collects all results in loop order: direction, shape, width. A file written earlier matches
    // only while that order, the line's options and the extent stay the same.
    std::string bytes;
    for (int axis : {0, 1})
        for (const char* shape : {"rectangular", "triangular", "Blackman-Nuttall"})
            for (const char* width : {"0.3", "10000"}) {
                SCOPED_TRACE(::testing::Message() << "axis " << axis << " " << shape << " " << width);
                std::vector<float> results[2];
                // Indexes results by whether wide sums are allowed; the two must agree before
                // either is added to the bytes.
                for (int wide : {1, 0}) {
                    std::unique_ptr<CWindowFilter> f;
                    if (axis == 0)
                        f = std::make_unique<CHorizontalFilter>();
                    else
                        f = std::make_unique<CVerticalFilter>();
                    f->AllowWideSums(wide == 1);
                    auto d = Params(width, shape, "1.0");
                    ProcessParameterErrorInfo info;
                    ASSERT_GE(f->SetRunParameters(*line, extent, d, false, &info), 0);
                    Orlo::GprLineData dst(nullptr);
                    ASSERT_EQ(f->Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
                    results[wide] = SamplesOf(dst);
                }
                ASSERT_EQ(results[1], results[0]);
                // Raw floats in the machine's byte order, so files can be compared only between
                // builds for the same byte order.
                bytes.append(reinterpret_cast<const char*>(results[1].data()),
                             results[1].size() * sizeof(float));
            }
    if (const char* out = std::getenv("ORLO_WINDOW_BYTES_OUT")) {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        // Writes are buffered, so flushing here brings out a full disk or similar error that the
        // destructor would swallow.
        ASSERT_TRUE(file.flush()) << out;
    }
    if (const char* expect = std::getenv("ORLO_WINDOW_BYTES_EXPECT")) {
        std::ifstream file(expect, std::ios::binary);
        ASSERT_TRUE(file) << expect;
        // Stream buffer iterators read every byte, including those that look like white space. The
        // extra parentheses keep the line from being parsed as a function declaration.
        const std::string other((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Must come before the comparison, because this form of mismatch assumes the second range
        // is at least as long as the first.
        ASSERT_EQ(other.size(), bytes.size());
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), other.begin());
        EXPECT_TRUE(differ.first == bytes.end())
            << "the other build differs from byte " << (differ.first - bytes.begin());
    }
}

TEST_F(WindowFilterTest, LinesWithoutTimingOrStepAreRefused) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 10;
    o.samples = 16;
    // One missing value for each direction: the horizontal filter needs the step to size its
    // window, the vertical one the frequency.
    o.stepSize = 0;
    o.frequency_MHz = 0;
    const auto line = MakeLine("FLAT", o);
    for (int axis : {0, 1}) {
        std::unique_ptr<CWindowFilter> f;
        if (axis == 0)
            f = std::make_unique<CHorizontalFilter>();
        else
            f = std::make_unique<CVerticalFilter>();
        // The default text can never equal the width, so the filter has to take 0.5 as a number
        // and meet the unusable line data.
        auto d = Params("0.5", "rectangular", "x");
        ProcessParameterErrorInfo info;
        EXPECT_EQ(f->SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info),
                  ICorvelProcess::BAD_SOURCE_DATA)
            << axis;
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(f->Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
    }
}

// The cast gives null both for a name that creates nothing and for one bound to another class, so
// each line checks the name and the type together.
TEST(WindowFilterCatalogue, BothAreRegisteredWithTheirRows) {
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CHorizontalFilter>(ICorvelProcess::CreateCorvelProcess("Horizontal")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CVerticalFilter>(ICorvelProcess::CreateCorvelProcess("Vertical")));
    EXPECT_EQ(CHorizontalFilter::_processDef.category, "Filters - Spatial");
    EXPECT_EQ(CVerticalFilter::_processDef.category, "Filters - Time");
    // The same default text that the scipy test passes for vertical widths.
    EXPECT_EQ(CVerticalFilter::_paramsDef[0].default_value, "0.20");
    EXPECT_EQ(CHorizontalFilter::_paramsDef[1].name, "Type");
}

}  // namespace
}  // namespace CorvelTest
