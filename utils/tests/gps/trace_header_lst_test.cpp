/*
 * Writes short synthetic lines into a scratch folder, loads them with TraceHeaderLst and checks
 * the values of each trace, those of the whole list, and lookup by trace number. FindTrc uses its
 * iterator as both starting point and result, so a lookup depends on where the previous one
 * stopped.
 */
#include "utils/gps/trace_header_lst.h"

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

using Orlo::TraceHeaderLst;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;

TEST(TraceHeaderLst, TimesRiseAcrossMidnightAndPositionsAreInMetres) {
    ScratchDir dir;
    SyntheticLineOptions o;
    o.traces = 4;
    o.samples = 8;
    o.startTimeOfDay_s = 86390;
    o.traceInterval_s = 5;  // 86390, 86395, 0 (wrapped), 5
    o.positionUnits = "ft";
    o.stepSize = 2;
    o.stacks = 16;
    o.fiducials = {{1, "F"}};
    o.skippedTraces = {3};
    o.descriptions = {"a"};
    o.dateLine = "not a date";
    const auto line = Orlo::Testing::WriteSyntheticLine(dir / "mid", o);
    TraceHeaderLst list(line.dt1.c_str());
    ASSERT_EQ(list.End() - list.Begin(), 4);
    // Times count from the first trace and carry on over midnight: the third trace, stamped 0,
    // gives 0 + 86400 - 86390 = 10.
    const double expected[] = {0, 5, 10, 15};
    auto it = list.Begin();
    for (int i = 0; i < 4; ++i, ++it) {
        SCOPED_TRACE(i);
        EXPECT_EQ(it->TraceNumber, uint32_t(i + 1));
        EXPECT_NEAR(it->Time, expected[i], 1e-2);
        EXPECT_NEAR(it->Position, i * 2 * 0.3048, 1e-6);
        EXPECT_EQ(it->OdoTick, uint32_t(i * 10));
        EXPECT_EQ(it->Stacks, 16);
        // The indices in the options count from 0, so skipped trace 3 is the one numbered 4. It
        // shares marker 3 with the fiducial, and only Flags tells them apart.
        EXPECT_EQ(it->Marker, i == 1 || i == 3 ? 3 : 0);
        EXPECT_EQ(it->Flags, i == 3 ? 4u : 0u);
    }
    EXPECT_FLOAT_EQ(list.StartTime(), 86390.0f);
    EXPECT_DOUBLE_EQ(list.HDDt1MeterFactor(), 0.3048);
    EXPECT_EQ(list.Date(), "not a date");  // no date line: the last leading line

    TraceHeaderLst::const_iterator pos = list.Begin();
    EXPECT_TRUE(list.FindTrc(2, pos));
    EXPECT_EQ(pos->TraceNumber, 2u);
    // No match from trace 2 onwards moves pos to End(), so it must not be dereferenced after this.
    EXPECT_FALSE(list.FindTrc(9, pos));
    EXPECT_EQ(pos, list.End());

    // A failed load leaves the list as it was.
    EXPECT_FALSE(list.GetLstFromHdDt1((dir / "missing.dt1").c_str()));
    EXPECT_EQ(list.End() - list.Begin(), 4);
}

TEST(TraceHeaderLst, SearchBetweenEntriesAndNullPath) {
    TraceHeaderLst empty;
    EXPECT_EQ(empty.Begin(), empty.End());
    EXPECT_EQ(empty.StartTime(), 0.0f);
    EXPECT_EQ(empty.HDDt1MeterFactor(), 1.0);
    EXPECT_FALSE(empty.GetLstFromHdDt1(nullptr));

    ScratchDir dir;
    SyntheticLineOptions o;
    o.traces = 3;
    o.samples = 4;
    const auto line = Orlo::Testing::WriteSyntheticLine(dir / "l", o);
    TraceHeaderLst list(line.dt1.c_str());
    // Entries 1, 2, 3: look for 2 from the start, then 0 from there (already passed): false on 2.
    auto it = list.Begin();
    EXPECT_TRUE(list.FindTrc(2, it));
    // Trace 1 lies behind the iterator, and the search does not go back.
    EXPECT_FALSE(list.FindTrc(1, it));
    EXPECT_EQ(it->TraceNumber, 2u);
}

}  // namespace
