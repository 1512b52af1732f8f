// Crop and pad: the building of the destination line for a resolved index rectangle.
#include "processing/editing/crop/crop.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "processing/editing/trace_reposition.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// --- building the destination ----------------------------------------------------------------------------

EResult CCrop::Run(IGprLineData& dst, const IGprLineData& src, IStats*, void*, unsigned) {
    SGprProcessingParam p = src.GprProcessingParam();
    const CExtent extent(firstTrace_, lastTrace_, firstSample_, lastSample_);
    const CExtent srcExtent(src);
    const long long shift = firstTrace_ - src.TraceIdxBegin();
    p.TraceIdxZeroPos_m += double(shift) * p.StepSize_m;
    p.LastTraceIdx = double(lastTrace_ - firstTrace_);

    // The destination's samples are dropped before it takes the new extent, so the resize copies
    // nothing and every cell is written once below.
    dst.Extent(CExtent(firstTrace_, firstTrace_ - 1, firstSample_, firstSample_ - 1));
    dst.Extent(extent);
    dst.GprProcessingParam(p);
    // Stored positions follow the new numbering; a line without a database record has none to move.
    dst.ResetPositions(0.0, double(-shift), (mode_ & kCrop) != 0);

    const auto out = dst.data();
    const auto in = src.data();
    if (out && in) CopyOrZero(*out, extent, *in, srcExtent);
    if (mode_ & kPad)
        PadTraceHeaders(dst, src, extent);
    else
        CropTraceHeaders(dst, src, extent);
    CTraceReposition::RepositionTraceHdr(dst, p.StepSize_m);
    return RESULT_WHOLE;
}

void CCrop::CopyOrZero(SampleArray& dst, const IExtent<long long>& extent, const SampleArray& src,
                       const IExtent<long long>& srcExtent) {
    const long long s0 = extent.SampleIdxBegin(), s1 = extent.SampleIdxLast();
    if (s1 < s0) return;
    // The samples both hold, per trace.
    const long long k0 = std::max(s0, srcExtent.SampleIdxBegin());
    const long long k1 = std::min(s1, srcExtent.SampleIdxLast());
    const auto rowBytes = std::size_t(s1 - s0 + 1) * sizeof(float);
    tbb::parallel_for(
        tbb::blocked_range<long long>(extent.TraceIdxBegin(), extent.TraceIdxLast() + 1),
        [&](const tbb::blocked_range<long long>& traces) {
            for (long long t = traces.begin(); t != traces.end(); ++t) {
                float* row = &dst[t][s0];
                const bool kept = t >= srcExtent.TraceIdxBegin() && t <= srcExtent.TraceIdxLast() && k0 <= k1;
                if (!kept) {
                    std::memset(row, 0, rowBytes);
                    continue;
                }
                if (k0 > s0) std::memset(row, 0, std::size_t(k0 - s0) * sizeof(float));
                std::memcpy(row + (k0 - s0), &src[t][k0], std::size_t(k1 - k0 + 1) * sizeof(float));
                if (k1 < s1) std::memset(row + (k1 + 1 - s0), 0, std::size_t(s1 - k1) * sizeof(float));
            }
        });
}

namespace {

/// Copies the 128 header bytes of every trace that both views hold.
template <class Dst, class Src>
void CopyHeaders(Dst& to, const Src& from, long long lo, long long hi) {
    const long long toLo = static_cast<long long>(to.index_bases()[0]);
    const long long toHi = toLo + static_cast<long long>(to.shape()[0]) - 1;
    const long long fromLo = static_cast<long long>(from.index_bases()[0]);
    const long long fromHi = fromLo + static_cast<long long>(from.shape()[0]) - 1;
    lo = std::max({lo, toLo, fromLo});
    hi = std::min({hi, toHi, fromHi});
    for (long long t = lo; t <= hi; ++t) std::memcpy(&to[t][0], &from[t][0], 128);
}

}  // namespace

void CCrop::CropTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent) {
    const auto from = src.TraceHeaders(nullptr);
    auto to = dst.TraceHeaders(&extent);
    if (!from || !to) return;
    CopyHeaders(*to, *from, extent.TraceIdxBegin(), extent.TraceIdxLast());
}

void CCrop::PadTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent) {
    const auto from = src.TraceHeaders(nullptr);
    // Asking for the whole new extent widens the destination's header buffer to it.
    auto to = dst.TraceHeaders(&extent);
    if (!from || !to) return;
    CopyHeaders(*to, *from, src.TraceIdxBegin(), src.TraceIdxLast());
}

}  // namespace Orlo::Corvel4
