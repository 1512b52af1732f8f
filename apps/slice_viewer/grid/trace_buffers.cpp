/*
 * Subtracts means and backgrounds from 16-bit sample buffers, averages, resamples and interpolates
 * them, and takes the larger of two. The public functions settle on an extent, the caller's or the
 * buffer's own, and have Inside or Usable refuse what does not fit before the first access,
 * because At itself checks nothing. At then turns three indices into an address through the
 * buffer's own strides, so source and destination need not share a layout, except in Maximum,
 * which compares strides. Sums run in 64-bit integers or doubles and return to 16 bits when
 * stored. No state outlives a call.
 */
#include "apps/slice_viewer/grid/trace_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Orlo::Kordel {
namespace {

constexpr int kAxes = 3;

// The gate in front of At: a buffer passes with a data pointer, two-byte elements and no axis
// whose range runs backwards. Ranges are inclusive, so first == last is one element and a passing
// buffer is never empty.
bool Usable(const ClvrDataPtr& p) {
    if (!p.view.data || p.view.elementSize != 2) return false;
    for (const auto& a : p.view.axes)
        if (a.last < a.first) return false;
    return true;
}

SBufferExtent OwnExtent(const ClvrDataPtr& p) {
    SBufferExtent e{};
    for (int k = 0; k < kAxes; ++k) e.axes[k] = p.view.axes[k];
    return e;
}

// A null extent stands for the whole buffer. The result has not been checked against anything yet,
// which is why callers go on to Inside.
SBufferExtent ExtentOr(const SBufferExtent* extent, const ClvrDataPtr& p) {
    return extent ? *extent : OwnExtent(p);
}

/// True when every index range of the extent lies inside the buffer's.
bool Inside(const SBufferExtent& e, const ClvrDataPtr& p) {
    if (!Usable(p)) return false;
    for (int k = 0; k < kAxes; ++k)
        if (e.axes[k].first > e.axes[k].last || e.axes[k].first < p.view.axes[k].first ||
            e.axes[k].last > p.view.axes[k].last)
            return false;
    return true;
}

// Both ends count, so 5 to 9 has length 5. Widening before the subtraction keeps the difference
// from overflowing a narrower index type.
int64_t Length(const Clvr3DDataAxis& a) {
    return int64_t(a.last) - a.first + 1;
}

// Strides are in bytes, hence the char pointer, and indices count from each axis's first: with
// first = 10 and stride 2, index 13 lies 6 bytes in. There is no bounds check, so callers pass
// only indices already shown to be inside.
int16_t* At(const ClvrDataPtr& p, int64_t i0, int64_t i1, int64_t i2) {
    const auto& ax = p.view.axes;
    return reinterpret_cast<int16_t*>(static_cast<char*>(p.view.data) + (i0 - ax[0].first) * ax[0].stride +
                                      (i1 - ax[1].first) * ax[1].stride + (i2 - ax[2].first) * ax[2].stride);
}

// The clamp has to precede the cast, since converting a double outside the 16-bit range is
// undefined. The cast itself drops the fraction toward zero.
int16_t Clamp16(double v) {
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

/// A difference stored as the chain stores means: clamped, then half added and cut toward zero.
int16_t StoredDifference(double difference) {
    // 2.6 becomes 3.1 and is stored as 3; -2.6 becomes -2.1 and is stored as -2. At the top,
    // 32767.5 is cut back to 32767, so adding the half after the clamp cannot overflow.
    return int16_t(std::trunc(std::clamp(difference, -32768.0, 32767.0) + 0.5));
}

/// The running-mean removal of one trace (`n` samples from `in` to `out`, both with the sample
/// stride), half-window h: the window around sample k is k - h + 1 .. k + h, cut at both ends.
void RunningMeanTrace(const ClvrDataPtr& source, const ClvrDataPtr& destination, int64_t trace, int64_t line,
                      const Clvr3DDataAxis& samples, int64_t h, std::vector<int64_t>* sums) {
    const int64_t n = Length(samples);
    auto in = [&](int64_t k) { return int64_t(*At(source, trace, samples.first + k, line)); };
    // Both window ends only move forward, so a sample enters and leaves the sum at most once and
    // the cost does not grow with h. Samples that leave are read from the source again after their
    // place in the destination was written, so the two buffers must not share memory.
    int64_t sum = 0, lo = 0, hi = -1;  // the window [lo, hi] held in sum
    for (int64_t k = 0; k < n; ++k) {
        // For h = 2 and k = 5 the window is samples 4 to 7; for k = 0 it shrinks to 0 to 2. Sample
        // k itself is always within, so the divisor below is at least 1.
        const int64_t wantHi = std::min(k + h, n - 1), wantLo = std::max<int64_t>(k - h + 1, 0);
        while (hi < wantHi) sum += in(++hi);
        while (lo < wantLo) sum -= in(lo++);
        const double mean = double(sum) / double(hi - lo + 1);
        const int16_t v = StoredDifference(double(in(k)) - mean);
        *At(destination, trace, samples.first + k, line) = v;
        // The stored value is summed, not the unrounded difference, so the average describes what
        // the destination holds.
        if (sums) (*sums)[size_t(k)] += v;
    }
}

/// Writes sums / count, cut toward zero, into the average buffer one value per sample along its axis 0.
bool WriteAverage(const std::vector<int64_t>& sums, int64_t count, ClvrDataPtr& average) {
    if (!Usable(average) || count <= 0) return false;
    // The shorter length decides: surplus sums are dropped, and surplus room in the average buffer
    // keeps its old content.
    const int64_t room = Length(average.view.axes[0]);
    const auto& ax = average.view.axes;
    for (size_t k = 0; k < sums.size() && int64_t(k) < room; ++k)
        *At(average, ax[0].first + int64_t(k), ax[1].first, ax[2].first) = int16_t(sums[k] / count);
    return true;
}

// Shared body of the two public running-mean functions. The same indices address both buffers, so
// the destination has to contain the source's index numbers, not merely match its lengths. True
// means the differences were stored; whether the average could be written is not reported.
bool RunningMean(const ClvrDataPtr& source, ClvrDataPtr& destination, int window, const SBufferExtent* extent,
                 ClvrDataPtr* average, bool averaged) {
    const SBufferExtent e = ExtentOr(extent, source);
    if (!Inside(e, source) || !Inside(e, destination)) return false;
    // Integer halving makes windows of 6 and 7 the same: h = 3, six samples. The lower limit also
    // takes in zero and negative windows.
    const int64_t h = std::max(window / 2, 2);
    std::vector<int64_t> sums(size_t(Length(e.axes[1])), 0);
    for (int64_t line = e.axes[2].first; line <= e.axes[2].last; ++line)
        for (int64_t t = e.axes[0].first; t <= e.axes[0].last; ++t)
            RunningMeanTrace(source, destination, t, line, e.axes[1], h, averaged ? &sums : nullptr);
    // Each trace of each line added one value to every sum, so traces times lines is the divisor.
    if (averaged && average) WriteAverage(sums, Length(e.axes[0]) * Length(e.axes[2]), *average);
    return true;
}

}  // namespace

bool RemoveRunningMean(const ClvrDataPtr& source, ClvrDataPtr& destination, int window,
                       const SBufferExtent* extent) {
    return RunningMean(source, destination, window, extent, nullptr, false);
}

bool RemoveRunningMeanAndAverage(const ClvrDataPtr& source, ClvrDataPtr& destination, int window,
                                 const SBufferExtent* extent, ClvrDataPtr* average) {
    return RunningMean(source, destination, window, extent, average, true);
}

bool AverageTrace(const ClvrDataPtr& source, ClvrDataPtr* average, const SBufferExtent* extent) {
    const SBufferExtent e = ExtentOr(extent, source);
    if (!Inside(e, source)) return false;
    std::vector<int64_t> sums(size_t(Length(e.axes[1])), 0);
    for (int64_t line = e.axes[2].first; line <= e.axes[2].last; ++line)
        for (int64_t t = e.axes[0].first; t <= e.axes[0].last; ++t)
            for (int64_t s = e.axes[1].first; s <= e.axes[1].last; ++s)
                sums[size_t(s - e.axes[1].first)] += *At(source, t, s, line);
    // Without an average buffer the result only says that the extent fits; with one it is
    // WriteAverage's answer.
    return !average || WriteAverage(sums, Length(e.axes[0]) * Length(e.axes[2]), *average);
}

// The first w traces share one background, their plain mean. From then on it follows the data
// recursively, so older traces fade out gradually instead of dropping out of a window. Each sample
// is read before its own place is written, so source and destination may be the same buffer.
bool RemoveBackgroundRunning(const ClvrDataPtr& source, ClvrDataPtr& destination, const SBufferExtent* extent,
                             int window) {
    const SBufferExtent e = ExtentOr(extent, source);
    if (!Inside(e, source) || !Inside(e, destination)) return false;
    // A window wider than the extent shrinks to its trace count. An extent of one trace therefore
    // also ends below, with success and an untouched destination.
    const int64_t w = std::min<int64_t>(window, Length(e.axes[0]));
    if (w < 2) return true;
    const int64_t first = e.axes[0].first;
    for (int64_t line = e.axes[2].first; line <= e.axes[2].last; ++line)
        for (int64_t s = e.axes[1].first; s <= e.axes[1].last; ++s) {
            double background = 0;
            for (int64_t t = first; t < first + w; ++t) background += *At(source, t, s, line);
            background /= double(w);
            for (int64_t t = first; t <= e.axes[0].last; ++t) {
                const double sample = *At(source, t, s, line);
                // The new sample is worked in before the subtraction: with w = 4, a background of
                // 100 and a sample of 140, the background moves to 110 and 30 is stored.
                if (t >= first + w) background += (sample - background) / double(w);
                *At(destination, t, s, line) = Clamp16(std::trunc(sample - background));
            }
        }
    return true;
}

bool SubtractBackground(const ClvrDataPtr& source, ClvrDataPtr& destination, const SBufferExtent* extent,
                        const ClvrDataPtr* background, int window) {
    if (!background) return RemoveBackgroundRunning(source, destination, extent, window);
    const SBufferExtent e = ExtentOr(extent, source);
    if (!Inside(e, source) || !Inside(e, destination) || !Usable(*background) ||
        Length(background->view.axes[0]) < Length(e.axes[1]))
        return false;
    const auto& bx = background->view.axes;
    for (int64_t line = e.axes[2].first; line <= e.axes[2].last; ++line)
        for (int64_t t = e.axes[0].first; t <= e.axes[0].last; ++t)
            for (int64_t s = e.axes[1].first; s <= e.axes[1].last; ++s) {
                // The background's first value belongs to the extent's first sample, whatever
                // index that sample has. The difference is taken in 32 bits: 30000 - (-10000) is
                // 40000, which Clamp16 stores as 32767.
                const int32_t b =
                    *At(*background, bx[0].first + (s - e.axes[1].first), bx[1].first, bx[2].first);
                *At(destination, t, s, line) = Clamp16(double(int32_t(*At(source, t, s, line)) - b));
            }
    return true;
}

// Turns each stretch of the source into a pair of destination samples, its smallest and largest
// value in the order they occur, so peaks survive shrinking. The stretch borders are computed once
// and reused for each row along the axis.
bool ResampleMinMax(const ClvrDataPtr& source, ClvrDataPtr& destination, int axis,
                    const SBufferExtent* sourceExtent, const SBufferExtent* destinationExtent) {
    if (axis < 0 || axis >= kAxes) return false;
    const SBufferExtent se = ExtentOr(sourceExtent, source);
    const SBufferExtent de = ExtentOr(destinationExtent, destination);
    for (int k = 0; k < kAxes; ++k)
        if (k != axis && Length(se.axes[k]) != Length(de.axes[k])) return false;
    // Guards the division below: an extent that passes has at least one index per axis, so m
    // cannot be zero.
    if (!Inside(se, source) || !Inside(de, destination)) return false;
    const int64_t n = Length(se.axes[axis]), m = Length(de.axes[axis]);
    const int64_t buckets = (m + 1) / 2;
    // The source length that goes to one pair. With n = 10 and m = 4 it is just under 5, so the
    // ends are 4 and 9 and the buckets 0 to 4 and 5 to 9. Without the small deduction the first
    // end would be 5 and that bucket would take six samples.
    const double x = double(n) / double(m) * 2.0 - 0.000001;
    // Bucket b covers source offsets [starts[b], starts[b + 1]).
    std::vector<int64_t> starts(size_t(buckets) + 1, 0);
    for (int64_t b = 0; b < buckets; ++b) {
        // An odd m leaves the last bucket one destination sample, and it takes whatever source
        // remains: n = 10 and m = 5 give starts 0, 4, 8, 10.
        const bool lastOfOdd = (m % 2 == 1) && b == buckets - 1;
        const int64_t end =
            lastOfOdd ? n - 1 : std::min<int64_t>(int64_t(std::floor(x * double(b + 1))), n - 1);
        starts[size_t(b) + 1] = std::max(end + 1, starts[size_t(b)]);
    }
    // The two remaining axes in cyclic order: for axis 1 they are 2 and 0.
    const int o1 = (axis + 1) % kAxes, o2 = (axis + 2) % kAxes;
    auto index = [](int ax, int64_t along, int64_t i1, int64_t i2, int o1, int o2, int64_t out[3]) {
        out[ax] = along;
        out[o1] = i1;
        out[o2] = i2;
    };
    for (int64_t a = 0; a < Length(se.axes[o1]); ++a)
        for (int64_t c = 0; c < Length(se.axes[o2]); ++c) {
            int64_t si[3], di[3];
            auto src = [&](int64_t offset) {
                index(axis, se.axes[axis].first + offset, se.axes[o1].first + a, se.axes[o2].first + c, o1,
                      o2, si);
                return *At(source, si[0], si[1], si[2]);
            };
            auto put = [&](int64_t offset, int16_t v) {
                index(axis, de.axes[axis].first + offset, de.axes[o1].first + a, de.axes[o2].first + c, o1,
                      o2, di);
                *At(destination, di[0], di[1], di[2]) = v;
            };
            for (int64_t b = 0; b < buckets; ++b) {
                const int64_t from = starts[size_t(b)], to = starts[size_t(b) + 1];
                int16_t lo = 0, hi = 0;
                bool smallestLast = false;
                // Stretching leaves some buckets empty: n = 2 and m = 8 give starts 0, 1, 1, 2, 2.
                // Such a bucket repeats the sample at its start, held to n - 1 because the start
                // may equal n.
                if (from >= to) {
                    lo = hi = src(std::min(from, n - 1));
                } else {
                    lo = hi = src(from);
                    for (int64_t k = from; k < to; ++k) {
                        const int16_t v = src(k);
                        // Equal values count as later finds, so smallestLast compares the last
                        // places of the two extremes. For 3, 9, 1, 4 the 1 comes after the 9 and
                        // the pair is stored as 9, 1.
                        if (v <= lo) {
                            lo = v;
                            smallestLast = true;
                        }
                        if (v >= hi) {
                            hi = v;
                            smallestLast = false;
                        }
                    }
                }
                if (2 * b + 1 >= m) {  // the single sample of an odd count
                    // With room for one value the extreme farther from zero wins: -7 and 5 give
                    // -7. On a tie such as -5 and 5, hi is taken.
                    put(2 * b, std::abs(int32_t(lo)) > std::abs(int32_t(hi)) ? lo : hi);
                    continue;
                }
                put(2 * b, smallestLast ? hi : lo);
                put(2 * b + 1, smallestLast ? lo : hi);
            }
        }
    return true;
}

bool InterpolateLinear(const ClvrDataPtr& a, const ClvrDataPtr& b, ClvrDataPtr& slice, int along, int across,
                       const SBufferExtent* extentA, const SBufferExtent* extentB,
                       const SBufferExtent* sliceExtent) {
    if (along < 0 || along > 1 || across < 0 || across > 1 || along == across) return false;
    const SBufferExtent ea = ExtentOr(extentA, a), eb = ExtentOr(extentB, b),
                        es = ExtentOr(sliceExtent, slice);
    if (!Inside(ea, a) || !Inside(eb, b) || !Inside(es, slice)) return false;
    for (const SBufferExtent* e : {&ea, &eb})
        if (Length(e->axes[1]) != 1 || Length(e->axes[2]) != 1) return false;
    if (Length(es.axes[2]) != 1) return false;
    // n and c count steps, one less than the cells. c may be 0, a slice one cell wide; n may not.
    const int64_t n = es.axes[along].last - es.axes[along].first;
    const int64_t c = es.axes[across].last - es.axes[across].first;
    const int64_t la = Length(ea.axes[0]), lb = Length(eb.axes[0]);
    if (n < 1 || la < 2 || lb < 2 || std::abs(la - lb) >= 2) return false;
    int64_t l = std::min(la, lb);
    if (l > n + 2) return false;
    // One value more than the slice has rows is tolerated by leaving the last one out. That keeps
    // l - 1 at n or below, and so s at 1 or above.
    if (l == n + 2) l = n + 1;
    // Whole rows per pair of neighbouring values: n = 10 and l = 4 give s = 3, so rows 0 to 9 are
    // written and row 10 stays as it was.
    const int64_t s = n / (l - 1);
    auto value = [](const ClvrDataPtr& p, const SBufferExtent& e, int64_t i) {
        return int64_t(*At(p, e.axes[0].first + i, e.axes[1].first, e.axes[2].first));
    };
    auto cell = [&](int64_t row, int64_t column) -> int16_t& {
        int64_t i[3] = {0, 0, es.axes[2].first};
        i[along] = es.axes[along].first + row;
        i[across] = es.axes[across].first + column;
        return *At(slice, i[0], i[1], i[2]);
    };
    // Neighbouring segments share a row and the later one writes it last. The order matters
    // because hStep is cut: from 0 to 10 over 3 rows, three steps add up to 655359, which shifts
    // down to 9, and the next segment then puts the exact 10 there.
    for (int64_t seg = 0; seg + 1 < l; ++seg) {
        const int64_t row0 = seg * s;
        // 16.16 fixed point; the step is kept in 64 bits since a full-range difference times 65536
        // leaves 32.
        const int64_t h0 = value(a, ea, seg) * 65536, hStep = (value(a, ea, seg + 1) * 65536 - h0) / s;
        const int64_t g0 = value(b, eb, seg) * 65536, gStep = (value(b, eb, seg + 1) * 65536 - g0) / s;
        const int64_t acrossStride = slice.view.axes[across].stride;
        for (int64_t j = 0; j <= s; ++j) {
            const auto h = int16_t((h0 + j * hStep) >> 16);
            const auto g = int16_t((g0 + j * gStep) >> 16);
            char* row = reinterpret_cast<char*>(&cell(row0 + j, 0));
            *reinterpret_cast<int16_t*>(row) = h;
            *reinterpret_cast<int16_t*>(row + c * acrossStride) = g;
            // In a slice one cell wide both writes above hit the same cell and B's value stays.
            // Leaving here also avoids a division by zero.
            if (c == 0) continue;
            // Whole equal steps across, as the slices were always filled: the last cell may end below G.
            const int32_t step = int32_t((int32_t(g) - h) / c);
            int32_t filled = h;
            for (int64_t k = 1; k <= c; ++k) {
                filled += step;
                *reinterpret_cast<int16_t*>(row + k * acrossStride) = int16_t(filled);
            }
        }
    }
    return true;
}

// Pairs samples by their offset from each buffer's own first index, so the index numbers
// themselves may differ. Only the first line on axis 2 is compared and written. Both inputs are
// read before the store, so the destination may be a or b.
bool Maximum(const ClvrDataPtr& a, const ClvrDataPtr& b, ClvrDataPtr& destination) {
    if (!Usable(a) || !Usable(b) || !Usable(destination)) return false;
    for (int k = 0; k < 2; ++k)
        for (const ClvrDataPtr* p : {&b, static_cast<const ClvrDataPtr*>(&destination)})
            if (p->view.axes[k].stride != a.view.axes[k].stride ||
                Length(p->view.axes[k]) != Length(a.view.axes[k]))
                return false;
    const auto& ax = a.view.axes;
    for (int64_t t = 0; t < Length(ax[0]); ++t)
        for (int64_t s = 0; s < Length(ax[1]); ++s) {
            const int16_t va = *At(a, ax[0].first + t, ax[1].first + s, ax[2].first);
            const int16_t vb =
                *At(b, b.view.axes[0].first + t, b.view.axes[1].first + s, b.view.axes[2].first);
            *At(destination, destination.view.axes[0].first + t, destination.view.axes[1].first + s,
                destination.view.axes[2].first) = std::max(va, vb);
        }
    return true;
}

}  // namespace Orlo::Kordel
