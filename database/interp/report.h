#pragma once
// Interpretation reports: the records through which the project hands the reports its per-line and
// per-point values, the interface it implements to do so, and the formatting of report fields. Rows are
// comma-separated with quoted text (report files) or tab-separated (the line viewer's clipboard).

#include <cstdint>
#include <limits>
#include <string>

#include "database/core/db_fwd.h"
#include "utils/core/units/measure.h"

namespace Orlo::DB {

inline constexpr double kReportNaN = std::numeric_limits<double>::quiet_NaN();

/// The report options, given by the caller.
struct SReportData {
    /// Resampling spacing of polyline reports, metres; 0 reports every vertex.
    double spacing = 0.0;
    /// The project's UTM zone, number then letter ("17T"); empty when the project has none.
    char utm_zone[4] = {};
    /// The report's length unit; positions, depths, elevations and velocities are converted into it.
    Enum<UNIT_TYPE> units = UNIT_TYPE::METER;
    /// Name of the project's coordinate system; no report reads it.
    std::string coordinate_system;
};

/// The values of one line, filled by the point source.
struct SReportLineData {
    /// Distance between traces, metres.
    double step = 0.0;
    /// Time between samples, nanoseconds.
    double sample_interval = 0.0;
    /// 0 reflection line, 1 line of a velocity analysis (its positions are velocities), 2 transillumination.
    int32_t survey_mode = 0;
    /// Position of the first trace, in the line's own position unit.
    SMeasure start{0.0, UNIT_TYPE::METER};
    /// Position of the last trace, metres.
    double end = 0.0;
    /// Highest (x) and lowest (y) elevation recorded for the line, metres.
    S2DMeasure elevation_range{0.0, 0.0, UNIT_TYPE::METER};
    /// The collection's folder and the line's file name as the report asked for them; not owned.
    const char* collection = nullptr;
    const char* line = nullptr;
};

/// The view settings of one line, filled together with the line data.
struct SReportViewData {
    /// Sample index (from 1) at which time zero lies.
    double time_zero = 0.0;
    /// Metres.
    double antenna_separation = 0.0;
    /// A further distance of the line's header; no report reads it.
    double header_distance = 0.0;
    /// Metres per nanosecond, the velocity of the depths.
    double velocity = 0.0;
    /// The traces are shown shifted for topography.
    bool topography = false;
};

/// The values at one point of a line, filled by the point source. Values not looked up stay as
/// constructed: 0 for the first four, NaN for the rest.
struct SReportDataAtPoint {
    /// Position along the line, metres (for a velocity-analysis line the velocity).
    double position = 0.0;
    /// Local (project or grid) coordinates, metres.
    double x = 0.0;
    double y = 0.0;
    /// Depth of the point, metres; filled by the resampled point data only.
    double depth = 0.0;
    /// Surface elevation at the trace, metres.
    double elevation = kReportNaN;
    /// Millivolts.
    double amplitude = kReportNaN;
    double latitude = kReportNaN;
    double longitude = kReportNaN;
    /// UTM, metres.
    double easting = kReportNaN;
    double northing = kReportNaN;
    double gps_elevation = kReportNaN;
};

/// Supplies the reports with line and point values; implemented by the project and the line viewer.
class IPointReportable {
public:
    virtual ~IPointReportable() = default;

    /// Fills the point at that trace (from 0) and sample index; false when the line has no such point.
    /// Reports pass true for `grid`.
    virtual bool ReportDataAtPoint(const char* collection, const char* line, SReportDataAtPoint& out,
                                   double trace, double sample, bool grid) const = 0;
    /// Fills both records from the line's header, settings and velocity, and points their `collection`
    /// and `line` at the two texts given.
    virtual void ReportDataAtLine(const char* collection, const char* line, SReportLineData& lineData,
                                  SReportViewData& viewData) const = 0;
};

/// The field text of a number with that many decimals, written without regard to the user's locale;
/// NaN gives N/A (unquoted in both formats). The text lives in a buffer of this function that its next
/// call (on the same thread) overwrites.
const char* WrapReal(double value, ERptFormat format, int decimals);
/// The field text of an integer; same buffer rules as WrapReal.
const char* WrapInt(long value, ERptFormat format);
/// The field text of a text. CSV: line breaks become spaces, double quotes are doubled and the whole is
/// quoted; TAB: a tab becomes eight spaces. The text is cut to fit 511 characters before it is quoted,
/// never inside a doubled quote or a UTF-8 sequence, so the closing quote is always there. Null is the
/// empty text. Same buffer rules as WrapReal.
const char* WrapString(const char* text, ERptFormat format);

/// The field separator of the format: a comma or a tab.
inline char ReportSeparator(ERptFormat format) {
    return format == TAB ? '\t' : ',';
}

}  // namespace Orlo::DB
