// Dewow and AGC against numpy's evaluation with truncated end windows, their window lengths, the cases a
// user meets (constants, ramps, short traces, tiny and large amplitudes), extents that do not start at
// 0, and lines whose timing cannot size the window.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "processing/gains/agc.h"
#include "processing/temporal/dewow.h"
#include "processing/tests/filter_run_p.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

class TimeFilterTest : public LineFixture {
protected:
    static FakeDescriptor Dewow(const std::string& width = "1.33") {
        return FakeDescriptor().Set("Window Width", width, "1.33");
    }
    static FakeDescriptor Agc(const std::string& width = "1.5", const std::string& max = "500.0") {
        return FakeDescriptor().Set("Window Width", width, "1.5").Set("Maximum Gain", max, "500.0");
    }
    static std::string H(long long h, const std::string& more = "") {
        return "{\"h\": " + std::to_string(h) + more + "}";
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<double>& want, double tol) {
        ASSERT_EQ(got.size(), want.size());
        std::size_t worst = 0;
        double err = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const double e = std::fabs(got[i] - want[i]);
            if (!(e <= err)) {
                err = e;
                worst = i;
            }
        }
        EXPECT_LE(err, tol) << "at " << worst << ": " << got[worst] << " against " << want[worst];
    }
};

TEST_F(TimeFilterTest, DewowAndAgcEqualTheScriptWithTruncatedEndWindows) {
    const auto line = MakeLine("DW", Line250(40, 256));
    const auto in = SamplesOf(*line);
    // Dewow at its default: 1.33 x 6 ns = 7.98 ns, 20.95 samples: 21 taps, h = 10.
    auto dewow = RunByName("Dewow", Dewow(), *line);
    ASSERT_EQ(dewow.result, RESULT_WHOLE) << dewow.info.Description();
    EXPECT_EQ(std::dynamic_pointer_cast<CDewow>(dewow.process)->Filter().Size(), 21u);
    ExpectNear(SamplesOf(*dewow.dst), Numpy(scratch_.path(), "corvel4_dewow", in, 40, 256, H(10)), 1e-4);
    auto wide = RunByName("Dewow", Dewow("7.5"), *line);  // 45 ns: 113 taps
    EXPECT_EQ(std::dynamic_pointer_cast<CDewow>(wide.process)->Filter().Size(), 113u);
    ExpectNear(SamplesOf(*wide.dst), Numpy(scratch_.path(), "corvel4_dewow", in, 40, 256, H(56)), 1e-4);

    // AGC at 1.5 pulse widths: 9 ns, 23 taps, H = 11; and a wider window with a low cap.
    auto agc = RunByName("AGC", Agc(), *line);
    ASSERT_EQ(agc.result, RESULT_WHOLE) << agc.info.Description();
    EXPECT_EQ(std::dynamic_pointer_cast<CAgc>(agc.process)->Filter().Size(), 23u);
    ExpectNear(SamplesOf(*agc.dst), Numpy(scratch_.path(), "corvel4_agc", in, 40, 256, H(11)), 1e-4);
    auto capped = RunByName("AGC", Agc("4", "20"), *line);  // 24 ns: 61 taps
    EXPECT_EQ(std::dynamic_pointer_cast<CAgc>(capped.process)->Filter().Size(), 61u);
    ExpectNear(SamplesOf(*capped.dst),
               Numpy(scratch_.path(), "corvel4_agc", in, 40, 256, H(30, ", \"max\": 20")), 1e-4);
}

TEST_F(TimeFilterTest, DewowCasesOfItsTable) {
    auto line = MakeLine("DWT", Line250(4, 64));
    ASSERT_FALSE(line->IsDewowed());
    // Trace 0 constant, trace 1 a ramp, trace 2 a constant plus a slow drift, trace 3 zeros.
    Fill(*line, [](long long t, long long s) {
        return t == 0 ? 7.25 : t == 1 ? 0.5 * double(s) : t == 2 ? 3.0 : 0.0;
    });
    auto r = RunByName("Dewow", Dewow(), *line);
    ASSERT_EQ(r.result, RESULT_WHOLE);
    const auto out = r.dst->data();
    for (long long s = 0; s < 64; ++s) {
        EXPECT_NEAR((*out)[0][s], 0.0f, 1e-6) << s;  // ends included
        if (s >= 10 && s < 54)
            EXPECT_NEAR((*out)[1][s], 0.0f, 1e-5) << s;
        else
            EXPECT_GT(std::fabs((*out)[1][s]), 0.1f) << s;  // the truncated windows are off centre
        EXPECT_EQ((*out)[3][s], 0.0f);
    }
    // First sample of the ramp: mean of samples 0 .. 10 is 2.5, so 0 - 2.5.
    EXPECT_NEAR((*out)[1][0], -2.5f, 1e-6);
    // Last: mean of 53 .. 63 is 29, so 31.5 - 29.
    EXPECT_NEAR((*out)[1][63], 2.5f, 1e-5);
    EXPECT_TRUE(r.dst->IsDewowed());
    EXPECT_FALSE(line->IsDewowed());  // the source's header is its own

    // A trace shorter than the window: the window is the largest odd count that fits.
    auto shortLine = MakeLine("DWS", Line250(2, 10));
    Fill(*shortLine, [](long long, long long s) { return double(s); });
    auto s = RunByName("Dewow", Dewow(), *shortLine);
    ASSERT_EQ(s.result, RESULT_WHOLE);
    EXPECT_EQ(std::dynamic_pointer_cast<CDewow>(s.process)->Filter().Size(), 9u);
    ExpectNear(SamplesOf(*s.dst), Numpy(scratch_.path(), "corvel4_dewow", SamplesOf(*shortLine), 2, 10, H(4)),
               1e-5);
}

TEST_F(TimeFilterTest, AgcCasesOfItsTable) {
    auto line = MakeLine("AGT", Line250(4, 64));
    Fill(*line, [](long long t, long long s) {
        const double sign = s % 3 == 0 ? -1 : 1;
        return t == 0 ? 100 * sign : t == 1 ? 0.0 : t == 2 ? 0.01 * sign : 1e-3 * double(s + 1);
    });
    auto r = RunByName("AGC", Agc(), *line);
    ASSERT_EQ(r.result, RESULT_WHOLE);
    const auto out = r.dst->data();
    for (long long s = 0; s < 64; ++s) {
        const float sign = s % 3 == 0 ? -1.0f : 1.0f;
        EXPECT_EQ((*out)[0][s], 50 * sign) << s;         // gain 0.5
        EXPECT_EQ((*out)[1][s], 0.0f) << s;              // maximum gain times 0
        EXPECT_NEAR((*out)[2][s], 5 * sign, 1e-6) << s;  // 0.01 < 50 / 500: the cap
    }
    // A window longer than the trace: L is the odd part of the count, and the first output uses the mean
    // of the first H + 1 samples.
    auto longer = RunByName("AGC", Agc("100", "1000000"), *line);
    ASSERT_EQ(longer.result, RESULT_WHOLE);
    EXPECT_EQ(std::dynamic_pointer_cast<CAgc>(longer.process)->Filter().Size(), 63u);
    const double mean = 1e-3 * 16.5;  // samples 0 .. 31 hold 1e-3 x (1 .. 32)
    EXPECT_NEAR((*longer.dst->data())[3][0], 1e-3 * 50 / mean, 1e-5);
}

TEST_F(TimeFilterTest, ExtentsThatDoNotStartAtZero) {
    const auto line = MakeLine("EXT", Line250(30, 200));
    const Orlo::CExtent part(5, 17, 20, 149);
    const auto block = [&] {
        std::vector<float> v;
        const auto data = line->data();
        for (long long t = 5; t <= 17; ++t)
            for (long long s = 20; s <= 149; ++s) v.push_back((*data)[t][s]);
        return v;
    }();
    auto dewow = RunByName("Dewow", Dewow(), *line, &part);
    ASSERT_GT(dewow.result, RESULT_FAILED);
    EXPECT_EQ(dewow.dst->TraceIdxBegin(), 5);
    EXPECT_EQ(dewow.dst->SampleIdxBegin(), 20);
    ExpectNear(SamplesOf(*dewow.dst), Numpy(scratch_.path(), "corvel4_dewow", block, 13, 130, H(10)), 1e-4);
    auto agc = RunByName("AGC", Agc(), *line, &part);
    ASSERT_GT(agc.result, RESULT_FAILED);
    ExpectNear(SamplesOf(*agc.dst), Numpy(scratch_.path(), "corvel4_agc", block, 13, 130, H(11)), 1e-4);

    // Negative first indices, as a pad before the first trace and sample leaves them.
    auto moved = MakeLine("NEG", Line250(12, 80));
    ASSERT_TRUE(moved->Extent(Orlo::CExtent(-4, 7, -9, 70)));
    Fill(*moved, [](long long t, long long s) { return std::sin(0.3 * double(s)) * (t + 5) + 0.02 * s; });
    const auto samples = SamplesOf(*moved);
    auto negative = RunByName("Dewow", Dewow(), *moved);
    ASSERT_EQ(negative.result, RESULT_WHOLE) << negative.info.Description();
    EXPECT_EQ(negative.dst->TraceIdxBegin(), -4);
    EXPECT_EQ(negative.dst->SampleIdxBegin(), -9);
    ExpectNear(SamplesOf(*negative.dst), Numpy(scratch_.path(), "corvel4_dewow", samples, 12, 80, H(10)),
               1e-4);
    auto negativeAgc = RunByName("AGC", Agc(), *moved);
    ASSERT_EQ(negativeAgc.result, RESULT_WHOLE);
    ExpectNear(SamplesOf(*negativeAgc.dst), Numpy(scratch_.path(), "corvel4_agc", samples, 12, 80, H(11)),
               1e-4);
}

TEST_F(TimeFilterTest, LinesWithoutUsableTimingAreRefused) {
    for (const char* name : {"Dewow", "AGC", "Bandpass"}) {
        SCOPED_TRACE(name);
        auto o = Line250(3, 32);
        o.frequency_MHz = 0;
        const auto line = MakeLine(std::string("NT") + name, o);
        auto r = RunByName(name, FakeDescriptor().Set("Window Width", "2", "1.5"), *line);
        EXPECT_EQ(r.set, ICorvelProcess::BAD_SOURCE_DATA);
        EXPECT_EQ(r.info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_FALSE(r.info.Description().empty());
    }
}

}  // namespace
}  // namespace CorvelTest
