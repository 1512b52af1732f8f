/*
 * Answers point and line questions from the values a test has set. Each question is stored before
 * it is answered, so refused points are logged too, with null names kept as empty strings.
 */
#include "testing/interp_fakes/point_reportable_fake.h"

#include <cmath>

namespace Orlo::Testing {

bool PointReportableFake::ReportDataAtPoint(const char* collection, const char* lineName,
                                            DB::SReportDataAtPoint& out, double trace, double sample,
                                            bool grid) const {
    points_asked.push_back({collection ? collection : "", lineName ? lineName : "", trace, sample, grid});
    // Negated so that a NaN trace is refused too; with 1000 traces, 999.5 passes and 1000 leaves
    // `out` untouched.
    if (!(trace >= 0.0 && trace < traces)) return false;
    // A start that is no length (a velocity analysis starts at a velocity) is taken as it stands.
    const double start = CMeasure::IsDistanceUnit(line.start.units) ? line.start.Meters() : line.start.value;
    // The step's sign is dropped: start 10, step -0.5 and trace 4 give 12, not 8.
    const double p = start + trace * std::fabs(line.step);
    out.position = p;
    out.x = 500.0 + p;
    out.y = 250.0 - p;
    out.elevation = surface - trace / 100.0;
    out.amplitude = sample / 2.0;
    if (gps) {
        out.easting = 600000.0 + p;
        out.northing = 5000000.0 + p;
        out.latitude = 45.0 + p / 100000.0;
        out.longitude = -75.0 - p / 100000.0;
        out.gps_elevation = surface + 1.0;
    }
    return true;
}

void PointReportableFake::ReportDataAtLine(const char* collection, const char* lineName,
                                           DB::SReportLineData& lineData,
                                           DB::SReportViewData& viewData) const {
    lines_asked.push_back({collection ? collection : "", lineName ? lineName : "", 0.0, 0.0, false});
    lineData = line;
    viewData = view;
    // Set after the whole-record copy, which would otherwise overwrite both names.
    lineData.collection = collection;
    lineData.line = lineName;
}

}  // namespace Orlo::Testing
