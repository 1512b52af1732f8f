#pragma once
// What the trace-editing processes (delete, insert, mute, first break, reposition by GPS) share: the
// line's position axis, fresh destination arrays, whole-trace copies split over cores and the
// renumbering of trace headers.

#include <cstddef>

#include "utils/gpr/extent.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4::LineEdit {

/// Where a line's first trace lies and how far apart its traces are, in metres.
struct SAxis {
    double start_m = 0;
    double step_m = 0;
};

/// The axis from the line's header; CError when the line has none.
SAxis Axis(const IGprLineData& line);

/// Gives `dst` the extent without copying what its samples held before: the cells are zero afterwards.
void FreshExtent(IGprLineData& dst, const IExtent<long long>& extent);

/// Copies `count` whole traces from trace `from` of `src` to trace `to` of `dst`. Both arrays have the
/// same sample range; traces are contiguous, so the copy is one block split over cores.
void CopyTraces(const SampleArray& src, long long from, SampleArray& dst, long long to, long long count);

/// Zeroes `count` whole traces from trace `from`.
void ZeroTraces(SampleArray& dst, long long from, long long count);

/// Copies every cell of the extent from `src` to `dst` (both hold it), split over traces.
void CopyCells(const SampleArray& src, SampleArray& dst, const IExtent<long long>& extent);

/// Header row `i` of a view counted from its first row; null past its end.
char* HeaderRow(TraceHeaderView& view, long long i);
const char* HeaderRow(const ConstTraceHeaderView& view, long long i);
long long HeaderRows(const TraceHeaderView& view);
long long HeaderRows(const ConstTraceHeaderView& view);

/// Numbers the line's trace headers 1, 2, 3 ... and spaces their positions evenly from the header's
/// starting position by its step, in the header's own units, each rounded to 3 decimals.
void RenumberHeaders(IGprLineData& line);

/// The header fields of a trace record.
inline constexpr std::size_t kTraceNumber = 0, kPosition = 4, kPtsPerTrace = 8, kBytesPerSample = 20,
                             kTimeWindow = 24, kStacks = 28, kGpsX = 32, kGpsY = 40, kGpsZ = 48;

/// A whole number of traces or samples from a double, with out-of-range values pinned to [lo, hi] so
/// that far-off positions never overflow the conversion.
long long Pinned(double value, long long lo, long long hi);

}  // namespace Orlo::Corvel4::LineEdit
