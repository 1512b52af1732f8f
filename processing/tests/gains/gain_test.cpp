// Constant Gain and SEC2: exact products, the curve's edge cases and the automatic mode against a numpy
// evaluation, the refusal of lines without usable timing, and results that do not depend on the number
// of cores.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <sstream>

#include "processing/gains/constant_gain.h"
#include "processing/gains/sec2.h"
#include "processing/tests/fakes.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

// Runs Constant Gain and SEC2 over small synthetic lines and checks samples, gain curve and
// derived parameters. Processes are created by name, given their parameters and then run; the
// process object can be handed back so that a test can read its curve or factors afterwards.
// Expected values come from a product computed in place or from a numpy evaluation that gets the
// same samples and a JSON text of the parameters. Further tests cover empty lines, lines that are
// refused, and equality between one core and many.
class GainTest : public LineFixture {
protected:
    static Orlo::Testing::SyntheticLineOptions Small() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 40;
        o.samples = 256;
        // Gives a sample interval of 0.4 ns, whatever the frequency or time zero.
        o.timeWindow_ns = 0.4 * 256;
        o.frequency_MHz = 250;
        o.timeZeroPt = 25.5;  // a time zero between samples
        return o;
    }
    /// Runs a process created by name over the line's extent (or `extent`); the destination.
    static std::shared_ptr<Orlo::GprLineData> RunProcess(const std::string& name, FakeDescriptor& d,
                                                         const Orlo::GprLineData& line,
                                                         EResult expected = RESULT_WHOLE,
                                                         const Orlo::IExtent<long long>* extent = nullptr,
                                                         std::shared_ptr<ICorvelProcess>* made = nullptr) {
        auto p = ICorvelProcess::CreateCorvelProcess(name);
        // Non-fatal checks are used here because the fatal gtest macros need a function that
        // returns void.
        EXPECT_TRUE(p);
        ProcessParameterErrorInfo info;
        // Without an extent the line serves as its own extent, so all of it is processed.
        EXPECT_GE(p->SetRunParameters(line, extent ? *extent : line, d, false, &info), 0)
            << info.Description();
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(p->Run(*dst, nullptr, nullptr, 0), expected) << p->GetNoDataExplain();
        if (made) *made = p;
        return dst;
    }
    static std::string Json(double t0, double dt, double f, double a, double s, double m,
                            long long first = 0) {
        std::ostringstream o;
        // 17 digits let a double survive the way through text unchanged, which the exact
        // comparisons depend on.
        o.precision(17);
        o << "{\"t0\": " << t0 << ", \"dt\": " << dt << ", \"f\": " << f << ", \"attenuation\": " << a
          << ", \"start\": " << s << ", \"max\": " << m << ", \"first\": " << first << "}";
        return o.str();
    }
};

TEST_F(GainTest, ConstantGainMultipliesByTheFactorInSinglePrecision) {
    const auto line = MakeLine("CG", Small());
    const auto in = SamplesOf(*line);
    for (double g : {2.0, -1.0, 0.1}) {
        SCOPED_TRACE(g);
        FakeDescriptor d;
        // The third argument is the default of the parameter, the second the value under test.
        d.Set("Gain", std::to_string(g), "100.0");
        const auto dst = RunProcess("Constant Gain", d, *line);
        const auto out = SamplesOf(*dst);
        ASSERT_EQ(out.size(), in.size());
        // The factor is first rounded to float, then multiplied in double and rounded again. For
        // 0.1, which no float holds exactly, multiplying by the double factor could give other
        // last bits.
        const double factor = static_cast<float>(g);
        // Differences are counted, so a wrong factor gives one failure instead of one per sample.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < in.size(); ++i)
            differ += out[i] != static_cast<float>(double(in[i]) * factor);
        EXPECT_EQ(differ, 0u);
    }
    // The default value means the default factor.
    FakeDescriptor d;
    d.Set("Gain", "100.0", "100.0");
    std::shared_ptr<ICorvelProcess> p;
    RunProcess("Constant Gain", d, *line, RESULT_WHOLE, nullptr, &p);
    EXPECT_EQ(std::dynamic_pointer_cast<CConstantGain>(p)->Factor(), 100.0);
}

TEST_F(GainTest, Sec2CurvesMatchTheirEvaluation) {
    const auto o = Small();
    const auto line = MakeLine("S2", o);
    const auto p = line->GprProcessingParam();
    const auto in = SamplesOf(*line);
    struct Case {
        double a, s, m;
    };
    // The cases cover a start gain below 1, a usual one, a start gain above the maximum, no
    // attenuation, and strong attenuation under a low maximum.
    const Case cases[] = {{5, 0.5, 500}, {5, 2, 500}, {20, 600, 500}, {0, 1, 500}, {40, 1, 50}};
    std::string all = "{\"cases\": [";
    for (const Case& c : cases)
        all += (&c == cases ? "" : ", ") + Json(p.TimeZeroIdx, p.SampleDeltaT_ns, p.Freq_MHz, c.a, c.s, c.m);
    all += "]}";
    // One call evaluates all cases and returns them one after another, so case k begins at k times
    // the number of samples.
    const auto expected = Numpy(scratch_.path(), "corvel4_sec2", in, o.traces, o.samples, all);
    ASSERT_EQ(expected.size(), std::size(cases) * in.size());
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case c = cases[k];
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.s << " " << c.m);
        FakeDescriptor d;
        d.Set("Attenuation", std::to_string(c.a), "5.00")
            .Set("Start Gain", std::to_string(c.s), "1.00")
            .Set("Maximum Gain", std::to_string(c.m), "500.0");
        std::shared_ptr<ICorvelProcess> made;
        const auto dst = RunProcess("SEC2", d, *line, RESULT_WHOLE, nullptr, &made);
        const auto& curve = std::dynamic_pointer_cast<CSec2>(made)->Curve();
        ASSERT_EQ(curve.size(), std::size_t(o.samples));
        // w is one pulse width in ns: 1500 / 250 MHz = 6 ns, or 15 samples of 0.4 ns.
        const double t0 = p.TimeZeroIdx, w = 1500 / p.Freq_MHz;
        // The start gain is itself limited by the maximum, so 600 under a maximum of 500 acts as
        // 500.
        const double e = std::min(c.s, c.m);
        for (std::size_t l = 0; l < curve.size(); ++l) {
            // Time zero falls at 24.5, so samples 0 to 24 lie before the break. They get a gain of
            // 1, or the start gain if that is smaller: 0.5 stays 0.5, while 2 gives 1.
            if (double(l) < std::ceil(t0)) {
                EXPECT_EQ(curve[l], e < 1 ? e : 1) << l;  // before the first break
            } else if (double(l) <= std::ceil(w / p.SampleDeltaT_ns + t0)) {
                // Samples 25 to 40 hold the start gain, since 24.5 + 15 = 39.5 is rounded up to
                // 40.
                EXPECT_EQ(curve[l], e) << l;  // up to one pulse width after it
            }
            EXPECT_LE(curve[l], c.m);
        }
        if (c.a == 0) {
            // Without attenuation only the linear growth with time is left, so the curve has a
            // closed form. At sample 200, tau = 175.5 x 0.4 - 6 = 64.2 ns, and a start gain of 1
            // grows to 1 + 64.2 / 6 = 11.7.
            const double l = 200, tau = (l - t0) * p.SampleDeltaT_ns - w;
            EXPECT_NEAR(curve[200], std::min(c.m, c.s * (1 + tau / w)), 1e-12);
        }
        const auto out = SamplesOf(*dst);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], static_cast<float>(expected[k * in.size() + i])) << i;
    }
}

TEST_F(GainTest, Sec2WorksOutItsParametersFromTheData) {
    const auto o = Small();
    const auto line = MakeLine("AUTO", o);
    const auto p = line->GprProcessingParam();
    // A narrowed extent: the curve and the search start at its first sample.
    const Orlo::CExtent extent(3, 35, 10, 240);
    FakeDescriptor d;
    // A negative attenuation asks the process to work out its parameters from the data.
    d.Set("Attenuation", "-1", "5.00")
        .Set("Start Gain", "1.00", "1.00")
        .Set("Maximum Gain", "500.0", "500.0");
    std::shared_ptr<ICorvelProcess> made;
    const auto dst = RunProcess("SEC2", d, *line, RESULT_WHOLE, &extent, &made);
    const auto& sec2 = dynamic_cast<const CSec2&>(*made);
    EXPECT_TRUE(sec2.Automatic());

    const auto in = SamplesOf(*dst);  // only its extent matters: take the source's samples over it
    std::vector<float> sub;
    for (long long t = 3; t <= 35; ++t)
        for (long long s = 10; s <= 240; ++s) sub.push_back((*line->data())[t][s]);
    // The samples handed over begin at sample 10 of the line while time zero still counts from
    // sample 0, so the evaluation needs the first index to line them up.
    const std::string params = Json(p.TimeZeroIdx, p.SampleDeltaT_ns, p.Freq_MHz, -1, 1, 500, 10);
    const auto found = Numpy(scratch_.path(), "corvel4_sec2_params", sub, 33, 231, params);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[3], 1.0);
    // The tolerance is relative, because the parameters come out of a search and not of a single
    // product.
    EXPECT_NEAR(sec2.Attenuation(), found[0], 1e-6 * std::fabs(found[0]));
    EXPECT_NEAR(sec2.StartGain(), found[1], 1e-6 * std::fabs(found[1]));
    EXPECT_NEAR(sec2.MaximumGain(), found[2], 1e-6 * std::fabs(found[2]));
    EXPECT_GT(sec2.Attenuation(), 0);

    const auto expected = Numpy(scratch_.path(), "corvel4_sec2", sub, 33, 231, params);
    const auto out = SamplesOf(*dst);
    ASSERT_EQ(out.size(), expected.size());
    // The small absolute term keeps the comparison meaningful for expected values at or near zero.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-6) << i;
}

TEST_F(GainTest, LinesWithoutSamplesOrTracesAreHandled) {
    const auto line = MakeLine("EMPTY", Small());
    // An extent whose last trace lies before its first is empty, while the sample range stays at
    // 256.
    line->Extent(Orlo::CExtent(0, -1, 0, 255));  // no traces
    ASSERT_EQ(line->TraceCount(), 0);
    FakeDescriptor d;
    // One descriptor serves both processes: the SEC2 parameters are set here and the gain is added
    // in the loop.
    d.Set("Attenuation", "-1", "5.00").Set("Start Gain", "1", "1.00").Set("Maximum Gain", "500", "500.0");
    for (const char* name : {"SEC2", "Constant Gain"}) {
        d.Set("Gain", "2", "100.0");
        const auto p = ICorvelProcess::CreateCorvelProcess(name);
        ASSERT_GE(p->SetRunParameters(*line, *line, d, false, nullptr), 0);
        Orlo::GprLineData dst(nullptr);
        const EResult r = p->Run(dst, nullptr, nullptr, 0);
        // An empty line is no error. Even the automatic mode, which has no trace to measure, ends
        // as a whole result with no traces.
        EXPECT_EQ(r, RESULT_WHOLE) << name;
        EXPECT_EQ(dst.TraceCount(), 0) << name;
    }
}

TEST_F(GainTest, Sec2AutomaticModeGivesUpWhenTimeZeroLiesBeyondTheGain) {
    auto o = Small();
    o.timeZeroPt = 300;  // beyond the 256 samples
    const auto line = MakeLine("LATE", o);
    FakeDescriptor d;
    // Any negative value is meant to select the automatic mode; -5 is used here where other tests
    // use -1.
    d.Set("Attenuation", "-5", "5.00")
        .Set("Start Gain", "1.00", "1.00")
        .Set("Maximum Gain", "500.0", "500.0");
    std::shared_ptr<ICorvelProcess> made;
    RunProcess("SEC2", d, *line, RESULT_WHOLE, nullptr, &made);
    const auto& sec2 = dynamic_cast<const CSec2&>(*made);
    // With no samples after time zero there is nothing to fit, so the attenuation falls back to 0,
    // and the two gains must still be in order.
    EXPECT_EQ(sec2.Attenuation(), 0);
    EXPECT_GE(sec2.MaximumGain(), 1);
    EXPECT_LE(sec2.StartGain(), sec2.MaximumGain());
}

TEST_F(GainTest, Sec2AutomaticModeKeepsTheAttenuationWhenTheLastSlopesAreEqual) {
    // Amplitudes that fall slowly with time: the maximum gain comes out as 1, so every curve of the
    // search is the same, the slope never turns and two equal slopes end the search.
    const auto o = Small();
    const auto line = MakeLine("FLAT", o);
    // The ramp falls from 40 to 27.25 at sample 255, so it stays positive over the whole trace.
    for (long long t = 0; t < o.traces; ++t)
        for (long long j = 0; j < o.samples; ++j)
            (*line->data())[t][j] = static_cast<float>(40 - 0.05 * double(j));
    FakeDescriptor d;
    d.Set("Attenuation", "-1", "5.00")
        .Set("Start Gain", "1.00", "1.00")
        .Set("Maximum Gain", "500.0", "500.0");
    std::shared_ptr<ICorvelProcess> made;
    const auto dst = RunProcess("SEC2", d, *line, RESULT_WHOLE, nullptr, &made);
    const auto& sec2 = dynamic_cast<const CSec2&>(*made);
    EXPECT_EQ(sec2.MaximumGain(), 1.0);
    ASSERT_TRUE(std::isfinite(sec2.Attenuation()));
    // The attenuation where the search stopped is kept, here close to 500.
    EXPECT_NEAR(sec2.Attenuation(), 500.0, 0.02);
    for (float v : SamplesOf(*dst)) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(GainTest, LinesWithoutUsableTimingAreRefused) {
    auto o = Small();
    // The pulse width is 1500 divided by the frequency, so zero leaves it undefined.
    o.frequency_MHz = 0;
    const auto noFrequency = MakeLine("NOF", o);
    // The options are reset so that the second line lacks only its sample interval and keeps its
    // frequency.
    o = Small();
    o.timeWindow_ns = 0;
    const auto noInterval = MakeLine("NOI", o);
    const auto noHeader = Plain({{1, 2}, {3, 4}});
    FakeDescriptor d;
    d.Set("Attenuation", "5", "5.00").Set("Start Gain", "1", "1.00").Set("Maximum Gain", "500", "500.0");
    for (const Orlo::GprLineData* line : {noFrequency.get(), noInterval.get(), noHeader.get()}) {
        const auto p = ICorvelProcess::CreateCorvelProcess("SEC2");
        ProcessParameterErrorInfo info;
        // All three lines are refused with the same code, and running the refused process
        // afterwards must fail.
        EXPECT_EQ(p->SetRunParameters(*line, *line, d, false, &info), -999);
        EXPECT_EQ(info.Parameter(), "Data");
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_NE(info.Description().find("Invalid input data."), std::string::npos) << info.Description();
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(p->Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
    }
    // Constant Gain reads no timing: a line without a header is still gained.
    FakeDescriptor g;
    g.Set("Gain", "3", "100.0");
    const auto dst = RunProcess("Constant Gain", g, *noHeader);
    // The last sample of the second trace is 4, times 3 gives 12.
    EXPECT_EQ((*dst->data())[1][1], 12.0f);
}

TEST_F(GainTest, ResultsAreTheSameOnOneCoreAndLeaveTheSourceAlone) {
    auto o = Small();
    o.traces = 300;
    const auto line = MakeLine("PAR", o);
    // Header bytes and samples are saved before the first run and compared after the last, so a
    // change by any of the runs would show.
    const std::string header = line->LegacyGprParam()->SaveBytes();
    const auto before = SamplesOf(*line);
    const std::pair<std::string, FakeDescriptor> runs[] = {
        {"Constant Gain", FakeDescriptor().Set("Gain", "2.5", "100.0")},
        {"SEC2", FakeDescriptor()
                     .Set("Attenuation", "8", "5.00")
                     .Set("Start Gain", "0.5", "1.00")
                     .Set("Maximum Gain", "300", "500.0")},
        {"SEC2", FakeDescriptor()
                     .Set("Attenuation", "-1", "5.00")
                     .Set("Start Gain", "1", "1.00")
                     .Set("Maximum Gain", "500", "500.0")},
    };
    // Name and descriptor are copied because RunProcess takes a descriptor it may modify and the
    // table is const.
    for (auto [name, d] : runs) {
        SCOPED_TRACE(name);
        std::vector<float> one, all;
        {
            // The limit holds only while this object lives, so the inner block has to end before
            // the run on all cores.
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            one = SamplesOf(*RunProcess(name, d, *line));
        }
        all = SamplesOf(*RunProcess(name, d, *line));
        ASSERT_EQ(one.size(), all.size());
        // Compares bit patterns, which is stricter than comparing values: 0 and -0 would count as
        // different.
        EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(SamplesOf(*line), before);
    EXPECT_EQ(line->LegacyGprParam()->SaveBytes(), header);
}

}  // namespace
}  // namespace CorvelTest
