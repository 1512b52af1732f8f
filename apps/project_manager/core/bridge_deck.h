#pragma once
// The arithmetic of the bridge-deck condition report, with no window and no open project: the
// experimental variogram of the observation points and its exponential fit, the ordinary kriging of the
// points onto a grid inside their convex hull, the record of the report from points already gathered, the
// relative attenuation of the report standard, the deck's geographic frame and the rows of the report's
// CSV file.
//
// The fit gives the sill (multiplier) first and the range (length) second; the kriging reads them by those
// meanings, so that the grid follows the fitted model.

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "apps/project_manager/core/bridge_deck_report_data.h"

namespace Orlo::DB {
struct SReportDataAtPoint;
}
namespace Orlo::Transform {
class CTransformMatrix2D;
}

namespace Orlo::ProjectManager::BridgeDeck {

/// The observation points of a report: local coordinates in metres, amplitudes in the amplitude unit.
using PointList = std::list<std::shared_ptr<DB::SReportDataAtPoint>>;

/// The record from points already gathered (statistics in metres): data points, variogram, grid and
/// statistics in `unit` (an Enum<UNIT_TYPE> value); no geographic frame.
bool FromPoints(const PointList& points, BridgeDeckReportData& data, double length, double scale, int lags,
                int unit, const ProgressCallback& progress);
/// The experimental variogram of the points (lags up to a third of the box diagonal) and its exponential
/// fit: `scale` the sill, `length` the range, `nugget`. False below two points or on cancel.
bool ProduceVariogram(std::map<double, double>& variogram, int* lags, const PointList& points, double* scale,
                      double* length, double* nugget, const ProgressCallback& progress);
/// Ordinary kriging of the points onto the nodes `step` apart inside their convex hull and within `limit`
/// of a point (metres); nodes go to `grid` with x and y times `toDisplay`. False for a zero step or limit,
/// on cancel, on a failed solve or with no node.
bool KrigeGrid(const PointList& points, int* rows, std::vector<SReportPoint>& grid, double* step,
               double* limit, int* columns, double length, double scale, double nugget, double toDisplay,
               const ProgressCallback& progress);
/// Sorts the points by amplitude, largest first, and replaces each amplitude by its attenuation in dB
/// against the reference amplitude of the largest tenth.
void ConvertToRelativeAttenuation(PointList& points);
/// The zone, centre and corner latitudes and longitudes of the points' box; `toGlobal` takes UTM
/// coordinates to the local ones (its reverse is applied). Nothing for no points.
void AddGeographicFrame(const PointList& points, std::pair<int, char> zone,
                        Transform::CTransformMatrix2D& toGlobal, BridgeDeckReportData& data);

/// The header row of the report's CSV file: positions in `unit` (an Enum<UNIT_TYPE> value), the amplitude
/// in mV (`amplitudeType` 0) or as relative attenuation in dB, and the UTM columns named with the zone.
void WriteCsvHeader(std::ostream& out, int amplitudeType, int unit,
                    const std::optional<std::pair<int, char>>& zone);
/// The rows of that file, one per point, the positions turned from metres into `unit`; without `withGps`
/// the four GPS columns say "N/A".
void WriteCsvRows(std::ostream& out, const PointList& points, int unit, bool withGps);

}  // namespace Orlo::ProjectManager::BridgeDeck
