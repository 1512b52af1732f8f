#pragma once
// The bridge-deck report's data: what the options dialog asks the document to compute and hands to the
// report preview; and how the document's long steps of that computation report progress.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Orlo::ProjectManager {

/// One point of a report: position in the display length unit and amplitude in the amplitude unit.
struct SReportPoint {
    double x = 0;
    double y = 0;
    double a = 0;
};

/// The report data the document computes for the preview.
struct BridgeDeckReportData {
    std::vector<SReportPoint> measurementPoints;
    std::vector<SReportPoint> gridPoints;
    double depthMin = 0, depthMax = 0, depthAvg = 0;
    double spacingMin = 0, spacingMax = 0, spacingAvg = 0;
    int gridColumns = 0;
    int gridRows = 0;
    QString amplitudeUnit = QStringLiteral("mV");
    QString lengthUnit = QStringLiteral("m");
    double interpolationLimit = 0;  // metres
    QString zone;                   // empty without GPS
    double centreEasting = 0, centreNorthing = 0;
    std::array<std::pair<double, double>, 4> overlayCorners{};
    bool hasNorthRotation = false;
    double compassRotation = 0;  // radians
};

/// Progress of a long step titled `step` ("Producing Variogram...", "Generating..."): `done` of `total`;
/// answers false when the user cancelled.
using ProgressCallback = std::function<bool(const char* step, std::uint64_t done, std::uint64_t total)>;

}  // namespace Orlo::ProjectManager
