// Edit First Break and Repick First Break: time zero from a time, picks on generated traces with known
// delays checked against the numpy evaluation of the same picking and shifting, the aligned picks, traces
// that never cross, and crossings on a trace's first sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "processing/editing/edit_timezero.h"
#include "processing/editing/repick_firstbreak.h"
#include "processing/tests/line_edit_fixture.h"

namespace CorvelTest {
namespace {

using Orlo::CExtent;

// Source lines are built in memory, a descriptor carries the parameter texts, and a process is
// always given SetRunParameters before Run fills an empty destination line. The checks then read
// the destination's samples and its time zero index, and in places the source's, to show which of
// the two a setting changes. The static FindFirstBreak is also called directly, so that the picks
// behind a run can be compared with the time zero the run stored. One all-zero trace in the
// generated line takes the case without a pick through the repicking runs.
class FirstBreakTest : public LineEditFixture {
protected:
    static constexpr long long kTraces = 40, kSamples = 256;

    /// 250 MHz, 0.4 ns samples, time zero at index 25; each trace a wavelet of 200 mV whose onset lies a
    /// known, fractional number of samples later than the one before, over a faint ripple.
    std::shared_ptr<Orlo::GprLineData> Delayed() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = kTraces;
        o.samples = kSamples;
        // The window follows from the sample count, 0.4 ns x 256 = 102.4 ns, so the interval stays
        // 0.4 ns if kSamples changes.
        o.timeWindow_ns = 0.4 * kSamples;
        o.timeZeroPt = 26;
        o.frequency_MHz = 250;
        auto line = MakeLine("FB", o);
        auto& a = *line->data();
        for (long long t = 0; t < kTraces; ++t) {
            // The sine moves the centre smoothly between 36 and 44, and the last term adds 0, 0.37
            // or 0.74 of a sample in turn, so neighbouring traces need shifts that are not whole
            // samples.
            const double centre = 40 + 4 * std::sin(t / 6.0) + 0.37 * (t % 3);
            for (long long s = 0; s < kSamples; ++s) {
                // One sample is 0.4 ns x 0.25 GHz = 0.1 of a period, so ten samples from the
                // centre tau is 1.
                const double tau = (s - centre) * 0.4 * 0.25;  // ns x GHz
                const double x = std::numbers::pi * std::numbers::pi * tau * tau;
                // The wavelet peaks at 200 in its centre and has a trough of about -89 on either
                // side. The ripple stays within 0.3, far below the absolute threshold of 5, so it
                // cannot cause a crossing on its own.
                a[t][s] = static_cast<float>(200 * (1 - 2 * x) * std::exp(-x) + 0.3 * std::sin(0.7 * s + t));
            }
        }
        for (long long s = 0; s < kSamples; ++s) a[7][s] = 0.0f;  // a trace that never crosses
        return line;
    }
    // Both thresholds are set to 5, so the same descriptor serves either method. The third
    // argument of each Set is the parameter's default, not the value under test.
    static FakeDescriptor Repick(const std::string& method, const std::string& shift,
                                 const std::string& transition = "both") {
        FakeDescriptor d;
        d.Set("Method", method, "Absolute")
            .Set("Threshold <% of peak>", "5", "5")
            .Set("Threshold", "5", "5")
            .Set("Transition", transition, "both")
            .Set("Shift Traces", shift, "yes");
        return d;
    }
};

TEST_F(FirstBreakTest, EditSetsTimeZeroFromTheOffset) {
    const auto src = Axis("E", 5, 0.0, 0.1);
    CEditTimezero process;
    FakeDescriptor d;
    // 2.5 divided by the 0.1 given to Axis is 25, which is the index expected below.
    d.Set("First Break Offset", "2.5", "0.0");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 0);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    EXPECT_NEAR(dst.GprProcessingParam().TimeZeroIdx, 25.0, 1e-9);
    EXPECT_EQ(SamplesOf(dst), SamplesOf(*src));
    EXPECT_NEAR(src->GprProcessingParam().TimeZeroIdx, 20.0, 1e-9);  // the source keeps its own
}

TEST_F(FirstBreakTest, ShiftingMatchesNumpyAndAlignsThePicks) {
    const auto src = Delayed();
    const double t0 = src->GprProcessingParam().TimeZeroIdx;
    struct Case {
        const char* name;
        FakeDescriptor params;
        // This holds the inner part of a JSON object without its braces. The loop adds the braces
        // and the values common to every case.
        std::string numpy;
    };
    const Case cases[] = {
        {"absolute", Repick("Absolute", "yes"), R"("method": "absolute", "threshold": 5)"},
        {"relative, both", Repick("Relative", "yes"),
         R"("method": "relative", "threshold": 5, "transition": 3)"},
        {"relative, negative", Repick("Relative", "yes", "negative"),
         R"("method": "relative", "threshold": 5, "transition": 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRepickFirstbreak process;
        // The cases are const, so each run works on its own copy of the descriptor.
        FakeDescriptor d = c.params;
        ASSERT_GE(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 0);
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
        std::ostringstream params;
        params << "{" << c.numpy << R"(, "t0": )" << t0 << R"(, "freq": 250, "dt": 0.4})";
        // The reference gets the same source samples and the same t0 as the process, so the two
        // results can be compared sample by sample.
        const auto expected = Numpy(scratch_.path(), "corvel4_repick_first_break", SamplesOf(*src), kTraces,
                                    kSamples, params.str());
        const auto actual = SamplesOf(dst);
        // The sizes must agree before the loop below indexes both arrays with one counter.
        ASSERT_EQ(actual.size(), expected.size());
        double worst = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            worst = std::max(worst, std::fabs(actual[i] - expected[i]));
        EXPECT_LT(worst, 1e-4);

        // The picks of the output lie at the new time zero.
        const double R = dst.GprProcessingParam().TimeZeroIdx;
        // The new time zero has to be a whole index, although the picks lie between samples. It
        // must also differ from the source's 25, so a header left as it was cannot pass.
        EXPECT_EQ(R, std::floor(R));
        EXPECT_NE(R, t0);
        // The name is a char pointer, and wrapping it in a string compares the text rather than
        // the address.
        if (std::string(c.name) == "absolute") {
            // The output is picked again with the absolute settings of the run. A pick may lie up
            // to a quarter of a sample from the new time zero.
            const auto picks = CRepickFirstbreak::FindFirstBreak(
                *dst.data(), CExtent(dst), {}, 5.0, CRepickFirstbreak::BOTH, CRepickFirstbreak::ABSOLUTE, 7);
            for (long long t = 0; t < kTraces; ++t) {
                // Trace 7 is all zero, so its pick is NaN. It has to be skipped because NaN fails
                // any nearness check.
                if (t == 7) {
                    EXPECT_TRUE(std::isnan(picks[t]));
                    continue;
                }
                EXPECT_NEAR(picks[t], R, 0.25) << t;
            }
            EXPECT_EQ(Trace(dst, 7), Trace(*src, 7));  // no crossing: kept as it was
        }
    }
}

TEST_F(FirstBreakTest, WithoutShiftingTimeZeroMovesToTheMedianPick) {
    const auto src = Delayed();
    CRepickFirstbreak process;
    FakeDescriptor d = Repick("Absolute", "no");
    ASSERT_GE(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 0);
    EXPECT_FALSE(process.ShiftTraces());
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_WHOLE);
    EXPECT_EQ(SamplesOf(dst), SamplesOf(*src));
    auto picks = CRepickFirstbreak::FindFirstBreak(*src->data(), CExtent(*src), {}, 5.0,
                                                   CRepickFirstbreak::BOTH, CRepickFirstbreak::ABSOLUTE, 7);
    // A trace without a pick counts with the source's time zero in the median. The replacement
    // must come before the sort, since NaN has no place in an ordering and std::sort needs a
    // consistent one.
    for (double& f : picks)
        if (std::isnan(f)) f = src->GprProcessingParam().TimeZeroIdx;
    std::sort(picks.begin(), picks.end());
    // With 40 picks this is element 20, the upper of the two middle values and not their average.
    // The comparison is exact, so the process has to choose the same element.
    EXPECT_EQ(dst.GprProcessingParam().TimeZeroIdx, picks[picks.size() / 2]);

    // Once time zero sits at the median, even shifting leaves the samples alone.
    CRepickFirstbreak again;
    FakeDescriptor yes = Repick("Absolute", "yes");
    // The second run takes the first run's output as its source, so it starts from the moved time
    // zero.
    ASSERT_GE(again.SetRunParameters(dst, CExtent(dst), yes, false, nullptr), 0);
    Orlo::GprLineData twice(nullptr);
    ASSERT_EQ(again.Run(twice, nullptr, nullptr, 0), RESULT_WHOLE);
    EXPECT_EQ(SamplesOf(twice), SamplesOf(*src));
    EXPECT_EQ(twice.GprProcessingParam().TimeZeroIdx, dst.GprProcessingParam().TimeZeroIdx);
}

TEST_F(FirstBreakTest, CrossingsArePickedBetweenSamples) {
    struct Case {
        const char* name;
        std::vector<float> trace;
        double threshold;
        double pick;
    };
    // Picks are linear between the two samples around the threshold. From 2 at index 1 to 8 at
    // index 2, a threshold of 5 gives 1 + (5 - 2) / (8 - 2) = 1.5. From -2 to -8, a threshold of
    // -5 gives 2 + 3 / 6 = 2.5, and the earlier rise to 9 does not count.
    const Case cases[] = {
        {"upward", {0, 2, 8, 1}, 5, 1.5},
        {"negative threshold: first downward crossing", {0, 9, -2, -8, -1}, -5, 2.5},
        {"on the first sample: that sample", {10, 20, 30}, 5, 0.0},
        {"never", {1, 2, 3}, 5, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = Plain({c.trace});
        const auto picks =
            CRepickFirstbreak::FindFirstBreak(*line->data(), CExtent(*line), {}, c.threshold,
                                              CRepickFirstbreak::BOTH, CRepickFirstbreak::ABSOLUTE, 7);
        ASSERT_EQ(picks.size(), 1u);
        // NaN is unequal even to itself, so the case without a crossing needs its own test.
        if (std::isnan(c.pick))
            EXPECT_TRUE(std::isnan(picks[0]));
        else
            EXPECT_DOUBLE_EQ(picks[0], c.pick);
    }
}

TEST_F(FirstBreakTest, ParametersAreRead) {
    const auto src = Delayed();
    CRepickFirstbreak process;
    FakeDescriptor d = Repick("Relative", "No", "Positive");
    // The percentage is stored as a fraction, so 12 reads back as 0.12.
    d.Set("Threshold <% of peak>", "12", "5");
    EXPECT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 3);
    EXPECT_EQ(process.Method(), CRepickFirstbreak::RELATIVE);
    EXPECT_DOUBLE_EQ(process.Threshold(), 0.12);
    // "Positive" and "No" are accepted with capitals here and in lower case in the tests above,
    // unlike the method name checked below.
    EXPECT_EQ(process.Transition(), CRepickFirstbreak::POSITIVE);
    EXPECT_FALSE(process.ShiftTraces());
    // The method must be spelled exactly; anything else is the relative method.
    FakeDescriptor lower = Repick("absolute", "yes");
    EXPECT_EQ(process.SetRunParameters(*src, CExtent(*src), lower, false, nullptr), 3);
    EXPECT_EQ(process.Method(), CRepickFirstbreak::RELATIVE);
}

}  // namespace
}  // namespace CorvelTest
