// "Normal Moveout Correction": its catalogue entry, registration, parameter and the stretch of the traces.
#include "processing/operations/nmo_correct.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

int CNMO_Correct::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, ParamDefPtr()[0].name, velocity_) ? 1 : 0;
}

int CNMO_Correct::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    // The frequency plays no part here, so only the interval and time zero are checked.
    SGprProcessingParam p;
    try {
        p = src.GprProcessingParam();
    } catch (const CError&) {
        return CheckSampleTiming(src, info);
    }
    if (!(p.SampleDeltaT_ns > 0) || !std::isfinite(p.SampleDeltaT_ns) || !std::isfinite(p.TimeZeroIdx) ||
        !std::isfinite(p.AntennaSeparation_m)) {
        if (info) {
            info->Parameter("Data");
            info->Description(Name() +
                              ": Invalid input data. The sample interval must be greater than 0 and "
                              "time zero and the antenna separation must be numbers.");
            info->Severity(SEVERITY_ERROR);
        }
        return BAD_SOURCE_DATA;
    }
    return 0;
}

void CNMO_Correct::NMO_Correct(float* block, long long traces, long long samples, float timeZero,
                               float* newTimeZero, float interval_ps, float separation_m, int flag,
                               float velocity) {
    if (samples <= 0) return;
    const float c0 = 0.3f;
    const float air =
        flag == 0 ? separation_m * 1000.0f / (interval_ps * c0) : separation_m * 1000.0f / interval_ps;
    const float h = timeZero - air;
    const float x = separation_m * 1000.0f / (interval_ps * velocity);
    const float x2 = x * x;
    // The source position of each output sample is the same on every trace.
    std::vector<long long> source(static_cast<std::size_t>(samples));
    std::vector<float> fraction(static_cast<std::size_t>(samples));
    for (long long i = 0; i < samples; ++i) {
        const float fi = static_cast<float>(i);
        float f = 0;
        long long p = i;
        bool inside = true;
        if (!(fi < h)) {
            const float d = fi - h;
            const float v = h + std::sqrt(x2 + d * d);
            // Compared before the conversion, so no position beyond an integer's range is made.
            inside = v < static_cast<float>(samples - 1);
            if (inside) {
                p = static_cast<long long>(v);
                f = v - static_cast<float>(p);
            }
        }
        source[std::size_t(i)] = inside && p <= samples - 2 ? p : -1;
        fraction[std::size_t(i)] = f;
    }
    *newTimeZero = h;
    // Each source position is at or after its output position, so a trace is rewritten in place from
    // its first sample on.
    tbb::parallel_for(tbb::blocked_range<long long>(0, traces), [&](const tbb::blocked_range<long long>& r) {
        for (long long t = r.begin(); t != r.end(); ++t) {
            float* s = block + t * samples;
            for (long long i = 0; i < samples; ++i) {
                const long long p = source[std::size_t(i)];
                const float f = fraction[std::size_t(i)];
                s[i] = p < 0 ? 0.0f : (1.0f - f) * s[p] + f * s[p + 1];
            }
        }
    });
}

void CNMO_Correct::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    dst.Extent(src);
    const long long b = src.SampleIdxBegin(), n = src.SampleCount();
    const long long t0 = src.TraceIdxBegin(), nt = src.TraceCount();
    const auto in = src.data();
    const auto out = dst.data();
    SGprProcessingParam p = *GprProcessingParams();
    if (n > 0 && nt > 0) {
        // The destination's rows are whole traces stored one after another.
        std::memcpy(&(*out)[t0][b], &(*in)[t0][b], std::size_t(n) * std::size_t(nt) * sizeof(float));
        // Time zero counted from the block's first sample, which a pad may have moved off index 0.
        const float z = static_cast<float>(p.TimeZeroIdx - double(b));
        float timeZero = z;
        NMO_Correct(&(*out)[t0][b], nt, n, z, &timeZero, static_cast<float>(p.SampleDeltaT_ns * 1000),
                    static_cast<float>(p.AntennaSeparation_m), 0, static_cast<float>(velocity_));
        p.TimeZeroIdx = double(timeZero) + double(b);
    }
    p.AntennaSeparation_m = 0;
    dst.GprProcessingParam(p);
    result = RESULT_CLIPPED;
}

}  // namespace Orlo::Corvel4
