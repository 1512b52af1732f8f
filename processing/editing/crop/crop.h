#pragma once
// Line editing that changes a line's extent instead of its values: cropping and padding in time (the
// sample range) and along the line (the trace range). The destination keeps the source's index
// numbering, so a pad before the first trace or above the first sample gives negative indices; its
// first-trace position, stored positions and trace-header positions follow the new first trace.

#include <cstdint>

#include "processing/framework/corvel_process.h"
#include "processing/framework/position_value.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// The boundaries a crop or pad was given and the index rectangle they resolve to, and the building of
/// the destination line for that rectangle.
class CCrop {
public:
    /// Bit 0: the rectangle contains the source (pad). Bit 1: traces are being removed (crop).
    static constexpr std::uint32_t kPad = 1;
    static constexpr std::uint32_t kCrop = 2;

    CCrop() = default;
    CCrop(const CCrop&) = default;
    CCrop& operator=(const CCrop&) = default;
    virtual ~CCrop() = default;

    /// Builds `dst` for the stored rectangle from `src`: kept samples and trace headers copied at their
    /// own indices, added cells 0, the first-trace position moved and the header positions rewritten
    /// along the step. Every cell of the destination is written. Returns 2.
    virtual EResult Run(IGprLineData& dst, const IGprLineData& src, IStats* stats, void* auxData,
                        unsigned auxSize);

    const CPositionValue& TraceStart() const { return traceStart_; }
    const CPositionValue& TraceEnd() const { return traceEnd_; }
    const CPositionValue& TimeStart() const { return timeStart_; }
    const CPositionValue& TimeEnd() const { return timeEnd_; }
    std::int32_t FirstSample() const { return firstSample_; }
    std::int32_t LastSample() const { return lastSample_; }
    std::int32_t FirstTrace() const { return firstTrace_; }
    std::int32_t LastTrace() const { return lastTrace_; }
    std::uint32_t Mode() const { return mode_; }

protected:
    CPositionValue traceStart_;  ///< metres along the line
    CPositionValue traceEnd_;
    CPositionValue timeStart_;  ///< ns from time zero
    CPositionValue timeEnd_;
    std::int32_t firstSample_ = 0;
    std::int32_t lastSample_ = 0;
    std::int32_t firstTrace_ = 0;
    std::int32_t lastTrace_ = 0;
    std::uint32_t mode_ = 0;

private:
    static void CropTraceHeaders(IGprLineData& dst, const IGprLineData& src,
                                 const IExtent<long long>& extent);
    static void PadTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent);
    /// Every cell of `dst` over `extent`: the source's value where the source has that cell, else 0.
    static void CopyOrZero(SampleArray& dst, const IExtent<long long>& extent, const SampleArray& src,
                           const IExtent<long long>& srcExtent);
};

}  // namespace Orlo::Corvel4
