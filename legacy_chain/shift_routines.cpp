// Antenna de-separation and the combined topographic shift: each trace resampled from equal time steps
// to equal depth steps, and for the shift moved down by its elevation below a datum. The static forms
// take traces on axis 0 and samples on axis 1, as the line viewer lays out its buffers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "legacy_chain/process_toolbox.h"
#include "utils/gpr/gpr_desati.h"

namespace {

namespace DeSaTi = Orlo::GPRDeSaTi;

int32_t Count(const Clvr3DDataAxis& a) {
    return a.last - a.first + 1;
}

/// A local share of a buffer with its first two axes exchanged, so that axis 0 runs along the samples.
class CSwapped {
public:
    explicit CSwapped(const ClvrDataPtr& p) {
        CdpClear(&p_);
        if (CdpShare(&p_, &p)) CdpSwapAxes(&p_, 0, 1);
    }
    ~CSwapped() { CdpRelease(&p_); }
    CSwapped(const CSwapped&) = delete;
    CSwapped& operator=(const CSwapped&) = delete;

    ClvrDataPtr& Get() { return p_; }
    const ClvrDataView& View() const { return p_.view; }
    bool Samples16() const { return p_.view.data && p_.view.elementSize == 2; }

private:
    ClvrDataPtr p_;
};

inline const int16_t* TraceAt(const ClvrDataView& v, int64_t t1, int64_t t2) {
    return reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) + t1 * v.axes[1].stride +
                                            t2 * v.axes[2].stride);
}
inline int16_t* TraceAt(ClvrDataView& v, int64_t t1, int64_t t2) {
    return reinterpret_cast<int16_t*>(static_cast<char*>(v.data) + t1 * v.axes[1].stride +
                                      t2 * v.axes[2].stride);
}

/// Calls f(src, inStep, dst, outStep, trace) for every trace of out (samples on axis 0 of both views);
/// trace counts from out's first trace.
template <class F>
void ForEachTrace(const ClvrDataView& i, ClvrDataView& o, F&& f) {
    const int64_t n1 = Count(o.axes[1]), n2 = Count(o.axes[2]);
    const intptr_t is = i.axes[0].stride / 2, os = o.axes[0].stride / 2;
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, n1 * n2), [&](const tbb::blocked_range<int64_t>& r) {
        for (int64_t t = r.begin(); t != r.end(); ++t)
            f(TraceAt(i, t % n1, t / n1), is, TraceAt(o, t % n1, t / n1), os, t % n1);
    });
}

/// Depth of a two-way time for the de-separation: 0 while v t does not pass s.
double Depth(double t, double v, double s) {
    const double vt = v * t;
    return vt > s ? std::sqrt(vt * vt - s * s) / 2 : 0.0;
}

/// trunc(x) as a whole number, held inside a range that no index of a buffer reaches.
int64_t Whole(double x) {
    if (std::isnan(x)) return 0;
    return int64_t(std::trunc(std::clamp(x, -4e15, 4e15)));
}

int16_t RoundClip(double v) {
    return int16_t(std::clamp(std::floor(v + 0.5), -32767.0, 32767.0));
}

}  // namespace

int CCdpProcessToolbox::CdpDeseparate(ClvrDataPtr& out, const ClvrDataPtr& in, double v, double s, double t0,
                                      double dt) {
    CSwapped si(in), so(out);
    if (!si.Samples16() || !so.Samples16()) return -1;
    const ClvrDataView& i = si.View();
    ClvrDataView o = so.View();
    if (Count(i.axes[1]) < Count(o.axes[1]) || Count(i.axes[2]) < Count(o.axes[2])) return -1;
    if (!std::isfinite(t0) || !std::isfinite(dt)) return -1;
    const int64_t N = Count(i.axes[0]) - 1, M = Count(o.axes[0]) - 1;
    const double step = Depth(double(N) * dt, v, s) - Depth(double(N - 1) * dt, v, s);
    // A step of 0 (no velocity, or a separation the whole trace does not pass) or not a number would
    // never fill the output or fill it with nonsense.
    if (!(step > 0) || !std::isfinite(step)) return -1;
    const int64_t e = Whole(Depth(double(N) * dt, v, s) / step + t0);
    const int64_t t0i = Whole(t0);
    int64_t skip = 0;
    if (M < e) skip = std::max<int64_t>(std::min<int64_t>(t0i, e - M), 0);
    // The copied part: samples from skip up to (not including) t0.
    const int64_t stop = std::clamp<int64_t>(int64_t(std::ceil(std::clamp(t0, -1e9, 1e9))), skip, N + 1);
    ForEachTrace(i, o, [&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os, int64_t) {
        int64_t pos = 0;
        for (int64_t k = skip; k < stop && pos <= M; ++k) dst[pos++ * os] = src[k * is];
        if (stop <= N) {
            double target = step, prevDepth = 0;
            int32_t prev = src[stop * is];
            for (int64_t n = 1; stop + n <= N && pos <= M; ++n) {
                const int32_t cur = src[(stop + n) * is];
                const double d = Depth((t0 + double(n)) * dt, v, s);
                while (d > target && pos <= M) {
                    dst[pos++ * os] =
                        int16_t(prev + std::trunc(((target - prevDepth) / (d - prevDepth)) * (cur - prev)));
                    target += step;
                }
                prevDepth = d;
                prev = cur;
            }
        }
        // Depths below the last input sample hold nothing.
        for (; pos <= M; ++pos) dst[pos * os] = 0;
    });
    return 0;
}

namespace {

/// Trace ranges of out, in and the elevations agreed; the shift itself. Traces on axis 0 of all three.
int ComboShift(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr& elevation, double v, double D,
               double s, double t0, double dt) {
    if (!in.view.data || !out.view.data || in.view.elementSize != 2 || out.view.elementSize != 2) return -2;
    if (!elevation.view.data || elevation.view.elementSize != 4) return -2;
    if (!(v > 0) || !(dt > 0) || !std::isfinite(v) || !std::isfinite(dt) || !std::isfinite(t0) ||
        !std::isfinite(s))
        return -2;
    // Common traces of the three buffers; the output and the input narrowed to them.
    const int32_t first =
        std::max({out.view.axes[0].first, in.view.axes[0].first, elevation.view.axes[0].first});
    const int32_t last = std::min({out.view.axes[0].last, in.view.axes[0].last, elevation.view.axes[0].last});
    if (first > last) return -2;
    ClvrDataPtr lo, li;
    CdpClear(&lo);
    CdpClear(&li);
    CdpShare(&lo, &out);
    CdpShare(&li, &in);
    auto release = [&](int code) {
        CdpRelease(&lo);
        CdpRelease(&li);
        return code;
    };
    const bool narrowOut = out.view.axes[0].first != first || out.view.axes[0].last != last;
    if (narrowOut) {
        ClvrDataView w = lo.view;
        w.axes[0].first = first;
        w.axes[0].last = last;
        if (!CdpSetView(&lo, &w, 0)) return release(-4);
    }
    if (in.view.axes[0].first != first || in.view.axes[0].last != last) {
        ClvrDataView w = li.view;
        w.axes[0].first = first;
        w.axes[0].last = last;
        if (!CdpSetView(&li, &w, 0)) return release(-5);
    }
    if (Count(li.view.axes[2]) < Count(lo.view.axes[2])) return release(-5);
    const ClvrDataView outView = lo.view;
    CdpSwapAxes(&lo, 0, 1);
    CdpSwapAxes(&li, 0, 1);
    const ClvrDataView& i = li.view;
    ClvrDataView o = lo.view;

    const double c = DeSaTi::kLightSpeed_m_per_ns;
    const int64_t air = Whole(((t0 - 1) * dt - s / c) / dt);
    const int64_t gz = Whole(DeSaTi::Depth2SampleIdx(0, v, s, dt, t0));
    const int64_t N = Count(i.axes[0]) - 1, M = Count(o.axes[0]) - 1;
    const double dmax = DeSaTi::SampleIdx2Depth(double(N), v, s, dt, t0);
    const double dz = v * dt / 2;
    const int64_t h = M + Whole(dmax / dz + t0 - 1) - N;
    int64_t skip = 0;
    if (M < h + air - gz) {
        skip = h + gz - N - air;
        if (skip < 0 || skip > gz) skip = gz;
    }
    // The interpolation fractions and how many of them each input sample from gz on closes.
    std::vector<double> fractions;
    std::vector<int32_t> closes(std::size_t(std::max<int64_t>(N + 1, 0)), 0);
    {
        double g = 0, p = 0;
        for (int64_t k = std::max<int64_t>(gz, 0); k <= N; ++k) {
            const double d = DeSaTi::SampleIdx2Depth(double(k), v, s, dt, t0);
            while (d > g && int64_t(fractions.size()) <= M) {
                fractions.push_back((g - p) / (d - p));
                ++closes[std::size_t(k)];
                g += dz;
            }
            p = d;
        }
    }
    const auto* elev = static_cast<const char*>(elevation.view.data);
    const int32_t elevFirst = elevation.view.axes[0].first, elevStride = elevation.view.axes[0].stride;
    ForEachTrace(i, o, [&](const int16_t* src, intptr_t is, int16_t* dst, intptr_t os, int64_t t) {
        float e;
        std::memcpy(&e, elev + intptr_t(first + t - elevFirst) * elevStride, sizeof e);
        const double moved = DeSaTi::Depth2SampleIdx(D - double(e), v, 0, dt, 0);
        const int64_t shift = gz - air + Whole(std::floor(moved + 0.5));
        for (int64_t k = 0; k <= M; ++k) dst[k * os] = 0;
        int64_t pos = shift;
        for (int64_t k = skip; k < air; ++k, ++pos)
            if (pos >= 0 && pos <= M && k >= 0 && k <= N) dst[pos * os] = src[k * is];
        pos = shift + air - skip;
        int32_t prev = 0;
        std::size_t f = 0;
        for (int64_t k = std::max<int64_t>(gz, 0); k <= N && pos <= M; ++k) {
            const int32_t cur = src[k * is];
            for (int32_t n = 0; n < closes[std::size_t(k)] && pos <= M; ++n, ++f, ++pos) {
                const float diff = float(cur - prev);
                if (pos >= 0) dst[pos * os] = int16_t(prev + RoundClip(double(diff) * fractions[f]));
            }
            prev = cur;
        }
    });
    release(0);
    return narrowOut ? (CdpSetView(&out, &outView, 0) ? 1 : -6) : 0;
}

}  // namespace

int CCdpProcessToolbox::CdpComboShift(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr& elevation,
                                      double v, double D, double, double s, double t0, double dt) {
    return ComboShift(out, in, elevation, v, D, s, t0, dt);
}

int CCdpProcessToolbox::CdpTopoShift(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr& elevation,
                                     double v, double, double D, double s, double t0, double dt) {
    return ComboShift(out, in, elevation, v, D, s, t0, dt);
}

uint32_t CCdpProcessToolbox::GroundZeroSampleIdx(uint32_t outLast, uint32_t inLast, double v, double s,
                                                 double t0, double dt) {
    const double c = DeSaTi::kLightSpeed_m_per_ns;
    const int64_t gz = Whole(DeSaTi::Depth2SampleIdx(0, v, s, dt, t0));
    const int64_t h = int64_t(outLast) +
                      Whole(DeSaTi::SampleIdx2Depth(inLast, v, s, dt, t0) / (v * dt / 2) + t0 - 1) -
                      int64_t(inLast);
    const int64_t m = gz - Whole(((t0 - 1) * dt - s / c) / dt);
    if (int64_t(outLast) >= h - m) return uint32_t(gz);
    return uint32_t(gz - std::min(gz, h + m - int64_t(inLast)));
}
