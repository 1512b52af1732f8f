// Deconvolution: its Auto lengths, the shaping filter against scipy's Toeplitz solver on the system built
// independently from the same lengths, the whole section against numpy's mean removal, oaconvolve and
// rescale, where the output starts and ends, the parameters it raises or caps, and the lines it cannot
// deconvolve.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "processing/temporal/deconvolution.h"
#include "processing/tests/filter_run_p.h"
#include "utils/gpr/gpr_processing_param.h"

namespace CorvelTest {
namespace {

class DeconTest : public LineFixture {
protected:
    /// The process's own table at its defaults, then the given values.
    static FakeDescriptor Params(std::initializer_list<std::pair<const char*, const char*>> values = {}) {
        FakeDescriptor d;
        ICorvelProcess::CreateCorvelProcess(CDecon::Name())->GetProcessDescription(d);
        for (const auto& [name, value] : values) d.Set(name, value);
        return d;
    }
    std::shared_ptr<Orlo::GprLineData> Line(uint32_t traces, uint32_t samples, double timeZero) {
        auto line = MakeLine("D" + std::to_string(++made_), Line250(traces, samples));
        auto p = line->GprProcessingParam();
        p.TimeZeroIdx = timeZero;
        line->GprProcessingParam(p);
        return line;
    }
    static const CDecon& Of(const ProcessRun& r) { return dynamic_cast<const CDecon&>(*r.process); }
    static std::string Json(const std::vector<double>& v) {
        std::ostringstream s;
        s.precision(17);
        s << "[";
        for (std::size_t i = 0; i < v.size(); ++i) s << (i ? ", " : "") << v[i];
        return s.str() + "]";
    }
    static double Peak(const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m = std::max(m, std::fabs(x));
        return m;
    }
    /// The systems and filters that scipy builds from the runs' lengths, against the runs' own.
    void ExpectSystemsOfScipy(const std::vector<SDeconDesign>& designs) {
        std::ostringstream params;
        params.precision(17);
        params << "{\"cases\": [";
        for (const auto& s : designs)
            params << (&s == &designs[0] ? "" : ", ") << "{\"Q\": " << s.lobe << ", \"L\": " << s.length
                   << ", \"d\": " << s.spike << ", \"w\": " << s.halfWidth
                   << ", \"whitening\": " << s.whitening << "}";
        params << "]}";
        const auto want = Numpy(scratch_.path(), "deconvolution_system", {0.0f}, 1, 1, params.str());
        auto at = want.begin();
        for (const auto& s : designs) {
            SCOPED_TRACE(s.length);
            const long L = long(s.length);
            ASSERT_GE(want.end() - at, 4 * L - 1);
            ASSERT_EQ(s.filter.size(), std::size_t(L));
            const std::vector<double> r(at, at + 2 * L - 1), g(at + 2 * L - 1, at + 3 * L - 1),
                h(at + 3 * L - 1, at + 4 * L - 1);
            at += 4 * L - 1;
            for (std::size_t i = 0; i < r.size(); ++i)
                EXPECT_NEAR(s.autocorrelation[i], r[i], 1e-9 * Peak(r)) << i;
            for (std::size_t i = 0; i < g.size(); ++i)
                EXPECT_NEAR(s.crossCorrelation[i], g[i], 1e-9 * Peak(g)) << i;
            for (std::size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(s.filter[i], h[i], 1e-9 * Peak(h)) << i;
        }
        EXPECT_EQ(at, want.end());
    }

    int made_ = 0;
};

TEST_F(DeconTest, AutoAndChosenValuesGiveTheirLengthsAndFiltersEqualScipys) {
    std::vector<SDeconDesign> designs;
    {
        const auto line = Line(20, 256, 24);
        auto run = RunByName(CDecon::Name(), Params(), *line);
        ASSERT_EQ(run.result, RESULT_WHOLE) << run.process->GetNoDataExplain();
        const auto& s = Of(run).Design();
        EXPECT_EQ(s.lobe, 5);
        EXPECT_EQ(s.length, 30);
        EXPECT_EQ(s.spike, 15);
        EXPECT_EQ(s.halfWidth, 1);
        EXPECT_EQ(s.a75, 7);
        EXPECT_EQ(s.taken, 256 - 24 - 2);
        EXPECT_EQ(run.dst->GprProcessingParam().TimeZeroIdx, 7);
        // The Auto values are kept in the fields.
        EXPECT_DOUBLE_EQ(Of(run).Frequency(), 250);
        EXPECT_DOUBLE_EQ(Of(run).FilterWidth(), 12);
        EXPECT_DOUBLE_EQ(Of(run).Delay(), 6);
        EXPECT_DOUBLE_EQ(Of(run).SpikeWidth(), 1.2);
        EXPECT_DOUBLE_EQ(Of(run).Whitening(), 0.1);
        designs.push_back(s);
    }
    const auto line = Line(10, 300, 40);
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> values;
        double delay, whitening;
        long long lobe, length, spike, halfWidth;
    };
    const Case cases[] = {
        // A delay of 0.1 ns rises to three quarters of a period; a whitening of 1 is used as 0.99; a
        // spike below two samples gives w = 1.
        {{{"Delay", "0.1"}, {"Whitening", "1.0"}, {"Spike Width", "0.5"}}, 3, 0.99, 5, 30, 7, 1},
        // 100 MHz, a longer filter and a wide spike: Q = trunc(25.5) / 2.
        {{{"Frequency", "100"}, {"Filter Width", "40"}, {"Spike Width", "4"}, {"Whitening", "0"}},
         15,
         0,
         12,
         100,
         37,
         5},
        // A filter longer than the pulse's autocorrelation.
        {{{"Filter Width", "60"}, {"Delay", "10"}}, 10, 0.1, 5, 150, 25, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto run = RunByName(CDecon::Name(), Params(c.values), *line);
        ASSERT_EQ(run.result, RESULT_WHOLE) << run.process->GetNoDataExplain();
        const auto& s = Of(run).Design();
        EXPECT_DOUBLE_EQ(Of(run).Delay(), c.delay);
        EXPECT_DOUBLE_EQ(Of(run).Whitening(), c.whitening);
        EXPECT_EQ(s.lobe, c.lobe);
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.spike, c.spike);
        EXPECT_EQ(s.halfWidth, c.halfWidth);
        designs.push_back(s);
    }
    ExpectSystemsOfScipy(designs);
}

TEST_F(DeconTest, TheSectionEqualsNumpysMeanRemovalConvolutionAndRescale) {
    // Time zero at sample 100 of 512: 410 samples from sample 100 on, the output from sample 0.
    const auto line = Line(30, 512, 100);
    auto run = RunByName(CDecon::Name(), Params(), *line);
    ASSERT_EQ(run.result, RESULT_WHOLE) << run.process->GetNoDataExplain();
    const auto& s = Of(run).Design();
    ASSERT_EQ(s.taken, 410);
    const auto got = SamplesOf(*run.dst);
    const auto want = Numpy(scratch_.path(), "deconvolution", SamplesOf(*line), 30, 512,
                            "{\"h\": " + Json(s.filter) + ", \"t0\": 100, \"taken\": 410}");
    ASSERT_EQ(got.size(), want.size());
    const double peak = Peak(want);
    ASSERT_GT(peak, 10);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5 * peak) << i;
    // Zero after sample D + L - 2 = 438.
    for (std::size_t t = 0; t < 30; ++t) {
        EXPECT_NE(got[t * 512 + 438], 0.0f);
        for (std::size_t i = 439; i < 512; ++i) ASSERT_EQ(got[t * 512 + i], 0.0f) << t << " " << i;
    }
    EXPECT_EQ(run.dst->GprProcessingParam().TimeZeroIdx, 7);
    EXPECT_EQ(line->GprProcessingParam().TimeZeroIdx, 100);
}

TEST_F(DeconTest, ALineBasedAwayFromZeroGivesTheSameSection) {
    // As after a pad: traces from -4, samples from -11, time zero at the same sample of the data.
    const auto line = Line(12, 200, 24);
    const auto shifted = Shifted(*line, -4, -11);
    auto p = shifted->GprProcessingParam();
    p.TimeZeroIdx = 24 - 11;
    shifted->GprProcessingParam(p);
    auto plain = RunByName(CDecon::Name(), Params(), *line);
    auto moved = RunByName(CDecon::Name(), Params(), *shifted);
    ASSERT_EQ(moved.result, RESULT_WHOLE) << moved.process->GetNoDataExplain();
    EXPECT_EQ(SamplesOf(*moved.dst), SamplesOf(*plain.dst));
    EXPECT_EQ(moved.dst->GprProcessingParam().TimeZeroIdx, -11 + 7);
    // A narrowed extent deconvolves its own samples only.
    const Orlo::CExtent part(2, 6, 10, 150);
    auto narrow = RunByName(CDecon::Name(), Params(), *line, &part);
    ASSERT_EQ(narrow.result, RESULT_WHOLE);
    EXPECT_EQ(narrow.dst->TraceCount(), 5);
    EXPECT_EQ(narrow.dst->SampleCount(), 141);
    EXPECT_EQ(Of(narrow).Design().taken, 150 - 24 - 1);
}

TEST_F(DeconTest, LinesItCannotDeconvolveGiveNoResultAndSayWhy) {
    // D = n_s - t0 - 2: time zero at the last or last but one sample leaves nothing; one before that,
    // one sample.
    for (double t0 : {255.0, 254.0, -3.0}) {
        SCOPED_TRACE(t0);
        const auto line = Line(5, 256, t0);
        auto run = RunByName(CDecon::Name(), Params(), *line);
        EXPECT_EQ(run.result, RESULT_FAILED);
        EXPECT_NE(run.process->GetNoDataExplain().find("time zero"), std::string::npos)
            << run.process->GetNoDataExplain();
    }
    const auto late = Line(5, 256, 253);
    auto one = RunByName(CDecon::Name(), Params(), *late);
    EXPECT_EQ(one.result, RESULT_WHOLE);
    EXPECT_EQ(Of(one).Design().taken, 1);
    EXPECT_TRUE(one.process->GetNoDataExplain().empty());

    // A frequency the sampling cannot hold a lobe of, and a filter shorter than a sample.
    const auto line = Line(5, 256, 20);
    auto fast = RunByName(CDecon::Name(), Params({{"Frequency", "5000"}}), *line);
    EXPECT_EQ(fast.result, RESULT_FAILED);
    EXPECT_FALSE(fast.process->GetNoDataExplain().empty());
    auto narrow = RunByName(CDecon::Name(), Params({{"Filter Width", "0.3"}}), *line);
    EXPECT_EQ(narrow.result, RESULT_FAILED);
    EXPECT_FALSE(narrow.process->GetNoDataExplain().empty());
}

TEST_F(DeconTest, AnAllZeroSectionStaysZeroInsteadOfDividingByZero) {
    const auto line = Line(6, 128, 10);
    Fill(*line, [](long long, long long) { return 7.0; });  // every trace its own mean
    auto run = RunByName(CDecon::Name(), Params(), *line);
    ASSERT_EQ(run.result, RESULT_WHOLE);
    for (float v : SamplesOf(*run.dst)) ASSERT_EQ(v, 0.0f);
}

TEST(Toeplitz, GeneralSystemsEqualScipyAndSingularOnesFail) {
    Orlo::Testing::ScratchDir scratch("toeplitz");
    // An asymmetric system.
    const std::vector<double> r = {0.3, -1.2, 0.7, 4.0, 0.9, -0.4, 1.1};  // lags -3 .. 3
    const std::vector<double> g = {1, -2, 0.5, 3};
    std::vector<double> h;
    std::string failure;
    ASSERT_TRUE(SolveToeplitz(r, g, h, failure));
    EXPECT_TRUE(failure.empty());
    const auto want =
        Numpy(scratch.path(), "toeplitz_solve", {0.0f}, 1, 1,
              "{\"c\": [4.0, 0.9, -0.4, 1.1], \"r\": [4.0, 0.7, -1.2, 0.3], \"b\": [1, -2, 0.5, 3]}");
    ASSERT_EQ(want.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(h[i], want[i], 1e-12) << i;

    EXPECT_FALSE(SolveToeplitz({-1, -1, -1}, {1, 1}, h, failure));
    EXPECT_EQ(failure, "TOEPLZ-1 fails with singular principal minor");
    // A zero diagonal ends the solve without a message.
    EXPECT_FALSE(SolveToeplitz({1, 0, 1}, {1, 1}, h, failure));
    EXPECT_TRUE(failure.empty());
}

}  // namespace
}  // namespace CorvelTest
