#pragma once
// Positions along a loaded line and the traces of its raw data: the trace at a distance, and a trace's
// stored GPS position.

#include <cstdint>

#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "utils/core/units/measure.h"

namespace Trevan {

/// The fractional trace index (0-based) of position p along the line, not clamped; p's value unchanged
/// while nothing is loaded.
double PositionToTraceIndex(const CRawGprLine& line, const Orlo::SMeasure& p);
/// The trace's GPS position with the header's position mode and UTM zone: false when the trace or the
/// header is missing; otherwise true when the header's position mode is not 0.
bool GetGPSInformation(const CRawGprLine& line, Orlo::GPSPos& pos, int32_t trace);
/// The same for the trace nearest a fractional index (halves upward).
bool GetGPSInformation(const CRawGprLine& line, Orlo::GPSPos& pos, double trace);

}  // namespace Trevan
