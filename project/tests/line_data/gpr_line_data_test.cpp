// The object itself: construction, sharing, extents and their resizing, destinations.
#include <cstring>

#include "project/tests/line_fixture.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

using namespace LineTest;
using Orlo::CExtent;
using Orlo::GprLineData;
using Orlo::SampleArray;

namespace {
// Fills each element with trace * 1000 + sample, so a value tells which index it was made at as
// long as samples stay below 1000. The sums used here, up to 99499, are exact in a float.
std::shared_ptr<SampleArray> Ramp(long t0, long traces, long s0, long samples) {
    using range = SampleArray::extent_range;
    // The ranges are half open: Ramp(5, 10, 0, 500) covers traces 5 to 14.
    auto a = std::make_shared<SampleArray>(boost::extents[range(t0, t0 + traces)][range(s0, s0 + samples)]);
    for (long t = t0; t < t0 + traces; ++t)
        for (long s = s0; s < s0 + samples; ++s) (*a)[t][s] = float(t * 1000 + s);
    return a;
}
}  // namespace

TEST_F(LineDataTest, EmptyLine) {
    GprLineData empty(nullptr);
    EXPECT_EQ(empty.TraceIdxBegin(), 0);
    // Both ends read 0 without samples, just as for an array of a single trace, so the bounds
    // don't tell the two apart; data() does.
    EXPECT_EQ(empty.TraceIdxLast(), 0);
    EXPECT_EQ(empty.SampleIdxBegin(), 0);
    EXPECT_EQ(empty.SampleIdxLast(), 0);
    EXPECT_EQ(empty.Filename(), "");
    EXPECT_FALSE(empty.data());
    EXPECT_FALSE(empty.LegacyGprParam());
    EXPECT_FALSE(empty.TraceHeaders(nullptr).has_value());
    EXPECT_FALSE(std::as_const(empty).TraceHeaders(nullptr).has_value());
    EXPECT_EQ(empty.NumFiducials(), 0);
    EXPECT_FALSE(empty.IsMux());
    EXPECT_EQ(empty.Save("x", nullptr), -2);

    Write("A");
    const auto loaded = Loaded("A");
    // An empty line equals a loaded one from either side, although loaded lines can differ from
    // each other, as A and B do in the next test. Equality is therefore not transitive.
    EXPECT_TRUE(empty == *loaded);
    EXPECT_TRUE(*loaded == empty);
}

TEST_F(LineDataTest, CopiesShareSamplesHeaderAndBuffer) {
    Write("A");
    const auto line = Loaded("A");
    GprLineData copy(*line);
    (*copy.data())[3][4] = 42.5f;
    // The write went through the copy and is read through the original: copying a line shares the
    // array and does not duplicate the samples.
    EXPECT_EQ((*line->c_data())[3][4], 42.5f);
    EXPECT_EQ(copy.LegacyGprParam(), line->LegacyGprParam());
    GprLineData assigned(nullptr);
    assigned = *line;
    EXPECT_EQ(assigned.data(), line->data());
    EXPECT_EQ(assigned.Filename(), "A");
    EXPECT_TRUE(assigned == *line);

    Write("B");
    const auto other = Loaded("B");
    EXPECT_FALSE(*other == *line);

    std::string first, second;
    EXPECT_EQ(line->DecomposeLine(&first, &second), "");
    EXPECT_EQ(first, "A");
}

TEST_F(LineDataTest, ExtentOfAnArray) {
    GprLineData line(nullptr, Ramp(5, 10, 0, 500));
    EXPECT_EQ(line.TraceIdxBegin(), 5);
    EXPECT_EQ(line.TraceIdxLast(), 14);
    EXPECT_EQ(line.SampleIdxBegin(), 0);
    EXPECT_EQ(line.SampleIdxLast(), 499);
    EXPECT_EQ(line.TraceCount(), 10);
    SampleArray other(boost::extents[SampleArray::extent_range(2, 4)][SampleArray::extent_range(0, 7)]);
    // Takes over the other array's bounds: its half-open ranges 2 to 4 and 0 to 7 give last
    // indices 3 and 6.
    EXPECT_TRUE(line.Extent(other));
    EXPECT_EQ(line.TraceIdxBegin(), 2);
    EXPECT_EQ(line.TraceIdxLast(), 3);
    EXPECT_EQ(line.SampleIdxLast(), 6);
}

// A resize keeps elements by position from each array's first index; it never moves data to keep it at
// the same index. Processes depend on this.
TEST_F(LineDataTest, ResizeKeepsElementsByPosition) {
    {
        GprLineData line(nullptr, Ramp(0, 100, 0, 500));
        // Leaves 490 samples at indices 10 to 499. Old sample 0 now sits at index 10 and old
        // sample 489 at 499; the last ten are gone. A caller that wants samples to stay at their
        // index has to shift them itself.
        line.SampleIdxBegin(10);
        EXPECT_EQ(line.SampleIdxBegin(), 10);
        EXPECT_EQ(line.SampleIdxLast(), 499);
        const SampleArray& a = *line.data();
        for (long t : {0L, 57L, 99L}) {
            EXPECT_EQ(a[t][10], float(t * 1000 + 0));
            EXPECT_EQ(a[t][499], float(t * 1000 + 489));
        }
    }
    {
        GprLineData line(nullptr, Ramp(0, 100, 0, 500));
        line.TraceIdxLast(119);
        EXPECT_EQ(line.TraceCount(), 120);
        const SampleArray& a = *line.data();
        EXPECT_EQ(a[99][499], float(99 * 1000 + 499));
        for (long t = 100; t < 120; ++t)
            for (long s = 0; s < 500; s += 97) EXPECT_EQ(a[t][s], 0.0f);
    }
    {
        GprLineData line(nullptr, Ramp(0, 100, 0, 500));
        // Setting a bound to the value it already has must not reallocate, or pointers into the
        // samples would go stale.
        const float* storage = line.data()->data();
        line.TraceIdxBegin(0);
        line.SampleIdxLast(499);
        EXPECT_EQ(line.data()->data(), storage);  // nothing allocated
        // Lowering a first index adds zeros at the end, not at the front.
        line.TraceIdxBegin(-2);
        EXPECT_EQ(line.TraceCount(), 102);
        // Old trace 0 is now at index -2, and index 99 is position 101, beyond the 100 old traces,
        // hence zero.
        EXPECT_EQ((*line.data())[-2][3], 3.0f);
        EXPECT_EQ((*line.data())[99][3], 0.0f);
    }
    {
        // Moving both bounds past the old range goes through an empty range and ends with zeros.
        GprLineData line(nullptr, Ramp(0, 4, 0, 100));
        line.Set(CExtent(0, 3, 200, 299));
        EXPECT_EQ(line.SampleIdxBegin(), 200);
        EXPECT_EQ(line.SampleCount(), 100);
        // The shape is unchanged, so one resize by position would leave 50 here; the empty range
        // in between discards the old samples.
        EXPECT_EQ((*line.data())[0][250], 0.0f);
    }
    {
        // A line without samples gets an array of the extent.
        GprLineData line(nullptr);
        line.Set(CExtent(5, 54, 0, 255));
        EXPECT_EQ(line.TraceIdxBegin(), 5);
        EXPECT_EQ(line.TraceCount(), 50);
        EXPECT_EQ(line.SampleCount(), 256);
    }
}

TEST_F(LineDataTest, ExtentBringsTheHeaderInLine) {
    Orlo::Testing::SyntheticLineOptions o;
    o.startPosition = 2;
    o.stepSize = 0.5;
    Write("A", o);
    const auto line = Loaded("A");
    line->Extent(CExtent(5, 54, 0, 255));
    // Held across the later Extent calls, which update this same record in place.
    const auto record = line->LegacyGprParam()->GetGprParam();
    EXPECT_EQ(record->NumTraces, 50u);
    EXPECT_EQ(record->PtsPerTrace, 256u);
    // With 50 traces there are 49 steps, so the line ends at 26.5; the first trace index of 5
    // doesn't enter into it.
    EXPECT_DOUBLE_EQ(record->FinalPosition.value, 2 + 49 * 0.5);
    EXPECT_EQ(line->TraceIdxBegin(), 5);

    line->Extent(CExtent(0, 100, 0, 255));  // 101 traces
    EXPECT_DOUBLE_EQ(record->FinalPosition.value, 52.0);
    // A last index one below the first is an empty extent. The final position is then 0, not the
    // 1.5 that 2 + (0 - 1) * 0.5 would give.
    line->Extent(CExtent(0, -1, 0, 255));  // no traces
    EXPECT_DOUBLE_EQ(record->FinalPosition.value, 0.0);
}

TEST_F(LineDataTest, DestinationCopiesTheHeaderAndTheBuffer) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 100;
    o.samples = 500;
    Write("SRC", o);
    const auto source = Loaded("SRC");
    for (bool copyName : {false, true}) {
        SCOPED_TRACE(copyName);
        auto made = GprLineData::MakeGprLine(nullptr, *source, copyName);
        auto& dest = dynamic_cast<GprLineData&>(*made);
        EXPECT_EQ(dest.TraceCount(), 100);
        EXPECT_EQ(dest.SampleCount(), 500);
        // The sample array takes its size from the source, but its values start at zero.
        EXPECT_EQ((*dest.data())[50][250], 0.0f);
        // A header of its own with the same text.
        ASSERT_TRUE(dest.LegacyGprParam());
        EXPECT_NE(dest.LegacyGprParam(), source->LegacyGprParam());
        EXPECT_EQ(dest.LegacyGprParam()->SaveBytes(), source->LegacyGprParam()->SaveBytes());
        EXPECT_EQ(dest.Filename(), copyName ? "SRC" : "");
        const auto a = std::as_const(*source).TraceHeaders(nullptr);
        const auto b = std::as_const(dest).TraceHeaders(nullptr);
        ASSERT_TRUE(a && b);
        // Byte for byte, and a copy rather than the same records. The line holds only the trace headers
        // of its records; the samples are its float array.
        for (long t = 0; t < 100; ++t) EXPECT_EQ(std::memcmp(&(*a)[t][0], &(*b)[t][0], 128), 0) << t;
        EXPECT_NE(&(*a)[0][0], &(*b)[0][0]);
        EXPECT_EQ(dest.NumFiducials(), source->NumFiducials());
        // The returned pointer owns the object, so code holding just the object can obtain a
        // shared pointer to it.
        EXPECT_EQ(made->shared_from_this(), made);
    }
}

TEST_F(LineDataTest, ChangingADestinationLeavesTheSourceAsItWas) {
    Write("SRC");
    const auto source = Loaded("SRC");
    const std::string header = source->LegacyGprParam()->SaveBytes();
    // A copy by value: a shared pointer would follow a stray write through the destination, and
    // the comparison below couldn't fail.
    const Orlo::SampleArray samples = *source->data();
    GprLineData dest(nullptr);
    ASSERT_TRUE(dest.InitializeDestination(*source));
    // What processing does to a destination: a time-zero change, a new step, a crop, its samples.
    dest.TimeZeroIdx(3);
    dest.StepSize_m(0.5);
    dest.Extent(Orlo::CExtent(source->TraceIdxBegin() + 1, source->TraceIdxLast() - 1,
                              source->SampleIdxBegin(), source->SampleIdxLast() - 10));
    (*dest.data())[5][5] = 1234.5f;
    EXPECT_EQ(source->LegacyGprParam()->SaveBytes(), header);
    EXPECT_TRUE(*source->data() == samples);

    // A destination made again gets fresh zero samples, shared with no other line.
    GprLineData other(dest);
    ASSERT_TRUE(dest.InitializeDestination(*source));
    EXPECT_NE(dest.data(), other.data());
    EXPECT_EQ((*dest.data())[5][5], 0.0f);
    EXPECT_EQ((*other.data())[5][5], 1234.5f);
    EXPECT_EQ(dest.TraceCount(), source->TraceCount());
}

TEST_F(LineDataTest, MoveDataSharesEverything) {
    Write("SRC");
    const auto source = Loaded("SRC");
    GprLineData line(nullptr, Ramp(0, 3, 0, 3));
    // Despite the name the source keeps everything; afterwards both lines hold the same samples,
    // header and trace headers, in place of the 3 by 3 array this line began with.
    ASSERT_TRUE(line.MoveData(*source));
    EXPECT_EQ(line.data(), source->data());
    EXPECT_EQ(line.LegacyGprParam(), source->LegacyGprParam());
    EXPECT_EQ(line.Filename(), "SRC");
    EXPECT_EQ(line.TraceCount(), source->TraceCount());
    const auto a = std::as_const(*source).TraceHeaders(nullptr);
    const auto b = std::as_const(line).TraceHeaders(nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&(*a)[0][0], &(*b)[0][0]);

    GprLineData headerless(nullptr, Ramp(0, 3, 0, 3));
    GprLineData empty(nullptr);
    // Samples alone aren't enough: a source without a header makes MoveData throw.
    EXPECT_THROW(empty.MoveData(headerless), Orlo::CError);
}
