// Mute: the rectangle that positions and times select, defaults, refusals, and every other cell left
// as it was.
#include <gtest/gtest.h>

#include "processing/operations/mute_data.h"
#include "processing/tests/line_edit_fixture.h"

namespace CorvelTest {
namespace {

using Orlo::CExtent;

// Drives CMuteData directly, so that the rectangle from SetRunParameters can be compared with the
// cells that Run sets to zero.
class MuteTest : public LineEditFixture {
protected:
    // The defaults span the whole line in both directions, so parameters left alone mute every
    // cell.
    static FakeDescriptor Params(const std::string& p0, const std::string& p1, const std::string& t0,
                                 const std::string& t1) {
        FakeDescriptor d;
        d.Set("Minimum Position", p0, "min")
            .Set("Maximum Position", p1, "max")
            .Set("Minimum Time", t0, "min")
            .Set("Maximum Time", t1, "max");
        return d;
    }
};

// Both positions round down, so 2.05 m ends at trace 20. Times count from sample 20, the start
// rounding down and the end up: 0.25 and 0.31 ns lie at 22.5 and 23.1 and give samples 22 to 24.
// Positions off the line are clamped, so a range wholly before it still mutes the first trace,
// whereas times wholly after the samples mute nothing.
TEST_F(MuteTest, ZeroesTheSelectedRectangleOnly) {
    struct Case {
        const char* name;
        double step;
        FakeDescriptor params;
        // An inverted sample range stands for an empty rectangle. A start of 50 ns gives 50 / 0.1
        // + 20 = 520, which lies past the last sample, 99.
        CExtent muted;  // traces, then samples
    };
    // 30 traces from 0 m, 100 samples of 0.1 ns with time zero at index 20.
    const Case cases[] = {
        {"positions and times", 0.1, Params("1.0", "2.05", "0", "5"), CExtent(10, 20, 20, 70)},
        {"defaults mute everything", 0.1, Params("min", "MAX", "min", "max"), CExtent(0, 29, 0, 99)},
        {"before the line: its first trace", 0.1, Params("-5", "-4", "min", "max"), CExtent(0, 0, 0, 99)},
        {"times beyond the samples are cut", 0.1, Params("min", "max", "-10", "100"), CExtent(0, 29, 0, 99)},
        {"times after the samples mute nothing", 0.1, Params("min", "max", "50", "60"),
         CExtent(0, 29, 520, 99)},
        {"fractional times; 2.9 m is floor 28.99...", 0.1, Params("2.9", "max", "0.25", "0.31"),
         CExtent(28, 29, 22, 24)},
        {"negative step", -0.1, Params("-2.05", "-1.0", "min", "max"), CExtent(10, 20, 0, 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = Axis("M", 30, 0.0, c.step);
        CMuteData process;
        FakeDescriptor d = c.params;
        ProcessParameterErrorInfo info;
        ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), 4) << info.Description();
        const CExtent m = process.Muted();
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
        // Muting keeps the size of the line even though Run reports RESULT_CLIPPED.
        ASSERT_TRUE(SameExtent(dst, *src));
        int wrong = 0;
        for (long long t = 0; t < 30; ++t)
            for (long long s = 0; s < 100; ++s) {
                // With an inverted range this is false for every cell, so the output must then
                // equal the source throughout.
                const bool inside = t >= c.muted.TraceIdxBegin() && t <= c.muted.TraceIdxLast() &&
                                    s >= c.muted.SampleIdxBegin() && s <= c.muted.SampleIdxLast();
                const float expected = inside ? 0.0f : (*src->data())[t][s];
                // The count goes on over all cells, but just the first four mismatches are
                // printed, to keep a failing run readable.
                if ((*dst.data())[t][s] != expected && ++wrong < 5) ADD_FAILURE() << t << "," << s;
            }
        EXPECT_EQ(wrong, 0);
        // For an empty rectangle the test asks that the sample range be inverted and leaves its
        // exact bounds open.
        if (c.muted.SampleIdxBegin() <= c.muted.SampleIdxLast()) {
            EXPECT_EQ(m.TraceIdxBegin(), c.muted.TraceIdxBegin());
            EXPECT_EQ(m.TraceIdxLast(), c.muted.TraceIdxLast());
            EXPECT_EQ(m.SampleIdxBegin(), c.muted.SampleIdxBegin());
            EXPECT_EQ(m.SampleIdxLast(), c.muted.SampleIdxLast());
        } else {
            EXPECT_GT(m.SampleIdxBegin(), m.SampleIdxLast());
        }
        EXPECT_EQ(dst.GprProcessingParam().TimeZeroIdx, src->GprProcessingParam().TimeZeroIdx);
    }
}

// The result tells which pair was refused, -2 for positions and -4 for times. With both inverted
// the caller sees the time error alone, in the result as well as in the description.
TEST_F(MuteTest, InvertedRangesAreRefused) {
    struct Case {
        const char* name;
        FakeDescriptor params;
        int result;
        const char* description;
    };
    const Case cases[] = {
        {"positions", Params("2", "1", "min", "max"), -2,
         "Minimum position must be less than Maximum position"},
        {"times", Params("min", "max", "5", "1"), -4, "Minimum time must be less than Maximum time"},
        {"both: the time check wins", Params("2", "1", "5", "1"), -4,
         "Minimum time must be less than Maximum time"},
    };
    const auto src = Axis("M", 30, 0.0, 0.1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMuteData process;
        FakeDescriptor d = c.params;
        ProcessParameterErrorInfo info;
        EXPECT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), c.result);
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(info.Description(), c.description);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
    }
}

TEST_F(MuteTest, PaddedLineIsMutedWithinItsOwnIndices) {
    const auto src = Axis("M", 30, 0.0, 0.1);
    // The extent grows to 50 traces of 180 samples, while time zero keeps its index, 20.
    src->Extent(CExtent(-20, 29, -80, 99));
    for (long long t = -20; t <= 29; ++t)
        for (long long s = -80; s <= 99; ++s) (*src->data())[t][s] = 1.0f;
    auto p = src->GprProcessingParam();
    p.TraceIdxZeroPos_m = -2.0;
    src->GprProcessingParam(p);
    CMuteData process;
    FakeDescriptor d = Params("-5", "-1.0", "-100", "0");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 4);
    // -1.0 m is ten steps from the first trace at -2 m, so the rectangle ends at trace -10, and
    // time 0 ends it at sample 20. The lower bounds, -5 m and -100 ns, are clamped to the first
    // indices, -20 and -80.
    EXPECT_TRUE(SameExtent(process.Muted(), CExtent(-20, -10, -80, 20)));
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
    double sum = 0;
    for (long long t = -20; t <= 29; ++t)
        for (long long s = -80; s <= 99; ++s) sum += (*dst.data())[t][s];
    // Each cell was 1, so the sum counts the cells that are left: 9000 less 11 traces of 101
    // samples, which is 7889.
    EXPECT_EQ(sum, 50.0 * 180 - 11.0 * 101);
}

}  // namespace
}  // namespace CorvelTest
