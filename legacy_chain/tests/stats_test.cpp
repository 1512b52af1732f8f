// Sample statistics (records, per trace, per sample index, k-th extremes) and the trace averaging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/sample_stats.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace {

// Checks the statistics records and the trace averaging on buffers small enough to work out by
// hand, on a numpy reference and on a second implementation. A record is first given its start
// values, then its flags, k and target, and only then passed to the gathering, which writes
// results into the same record. Buffer lays the values out trace after trace with samples on axis
// 0, so values must hold no more than samples * traces entries. The caller releases the buffer.
ClvrDataPtr Buffer(int32_t samples, int32_t traces, const std::vector<int16_t>& values) {
    ClvrDataPtr p;
    CdpClear(&p);
    CdpAllocateCounts(&p, 2, samples, traces, 1, 0);
    std::copy(values.begin(), values.end(), static_cast<int16_t*>(p.view.data));
    return p;
}

TEST(Corvel3Stats, StartValuesAndNoFlags) {
    SCDPPrc_DataStatsMode s;
    // Filled with a junk pattern first, so a field the initialisation left alone would not pass by
    // chance.
    std::memset(&s, 0x5a, sizeof s);
    EXPECT_EQ(SCDPPrc_InitStats(&s), &s);
    EXPECT_EQ(s.minimum, DBL_MAX);
    EXPECT_EQ(s.kthSmallest, DBL_MAX);
    // The extremes start at the far ends so that the first sample replaces both. DBL_MIN would not
    // do for the maximum: it is the smallest positive normal double, above every negative sample.
    EXPECT_EQ(s.maximum, -DBL_MAX);
    EXPECT_EQ(s.kthLargest, -DBL_MAX);
    EXPECT_EQ(s.target, nullptr);
    ClvrDataPtr data = Buffer(5, 1, {5, 1, 4, 2, 3});
    // Without flags the call still returns 1 and leaves the start values, so a count of 0 is what
    // tells that nothing was gathered.
    EXPECT_EQ(CDPPrc_compute_stats(data, nullptr, &s), 1);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.minimum, DBL_MAX);
    CdpRelease(&data);
}

TEST(Corvel3Stats, KthExtremesCountSumAndRange) {
    ClvrDataPtr data = Buffer(5, 1, {5, 1, 4, 2, 3});
    SCDPPrc_DataStatsMode s;
    SCDPPrc_InitStats(&s);
    // The tests read minimum and maximum with bit 1 set, count and sum with bit 4, and the k-th
    // extremes with bit 8.
    s.flags = 1 | 4 | 8;
    // k counts from 1: of the values 1 to 5 the third from either end is 3, and with k = 2 below
    // the pair is 2 and 4.
    s.k = 3;
    CDPPrc_compute_stats(data, nullptr, &s);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.kthSmallest, 3);
    EXPECT_EQ(s.kthLargest, 3);
    EXPECT_EQ(s.minimum, 1);
    EXPECT_EQ(s.maximum, 5);
    EXPECT_EQ(s.sum, 15);

    SCDPPrc_InitStats(&s);
    s.flags = 8;
    s.k = 2;
    CDPPrc_compute_stats(data, nullptr, &s);
    EXPECT_EQ(s.kthSmallest, 2);
    EXPECT_EQ(s.kthLargest, 4);

    // A range reaching beyond the data is gathered where it overlaps: samples 3 and 4 only.
    Clvr3DDataAxis range[3] = {{0, 3, 40}, {0, -3, 3}, {0, 0, 0}};
    SCDPPrc_InitStats(&s);
    s.flags = 4;
    // The trace axis asks for -3 to 3 and is cut to the one trace 0; samples 3 and 4 hold 2 and 3,
    // hence the sum 5.
    CDPPrc_compute_stats(data, range, &s);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.sum, 5);
    CdpRelease(&data);
}

TEST(Corvel3Stats, PerTraceRecords) {
    std::vector<int16_t> v;
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 10; ++s) v.push_back(int16_t(t * 100 + s));
    ClvrDataPtr data = Buffer(10, 6, v);
    ClvrDataPtr target;
    CdpClear(&target);
    SCDPPrc_DataStatsMode s;
    SCDPPrc_InitStats(&s);
    s.flags = 1 | 4;
    // With a target set, each trace gets a record of its own there, while s still receives the
    // totals over the whole range.
    s.target = &target;
    Clvr3DDataAxis range[3] = {{0, 2, 7}, {0, 1, 4}, {0, 0, 0}};
    CDPPrc_compute_stats(data, range, &s);
    EXPECT_EQ(s.target, &target);
    // Samples 2 to 7 of traces 1 to 4: 6 * 4 = 24 values, from 102 (trace 1, sample 2) to 407
    // (trace 4, sample 7).
    EXPECT_EQ(s.count, 24);
    EXPECT_EQ(s.minimum, 102);
    EXPECT_EQ(s.maximum, 407);
    // The records count from 0 at the start of the range, so record e belongs to trace e + 1.
    ASSERT_EQ(target.view.axes[0].last, 3);
    ASSERT_EQ(target.view.elementSize, int32_t(sizeof(SCDPPrc_DataStatsMode)));
    const auto* r = static_cast<const SCDPPrc_DataStatsMode*>(target.view.data);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(r[e].count, 6);
        EXPECT_EQ(r[e].minimum, (e + 1) * 100 + 2);
        EXPECT_EQ(r[e].maximum, (e + 1) * 100 + 7);
        // The sample indices 2 to 7 add up to 27; record 0 therefore holds 6 * 100 + 27 = 627.
        EXPECT_EQ(r[e].sum, 6 * (e + 1) * 100 + 27);
        EXPECT_EQ(r[e].target, nullptr);
    }
    CdpRelease(&target);
    CdpRelease(&data);
}

TEST(Corvel3Stats, PerSampleMinMaxEqualsNumpyAndAccumulates) {
    CMemorySource source(37, 50,
                         [](int32_t t, int32_t s) { return ((t * 7919 + s * 104729) % 2001) - 1000; });
    ClvrDataPtr data, stats;
    CdpClear(&data);
    CdpClear(&stats);
    source.GetDataCdp(data, nullptr, nullptr);
    CCdpProcessToolbox toolbox;
    // false starts the records afresh; true, further down, merges new traces into those already
    // there.
    ASSERT_TRUE(toolbox.GetDataMinMaxStats(stats, data, false));
    ASSERT_EQ(stats.view.axes[0].last, 49);

    // numpy's minimum and maximum over the traces
    Orlo::Testing::ScratchDir dir("orlo-corvel3-stats");
    const std::vector<int16_t> raw = Samples(data);
    Orlo::Testing::WriteSamples(dir / "raw.i16", raw.data(), raw.size() * 2);
    Orlo::Testing::NumpyStep step{"legacy_sample_minmax", "int16", 37, 50, "{}", 1};
    const auto both =
        Orlo::Testing::ValuesOf<int16_t>(Orlo::Testing::RunNumpyStep(step, dir / "raw.i16", true).bytes);
    // The step returns 50 minima followed by 50 maxima; the size is checked before the iterators
    // split them.
    ASSERT_EQ(both.size(), 100u);
    const std::vector<int16_t> lo(both.begin(), both.begin() + 50), hi(both.begin() + 50, both.end());
    // Points into the storage of stats and is read again after the accumulating call, so that call
    // has to update the records in place.
    const auto* r = static_cast<const SCDPPrc_DataStatsMode*>(stats.view.data);
    for (int s = 0; s < 50; ++s) {
        EXPECT_EQ(r[s].minimum, lo[s]) << s;
        EXPECT_EQ(r[s].maximum, hi[s]) << s;
        EXPECT_EQ(r[s].count, 37);
    }

    // accumulating a second line merges element by element
    CMemorySource louder(5, 50, [](int32_t, int32_t s) { return s == 7 ? 5000 : 0; });
    ClvrDataPtr more;
    CdpClear(&more);
    louder.GetDataCdp(more, nullptr, nullptr);
    ASSERT_TRUE(toolbox.GetDataMinMaxStats(stats, more, true));
    EXPECT_EQ(r[7].maximum, 5000);
    // 37 traces from the first line and 5 from the second.
    EXPECT_EQ(r[7].count, 42);
    // The second line is 0 at sample 8, so the maximum rises only if the first line stayed below 0
    // there.
    EXPECT_EQ(r[8].maximum, std::max<double>(hi[8], 0));
    CMemorySource shorter(5, 49, [](int32_t, int32_t) { return 0; });
    ClvrDataPtr other;
    CdpClear(&other);
    shorter.GetDataCdp(other, nullptr, nullptr);
    // 49 samples cannot be merged into 50 records, so the call refuses.
    EXPECT_FALSE(toolbox.GetDataMinMaxStats(stats, other, true));
    for (ClvrDataPtr* p : {&data, &stats, &more, &other}) CdpRelease(p);
}

TEST(Corvel3Stats, PerSampleMinMaxGivesTheGatheredRecordsOnTraceRecords) {
    // The per-sample extremes split across cores against the gathering of every sample, over the
    // samples of whole trace records (a trace's 64 header words between one trace's samples and the
    // next) as a raw line serves them, and over a buffer of one trace.
    for (const int32_t traces : {1, 777}) {
        SCOPED_TRACE(std::to_string(traces) + " traces");
        const int32_t samples = 100;
        ClvrDataPtr records, view;
        CdpClear(&records);
        CdpClear(&view);
        // Axis 0 runs from -64 to 99, which makes 164 values a trace, with the header words at the
        // negative indices.
        ASSERT_TRUE(CdpAllocate(&records, 2, -64, samples - 1, 0, traces - 1, 0, 0, 0));
        auto* p = static_cast<int16_t*>(records.view.data);
        uint32_t seed = 7;
        // The header words get noise too, so a gathering that strayed into them would most likely
        // show in the extremes.
        for (int64_t i = 0; i < int64_t(traces) * (samples + 64); ++i) {
            // Unsigned arithmetic wraps by definition, so the fixed seed gives the same data on
            // every run and platform.
            seed = seed * 1103515245u + 12345u;
            p[i] = int16_t(seed >> 16);
        }
        ASSERT_TRUE(CdpSelectDT1(&view, 'T', &records));
        ClvrDataPtr fast, gathered;
        CdpClear(&fast);
        CdpClear(&gathered);
        ASSERT_TRUE(Orlo::Legacy::PerSampleMinMax(fast, view));
        SCDPPrc_DataStatsMode request;
        SCDPPrc_InitStats(&request);
        request.flags = 1;
        request.target = &gathered;
        // The reference: it visits every sample with only the minimum and maximum flag set, and
        // fast has to match it field by field, including the k-th extremes nobody asked for.
        ASSERT_TRUE(Orlo::Legacy::GatherPerSample(view, request));
        ASSERT_EQ(fast.view.axes[0].last, samples - 1);
        ASSERT_EQ(gathered.view.axes[0].last, samples - 1);
        const auto* a = static_cast<const SCDPPrc_DataStatsMode*>(fast.view.data);
        const auto* b = static_cast<const SCDPPrc_DataStatsMode*>(gathered.view.data);
        for (int32_t k = 0; k < samples; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(a[k].flags, b[k].flags);
            EXPECT_EQ(a[k].k, b[k].k);
            EXPECT_EQ(a[k].count, b[k].count);
            EXPECT_EQ(a[k].minimum, b[k].minimum);
            EXPECT_EQ(a[k].maximum, b[k].maximum);
            EXPECT_EQ(a[k].sum, b[k].sum);
            EXPECT_EQ(a[k].kthSmallest, b[k].kthSmallest);
            EXPECT_EQ(a[k].kthLargest, b[k].kthLargest);
            EXPECT_EQ(a[k].target, nullptr);
        }
        CdpRelease(&fast);
        CdpRelease(&gathered);
        CdpRelease(&view);
        CdpRelease(&records);
    }
}

TEST(Corvel3AverageCDP, AddsOverTheOverlapAndFinishesWithoutDividingByZero) {
    ClvrDataPtr a = Buffer(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ClvrDataPtr b = Buffer(6, 2, {-10, -20, -30, -40, -50, -60, 100, 200, 300, 400, 500, 600});
    ClvrDataPtr sums, counts;
    CdpClear(&sums);
    CdpClear(&counts);
    // Four-byte elements, so sums can pass the int16 range. The shape of 5 samples by 3 traces
    // fits neither a nor b, which makes the overlap matter on both axes.
    ASSERT_TRUE(CdpAllocateCounts(&sums, 4, 5, 3, 1, 1));
    ASSERT_TRUE(CdpAllocateCounts(&counts, 4, 5, 3, 1, 1));
    // false adds the traces into sums and counts; true, below, divides them into the first
    // argument instead.
    EXPECT_EQ(averageCDP(a, sums, counts, false), 1);
    EXPECT_EQ(averageCDP(b, sums, counts, false), 1);  // 5 samples x 2 traces of b
    const auto* s = static_cast<const int32_t*>(sums.view.data);
    const auto* c = static_cast<const int32_t*>(counts.view.data);
    // Cells are indexed trace * 5 + sample here, whatever the sample count of the buffer added:
    // b's trace 1 starts at its value 6 but lands in cell 5.
    EXPECT_EQ(s[0], 1 - 10);
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(s[5], 5 + 100);  // trace 1, sample 0: b's trace 1 starts at its 6th value
    EXPECT_EQ(s[4], -50);      // sample 4 lies beyond a (4 samples): from b alone
    EXPECT_EQ(c[4], 1);
    EXPECT_EQ(b.view.axes[0].last, 5);  // b's sixth sample lies beyond sums and counts
    EXPECT_EQ(c[10], 1);                // trace 2 only from a
    EXPECT_EQ(c[14], 0);                // trace 2, sample 4: neither

    // Prefilled with 77 so that a cell the finishing pass skipped would show.
    ClvrDataPtr result = Buffer(5, 3, std::vector<int16_t>(15, 77));
    EXPECT_EQ(averageCDP(result, sums, counts, true), 1);
    const auto* r = static_cast<const int16_t*>(result.view.data);
    EXPECT_EQ(r[0], (1 - 10) / 2);  // truncated toward zero
    // (5 + 100) / 2 = 52.5, cut to 52.
    EXPECT_EQ(r[5], 52);
    EXPECT_EQ(r[4], -50);
    EXPECT_EQ(r[14], 0);  // counted nothing: 0, not a division by zero
    EXPECT_EQ(r[10], 9);
    for (ClvrDataPtr* p : {&a, &b, &sums, &counts, &result}) CdpRelease(p);
}

TEST(Corvel3Stats, LeastSquaresSlope) {
    const double y[] = {1, 3, 5, 7};
    // The points count as one apart: 1, 3, 5, 7 rises by 2 a step.
    EXPECT_DOUBLE_EQ(Orlo::Legacy::LeastSquaresSlope(y, 4), 2.0);
    const double flat[] = {4, 4, 4};
    EXPECT_DOUBLE_EQ(Orlo::Legacy::LeastSquaresSlope(flat, 3), 0.0);
}

}  // namespace
