// Average trace and background removal: catalogue entries, registration and the sums across traces.
// Every sum across traces walks the traces in order within one column of samples, so the bytes written
// are those of one core however the columns are shared out.
#include "processing/spatial/background.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

#include "processing/framework/catalogue.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const std::string& CAverageTrace::Name() {
    static const std::string name = "Average Trace";
    return name;
}
const SProcessDef CAverageTrace::_processDef = CatalogueEntry(CAverageTrace::Name()).definition;
const ParameterDefinition* const CAverageTrace::_paramsDef =
    CatalogueEntry(CAverageTrace::Name()).parameters.data();
const bool CAverageTrace::_dummy = ICorvelProcess::Register<CAverageTrace>();

const std::string& CBackgroundAverageSubtraction::Name() {
    static const std::string name = "Background Average Subtraction";
    return name;
}
const SProcessDef CBackgroundAverageSubtraction::_processDef =
    CatalogueEntry(CBackgroundAverageSubtraction::Name()).definition;
const ParameterDefinition* const CBackgroundAverageSubtraction::_paramsDef =
    CatalogueEntry(CBackgroundAverageSubtraction::Name()).parameters.data();
const bool CBackgroundAverageSubtraction::_dummy = ICorvelProcess::Register<CBackgroundAverageSubtraction>();

const std::string& CBackgroundSubtraction::Name() {
    static const std::string name = "Background Subtraction";
    return name;
}
const SProcessDef CBackgroundSubtraction::_processDef =
    CatalogueEntry(CBackgroundSubtraction::Name()).definition;
const ParameterDefinition* const CBackgroundSubtraction::_paramsDef =
    CatalogueEntry(CBackgroundSubtraction::Name()).parameters.data();
const bool CBackgroundSubtraction::_dummy = ICorvelProcess::Register<CBackgroundSubtraction>();

namespace {

constexpr long long kChunk = 256;  // traces summed by one task into a partial sum of its own

/// The sums in double over the traces first .. end - 1 of the samples s0 .. s0 + n - 1; sum[k] for sample
/// s0 + k. Each task sums a fixed run of whole traces, which it reads front to back as they lie in
/// memory, and the partial sums are then added in trace order: the chunks never depend on the number of
/// cores, so neither do the bytes of the result.
void SumTraces(const SampleArray& data, long long first, long long end, long long s0, long long n,
               std::vector<double>& sum) {
    const long long count = std::max(0LL, n);
    sum.assign(static_cast<std::size_t>(count), 0.0);
    const long long chunks = (std::max(0LL, end - first) + kChunk - 1) / kChunk;
    if (chunks == 0 || count == 0) return;
    std::vector<double> partial(static_cast<std::size_t>(chunks * count), 0.0);
    tbb::parallel_for(tbb::blocked_range<long long>(0, chunks), [&](const tbb::blocked_range<long long>& r) {
        for (long long chunk = r.begin(); chunk != r.end(); ++chunk) {
            double* s = &partial[static_cast<std::size_t>(chunk * count)];
            const long long t1 = std::min(end, first + (chunk + 1) * kChunk);
            for (long long t = first + chunk * kChunk; t < t1; ++t) {
                const float* x = &data[t][s0];
                for (long long k = 0; k < count; ++k) s[k] += x[k];
            }
        }
    });
    // The columns are independent; each adds its partials in chunk order.
    tbb::parallel_for(tbb::blocked_range<long long>(0, count, 64),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long chunk = 0; chunk < chunks; ++chunk) {
                              const double* s = &partial[static_cast<std::size_t>(chunk * count)];
                              for (long long k = r.begin(); k != r.end(); ++k) sum[std::size_t(k)] += s[k];
                          }
                      });
}

}  // namespace

void CAverageTrace::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    SGprProcessingParam params = src.GprProcessingParam();
    const long long s0 = src.SampleIdxBegin();
    const long long n = std::max(0LL, src.SampleCount());
    const long long traces = std::max(0LL, src.TraceCount());
    std::vector<double> sum;
    SumTraces(*src.data(), src.TraceIdxBegin(), src.TraceIdxBegin() + traces, s0, n, sum);
    dst.Extent(CExtent(0, 0, s0, src.SampleIdxLast()));
    params.LastTraceIdx = 0;
    dst.GprProcessingParam(params);
    const auto out = dst.data();
    float* y = n > 0 ? &(*out)[0][s0] : nullptr;
    for (long long k = 0; k < n; ++k)
        y[k] = static_cast<float>(traces > 0 ? sum[std::size_t(k)] / double(traces) : 0.0);
    result = RESULT_WHOLE;
}

void CBackgroundAverageSubtraction::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const long long t0 = dst.TraceIdxBegin(), traces = std::max(0LL, dst.TraceCount());
    const long long s0 = dst.SampleIdxBegin(), n = std::max(0LL, dst.SampleCount());
    if (traces == 0 || n == 0) return;
    const auto in = Src()->data();
    const auto out = dst.data();
    std::vector<double> sum;
    SumTraces(*in, t0, t0 + traces, s0, n, sum);
    std::vector<float> mean(static_cast<std::size_t>(n));
    for (long long k = 0; k < n; ++k)
        mean[std::size_t(k)] = static_cast<float>(sum[std::size_t(k)] / double(traces));
    const float* m = mean.data();
    tbb::parallel_for(tbb::blocked_range<long long>(t0, t0 + traces),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* x = &(*in)[t][s0];
                              float* y = &(*out)[t][s0];
                              for (long long k = 0; k < n; ++k)
                                  y[k] = static_cast<float>(double(x[k]) - double(m[k]));
                          }
                      });
}

int CBackgroundSubtraction::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const int result = CHorizontalFilter::CheckSourceData(src, info);
    if (result < 0 && info) {
        const std::string& base = CHorizontalFilter::Name();
        const std::string text = info->Description();
        if (text.compare(0, base.size(), base) == 0) info->Description(Name() + text.substr(base.size()));
    }
    return result;
}

void CBackgroundSubtraction::FilterSetup(IGprLineData& dst) {
    CHorizontalFilter::FilterSetup(dst);
    filter_.Complement();
}

void CBackgroundSubtraction::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                          unsigned auxSize) {
    // The window filter writes the weighted local average; each value then loses it, which is what the
    // complemented window yields.
    CWindowFilter::ApplyProcess(dst, result, stats, auxData, auxSize);
    if (result == RESULT_FAILED) return;
    const long long s0 = dst.SampleIdxBegin(), n = std::max(0LL, dst.SampleCount());
    if (n == 0) return;
    const auto in = Src()->data();
    const auto out = dst.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* x = &(*in)[t][s0];
                              float* y = &(*out)[t][s0];
                              for (long long k = 0; k < n; ++k)
                                  y[k] = static_cast<float>(double(x[k]) - double(y[k]));
                          }
                      });
}

}  // namespace Orlo::Corvel4
