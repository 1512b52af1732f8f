#pragma once
// What the interpretation reports read of a line that is open in the line viewer: the values at a point
// (position, elevation, amplitude, GPS) and the line's and view's parameters, each taken from the open
// line and its view's current settings; and the coordinate zone of a view for its read-outs. The
// application answers the reports through these; they know no window beyond the view they are given.

#include "database/interp/report.h"

namespace Trevan {

class CGprTrevan;
class CViewParam;

/// How the view settings' GPS read-out is configured ("%i,%i,%i,%i,%i"): 2 UTM when the fifth number is
/// not 0, else 3 latitude and longitude when the first is not 0, else 0.
int GetGpsReadoutMode(const CViewParam& settings);

/// The values at `trace` (from 0, as the reports count) and `sample` (from 0) of the view's line: the
/// position along the line in metres, the elevation when the line has an elevation range, the amplitude
/// in millivolts and the trace's GPS position; all read at the one trace index the trace rounds to. A
/// UTM position is converted to latitude and longitude; local coordinates are no place on Earth and
/// leave the four GPS fields NaN. False when the line has no such trace (the position is still set).
bool ReportDataAtPointOf(const CGprTrevan& view, Orlo::DB::SReportDataAtPoint& out, double trace,
                         double sample);

/// The line's step, sampling interval and survey kind, and the view's time zero, antenna separation,
/// velocity and topography; both records are zeroed first and name the line by the two texts given.
void ReportDataAtLineOf(const CGprTrevan& view, const char* collection, const char* line,
                        Orlo::DB::SReportLineData& lineData, Orlo::DB::SReportViewData& viewData);

/// The report options of a view's read-outs: no spacing, the view's display unit and the zone its GPS
/// read-out shows ("17T" for UTM, "ll" for latitude and longitude, else empty).
void GetLineCoordinateZone(const CGprTrevan& view, Orlo::DB::SReportData& zone);

}  // namespace Trevan
