#pragma once
// Positions written into the trace headers of a line's trace file, and distances along a line turned into
// trace numbers.

#include "utils/core/position.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

/// Static helpers only.
class MyDT1File {
public:
    /// Sets the position's trace number from a distance along the line (in the header's position unit):
    /// the header's start and end positions map to traces 1 and NumTraces, in either direction. False,
    /// and trace 1, for a header whose start and end coincide (no step or a single trace).
    static bool TraceFromPosition(const SGprParam& header, double distance, IPosition& position);
};

}  // namespace Orlo
