#pragma once
// The placement of the open project and its collections: the relationships the position wizards finish
// with, the fits to the lines' GPS positions, north, and the GPS corrections of lines. The document owns
// one of these (CVADRO_ProjectDoc::Positions).

#include <array>
#include <optional>
#include <utility>

#include "apps/project_manager/document/line_selection.h"

namespace Orlo::Transform {
class CCoordinateRelationship;
class CTransformMatrix2D;
struct SCoordinateRelationship;
}  // namespace Orlo::Transform

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The position work of one document (doc_positions.cpp).
class CDocPositions {
public:
    explicit CDocPositions(CVADRO_ProjectDoc& doc) : doc_(doc) {}
    CDocPositions(const CDocPositions&) = delete;
    CDocPositions& operator=(const CDocPositions&) = delete;

    /// Stores the relationship a grid-to-project wizard of the current collection finished with.
    void SetGridRelationship(const Transform::SCoordinateRelationship& relationship);
    /// Stores the relationship the project-to-global wizard finished with, and `zone` when it is valid.
    void SetProjectRelationship(const Transform::SCoordinateRelationship& relationship,
                                const std::pair<int, char>& zone);
    /// Fits the project to global from the GPS positions of `lines` and stores the fit (keeping a zone
    /// the project has, else taking the lines'); false, nothing stored, when they give too few positions.
    bool FitProjectToGps(const SLineSelection& lines);
    /// Fits the current grid through the global system, or (nothing current) the project from its grids
    /// and places its GPS linesets.
    void OnItemPositionAuto();
    /// The identity relationship, not defined, and no zone.
    void UndefineProjectRelationship();
    void OnResetToNorth();
    /// The fit of the named lines' GPS positions to their local ones; `zone` gets the zone of the first
    /// line with GPS positions (untouched when none has). False when the walk found nothing or there are
    /// fewer than two pairs.
    bool AutoFitProjectToGps(Transform::CCoordinateRelationship& relationship, std::pair<int, char>& zone,
                             const SLineSelection& lines);
    /// The relationship of the pairs collected by `CDBGprLine::LocalToGPSRelationship` (global to
    /// project, as the global system holds it); false with fewer than two pairs.
    static bool FitRelationship(Transform::CTransformMatrix2D& pairs,
                                Transform::CCoordinateRelationship& relationship);
    /// What a GPS correction changes of a line's four values; the others are read from the line.
    struct SGpsCorrection {
        std::optional<double> latency;
        std::optional<std::array<double, 3>> offset;  ///< X, Y, Z in metres
    };
    /// Corrects the GPS of `lines`; when any entry went through, the document is refreshed and marked
    /// modified.
    void ApplyGpsCorrection(const SLineSelection& lines, const SGpsCorrection& correction);

private:
    CVADRO_ProjectDoc& doc_;
};

}  // namespace Orlo::ProjectManager
