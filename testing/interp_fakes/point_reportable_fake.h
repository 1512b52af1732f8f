#pragma once
// A point source with fixed answers for the report tests: the line and view records are whatever the
// test sets, and every point is a simple function of its trace and sample, so a test can work out each
// value of a row by hand. It also keeps every question it was asked.

#include <string>
#include <vector>

#include "database/interp/report.h"

namespace Orlo::Testing {

/// Point values, for trace t (from 0) and sample s, with p = start in metres (as it stands when the start
/// is no length) + t x |step|:
/// position p, x 500 + p, y 250 - p, elevation `surface` - t / 100, amplitude s / 2; with `gps`, easting
/// 600000 + p, northing 5000000 + p, latitude 45 + p / 100000, longitude -75 - p / 100000 and GPS
/// elevation `surface` + 1 (otherwise those stay NaN). Traces below 0 or from `traces` on have no point.
class PointReportableFake : public DB::IPointReportable {
public:
    struct Query {
        std::string collection;
        std::string line;
        double trace = 0.0;
        double sample = 0.0;
        bool grid = false;
    };

    bool ReportDataAtPoint(const char* collection, const char* line, DB::SReportDataAtPoint& out,
                           double trace, double sample, bool grid) const override;
    void ReportDataAtLine(const char* collection, const char* line, DB::SReportLineData& lineData,
                          DB::SReportViewData& viewData) const override;

    /// Given back by ReportDataAtLine, with `collection` and `line` pointing at the texts asked for.
    DB::SReportLineData line;
    DB::SReportViewData view;
    double traces = 1000.0;
    double surface = 100.0;
    bool gps = true;

    /// Every ReportDataAtPoint call, in order.
    mutable std::vector<Query> points_asked;
    /// Collection and line of every ReportDataAtLine call, in order.
    mutable std::vector<Query> lines_asked;
};

}  // namespace Orlo::Testing
