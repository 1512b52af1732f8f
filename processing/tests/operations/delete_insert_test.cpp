// Delete Traces and Insert Traces: which traces go or come for given positions, the samples and headers
// that move, the saved headers renumbered and evenly spaced, the recipe left alone, and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "processing/operations/delete_trace.h"
#include "processing/operations/insert_trace.h"
#include "processing/tests/line_edit_fixture.h"

namespace CorvelTest {
namespace {

using Orlo::CExtent;

// Drives CDeleteTrace directly, so that the range it settles on can be read between
// SetRunParameters and Run. Run is handed no source line: the source and the range come from the
// SetRunParameters call before it, and after a refused call Run returns RESULT_FAILED.
class DeleteTest : public LineEditFixture {
protected:
    // Both positions default to "min", so an untouched pair selects a single trace at the low end
    // of the line.
    static FakeDescriptor Params(const std::string& min, const std::string& max) {
        FakeDescriptor d;
        d.Set("Minimum Position", min, "min").Set("Maximum Position", max, "min");
        return d;
    }
};

TEST_F(DeleteTest, PositionsSelectTheTracesThatGo) {
    struct Case {
        const char* name;
        double step;
        const char *min, *max;
        long long first, last;
        // Position of the first trace that is left. It moves when the deletion starts at trace 0,
        // as when traces 0 to 3 go and the line starts at 0.4 m; otherwise the start stays and the
        // later traces close up the gap.
        double newStart;
    };
    // 30 traces from 0 m; the last one lies at 2.9 m (or -2.9 m on a negative step).
    const Case cases[] = {
        {"defaults take the first trace", 0.1, "min", "min", 0, 0, 0.1},
        {"defaults take the last trace on a negative step", -0.1, "min", "MIN", 29, 29, 0.0},
        {"middle: floor and ceil", 0.1, "1.05", "1.21", 10, 13, 0.0},
        {"partly before the line", 0.1, "-1", "0.25", 0, 3, 0.4},
        {"partly after the line", 0.1, "2.55", "9", 25, 29, 0.0},
        {"negative step: traces at -1.1 and -1.2 m", -0.1, "-1.21", "-1.05", 11, 12, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = Axis("D", 30, 0.0, c.step, 16);
        const auto before = SamplesOf(*src);
        CDeleteTrace process;
        FakeDescriptor d = Params(c.min, c.max);
        ProcessParameterErrorInfo info;
        ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), 2) << info.Description();
        EXPECT_EQ(process.FirstDeleted(), c.first);
        EXPECT_EQ(process.LastDeleted(), c.last);
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
        // Traces behind the gap move down by n. With 10 to 13 deleted n is 4, and output trace 10
        // must equal source trace 14.
        const long long n = c.last - c.first + 1;
        ASSERT_EQ(dst.TraceIdxBegin(), 0);
        ASSERT_EQ(dst.TraceIdxLast(), 29 - n);
        EXPECT_EQ(dst.SampleCount(), 16);
        for (long long t = 0; t <= dst.TraceIdxLast(); ++t)
            EXPECT_EQ(Trace(dst, t), Trace(*src, t < c.first ? t : t + n)) << t;
        const auto p = dst.GprProcessingParam();
        EXPECT_NEAR(p.TraceIdxZeroPos_m, c.newStart, 1e-9);
        EXPECT_EQ(p.LastTraceIdx, 29 - n);
        EXPECT_EQ(SamplesOf(*src), before);  // the source is untouched
        EXPECT_EQ(src->TraceCount(), 30);
    }
}

TEST_F(DeleteTest, SavedHeadersAreRenumberedAndEvenlySpaced) {
    // Offset 48 holds a marker that differs from trace to trace, so the test can tell which source
    // trace a saved header came from.
    const auto src = Axis("D", 30, 0.0, 0.1, 16);
    // A header field that travels with its trace.
    for (long long t = 0; t < 30; ++t) SetField<double>(*src, t, 48, 100.0 + t);
    CDeleteTrace process;
    FakeDescriptor d = Params("1.05", "1.21");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 2);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
    // The header fields are read back from a saved file, so the checks cover what a later load
    // will see.
    const auto back = SavedAndLoaded(dst, "deleted");
    ASSERT_EQ(back->TraceCount(), 26);
    for (long long k = 0; k < 26; ++k) {
        // Offset 0 is the trace number counted from 1 and offset 4 the position. Both follow the
        // new order without a jump at the gap, while the marker at offset 48 does jump, from 109
        // at row 9 to 114 at row 10.
        EXPECT_EQ(Field<float>(*back, k, 0), static_cast<float>(k + 1)) << k;
        EXPECT_NEAR(Field<float>(*back, k, 4), 0.1 * k, 1e-5) << k;
        EXPECT_EQ(Field<double>(*back, k, 48), 100.0 + (k < 10 ? k : k + 4)) << k;
        EXPECT_EQ(Trace(*back, k), Trace(*src, k < 10 ? k : k + 4)) << k;
    }
}

// A range that lies wholly off the line is refused and not clamped to the nearest trace, and so is
// one that would leave no trace at all. Equal positions are not inverted; the defaults rely on
// that.
TEST_F(DeleteTest, RangesThatMissTheLineAreErrors) {
    struct Case {
        const char *name, *min, *max, *description;
    };
    const Case cases[] = {
        {"after the line", "5", "6", "Parameters are out of line range."},
        {"before the line", "-6", "-5", "Parameters are out of line range."},
        {"inverted", "2", "1", "Max position must be greater than or equal to min position"},
        {"every trace", "-1", "10", "Parameters would delete every trace of the line."},
    };
    const auto src = Axis("D", 30, 0.0, 0.1, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDeleteTrace process;
        FakeDescriptor d = Params(c.min, c.max);
        ProcessParameterErrorInfo info;
        EXPECT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), -2);
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(info.Description(), c.description);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);  // the step is not run
    }
}

TEST_F(DeleteTest, ARejectedValidationKeepsTheConfiguredRange) {
    const auto src = Axis("D", 30, 0.0, 0.1, 16);
    CDeleteTrace process;
    FakeDescriptor good = Params("1.05", "1.21");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), good, false, nullptr), 2);
    FakeDescriptor bad = Params("5", "6");
    ProcessParameterErrorInfo info;
    // Validate must report the refusal without storing anything. If it overwrote the range, the
    // Run below would no longer remove traces 10 to 13 and leave 26 of 30.
    EXPECT_EQ(process.Validate(*src, CExtent(*src), bad, info), -2);
    EXPECT_EQ(process.FirstDeleted(), 10);
    EXPECT_EQ(process.LastDeleted(), 13);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
    EXPECT_EQ(dst.TraceCount(), 26);
}

// TraceIdxZeroPos_m is the position of the first trace in the extent, here trace -20, and not of
// the trace with index 0. Positions are therefore counted from the first index: -1.95 m is half a
// step past -2 m, rounds up to one step and gives trace -19.
TEST_F(DeleteTest, PaddedLineKeepsItsNumbering) {
    // A line padded in front: traces -20 ... 29, the first one at -2 m.
    const auto src = Axis("D", 30, 0.0, 0.1, 16);
    src->Extent(CExtent(-20, 29, 0, 15));
    auto p = src->GprProcessingParam();
    p.TraceIdxZeroPos_m = -2.0;
    src->GprProcessingParam(p);
    // The value encodes the trace and sample index, so a shift by a wrong number of traces shows
    // at once. Output trace -20 must hold source trace -18, which is -1797 at sample 3.
    for (long long t = -20; t <= 29; ++t)
        for (long long s = 0; s < 16; ++s) (*src->data())[t][s] = static_cast<float>(t * 100 + s);
    CDeleteTrace process;
    FakeDescriptor d = Params("-2", "-1.95");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 2);
    EXPECT_EQ(process.FirstDeleted(), -20);
    EXPECT_EQ(process.LastDeleted(), -19);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
    // The first index stays at -20 and the last one drops from 29 to 27. The start position takes
    // up the change instead, two steps from -2.0 to -1.8 m.
    EXPECT_EQ(dst.TraceIdxBegin(), -20);
    EXPECT_EQ(dst.TraceIdxLast(), 27);
    for (long long t = -20; t <= 27; ++t)
        EXPECT_EQ((*dst.data())[t][3], static_cast<float>((t + 2) * 100 + 3)) << t;
    EXPECT_NEAR(dst.GprProcessingParam().TraceIdxZeroPos_m, -1.8, 1e-9);
}

// Drives CInsertTrace in the same two steps as the delete tests: SetRunParameters fixes the
// insertion index and the count, then Run builds the longer line from them.
class InsertTest : public LineEditFixture {
protected:
    // The count and the distance are both set whatever the mode is; the mode decides which of them
    // sizes the gap.
    static FakeDescriptor Params(const std::string& mode, const std::string& min, const std::string& traces,
                                 const std::string& distance) {
        FakeDescriptor d;
        d.Set("Insert Using", mode, "Traces")
            .Set("Minimum Position", min, "min")
            .Set("Number of traces", traces, "1")
            .Set("Distance", distance, "1");
        return d;
    }
};

// Positions between traces round up, so 1.01 m gives index 11, and 5.9 traces are cut to 5. On a
// negative step the traces at lower positions keep their places: two blanks at -1.0 m go in at
// index 11, the start moves to 0.2 m, and source trace 11, now 13, is still at -1.1 m. The word
// "min" puts the blanks next to the lowest trace, at index 1 or, on a negative step, 29.
TEST_F(InsertTest, BlankTracesGoBeforeTheTraceAtThePosition) {
    struct Case {
        const char* name;
        double step;
        FakeDescriptor params;
        // Accepted parameters give 3 when the number of traces is used and 4 when the distance is.
        int result;
        long long index, count;
        double newStart;
    };
    const Case cases[] = {
        {"defaults: one trace after the first", 0.1, Params("Traces", "min", "1", "1"), 3, 1, 1, 0.0},
        {"distance: ceil 2.5 traces at 2.0 m", 0.1, Params("Distance", "2.0", "1", "0.25"), 4, 20, 3, 0.0},
        {"number of traces", 0.1, Params("traces", "1.01", "5.9", "1"), 3, 11, 5, 0.0},
        {"exactly at the last trace", 0.1, Params("Traces", "2.9", "2", "1"), 3, 29, 2, 0.0},
        {"negative step", -0.1, Params("Traces", "-1.0", "2", "1"), 3, 11, 2, 0.2},
        {"defaults on a negative step", -0.1, Params("Traces", "min", "1", "1"), 3, 29, 1, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = Axis("I", 30, 0.0, c.step, 16);
        const auto before = SamplesOf(*src);
        CInsertTrace process;
        FakeDescriptor d = c.params;
        ProcessParameterErrorInfo info;
        ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), c.result)
            << info.Description();
        EXPECT_EQ(process.InsertionIndex(), c.index);
        EXPECT_EQ(process.Count(), c.count);
        Orlo::GprLineData dst(nullptr);
        ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
        ASSERT_EQ(dst.TraceIdxBegin(), 0);
        ASSERT_EQ(dst.TraceIdxLast(), 29 + c.count);
        const std::vector<float> blank(16, 0.0f);
        // Three stretches make up the output: source traces in place, the zero traces, then source
        // traces moved up by the count.
        for (long long t = 0; t <= dst.TraceIdxLast(); ++t) {
            if (t < c.index)
                EXPECT_EQ(Trace(dst, t), Trace(*src, t)) << t;
            else if (t < c.index + c.count)
                EXPECT_EQ(Trace(dst, t), blank) << t;
            else
                EXPECT_EQ(Trace(dst, t), Trace(*src, t - c.count)) << t;
        }
        EXPECT_NEAR(dst.GprProcessingParam().TraceIdxZeroPos_m, c.newStart, 1e-9);
        EXPECT_EQ(dst.GprProcessingParam().LastTraceIdx, 29 + c.count);
        EXPECT_EQ(SamplesOf(*src), before);
    }
}

TEST_F(InsertTest, NewHeadersLieBetweenTheirNeighbours) {
    const auto src = Axis("I", 30, 0.0, 0.1, 16);
    // Source traces 19 and 20 become output traces 19 and 23, with three new ones between them.
    // The fields at offsets 32 and 40 are filled in linearly, in quarters of the difference: (14 -
    // 10) / 4 = 1 and (5 - -3) / 4 = 2. Quarters are exact in binary, so the values can be
    // compared for equality.
    SetField<double>(*src, 19, 32, 10.0);
    SetField<double>(*src, 20, 32, 14.0);
    SetField<double>(*src, 19, 40, -3.0);
    SetField<double>(*src, 20, 40, 5.0);
    CInsertTrace process;
    FakeDescriptor d = Params("Distance", "2.0", "1", "0.25");
    ASSERT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 4);
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_CLIPPED);
    const auto back = SavedAndLoaded(dst, "inserted");
    ASSERT_EQ(back->TraceCount(), 33);
    const double latitudes[] = {10, 11, 12, 13, 14};
    const double longitudes[] = {-3, -1, 1, 3, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Field<double>(*back, 19 + i, 32), latitudes[i]) << i;
        EXPECT_EQ(Field<double>(*back, 19 + i, 40), longitudes[i]) << i;
    }
    // Numbers and positions run on evenly through the new traces, so the part behind them is
    // renumbered as well.
    for (long long k = 0; k < 33; ++k) {
        EXPECT_EQ(Field<float>(*back, k, 0), static_cast<float>(k + 1)) << k;
        EXPECT_NEAR(Field<float>(*back, k, 4), 0.1 * k, 1e-5) << k;
    }
}

// The descriptor is read again after SetRunParameters, since a value derived for one mode must not
// be written over the other. In Distance mode 0.7 m at 0.1 m gives 7 traces, yet "Number of
// traces" must still read "4".
TEST_F(InsertTest, TheRecipeKeepsTheValueOfTheModeNotUsed) {
    const auto src = Axis("I", 30, 0.0, 0.1, 16);
    for (const char* mode : {"Traces", "Distance"}) {
        SCOPED_TRACE(mode);
        FakeDescriptor d = Params(mode, "1.0", "4", "0.7");
        CInsertTrace process;
        ASSERT_GT(process.SetRunParameters(*src, CExtent(*src), d, false, nullptr), 0);
        std::string traces, distance;
        ASSERT_TRUE(d.GetParameterValue("Number of traces", traces));
        ASSERT_TRUE(d.GetParameterValue("Distance", distance));
        EXPECT_EQ(traces, "4");
        EXPECT_EQ(distance, "0.7");
        EXPECT_EQ(process.Count(), std::string(mode) == "Traces" ? 4 : 7);
    }
}

TEST_F(InsertTest, PointsOutsideTheLineAreErrors) {
    const char* message =
        "The Min position parameter must be greater than the actual minimum position and less than actual "
        "maximum "
        "position.";
    const auto src = Axis("I", 30, 0.0, 0.1, 16);
    // An explicit 0 is the position of the first trace and is refused, although the word "min" is
    // accepted for the same place. The last trace lies at 2.9 m, so 3.0 is past the end.
    for (const char* min : {"3.0", "0", "-4"}) {
        SCOPED_TRACE(min);
        CInsertTrace process;
        FakeDescriptor d = Params("Traces", min, "2", "1");
        ProcessParameterErrorInfo info;
        EXPECT_EQ(process.SetRunParameters(*src, CExtent(*src), d, false, &info), -1);
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(info.Description(), message);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(process.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
    }
}

}  // namespace
}  // namespace CorvelTest
