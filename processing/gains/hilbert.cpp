#include "processing/gains/hilbert.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "processing/framework/catalogue.h"
#include "processing/primitives/filters.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const double CHilbert::_two_over_pi = 0.6366197723675814;

const std::string& CEnvelope::Name() {
    static const std::string name = "Envelope";
    return name;
}
const SProcessDef CEnvelope::_processDef = CatalogueEntry(CEnvelope::Name()).definition;
const ParameterDefinition* const CEnvelope::_paramsDef = CatalogueEntry(CEnvelope::Name()).parameters.data();
const bool CEnvelope::_dummy = ICorvelProcess::Register<CEnvelope>();

const std::string& CInstantFreq::Name() {
    static const std::string name = "Instantaneous Frequency";
    return name;
}
const SProcessDef CInstantFreq::_processDef = CatalogueEntry(CInstantFreq::Name()).definition;
const ParameterDefinition* const CInstantFreq::_paramsDef =
    CatalogueEntry(CInstantFreq::Name()).parameters.data();
const bool CInstantFreq::_dummy = ICorvelProcess::Register<CInstantFreq>();

const std::string& CInstantPhase::Name() {
    static const std::string name = "Instantaneous Phase";
    return name;
}
const SProcessDef CInstantPhase::_processDef = CatalogueEntry(CInstantPhase::Name()).definition;
const ParameterDefinition* const CInstantPhase::_paramsDef =
    CatalogueEntry(CInstantPhase::Name()).parameters.data();
const bool CInstantPhase::_dummy = ICorvelProcess::Register<CInstantPhase>();

int CHilbert::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = 0;
    if (ReadParam(descriptor, rows[0].name, windowWidth_)) ++taken;
    if (hasEpsilon_ && ReadParam(descriptor, rows[1].name, epsilon_)) ++taken;
    return taken;
}

int CHilbert::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

namespace {

/// The index within 0 .. n - 1 that j stands for, mirrored about the end samples without repeating them.
inline long long Mirror(long long j, long long n) {
    if (n <= 1) return 0;
    const long long period = 2 * (n - 1);
    long long r = j % period;
    if (r < 0) r += period;
    return r < n ? r : period - r;
}

/// Work buffers of one chunk of traces.
struct Scratch {
    std::vector<double> padded, q;
};

/// Runs body(x, d, scratch) over the destination's traces in parallel, x the source's samples and d the
/// destination's over the destination's sample range; each chunk of traces has its own scratch.
template <class Body>
void ForEachTrace(const IGprLineData& src, IGprLineData& dst, Body body) {
    const auto in = src.data();
    const auto out = dst.data();
    const long long s0 = dst.SampleIdxBegin();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          Scratch scratch;
                          for (long long t = r.begin(); t != r.end(); ++t)
                              body(&(*in)[t][s0], &(*out)[t][s0], scratch);
                      });
}

}  // namespace

void CHilbert::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    const long long n = dst.SampleCount();
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const SGprProcessingParam p = *GprProcessingParams();
    const double width = std::fabs(windowWidth_ * 1500.0 / p.Freq_MHz);
    const unsigned L = WindowLength(static_cast<unsigned>(n), width, p.SampleDeltaT_ns);
    const long long h = L == 0 ? 0 : (L - 1) / 2;
    const double scale = -_two_over_pi;
    ForEachTrace(*src, dst, [&](const float* x, float* d, Scratch& scratch) {
        if (h == 0) {
            std::fill(d, d + n, 0.0f);
            return;
        }
        // The trace with h mirrored samples before and after it, so the lag loop runs without checks.
        auto& padded = scratch.padded;
        auto& q = scratch.q;
        padded.resize(static_cast<std::size_t>(n + 2 * h));
        q.assign(static_cast<std::size_t>(n), 0.0);
        for (long long i = 0; i < n + 2 * h; ++i) padded[std::size_t(i)] = x[Mirror(i - h, n)];
        const double* c = padded.data() + h;
        for (long long k = 1; k <= h; k += 2) {
            const double lag = static_cast<double>(k);
            for (long long i = 0; i < n; ++i) q[std::size_t(i)] += (c[i + k] - c[i - k]) / lag;
        }
        for (long long i = 0; i < n; ++i) d[i] = static_cast<float>(q[std::size_t(i)] * scale);
    });
}

void CEnvelope::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                             unsigned auxSize) {
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    ForEachTrace(*Src(), dst, [&](const float* x, float* d, Scratch&) {
        for (long long i = 0; i < n; ++i) {
            const double a = x[i], q = d[i];
            d[i] = static_cast<float>(std::sqrt((a * a + q * q) * 0.5));
        }
    });
}

void CInstantFreq::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                unsigned auxSize) {
    if (!Src()) {
        result = RESULT_FAILED;
        return;
    }
    const SGprProcessingParam p = *GprProcessingParams();
    const double K = scale_ * 1000.0 / (4 * std::numbers::pi * p.Freq_MHz * p.SampleDeltaT_ns);
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    const double epsilon = epsilon_;
    ForEachTrace(*Src(), dst, [&](const float* x, float* q, Scratch&) {
        // Writing sample j - 2 at step j overwrites a quadrature value no later step reads.
        for (long long j = 2; j < n; ++j) {
            const double x0 = x[j - 2], x1 = x[j - 1], x2 = x[j];
            const double q0 = q[j - 2], q1 = q[j - 1], q2 = q[j];
            const double denominator = q1 * q1 + x1 * x1 + epsilon;
            // No signal, no quadrature and no epsilon: no frequency to speak of, and no 0/0.
            q[j - 2] = denominator == 0
                           ? 0.0f
                           : static_cast<float>(((q2 - q0) * x1 - (x2 - x0) * q1) * K / denominator);
        }
    });
}

void CInstantPhase::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                 unsigned auxSize) {
    CHilbert::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result < RESULT_CLIPPED) return;
    const long long n = dst.SampleCount();
    const double epsilon = epsilon_, scale = scale_;
    ForEachTrace(*Src(), dst, [&](const float* x, float* d, Scratch&) {
        for (long long i = 0; i < n; ++i) {
            const double a = x[i], q = d[i];
            // Without a positive epsilon nothing is damped.
            const double damping = epsilon > 0 ? std::min(1.0, std::sqrt(a * a + q * q) / epsilon) : 1.0;
            d[i] = static_cast<float>(std::atan2(q, a) * scale * damping);
        }
    });
}

}  // namespace Orlo::Corvel4
