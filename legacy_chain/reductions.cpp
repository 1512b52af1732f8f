// The sample reductions: min/max, average and decimation of a buffer into a smaller one along one axis.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "legacy_chain/process_toolbox.h"

namespace {

int32_t Count(const Clvr3DDataAxis& a) {
    return a.last - a.first + 1;
}

/// Local shares of in and out whose axes other than the reduced one are narrowed to their overlap.
class CReduction {
public:
    CReduction() {
        CdpClear(&in_);
        CdpClear(&out_);
    }
    ~CReduction() {
        CdpRelease(&in_);
        CdpRelease(&out_);
    }
    CReduction(const CReduction&) = delete;
    CReduction& operator=(const CReduction&) = delete;

    /// 0, or -2 no overlap, -3 element sizes differ (or are not 16-bit samples), -4/-5 the output's or
    /// the input's view cannot be narrowed.
    int Begin(ClvrDataPtr& out, const ClvrDataPtr& in, int axis) {
        if (!in.view.data || !out.view.data) return -2;
        if (in.view.elementSize != out.view.elementSize || in.view.elementSize != 2) return -3;
        CdpShare(&in_, &in);
        CdpShare(&out_, &out);
        ClvrDataView vi = in_.view, vo = out_.view;
        bool narrowIn = false;
        for (int k = 0; k < 3; ++k) {
            if (k == axis) continue;
            const int32_t first = std::max(vi.axes[k].first, vo.axes[k].first);
            const int32_t last = std::min(vi.axes[k].last, vo.axes[k].last);
            if (first > last) return -2;
            narrowIn |= first != vi.axes[k].first || last != vi.axes[k].last;
            narrowOut_ |= first != vo.axes[k].first || last != vo.axes[k].last;
            vi.axes[k].first = vo.axes[k].first = first;
            vi.axes[k].last = vo.axes[k].last = last;
        }
        if (narrowOut_ && !CdpSetView(&out_, &vo, 0)) return -4;
        if (narrowIn && !CdpSetView(&in_, &vi, 0)) return -5;
        return 0;
    }
    int End(ClvrDataPtr& out) {
        if (!narrowOut_) return 0;
        return CdpSetView(&out, &out_.view, 0) ? 1 : -6;
    }
    /// in / out extent along the reduced axis.
    double Ratio(int axis) const {
        return double(Count(in_.view.axes[axis])) / double(Count(out_.view.axes[axis]));
    }

    /// Calls f(in, inStep, inCount, out, outStep, outCount) for every line along axis, in steps of
    /// elements; lines split across cores.
    template <class F>
    void ForEachLine(int axis, F&& f) const {
        const ClvrDataView &i = in_.view, &o = out_.view;
        const int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
        const int64_t n1 = Count(i.axes[a1]), n2 = Count(i.axes[a2]);
        const intptr_t is = i.axes[axis].stride / 2, os = o.axes[axis].stride / 2;
        const int32_t ni = Count(i.axes[axis]), no = Count(o.axes[axis]);
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, n1 * n2), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t t = r.begin(); t != r.end(); ++t) {
                const int64_t t1 = t % n1, t2 = t / n1;
                const auto* src = reinterpret_cast<const int16_t*>(
                    static_cast<const char*>(i.data) + t1 * i.axes[a1].stride + t2 * i.axes[a2].stride);
                auto* dst = reinterpret_cast<int16_t*>(static_cast<char*>(o.data) + t1 * o.axes[a1].stride +
                                                       t2 * o.axes[a2].stride);
                f(src, is, ni, dst, os, no);
            }
        });
    }

private:
    ClvrDataPtr in_;
    ClvrDataPtr out_;
    bool narrowOut_ = false;
};

/// The group boundary b x r is a product of doubles: a boundary that is a whole number in exact
/// arithmetic may come out a hair above it, and the last group would never close.
bool Reached(int64_t counter, double boundary) {
    return double(counter) + 1e-9 >= boundary;
}

}  // namespace

int CCdpProcessToolbox::CdpMinMaxReduction(ClvrDataPtr& out, const ClvrDataPtr& in) {
    CReduction c;
    if (const int bad = c.Begin(out, in, 0)) return bad;
    const double r = c.Ratio(0);
    if (!(r > 1)) return -1;
    c.ForEachLine(0, [r](const int16_t* src, intptr_t is, int32_t ni, int16_t* dst, intptr_t os, int32_t no) {
        int32_t lo = 32767, hi = -32767, written = 0;
        int64_t b = no > 1 ? 2 : 1;
        int mode = no > 1 ? 2 : 1;
        bool lastWasMin = false;
        for (int32_t k = 0; k < ni && mode != 0; ++k) {
            const int32_t x = src[k * is];
            if (x < lo) {
                lo = x;
                lastWasMin = true;
            }
            if (x > hi) {
                hi = x;
                lastWasMin = false;
            }
            if (!Reached(k + 1, double(b) * r)) continue;
            if (mode == 2) {
                dst[written++ * os] = int16_t(lastWasMin ? hi : lo);
                dst[written++ * os] = int16_t(lastWasMin ? lo : hi);
                b += 2;
                if (b > no) {
                    mode = b == int64_t(no) + 1 ? 1 : 0;
                    b = no;
                }
            } else {
                dst[written++ * os] = int16_t(std::abs(hi) >= std::abs(lo) ? hi : lo);
                mode = 0;
            }
            lo = 32767;
            hi = -32767;
        }
    });
    return c.End(out);
}

int CCdpProcessToolbox::CdpAverageReduction(ClvrDataPtr& out, const ClvrDataPtr& in, int axis) {
    if (axis != 0 && axis != 1) return -1;
    CReduction c;
    if (const int bad = c.Begin(out, in, axis)) return bad;
    const double r = c.Ratio(axis);
    if (r * 32767 > 2147483647.0) return -6;  // the sums of a group could overflow
    const int64_t whole = int64_t(std::floor(r));
    if (whole < 1) return -1;  // a larger output than input has no groups
    c.ForEachLine(
        axis, [r, whole](const int16_t* src, intptr_t is, int32_t ni, int16_t* dst, intptr_t os, int32_t no) {
            int64_t size = whole, sum = 0, held = 0;
            double fraction = r - double(whole);
            int32_t written = 0;
            for (int32_t k = 0; k < ni; ++k) {
                sum += src[k * is];
                if (++held < size) continue;
                if (written < no) {
                    // Half away from zero, in whole numbers.
                    const int64_t q =
                        sum >= 0 ? (2 * sum + size) / (2 * size) : -((-2 * sum + size) / (2 * size));
                    dst[written++ * os] = int16_t(q);
                }
                const auto next = int64_t(std::floor(r + fraction + 0.5));
                if (fraction > 0 && next > whole) {
                    fraction = r + fraction - double(next);
                    size = next;
                } else {
                    size = whole;
                    fraction += r - double(whole);
                }
                sum = held = 0;
            }
            if (held > 0 && written > 0) {
                const int64_t v = dst[(written - 1) * os] + sum / (size + 1);
                dst[(written - 1) * os] = int16_t(std::clamp<int64_t>(v, -32767, 32767));
            }
        });
    return c.End(out);
}

int CCdpProcessToolbox::CdpDecimation(ClvrDataPtr& out, const ClvrDataPtr& in) {
    CReduction c;
    if (const int bad = c.Begin(out, in, 0)) return bad;
    const double r = c.Ratio(0);
    if (!(r > 1)) return -1;
    c.ForEachLine(0, [r](const int16_t* src, intptr_t is, int32_t ni, int16_t* dst, intptr_t os, int32_t no) {
        int32_t i = 0;
        for (int32_t j = 0; j < ni && i < no; ++j)
            if (Reached(j, r * i) || (j == ni - 1 && i == no - 1)) dst[i++ * os] = src[j * is];
    });
    return c.End(out);
}
