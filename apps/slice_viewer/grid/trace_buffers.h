#pragma once
// Numeric work of the slice viewer on 16-bit sample buffers: running-mean and background removal, the
// average trace, min/max resampling, interpolation of a slice between two grid lines and the sample
// maximum of two slices. Buffers are addressed by index: axis 0 the traces, axis 1 the samples of a
// trace, axis 2 the lines. Every operation stays inside the index ranges of the buffers it touches and
// refuses (false) what does not fit rather than reading or writing past them.

#include <cstdint>

#include "utils/gpr/clvr_data.h"

namespace Orlo::Kordel {

/// The part of a buffer an operation works on: per axis a stride and an inclusive index range. Only the
/// ranges are used; the buffers keep their own strides.
struct SBufferExtent {
    Clvr3DDataAxis axes[3];
};

/// For every trace and line of the extent (default: the source's own axes), subtracts from each sample
/// the mean of a window of samples around it and stores the difference in the destination. Windows
/// below 4 act as 4.
bool RemoveRunningMean(const ClvrDataPtr& source, ClvrDataPtr& destination, int window,
                       const SBufferExtent* extent = nullptr);
/// As `RemoveRunningMean`; also writes the mean of the stored differences over all traces and lines
/// into `average` (one value per sample along its axis 0) when given.
bool RemoveRunningMeanAndAverage(const ClvrDataPtr& source, ClvrDataPtr& destination, int window,
                                 const SBufferExtent* extent = nullptr, ClvrDataPtr* average = nullptr);
/// Writes the mean trace of the extent's traces and lines into `average` (one value per sample).
bool AverageTrace(const ClvrDataPtr& source, ClvrDataPtr* average, const SBufferExtent* extent = nullptr);
/// Per line and sample, subtracts a running mean over `window` traces; windows below 2 do nothing.
bool RemoveBackgroundRunning(const ClvrDataPtr& source, ClvrDataPtr& destination, const SBufferExtent* extent,
                             int window);
/// With a background trace, stores each trace minus it; without one, `RemoveBackgroundRunning`.
bool SubtractBackground(const ClvrDataPtr& source, ClvrDataPtr& destination, const SBufferExtent* extent,
                        const ClvrDataPtr* background, int window);
/// Resamples one axis (0, 1 or 2) from the source extent's length to the destination extent's, keeping
/// the extremes of each stretch; false when the other two axes differ in length.
bool ResampleMinMax(const ClvrDataPtr& source, ClvrDataPtr& destination, int axis,
                    const SBufferExtent* sourceExtent, const SBufferExtent* destinationExtent);
/// Fills the slice area between line A (`a`) and line B (`b`), each a single row of values along axis
/// 0, by linear interpolation: along the lines on the slice's `along` axis, across them on its `across`
/// axis. False when the lines or the slice do not fit.
bool InterpolateLinear(const ClvrDataPtr& a, const ClvrDataPtr& b, ClvrDataPtr& slice, int along, int across,
                       const SBufferExtent* extentA = nullptr, const SBufferExtent* extentB = nullptr,
                       const SBufferExtent* sliceExtent = nullptr);
/// Stores the larger of `a` and `b` sample by sample over a's traces and samples; false when the
/// buffers differ in axis-0 or axis-1 stride or length, or one holds no data.
bool Maximum(const ClvrDataPtr& a, const ClvrDataPtr& b, ClvrDataPtr& destination);

}  // namespace Orlo::Kordel
