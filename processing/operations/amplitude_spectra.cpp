#include "processing/operations/amplitude_spectra.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

/// Values of a block of padded traces transformed together: 128 KiB of doubles.
constexpr std::size_t kBlockValues = 16384;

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
    // The padding and tapers for the whole run; every chunk of traces loads its traces through a copy.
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

    // Blocks of traces through one batched plan: a block's padded traces and FFTW's half spectra stay in
    // a core's own cache. The batch gives every trace the bytes of the one-trace plan, so where the blocks
    // fall (and how many cores run them) changes nothing.
    const std::size_t length = std::size_t(N);
    const std::size_t block = std::max<std::size_t>(1, kBlockValues / length);
    const Orlo::Fft::CRealFftBatch batch(length, block);
    const auto out = dst.data();
    const double a = 2.0 / double(N);
    const long long begin = dst.TraceIdxBegin(), traces = dst.TraceCount();
    const long long blocks = (traces + (long long)block - 1) / (long long)block;
    tbb::parallel_for(tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
        Fft fft(fft_);
        Orlo::Fft::CAlignedBuffer rows(block * length), work(batch.WorkSize());
        for (long long b = r.begin(); b != r.end(); ++b) {
            const long long t0 = begin + b * (long long)block;
            const std::size_t count = std::size_t(std::min<long long>((long long)block, begin + traces - t0));
            for (std::size_t i = 0; i < count; ++i) {
                fft.LoadTrace(t0 + (long long)i, false);
                std::memcpy(rows.data() + i * length, fft.Buffer(), length * sizeof(double));
            }
            batch.Forward(rows.data(), count, work.data());
            for (std::size_t i = 0; i < count; ++i) {
                const double* e = rows.data() + i * length;
                float* d = &(*out)[t0 + (long long)i][0];
                d[0] = static_cast<float>(std::fabs(a * e[0]));
                d[half] = static_cast<float>(std::fabs(a * e[1]));
                for (long long k = 1; k < half; ++k)
                    d[k] =
                        static_cast<float>(a * std::sqrt(e[2 * k] * e[2 * k] + e[2 * k + 1] * e[2 * k + 1]));
            }
        }
    });
}

}  // namespace Orlo::Corvel4
