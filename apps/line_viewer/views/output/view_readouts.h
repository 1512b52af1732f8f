#pragma once
// The line view's read-outs of the place under the cursor: the data read-out of the status bar, the GPS
// read-out of its third pane, what F8 copies as a spreadsheet row and the placemark F9 writes. They keep
// the cursor's last place in the data area, which those keys report.

#include <QPoint>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/line_viewer/views/output/position_kml.h"

namespace Trevan {

class CGprTrevan;

/// The read-outs of one line view and the cursor's last place in its data area.
class CViewReadouts {
public:
    CViewReadouts(CGprTrevan& view, std::filesystem::path dataFolder);

    /// The read-out of the data at a pixel of the data area ("" outside it), as the status bar shows it.
    std::string At(const QPoint& point);
    /// The GPS read-out of the trace at `position` (display unit), as the status bar's third pane shows it.
    std::string GpsTextAt(double position) const;
    /// Keeps `readout` (given by At for a pixel of the data area) and the GPS read-out there as the
    /// cursor's last place; returns that GPS read-out.
    const std::string& Keep(const std::string& readout);
    /// The read-outs of that place as one spreadsheet row (with `header` a row of their names first).
    std::string CoordinatesRow(bool header) const;
    /// That place as a placemark in "Trevan.kml", opened in the associated program. Nothing for a line
    /// without positions or with local coordinates; false when nothing was written (a failure is shown).
    bool ExportPositionKml();
    CPositionKml& PositionKml() { return kml_; }

private:
    /// The position stored with a trace, of the kind the line header names.
    bool TraceGps(Orlo::GPSPos& position, int trace) const;

    CGprTrevan& v_;
    CPositionKml kml_;
    /// The place of the last read-out: position (display unit) and depth in the same unit.
    double position_ = 0;
    double depth_ = 0;
    /// The read-outs of the cursor's last place in the data area.
    std::string readoutText_;
    std::string gpsText_;
};

}  // namespace Trevan
