#include "processing/operations/amplitude_spectra.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

unsigned SampleCountOf(const IGprLineData& line) {
    return static_cast<unsigned>(std::max(0LL, line.SampleCount()));
}

}  // namespace

bool CAmplitudeSpectra::DestExtentChange(const IGprLineData& src, IExtent<long long>* extent) const {
    if (extent) {
        const int N = NextFftLength(SampleCountOf(src));
        extent->SetExtents(extent->TraceIdxBegin(), extent->TraceIdxLast(), 0, ResultSize(unsigned(N)) - 1);
    }
    return true;
}

int CAmplitudeSpectra::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    return CheckSampleTiming(src, info);
}

void CAmplitudeSpectra::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    // One plan for the whole run; every chunk of traces works on a copy that shares it.
    fft_.Setup(src);
    const int N = NextFftLength(SampleCountOf(*src));
    const long long half = N / 2;
    dst.Extent(CExtent(dst.TraceIdxBegin(), dst.TraceIdxLast(), 0, half));

    SGprProcessingParam p = *GprProcessingParams();
    const double dt = p.SampleDeltaT_ns;
    p.TimeZeroIdx = 0;
    p.SampleDeltaT_ns = (500.0 / dt) / double(half);
    dst.GprProcessingParam(p);
    if (const auto header = dst.LegacyGprParam()) header->AddDewow();

    const auto out = dst.data();
    const double a = 2.0 / double(N);
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          Fft fft(fft_);
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              fft.LoadTrace(t, false);
                              fft.Forward();
                              const double* e = fft.Buffer();
                              float* d = &(*out)[t][0];
                              d[0] = static_cast<float>(std::fabs(a * e[0]));
                              d[half] = static_cast<float>(std::fabs(a * e[1]));
                              for (long long k = 1; k < half; ++k)
                                  d[k] = static_cast<float>(
                                      a * std::sqrt(e[2 * k] * e[2 * k] + e[2 * k + 1] * e[2 * k + 1]));
                          }
                      });
}

}  // namespace Orlo::Corvel4
