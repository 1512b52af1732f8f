// The bridge-deck condition data of the open project: the observation points of one interpretation and
// the geographic frame of the deck; the arithmetic on the points (variogram, kriging, statistics) is the
// core's (core/bridge_deck.h).

#include "apps/project_manager/core/bridge_deck.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/interp/report.h"
#include "database/records/coordinate_system.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {

// Fills a bridge-deck report in a fixed order: unit labels, collected points with their depth and
// spacing ranges, geographic frame, then the core's calculation, which also receives the caller's
// scale, length and lag values. A null output pointer or a failed collection ends the run with
// false, and in the latter case the unit labels are already set. The geographic frame is optional:
// without a valid UTM zone the calculation still runs.
bool CDocReports::GenerateBridgeDeckData(const LineRecords& lines, double* scale, const char* name,
                                         BridgeDeckReportData* data, double* length, int* lags,
                                         int amplitudeType, double velocity) {
    if (!data || !scale || !length || !lags) return false;
    Project& project = doc_.ProjectPtr();
    const auto interpretation = FindInterpretation(name);
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    data->lengthUnit = QString::fromStdString(CMeasure::UnitToString(unit));
    // Any type other than 0 or 1 leaves the caller's amplitude unit as it was.
    if (amplitudeType == 0) data->amplitudeUnit = QStringLiteral("mV");
    if (amplitudeType == 1) data->amplitudeUnit = QStringLiteral("dB");
    ReportPointList points;
    if (!CollectBridgeDeckPoints(lines, &data->depthMin, &data->depthMax, points, &data->depthAvg,
                                 &data->spacingMin, &data->spacingMax, &data->spacingAvg, amplitudeType,
                                 interpretation, velocity))
        return false;
    AddGeographicFrame(points, *data);

    // Each step shows its own progress window under its own title.
    std::unique_ptr<CProgress> window;
    // Null at first, so the first titled step creates the window before it is used.
    const char* shown = nullptr;
    const ProgressCallback progress = [&](const char* step, std::uint64_t done, std::uint64_t total) {
        // Steps are told apart by the title's address, not its text. The old window is destroyed
        // before the next is constructed, so two never exist together.
        if (step != shown) {
            window.reset();
            window = std::make_unique<CProgress>(doc_.Host(), step);
            shown = step;
        }
        window->SetProgress(done, total);
        // False tells the core that the user cancelled.
        return !window->Cancelled();
    };
    return BridgeDeck::FromPoints(points, *data, *length, *scale, *lags, unit.Value(), progress);
}

void CDocReports::AddGeographicFrame(const ReportPointList& points, BridgeDeckReportData& data) const {
    Project& project = doc_.ProjectPtr();
    // This check also guards the dereferences of the zone below.
    if (!project.UTMZoneValid() || points.empty()) return;
    const auto zone = project.UTMZone();
    Transform::CTransformMatrix2D toGlobal;
    // Metres are requested whatever the display unit; without a global system the matrix stays as
    // constructed.
    if (const auto global = project.GetGlobalCoordinateSystem(1))
        toGlobal.SetTransform(
            Transform::CCoordinateRelationship(global->GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::METER))));
    BridgeDeck::AddGeographicFrame(points, {zone->first, zone->second}, toGlobal, data);
}

}  // namespace Orlo::ProjectManager
