#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "legacy_chain/routines/filter_routines_p.h"
#include "legacy_chain/routines/trace_walk_p.h"

namespace Orlo::Legacy {
namespace {

int32_t Count(const Clvr3DDataAxis& a) {
    return a.last - a.first + 1;
}

bool Samples16(const ClvrDataPtr& p) {
    return p.view.data && p.view.elementSize == 2;
}

/// The first sample of trace (t1, t2) counted from the view's first corner.
inline const int16_t* TraceAt(const ClvrDataView& v, int64_t t1, int64_t t2) {
    return reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) + t1 * v.axes[1].stride +
                                            t2 * v.axes[2].stride);
}
inline int16_t* TraceAt(ClvrDataView& v, int64_t t1, int64_t t2) {
    return reinterpret_cast<int16_t*>(static_cast<char*>(v.data) + t1 * v.axes[1].stride +
                                      t2 * v.axes[2].stride);
}

/// The routines that walk the output's range without narrowing need the input to reach as far from its
/// first corner on every axis: otherwise they would read outside it.
bool Covers(const ClvrDataPtr& in, const ClvrDataPtr& out) {
    for (int k = 0; k < 3; ++k)
        if (Count(in.view.axes[k]) < Count(out.view.axes[k])) return false;
    return true;
}

/// Room for n 16-bit values from the record's cursor on, inside its block.
bool HasRoom(const ClvrDataPtr* p, int64_t n) {
    if (!p || !p->cursor || !p->block || !p->block->memory) return false;
    const char* begin = static_cast<const char*>(p->block->memory);
    const char* at = static_cast<const char*>(p->cursor);
    return at >= begin && (at - begin) + 2 * n <= int64_t(p->block->size);
}

/// Traces up to this many samples: their running sums of 16-bit samples fit 32 bits.
constexpr int32_t kShortTrace = 65535;

}  // namespace

int Dewow(ClvrDataPtr& out, const ClvrDataPtr& in, ClvrDataPtr* meanTrace, double window, double f,
          double dt) {
    // A frequency or interval of 0 would make the window endless.
    if (!(f > 0 && dt > 0 && std::isfinite(f) && std::isfinite(dt))) return -201;
    CCommonRange c;
    const int flags = c.Begin(out, in);
    if (flags < 0) return flags;
    const int32_t n = c.Samples();
    // The mean trace is written one value per sample: refuse a buffer that cannot hold them all.
    if (meanTrace && !HasRoom(meanTrace, n)) return -3;
    double width = std::floor(1500.0 * window / (f * dt));
    width = std::clamp(width, 0.0, 2147483646.0);
    int64_t w = int64_t(width);
    if (w % 2 == 0) ++w;
    const int64_t h = std::max<int64_t>((w - 1) / 2, 0);
    if (n <= kShortTrace) {
        // Each window's sum from the trace's running sums (exact in 32 bits for such traces), and its
        // mean as the quotient of two doubles truncated: exact for sums below 2^53, so the same whole
        // number as the integer division, without a division that keeps the loop from vectorising.
        const int32_t hw = int32_t(std::min<int64_t>(h, n));
        // Working space per thread, for this call only.
        struct SScratch {
            std::vector<int32_t> sums;
            std::vector<int16_t> trace;
        };
        tbb::enumerable_thread_specific<SScratch> scratch;
        c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
            std::vector<int32_t>& sums = scratch.local().sums;
            std::vector<int16_t>& trace = scratch.local().trace;
            sums.resize(std::size_t(n) + 1);
            const int16_t* x = src;
            if (is != 1) {
                trace.resize(std::size_t(n));
                for (int32_t k = 0; k < n; ++k) trace[std::size_t(k)] = src[k * is];
                x = trace.data();
            }
            int32_t* p = sums.data();
            p[0] = 0;
            for (int32_t k = 0; k < n; ++k) p[k + 1] = p[k] + x[k];
            const auto mean = [&](int32_t lo, int32_t hi) {
                return int32_t(double(p[hi + 1] - p[lo]) / double(hi - lo + 1));
            };
            // The windows cut by either end of the trace, then the whole ones.
            const int32_t inner0 = std::min(hw, n), inner1 = std::max(inner0, n - hw);
            for (int32_t k = 0; k < inner0; ++k)
                dst[k * os] = SaturatingDifference(x[k], mean(std::max(k - hw, 0), std::min(k + hw, n - 1)));
            for (int32_t k = inner1; k < n; ++k)
                dst[k * os] = SaturatingDifference(x[k], mean(std::max(k - hw, 0), std::min(k + hw, n - 1)));
            const double width = double(2 * hw + 1);
            if (os == 1) {
                for (int32_t k = inner0; k < inner1; ++k)
                    dst[k] = SaturatingDifference(x[k], int32_t(double(p[k + hw + 1] - p[k - hw]) / width));
            } else {
                for (int32_t k = inner0; k < inner1; ++k)
                    dst[k * os] =
                        SaturatingDifference(x[k], int32_t(double(p[k + hw + 1] - p[k - hw]) / width));
            }
        });
    } else {
        tbb::enumerable_thread_specific<std::vector<int16_t>> copies;
        c.ForEachTrace([&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os) {
            // The window reads samples behind the one written: worked in place, it reads a copy.
            if (src == dst) {
                std::vector<int16_t>& copy = copies.local();
                copy.resize(std::size_t(n));
                for (int32_t k = 0; k < n; ++k) copy[std::size_t(k)] = src[k * is];
                src = copy.data();
                is = 1;
            }
            const int64_t last = n - 1;
            int64_t sum = 0, count = 0;
            for (int64_t k = 0; k <= std::min(h, last); ++k, ++count) sum += src[k * is];
            for (int64_t k = 0; k <= last; ++k) {
                // The mean truncated toward zero is the integer quotient.
                dst[k * os] = SaturatingDifference(src[k * is], int32_t(sum / count));
                if (k >= h) {
                    sum -= src[(k - h) * is];
                    --count;
                }
                if (k < last - h) {
                    sum += src[(k + h + 1) * is];
                    ++count;
                }
            }
        });
    }
    if (meanTrace) {
        const ClvrDataView& o = c.Out();
        const int64_t n1 = Count(o.axes[1]), n2 = Count(o.axes[2]);
        std::vector<int64_t> sums(std::size_t(n), 0);
        const intptr_t os = o.axes[0].stride / 2;
        for (int64_t t2 = 0; t2 < n2; ++t2)
            for (int64_t t1 = 0; t1 < n1; ++t1) {
                const int16_t* p = TraceAt(o, t1, t2);
                for (int32_t k = 0; k < n; ++k) sums[std::size_t(k)] += p[k * os];
            }
        char* at = static_cast<char*>(meanTrace->cursor);
        for (int32_t k = 0; k < n; ++k) {
            const auto v = int16_t(sums[std::size_t(k)] / (n1 * n2));
            std::memcpy(at + 2 * intptr_t(k), &v, 2);
        }
    }
    return c.End(out);
}

int BackgroundSubtract(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr* background, int window) {
    if (!Samples16(out) || !Samples16(in) || !Covers(in, out)) return -1;
    ClvrDataView o = out.view;
    const ClvrDataView& i = in.view;
    const int32_t ns = Count(o.axes[0]), ntr = Count(o.axes[1]), n2 = Count(o.axes[2]);
    const intptr_t is = i.axes[0].stride / 2, os = o.axes[0].stride / 2;
    if (background) {
        if (!Samples16(*background) || Count(background->view.axes[0]) < ns) return -1;
        const auto* bg = static_cast<const int16_t*>(background->view.data);
        const intptr_t bs = background->view.axes[0].stride / 2;
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, int64_t(ntr) * n2),
                          [&](const tbb::blocked_range<int64_t>& r) {
                              for (int64_t t = r.begin(); t != r.end(); ++t) {
                                  const int16_t* src = TraceAt(i, t % ntr, t / ntr);
                                  int16_t* dst = TraceAt(o, t % ntr, t / ntr);
                                  for (int32_t k = 0; k < ns; ++k)
                                      dst[k * os] = SaturatingDifference(src[k * is], bg[k * bs]);
                              }
                          });
        return 0;
    }
    if (window < 1) return 0;
    const int64_t h = std::min<int64_t>(window, ntr - 1);
    // Each task keeps the running per-sample sums of its own block of samples and walks all traces:
    // the sums are exact integers, so the split does not change any value.
    constexpr int32_t kBlock = 64;
    const int64_t blocks = (ns + kBlock - 1) / kBlock;
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, blocks * n2), [&](const tbb::blocked_range<int64_t>& r) {
        std::vector<int64_t> sums(kBlock);
        for (int64_t b = r.begin(); b != r.end(); ++b) {
            const int64_t t2 = b / blocks;
            const int32_t s0 = int32_t(b % blocks) * kBlock, len = std::min(kBlock, ns - s0);
            auto add = [&](int64_t trace, int64_t sign) {
                const int16_t* src = TraceAt(i, trace, t2) + s0 * is;
                for (int32_t k = 0; k < len; ++k) sums[std::size_t(k)] += sign * src[k * is];
            };
            std::fill(sums.begin(), sums.end(), 0);
            for (int64_t t = 0; t <= h; ++t) add(t, 1);
            for (int64_t j = 0; j < ntr; ++j) {
                const int64_t size = std::min<int64_t>(ntr - 1, j + h) - std::max<int64_t>(0, j - h) + 1;
                const int16_t* src = TraceAt(i, j, t2) + s0 * is;
                int16_t* dst = TraceAt(o, j, t2) + s0 * os;
                for (int32_t k = 0; k < len; ++k)
                    dst[k * os] = SaturatingDifference(src[k * is], int32_t(sums[std::size_t(k)] / size));
                if (j >= h) add(j - h, -1);
                if (j + h + 1 < ntr) add(j + h + 1, 1);
            }
        }
    });
    return 0;
}

int Envelope(ClvrDataPtr& out, const ClvrDataPtr& in, SCDPPrc_DataStatsMode* stats, int width) {
    if (!Samples16(out) || !Samples16(in) || !Covers(in, out)) return -1;
    ClvrDataView o = out.view;
    const ClvrDataView& i = in.view;
    const int32_t a = Count(o.axes[0]), ntr = Count(o.axes[1]), n2 = Count(o.axes[2]);
    const intptr_t is = i.axes[0].stride / 2, os = o.axes[0].stride / 2;
    // The lags mirror once at either end of the trace: a lag of a or more would address samples
    // outside it, so the largest lag stays below the sample count.
    const int32_t M = std::min((width / 4) * 2 + 1, a - 1);
    constexpr double kTwoOverPi = 0.6366197832271441;
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, int64_t(ntr) * n2),
                      [&](const tbb::blocked_range<int64_t>& r) {
                          std::vector<double> x(static_cast<std::size_t>(a)), q(static_cast<std::size_t>(a));
                          for (int64_t t = r.begin(); t != r.end(); ++t) {
                              const int16_t* src = TraceAt(i, t % ntr, t / ntr);
                              int16_t* dst = TraceAt(o, t % ntr, t / ntr);
                              for (int32_t k = 0; k < a; ++k) x[std::size_t(k)] = src[k * is];
                              std::fill(q.begin(), q.end(), 0.0);
                              for (int32_t m = 1; m <= M; m += 2) {
                                  const double dm = m;
                                  // Inside [m, a - m) neither index is mirrored.
                                  const int32_t lo = std::min(m, a), hi = std::max(lo, a - m);
                                  auto mirrored = [&](int32_t k) {
                                      int32_t fw = k + m, bw = k - m;
                                      if (fw >= a) fw = 2 * a - fw - 2;
                                      if (bw < 0) bw = m - k;
                                      q[std::size_t(k)] += (x[std::size_t(fw)] - x[std::size_t(bw)]) / dm;
                                  };
                                  for (int32_t k = 0; k < lo; ++k) mirrored(k);
                                  double* qp = q.data();
                                  const double* xp = x.data();
                                  for (int32_t k = lo; k < hi; ++k) qp[k] += (xp[k + m] - xp[k - m]) / dm;
                                  for (int32_t k = hi; k < a; ++k) mirrored(k);
                              }
                              for (int32_t k = 0; k < a; ++k) {
                                  const double qk = q[std::size_t(k)] * kTwoOverPi, xk = x[std::size_t(k)];
                                  const double e = std::min(std::sqrt((xk * xk + qk * qk) / 2), 32767.0);
                                  dst[k * os] = int16_t(e + 0.5);
                              }
                          }
                      });
    if (stats && stats->flags) GatherPerSample(out, *stats);
    return 0;
}

}  // namespace Orlo::Legacy
