#pragma once
// Positions written into the trace headers of a line's trace file, and distances along a line turned into
// trace numbers.

#include <string>

#include "utils/core/data_kinds.h"
#include "utils/core/geometry/position.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"
#include "utils/gps/interpolation.h"

namespace Orlo {

/// Static helpers only.
///
/// Elevations go into the trace headers' topographic data in the line header's position unit (the unit
/// of its step size), the unit every reader of that field converts from; a header whose position unit is
/// not a length gets metres. GPS x, y and z are always metres (degrees for geographic fixes, as given).
class MyDT1File {
public:
    /// Writes the positions (ordered by trace) into the trace headers of the line whose `.HD` is `path`
    /// and marks the `.HD`: GPS positions (any type but topography) fill GPS x, y and z, and the
    /// topographic data too when `elevations` is set; topography fills the topographic data. Traces before
    /// the first position take the first, traces after the last take the last, traces between two are
    /// interpolated. Both files are replaced together or not at all: true when both were written (or the
    /// range is empty); false, with both files as they were, when the header or the trace file does not
    /// load, the trace file is longer than the header says (its tail would be lost), or a write fails.
    /// `fault` is the test seam of the pair's save.
    static bool StuffTraceHeaders(const std::string& path, PositionIterator begin, PositionIterator end,
                                  EPosType type, bool elevations, const LinePairFault& fault = {});

    /// Fills the headers of trace indexes first .. end - 2 (traces first + 1 .. end - 1) between p1, which
    /// stands at trace index `first`, and p2 at index end - 1. x and y step before each header (the header
    /// at index end - 2 already holds p2's x and y), z after (index `first` holds p1's z). Indexes before 0
    /// or past the file's last trace are left out; the values of the others do not depend on that.
    static void InterpolateAndStuffPosition(CDT1File& file, long first, long end, const IPosition& p1,
                                            const IPosition& p2, EPosType type, bool elevations,
                                            Enum<UNIT_TYPE> unit);
    /// Topography for type 1, GPS otherwise.
    static void StuffPosition(SDT1TraceHeader& header, const IPosition& position, EPosType type,
                              bool elevations, Enum<UNIT_TYPE> unit);
    /// GPS x, y, z in metres; with `elevations` also the topographic data, z in `unit`.
    static void StuffGPS(SDT1TraceHeader& header, const IPosition& position, bool elevations,
                         Enum<UNIT_TYPE> unit);
    /// The topographic data: z in `unit`.
    static void StuffTopo(SDT1TraceHeader& header, const IPosition& position,
                          Enum<UNIT_TYPE> unit = UNIT_TYPE::METER);

    /// Sets the position's trace number from a distance along the line (in the header's position unit):
    /// the header's start and end positions map to traces 1 and NumTraces, in either direction. False,
    /// and trace 1, for a header whose start and end coincide (no step or a single trace).
    static bool TraceFromPosition(const SGprParam& header, double distance, IPosition& position);
};

}  // namespace Orlo
