#pragma once
// The pavement structure's arithmetic, with no window and no open project: the order of a line's layer
// boundaries, the order of all lines merged, and a line's layer thicknesses along it.
//
// A layer's thickness at a position is the depth of its boundary less the depth of the boundary above.
// The boundaries are put in order per line at the position where the last of them starts; the orders of
// all lines must agree, a boundary missing on some lines taking the place its own line gives it.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Orlo::DB {
struct SReportDataAtPoint;
}

namespace Orlo::ProjectManager {

/// One point of a boundary: position along the line and layer thickness, both in the display unit.
struct SPavementPoint {
    double position = 0;
    double thickness = 0;
};

/// A boundary present in a line, its points in ascending position.
struct SPavementBoundary {
    std::string name;
    std::vector<SPavementPoint> points;
};

/// A GPS record at a position (metres) of a line, for the CSV export.
struct SPavementGps {
    double position = 0;
    double latitude = 0, longitude = 0, easting = 0, northing = 0;
};

/// The results of one line, in the order of the lines.
struct SPavementLine {
    std::string name;
    std::vector<SPavementBoundary> boundaries;
    /// CSV mode: per selected boundary (in boundary order) its GPS records in ascending position.
    std::vector<std::vector<SPavementGps>> gps;
};

namespace Pavement {

/// One boundary's report points along a line, in ascending position (metres; depths in metres).
using PointList = std::list<std::shared_ptr<DB::SReportDataAtPoint>>;

/// A boundary of one line at the line's latest start: its depth (metres) and its index in the names.
struct SBoundaryOrderEntry {
    double depth = 0;
    int boundary = 0;
};
using BoundaryOrder = std::vector<SBoundaryOrderEntry>;

/// The depth of the point at `position` (to a millimetre), moving `cursor` past it; -1, the cursor left
/// before the first point beyond, when there is none.
double ValueAtPosition(double position, PointList::const_iterator& cursor, PointList::const_iterator end);

/// The order of one line's boundaries from their points (`lists`, one per name) at the latest start of
/// any of them. `own` (may be null) holds the same boundaries at the line's own velocity when the user
/// chose velocities that differ: those must not change the order. An empty order when no boundary has
/// points; false with the message in `error`.
bool LineBoundaryOrder(const std::vector<PointList>& lists, const std::vector<PointList>* own,
                       const std::vector<std::string>& names, const std::string& lineName,
                       BoundaryOrder& order, std::string& error);

/// Merges one line's order into the order of all lines so far; false (with the boundary that conflicts)
/// when the line puts two boundaries the other way round.
bool MergeOrder(BoundaryOrder& combined, const BoundaryOrder& line, int& conflict);

/// The layers of one line between the boundaries of its `order` every `step` metres, from the first to
/// the last position of any boundary (`reportMode`: of the top one, a layer under a missing boundary
/// then 0 thick); positions and thicknesses in `unit` (an Enum<UNIT_TYPE> value). The boundaries and
/// their points go to `profile` (its name left alone). False, with the message in `error`, where a
/// boundary lies above the one before it.
bool LineLayers(const std::vector<PointList>& lists, const BoundaryOrder& order,
                const std::vector<std::string>& names, double step, bool reportMode, int unit,
                const std::string& lineName, SPavementLine& profile, std::string& error);

/// The GPS records of one line's report points, per boundary, for the CSV export; points without GPS give
/// none, so that their rows say "N/A".
std::vector<std::vector<SPavementGps>> GpsRecords(const std::vector<PointList>& lists);

}  // namespace Pavement
}  // namespace Orlo::ProjectManager
