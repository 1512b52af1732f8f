#pragma once
// What the document computes for the bridge-deck condition report: the observation points, the kriged
// grid, the depth and spacing statistics and the deck's geographic frame. The report preview shows it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orlo::ProjectManager {

/// A point of the report: x and y in the project's display length unit, the value in the amplitude unit.
struct SValuePoint {
    double x = 0;
    double y = 0;
    double value = 0;
};

/// The bridge-deck report record. The statistics are in the display length unit once the document has
/// filled it; the interpolation limit stays in metres.
struct SBridgeDeckData {
    std::vector<SValuePoint> dataPoints;
    std::vector<SValuePoint> gridPoints;
    double depthMin = 0, depthMax = 0, depthAvg = 0;
    double spacingMin = 0, spacingMax = 0, spacingAvg = 0;
    /// Node columns along x, and nodes along y in the first column.
    int gridColumns = 0;
    int gridRows = 0;
    std::string amplitudeUnit;
    std::string distanceUnit;
    /// Metres; 0 asks for four times the average spacing.
    double interpolationLimit = 0;
    /// "%d%c", empty without a valid zone.
    std::string utmZone;
    double centreEasting = 0, centreNorthing = 0;
    /// (latitude, longitude) of the points' bounding box corners: (min x, min y), (max x, min y),
    /// (max x, max y), (min x, max y); empty without a valid zone.
    std::vector<std::pair<double, double>> corners;
    bool northKnown = false;
    double northRotation = 0;
};

/// Progress of a long step titled `step` ("Producing Variogram...", "Generating..."): `done` of `total`;
/// answers false when the user cancelled.
using ProgressCallback = std::function<bool(const char* step, std::uint64_t done, std::uint64_t total)>;

}  // namespace Orlo::ProjectManager
