#pragma once
// How a raw line hands its samples to the legacy processing chain: the utility library's raw-line data
// source shares the samples of the trace file it loaded.

#include "utils/gpr/clvr_data.h"
#include "utils/gpr/dt1_file.h"

namespace Orlo {

/// The trace file's whole buffer (axis 0 from -64, the trace header words) into axes: all three axes
/// for a negative which, only that axis for 0..2 (true); false for which 3 or more or no axes.
bool LineAvailableRange(const CDT1File& traces, Clvr3DDataAxis* axes, int which);

/// A share of the trace file's 16-bit samples (no trace headers) in out, narrowed to the requested
/// range when one is given: 0 (all, or a range inside the data), 2 or 3 when the request reached beyond
/// the data and only its covered part is delivered, -1 no common range, -2 the samples cannot be shared
/// or narrowed.
int ServeLineSamples(const CDT1File& traces, ClvrDataPtr& out, const Clvr3DDataAxis* requested);

}  // namespace Orlo
