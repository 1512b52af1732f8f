#pragma once
// The frame every sample routine of the stages runs in: local shares of in and out narrowed to their
// common range, a walk over its traces split across cores, and the caller's out narrowed afterwards.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdint>

#include "utils/gpr/clvr_data.h"

namespace Orlo::Legacy {

/// Local shares of in and out over their common range.
class CCommonRange {
public:
    CCommonRange() {
        CdpClear(&in_);
        CdpClear(&out_);
    }
    ~CCommonRange() {
        CdpRelease(&in_);
        CdpRelease(&out_);
    }
    CCommonRange(const CCommonRange&) = delete;
    CCommonRange& operator=(const CCommonRange&) = delete;

    /// Shares and intersects: the flags (1 in reached beyond, 2 out did) or a negative code. Buffers
    /// without data or of other than 16-bit samples have no common range (-1).
    int Begin(ClvrDataPtr& out, const ClvrDataPtr& in) {
        if (!in.view.data || !out.view.data || in.view.elementSize != 2 || out.view.elementSize != 2)
            return -1;
        CdpShare(&in_, &in);
        CdpShare(&out_, &out);
        // Each view keeps its own strides: only the index ranges are narrowed to the common ones.
        ClvrDataView vi = in_.view, vo = out_.view;
        flags_ = CdpIntersectAxes(vi.axes, in_.view.axes, out_.view.axes, 3);
        if (flags_ < 0) return flags_;
        for (int k = 0; k < 3; ++k) {
            vo.axes[k].first = vi.axes[k].first;
            vo.axes[k].last = vi.axes[k].last;
        }
        if ((flags_ & 1) && !CdpSetView(&in_, &vi, 0)) return flags_ = -2;
        if ((flags_ & 2) && !CdpSetView(&out_, &vo, 0)) return flags_ = -2;
        return flags_;
    }
    /// Narrows the caller's out to the common range when it reached beyond: 1, or -6 when that fails;
    /// else 0.
    int End(ClvrDataPtr& out) {
        if (!(flags_ & 2)) return 0;
        return CdpSetView(&out, &out_.view, 0) ? 1 : -6;
    }

    const ClvrDataView& In() const { return in_.view; }
    const ClvrDataView& Out() const { return out_.view; }
    int32_t First() const { return in_.view.axes[0].first; }
    int32_t Last() const { return in_.view.axes[0].last; }
    int32_t Samples() const { return Last() - First() + 1; }

    /// Calls f(inTrace, inStep, outTrace, outStep) for every trace and third-axis position, traces split
    /// across cores; steps are in samples. Each call writes only its own trace.
    template <class F>
    void ForEachTrace(F&& f) const {
        const ClvrDataView& i = in_.view;
        const ClvrDataView& o = out_.view;
        const int64_t n1 = int64_t(i.axes[1].last) - i.axes[1].first + 1;
        const int64_t n2 = int64_t(i.axes[2].last) - i.axes[2].first + 1;
        const intptr_t inStep = i.axes[0].stride / 2, outStep = o.axes[0].stride / 2;
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, n1 * n2), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t t = r.begin(); t != r.end(); ++t) {
                const int64_t t1 = t % n1, t2 = t / n1;
                const auto* src = reinterpret_cast<const int16_t*>(
                    static_cast<const char*>(i.data) + t1 * i.axes[1].stride + t2 * i.axes[2].stride);
                auto* dst = reinterpret_cast<int16_t*>(static_cast<char*>(o.data) + t1 * o.axes[1].stride +
                                                       t2 * o.axes[2].stride);
                f(src, inStep, dst, outStep);
            }
        });
    }

private:
    ClvrDataPtr in_;
    ClvrDataPtr out_;
    int flags_ = 0;
};

}  // namespace Orlo::Legacy
