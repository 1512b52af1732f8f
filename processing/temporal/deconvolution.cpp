// "Deconvolution": its catalogue entry, registration, parameters, the design of the shaping filter and
// its application to every trace.
#include "processing/temporal/deconvolution.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

/// trunc(v) when it is a number an index can hold; false otherwise.
bool Trunc(double v, long long& out) {
    constexpr double limit = 2147483647.0;
    // The range test is negated so that NaN, which fails both comparisons, is refused along with
    // the infinities. A refusal leaves `out` untouched; 12.9 gives 12.
    if (!(v > -limit && v < limit)) return false;
    out = static_cast<long long>(std::trunc(v));
    return true;
}

}  // namespace

// Grows the solution one order at a time: after step m, h[0 .. m] solves the leading system of m +
// 1 equations. For r = {1, 2, 1} and g = {3, 3}, h[0] starts at 1.5 and fwd[0] at 0.5; step 1 has
// numerator -1.5 and pivot -1.5, so h[1] = 1 and h[0] becomes 1.5 - 1 * 0.5 = 1.
bool SolveToeplitz(const std::vector<double>& r, const std::vector<double>& g, std::vector<double>& h,
                   std::string& failure) {
    failure.clear();
    const std::size_t n = g.size();
    if (n == 0 || r.size() != 2 * n - 1) {
        failure = "TOEPLZ - should not arrive here!";
        return false;
    }
    const auto R = [&](long long k) { return r[std::size_t(static_cast<long long>(n) - 1 + k)]; };
    if (R(0) == 0.0) return false;
    h.assign(n, 0.0);
    h[0] = g[0] / R(0);
    if (n == 1) return true;
    // Forward and backward prediction vectors, one element longer per step.
    std::vector<double> fwd(n, 0.0), bwd(n, 0.0);
    fwd[0] = R(-1) / R(0);
    bwd[0] = R(1) / R(0);
    for (std::size_t m = 1; m < n; ++m) {
        const auto M = static_cast<long long>(m);
        double numerator = -g[m], pivot = -R(0);
        for (std::size_t j = 0; j < m; ++j) {
            numerator += R(M - static_cast<long long>(j)) * h[j];
            pivot += R(M - static_cast<long long>(j)) * fwd[m - 1 - j];
        }
        if (pivot == 0.0) {
            failure = "TOEPLZ-1 fails with singular principal minor";
            return false;
        }
        h[m] = numerator / pivot;
        for (std::size_t j = 0; j < m; ++j) h[j] -= h[m] * fwd[m - 1 - j];
        // Must leave before the vectors are extended: on the last step M + 1 equals n, and lags n
        // and -n lie outside r.
        if (m + 1 == n) return true;
        double forward = -R(-(M + 1)), backward = -R(M + 1), prediction = -R(0);
        for (std::size_t j = 0; j < m; ++j) {
            const auto J = static_cast<long long>(j);
            forward += R(J - M) * fwd[j];
            backward += R(M - J) * bwd[j];
            prediction += R(J - M) * bwd[m - 1 - j];
        }
        if (prediction == 0.0) {
            failure = "TOEPLZ-2 singular principal minor";
            return false;
        }
        fwd[m] = forward / prediction;
        bwd[m] = backward / pivot;
        const double pf = fwd[m], pb = bwd[m];
        // Each new element needs the old value from the opposite end of the other vector, so both
        // ends are saved and updated as a pair. An odd m ends with j == k: m = 3 handles (0, 2),
        // then (1, 1).
        for (std::size_t j = 0, k = m - 1; j < (m + 1) / 2; ++j, --k) {
            const double f1 = fwd[j], f2 = fwd[k], b1 = bwd[j], b2 = bwd[k];
            fwd[j] = f1 - pf * b2;
            fwd[k] = f2 - pf * b1;
            bwd[j] = b1 - pb * f2;
            bwd[k] = b2 - pb * f1;
        }
    }
    failure = "TOEPLZ - should not arrive here!";
    return false;
}

int CDecon::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    // The order must match the catalogue's parameters, whose names are looked up by the same index
    // k.
    double* const fields[5] = {&frequency_, &filterWidth_, &delay_, &spikeWidth_, &whitening_};
    for (int k = 0; k < 5; ++k) {
        const std::string& name = ParamDefPtr()[k].name;
        // Auto has to go back to 0 here because DesignFilter replaces a 0 with the value it worked
        // out; otherwise a second run would keep the first line's lengths.
        if (ParamIsDefault(descriptor, name)) {
            *fields[k] = k < 4 ? 0.0 : ParamDefaultValue<double>(descriptor, name);
            continue;
        }
        double value = 0;
        if (descriptor.GetParameterValue(name, value)) *fields[k] = value;
    }
    return 0;
}

int CDecon::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

std::string CDecon::GetNoDataExplain() {
    const std::string underneath = ICorvelProcess::GetNoDataExplain();
    return underneath.empty() ? failure_ : underneath;
}

bool CDecon::DesignFilter(const SGprProcessingParam& p, long long first, long long last) {
    SDeconDesign& s = design_;
    s = SDeconDesign();
    // Auto values come from the line's centre frequency and are kept in the fields.
    if (frequency_ == 0) frequency_ = p.Freq_MHz;
    const double f = frequency_;
    // These lengths follow the frequency in force, which may be an entered one rather than the
    // line's. At 250 MHz they are 12, 6 and 1.2 ns.
    if (filterWidth_ == 0) filterWidth_ = 3000.0 / f;
    if (delay_ == 0) delay_ = 1500.0 / f;
    if (spikeWidth_ == 0) spikeWidth_ = 300.0 / f;
    const double m = 1.0 / p.SampleDeltaT_ns;
    long long spikeSamples = 0, delaySamples = 0, lobe = 0;
    delay_ = std::max(delay_, 750.0 / f);
    whitening_ = std::min(whitening_, 0.99);
    // A frequency of 0 makes the quotients above infinite; this stops such values before they
    // become sizes. At 250 MHz and 0.5 ns per sample, m is 2 and the Auto values give lobe 8,
    // length 24, spikeSamples 2, a75 6 and delaySamples 12.
    if (!(f > 0) || !Trunc(m * 1000.0 / f + 0.5, lobe) || !Trunc(m * filterWidth_, s.length) ||
        !Trunc(m * spikeWidth_, spikeSamples) || !Trunc(m * 750.0 / f, s.a75) ||
        !Trunc(m * delay_, delaySamples)) {
        failure_ = "Deconvolution: the filter parameters give lengths out of range for this line.";
        return false;
    }
    s.lobe = lobe / 2;
    s.halfWidth = std::max(spikeSamples / 2, 1LL);
    // Keeps d - w at 1 or more, so the left flank of the triangle written below stays inside the
    // array.
    s.spike = std::max(delaySamples, s.halfWidth + 1);
    s.frequency = f;
    s.filterWidth = filterWidth_;
    s.delay = delay_;
    s.spikeWidth = spikeWidth_;
    s.whitening = whitening_;
    // Samples from time zero to the last but one of the extent.
    const double t0 = p.TimeZeroIdx;
    // With an extent of 0 .. 511 and time zero at 20 this is 512 - 21 - 1 = 490, so samples 20 ..
    // 509 are read. The test on trunc(t0) keeps the trace offset in ApplyDecon from going
    // negative.
    if (!Trunc(double(last + 1 - first) - (t0 - double(first) + 1) - 1, s.taken) || s.taken < 1 ||
        std::trunc(t0) < double(first)) {
        failure_ = "Deconvolution: time zero leaves no samples to deconvolve.";
        return false;
    }
    // Q divides the sine's argument below, so it must not be 0, as it would be for a period under
    // 1.5 samples.
    if (s.lobe < 1) {
        failure_ = "Deconvolution: the frequency is too high for the sample interval.";
        return false;
    }
    if (s.length < 1) {
        failure_ = "Deconvolution: the filter is shorter than one sample.";
        return false;
    }
    const long long Q = s.lobe, L = s.length, d = s.spike, w = s.halfWidth;

    // The spike: a triangle of height 32767 centred on index d.
    s.desired.assign(std::size_t(d + w + 1), 0.0);
    for (long long k = 0; k <= w; ++k) {
        const double v = 32767.0 * (1.0 - double(k) / double(w + 1));
        s.desired[std::size_t(d + k)] = v;
        s.desired[std::size_t(d - k)] = v;
    }
    // The pulse: a positive half-sine between two negative ones of half its amplitude, each half a period
    // long; each shared boundary element takes the later write.
    const long long P = 3 * Q + 1;
    s.pulse.assign(std::size_t(P), 0.0);
    // With Q = 4 the lobes cover 0 .. 4, 4 .. 8 and 8 .. 12. Since 3.14159 falls just short of pi,
    // the shared elements end up small but not zero, so both the write order and the constant
    // affect the filter's exact values.
    for (long long k = 0; k <= Q; ++k) {
        const double v = std::sin(double(k) * 3.14159 / double(Q));
        s.pulse[std::size_t(k)] = -16383.0 * v;
        s.pulse[std::size_t(Q + k)] = 32766.0 * v;
        s.pulse[std::size_t(2 * Q + k)] = -16383.0 * v;
    }
    // Autocorrelation of the pulse, stored for lags -(L - 1) .. L - 1.
    s.autocorrelation.assign(std::size_t(2 * L - 1), 0.0);
    // Lags of P or more have no overlap and keep the 0 from assign.
    for (long long k = 0; k < std::min(L, P); ++k) {
        double sum = 0;
        for (long long i = 0; i + k < P; ++i) sum += s.pulse[std::size_t(i)] * s.pulse[std::size_t(i + k)];
        s.autocorrelation[std::size_t(L - 1 + k)] = sum;
        s.autocorrelation[std::size_t(L - 1 - k)] = sum;
    }
    // Cross-correlation of the spike with the pulse.
    s.crossCorrelation.assign(std::size_t(L), 0.0);
    for (long long j = 0; j < L; ++j) {
        double sum = 0;
        for (long long k = j; k <= std::min(d + w, P - 1 + j); ++k)
            sum += s.desired[std::size_t(k)] * s.pulse[std::size_t(k - j)];
        s.crossCorrelation[std::size_t(j)] = sum;
    }
    // Raises only lag 0, the matrix diagonal, by 10 % for a whitening of 0.1, which steadies the
    // solution. It must follow the loop above, which sets that element.
    s.autocorrelation[std::size_t(L - 1)] *= 1.0 + whitening_;
    std::string failure;
    if (!SolveToeplitz(s.autocorrelation, s.crossCorrelation, s.filter, failure)) {
        // An empty text from SolveToeplitz means r(0) was 0, hence the message about energy.
        failure_ = failure.empty() ? "Deconvolution: the pulse has no energy." : failure;
        s.filter.clear();
        return false;
    }
    return true;
}

bool CDecon::ApplyDecon(IGprLineData& dst) {
    const SGprProcessingParam p = *GprProcessingParams();
    const long long b = dst.SampleIdxBegin(), n = dst.SampleCount();
    const long long t0 = dst.TraceIdxBegin(), nt = dst.TraceCount();
    if (n <= 0 || nt <= 0) {
        failure_ = "Deconvolution: the line has no samples.";
        return false;
    }
    if (!DesignFilter(p, b, b + n - 1)) return false;
    const SDeconDesign& s = design_;
    // The full convolution has D + L - 1 values and is cut to the trace: 490 + 24 - 1 = 513
    // becomes 512 for a trace of 512 samples.
    const long long L = s.length, D = s.taken, M = std::min(D + L - 1, n);
    const long long offset = static_cast<long long>(std::trunc(p.TimeZeroIdx)) - b;
    const double* h = s.filter.data();
    const auto in = Src()->data();
    const auto out = dst.data();
    // Peaks per trace, summed in trace order afterwards so the sums do not depend on the cores.
    std::vector<float> inMax(static_cast<std::size_t>(nt)), inMin(static_cast<std::size_t>(nt)),
        outMax(static_cast<std::size_t>(nt)), outMin(static_cast<std::size_t>(nt));
    tbb::parallel_for(tbb::blocked_range<long long>(0, nt), [&](const tbb::blocked_range<long long>& r) {
        std::vector<double> x(static_cast<std::size_t>(D)), y(static_cast<std::size_t>(M));
        for (long long i = r.begin(); i != r.end(); ++i) {
            const float* src = &(*in)[t0 + i][b];
            float* trace = &(*out)[t0 + i][b];
            double sum = 0;
            for (long long j = 0; j < n; ++j) sum += double(src[j]);
            const double mean = sum / double(n);
            float hi = -std::numeric_limits<float>::infinity(), lo = std::numeric_limits<float>::infinity();
            for (long long j = 0; j < n; ++j) {
                const float v = static_cast<float>(double(src[j]) - mean);
                // Written over the whole extent, so the peaks before filtering include the samples
                // ahead of time zero.
                trace[j] = v;
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
            inMax[std::size_t(i)] = hi;
            inMin[std::size_t(i)] = lo;
            // Copied out because the result is written back over the same trace.
            for (long long j = 0; j < D; ++j) x[std::size_t(j)] = double(trace[offset + j]);
            // y = h * x, only as far as the trace holds; each output adds its terms in filter order.
            std::fill(y.begin(), y.end(), 0.0);
            for (long long k = 0; k < std::min(L, M); ++k) {
                const double c = h[k];
                const long long end = std::min(M, k + D);
                double* yk = y.data() + k;
                const double* xk = x.data();
                for (long long j = 0; j < end - k; ++j) yk[j] += c * xk[j];
            }
            hi = -std::numeric_limits<float>::infinity();
            lo = std::numeric_limits<float>::infinity();
            // The output starts at the first sample of the extent, so what stood at time zero
            // moves to the front; TimeZeroIdx is therefore reset at the end of the run.
            for (long long j = 0; j < M; ++j) {
                const float v = static_cast<float>(y[std::size_t(j)]);
                trace[j] = v;
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
            if (M < n) {
                // Samples past M still hold the mean-free input and must be cleared; the zeros
                // then count towards the peaks.
                std::fill(trace + M, trace + n, 0.0f);
                hi = std::max(hi, 0.0f);
                lo = std::min(lo, 0.0f);
            }
            outMax[std::size_t(i)] = hi;
            outMin[std::size_t(i)] = lo;
        }
    });
    double sumMax = 0, sumMin = 0, outSumMax = 0, outSumMin = 0;
    for (std::size_t i = 0; i < std::size_t(nt); ++i) {
        sumMax += inMax[i];
        sumMin += inMin[i];
        outSumMax += outMax[i];
        outSumMin += outMin[i];
    }
    const double count = double(nt);
    // One factor is formed from averages over all traces, so amplitude differences between traces
    // survive the rescaling.
    const double before = (sumMax / count - sumMin / count) / 2;
    const double after = (outSumMax / count - outSumMin / count) / 2;
    // An all-zero result has no amplitude to match: it is left as it is.
    const double scale = after != 0 && std::isfinite(after) ? before / after : 1.0;
    if (scale != 1.0)
        tbb::parallel_for(tbb::blocked_range<long long>(0, nt), [&](const tbb::blocked_range<long long>& r) {
            for (long long i = r.begin(); i != r.end(); ++i) {
                float* trace = &(*out)[t0 + i][b];
                for (long long j = 0; j < n; ++j) trace[j] = static_cast<float>(double(trace[j]) * scale);
            }
        });
    SGprProcessingParam q = p;
    // a75 is about where the model pulse's main lobe peaks, 1.5 Q samples from its start. With d =
    // 12 and a75 = 6, time zero lands 5 samples into the extent.
    q.TimeZeroIdx = double(b + std::max(s.spike - s.a75 - 1, 1LL));
    dst.GprProcessingParam(q);
    return true;
}

void CDecon::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    // Drops the reason of an earlier run, which GetNoDataExplain could otherwise still report.
    failure_.clear();
    result = ApplyDecon(dst) ? RESULT_WHOLE : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
