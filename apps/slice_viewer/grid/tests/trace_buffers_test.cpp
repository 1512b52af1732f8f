// The trace-buffer helpers on small buffers whose results can be worked out by hand: the running-mean
// window and its rounding, the running background, min/max buckets, the slice filled between two
// lines (full-range neighbours included) and the refusals.
#include "apps/slice_viewer/grid/trace_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"

namespace Orlo::Kordel {
namespace {

/// An owned 16-bit buffer of traces x samples x lines, values given trace by trace.
struct Buffer {
    Buffer(int traces, int samples, int lines = 1, std::initializer_list<int> values = {}) {
        EXPECT_EQ(CdpAllocate(&p, 2, 0, traces - 1, 0, samples - 1, 0, lines - 1, 1), 1);
        auto v = values.begin();
        for (int l = 0; l < lines; ++l)
            for (int t = 0; t < traces; ++t)
                for (int s = 0; s < samples && v != values.end(); ++s) Set(t, s, l, *v++);
    }
    ~Buffer() { CdpRelease(&p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    int16_t* Cell(int t, int s, int l = 0) const {
        return reinterpret_cast<int16_t*>(static_cast<char*>(p.view.data) + t * p.view.axes[0].stride +
                                          s * p.view.axes[1].stride + l * p.view.axes[2].stride);
    }
    void Set(int t, int s, int l, int v) { *Cell(t, s, l) = int16_t(v); }
    /// The samples of one trace.
    std::vector<int> Trace(int t, int l = 0) const {
        std::vector<int> r;
        for (int s = 0; s <= p.view.axes[1].last; ++s) r.push_back(*Cell(t, s, l));
        return r;
    }
    /// The values of one sample across the traces.
    std::vector<int> Row(int s, int l = 0) const {
        std::vector<int> r;
        for (int t = 0; t <= p.view.axes[0].last; ++t) r.push_back(*Cell(t, s, l));
        return r;
    }
    ClvrDataPtr p{};
};

TEST(KordelTraceBuffers, RunningMeanWindowAndRounding) {
    // Half-window 2: the window around sample k is k - 1 .. k + 2, cut at the ends; the difference is
    // stored plus one half, cut toward zero (-2 becomes -1).
    Buffer source(1, 8, 1, {0, 0, 0, 0, 8, 0, 0, 0});
    for (int window : {1, 2, 4, 5}) {
        SCOPED_TRACE(window);
        Buffer out(1, 8);
        ASSERT_TRUE(RemoveRunningMean(source.p, out.p, window));
        EXPECT_EQ(out.Trace(0), (std::vector<int>{0, 0, -1, -1, 6, -1, 0, 0}));
    }
    Buffer wider(1, 8);
    ASSERT_TRUE(RemoveRunningMean(source.p, wider.p, 6));
    EXPECT_NE(wider.Trace(0), (std::vector<int>{0, 0, -1, -1, 6, -1, 0, 0}));
    // The average of the stored differences over both traces, cut toward zero.
    Buffer two(2, 8, 1, {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Buffer out(2, 8), average(8, 1);
    ASSERT_TRUE(RemoveRunningMeanAndAverage(two.p, out.p, 4, nullptr, &average.p));
    EXPECT_EQ(average.Row(0), (std::vector<int>{0, 0, 0, 0, 3, 0, 0, 0}));
    Buffer mean(8, 1);
    ASSERT_TRUE(AverageTrace(two.p, &mean.p));
    EXPECT_EQ(mean.Row(0), (std::vector<int>{0, 0, 0, 0, 4, 0, 0, 0}));
    // An extent outside the buffer is refused.
    SBufferExtent beyond{{{0, 0, 1}, {0, 0, 8}, {0, 0, 0}}};
    EXPECT_FALSE(RemoveRunningMean(two.p, out.p, 4, &beyond));
}

TEST(KordelTraceBuffers, RunningBackgroundAndBackgroundTrace) {
    // Window 2: the background starts as the mean of the first two traces and then moves half way
    // towards each later trace.
    Buffer source(4, 1, 1, {2, 4, 10, 0});
    Buffer out(4, 1);
    ASSERT_TRUE(SubtractBackground(source.p, out.p, nullptr, nullptr, 2));
    EXPECT_EQ(out.Row(0), (std::vector<int>{-1, 1, 3, -3}));
    Buffer untouched(4, 1, 1, {9, 9, 9, 9});
    ASSERT_TRUE(RemoveBackgroundRunning(source.p, untouched.p, nullptr, 1));
    EXPECT_EQ(untouched.Row(0), (std::vector<int>{9, 9, 9, 9}));
    // A background trace is subtracted sample by sample, clamped to 16 bits.
    Buffer extreme(2, 2, 1, {-32768, 32767, 5, 5});
    Buffer background(2, 1, 1, {100, -100});
    Buffer diff(2, 2);
    ASSERT_TRUE(SubtractBackground(extreme.p, diff.p, nullptr, &background.p, 0));
    EXPECT_EQ(diff.Trace(0), (std::vector<int>{-32768, 32767}));
    EXPECT_EQ(diff.Trace(1), (std::vector<int>{-95, 105}));
}

TEST(KordelTraceBuffers, ResampleMinMaxKeepsTheExtremesOfEachBucket) {
    struct Case {
        std::vector<int> in;
        int to;
        std::vector<int> out;
    };
    const Case cases[] = {
        // 10 to 4: buckets of offsets 0..4 and 5..9; the extreme met first is written first.
        {{5, 5, 5, 5, -9, 5, 5, 5, 5, 5}, 4, {5, -9, 5, 5}},
        {{1, 9, 3, 4, 2, 5, 0, 7, 7, 6}, 4, {1, 9, 0, 7}},
        // An odd count: the last bucket takes what remains and writes its larger magnitude.
        {{1, 2, 3, 4, -6}, 3, {1, 4, -6}},
        {{1, 2, 3, 4, 3, -3}, 3, {1, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.size());
        Buffer source(1, int(c.in.size()));
        for (size_t k = 0; k < c.in.size(); ++k) source.Set(0, int(k), 0, c.in[k]);
        Buffer out(1, c.to);
        ASSERT_TRUE(ResampleMinMax(source.p, out.p, 1, nullptr, nullptr));
        EXPECT_EQ(out.Trace(0), c.out);
    }
    Buffer source(2, 10), out(3, 4);
    EXPECT_FALSE(ResampleMinMax(source.p, out.p, 1, nullptr, nullptr));
}

TEST(KordelTraceBuffers, InterpolateLinearFillsAlongThenAcrossInWholeSteps) {
    Buffer a(3, 1, 1, {0, 4, 8}), b(3, 1, 1, {7, 11, 15});
    Buffer slice(5, 3);  // along the lines on axis 0, across on axis 1
    ASSERT_TRUE(InterpolateLinear(a.p, b.p, slice.p, 0, 1));
    EXPECT_EQ(slice.Trace(0), (std::vector<int>{0, 3, 6}));  // 7 in two steps of 3: one below line B
    EXPECT_EQ(slice.Row(0), (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(slice.Trace(4), (std::vector<int>{8, 11, 14}));
    // Lengths differing by two, or a line of one value, are refused.
    Buffer five(5, 1, 1, {0, 0, 0, 0, 0}), one(1, 1, 1, {0});
    EXPECT_FALSE(InterpolateLinear(a.p, five.p, slice.p, 0, 1));
    EXPECT_FALSE(InterpolateLinear(one.p, one.p, slice.p, 0, 1));
    // Neighbours at both ends of the 16-bit range.
    Buffer lo(2, 1, 1, {-32768, 32767}), hi(2, 1, 1, {32767, -32768});
    Buffer full(5, 2);
    ASSERT_TRUE(InterpolateLinear(lo.p, hi.p, full.p, 0, 1));
    EXPECT_EQ(full.Row(0), (std::vector<int>{-32768, -16385, -1, 16383, 32767}));
    EXPECT_EQ(full.Row(1), (std::vector<int>{32767, 16383, -1, -16385, -32768}));
}

// The fill as numpy evaluates it (the benchmark's peer), on lines with full-range neighbours, segments
// of three rows and an uneven step across.
TEST(KordelTraceBuffers, InterpolateLinearEqualsTheNumpyFill) {
    const std::vector<int> lineA{-32768, 32767, 5, -7, 1000, 0}, lineB{32767, -32768, -5, 9, -1000, 3};
    Buffer a(6, 1), b(6, 1);
    for (int i = 0; i < 6; ++i) {
        a.Set(i, 0, 0, lineA[size_t(i)]);
        b.Set(i, 0, 0, lineB[size_t(i)]);
    }
    Buffer slice(4, 16);  // across on axis 0, along on axis 1: rows [along][across] as numpy lays them out
    ASSERT_TRUE(InterpolateLinear(a.p, b.p, slice.p, 1, 0));
    Orlo::Testing::ScratchDir dir("kordel-fill");
    std::vector<int16_t> lines;
    for (int v : lineA) lines.push_back(int16_t(v));
    for (int v : lineB) lines.push_back(int16_t(v));
    Orlo::Testing::WriteSamples(dir / "lines.i16", lines.data(), lines.size() * 2);
    Orlo::Testing::NumpyStep step{"slice_fill", "int16", 2, 6, "{\"along\": 15, \"across\": 3}", 1};
    const auto numpy = Orlo::Testing::RunNumpyStep(step, dir / "lines.i16", true);
    const std::string ours(static_cast<const char*>(slice.p.view.data), size_t(slice.p.block->size));
    EXPECT_EQ(ours, numpy.bytes);
}

TEST(KordelTraceBuffers, MaximumNeedsMatchingBuffers) {
    Buffer a(2, 2, 1, {1, -5, 7, 0}), b(2, 2, 1, {3, -6, 2, 0}), out(2, 2);
    ASSERT_TRUE(Maximum(a.p, b.p, out.p));
    EXPECT_EQ(out.Trace(0), (std::vector<int>{3, -5}));
    EXPECT_EQ(out.Trace(1), (std::vector<int>{7, 0}));
    Buffer shorter(2, 3), kept(2, 2, 1, {9, 9, 9, 9});
    EXPECT_FALSE(Maximum(a.p, shorter.p, kept.p));
    EXPECT_EQ(kept.Trace(0), (std::vector<int>{9, 9}));
}

}  // namespace
}  // namespace Orlo::Kordel
