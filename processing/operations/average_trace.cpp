// "Average Trace": its catalogue entry, registration and the mean of every trace.
#include "processing/operations/average_trace.h"

#include <algorithm>
#include <vector>

#include "processing/primitives/trace_sums_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Sums the source's traces sample by sample in double precision, shrinks the destination to a
// single trace numbered 0, and writes each sum divided by the trace count. The sample range is
// kept, so a line that begins at sample -4 is also written from -4.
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
    // A row address is taken only when there are samples to write.
    float* y = n > 0 ? &(*out)[0][s0] : nullptr;
    for (long long k = 0; k < n; ++k)
        y[k] = static_cast<float>(traces > 0 ? sum[std::size_t(k)] / double(traces) : 0.0);
    result = RESULT_WHOLE;
}

}  // namespace Orlo::Corvel4
