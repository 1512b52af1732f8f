// Zoom to the selection: the current line or collection framed with everything of it that the map shows,
// from the visible layers only.

#include <algorithm>
#include <cstring>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/map/map_view.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/project.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

/// Grows the rectangle (y1 the top) to hold the point; the first point sets it.
void Widen(SDRect& r, bool& first, double x, double y) {
    if (first) {
        r = SDRect{x, y, x, y};
        first = false;
        return;
    }
    r.x1 = std::min(r.x1, x);
    r.x2 = std::max(r.x2, x);
    r.y1 = std::max(r.y1, y);
    r.y2 = std::min(r.y2, y);
}

}  // namespace

// The result is in the collection's own coordinates, so callers pass it through
// CollectionToProjectExtent before uniting it with the frame. On false `extent` is left untouched.
bool CMapView::TwoPointExtent(DB::CDBGprLine& line, SDRect& extent) const {
    const std::shared_ptr<DB::CPositionSet> set = line.PositionSetByType("2PT");
    if (!set) return false;
    bool first = true;
    for (auto it = set->path_begin(); it != set->path_end(); ++it)
        Widen(extent, first, (*it)->X(kMetres), (*it)->Y(kMetres));
    return !first;
}

// Works on the document's current collection, so `extent` must belong to that one. Without a
// collection or a coordinate system for it the rectangle stays as it is.
void CMapView::CollectionToProjectExtent(SDRect& extent) const {
    const auto collection = GetDocument().CurrentCollection();
    if (!collection || !collection->CoordinateSystem()) return;
    const Enum<UNIT_TYPE> units = GetDocument().ProjectPtr().DisplayUnits();
    Transform::CTransformMatrix2D matrix;
    matrix.SetTransform(
        Transform::CCoordinateRelationship(collection->CoordinateSystem()->GetTransformation(units)));
    // All four corners are needed because the transform may rotate. Turned by 45 degrees, (0, 0)
    // and (10, 10) both land on x = 0, and only the other two corners, at about -7.07 and 7.07,
    // give the width.
    const double corners[4][2] = {
        {extent.x1, extent.y1}, {extent.x2, extent.y1}, {extent.x1, extent.y2}, {extent.x2, extent.y2}};
    SDRect out;
    bool first = true;
    for (const auto& corner : corners) {
        double x = corner[0], y = corner[1];
        matrix.Transform(x, y);
        // Rebuilding through Widen keeps y1 the top even when the rotation swaps the corners'
        // order.
        Widen(out, first, x, y);
    }
    extent = out;
}

// Fixes are converted to project coordinates one by one, so the result needs no
// CollectionToProjectExtent. Both the position set and the header are required, since the header
// supplies the last trace that bounds the walk.
bool CMapView::GpsExtent(DB::CDBGprLine& line, SDRect& extent) const {
    const std::shared_ptr<DB::CPositionSet> set = line.PositionSetByType("GPS");
    const std::shared_ptr<GprParam> header = line.GetGprParam();
    if (!set || !header) return false;
    Project& project = GetDocument().ProjectPtr();
    const auto gps = project.GetGlobalCoordinateSystem(1);
    Transform::CTransformMatrix2D toProject;
    if (gps) toProject.SetTransform(Transform::CCoordinateRelationship(gps->GetTransformation(kMetres)));
    const double last = static_cast<double>(header->LastTraceNumber());
    bool first = true;
    for (auto it = set->utm_begin(); it != set->utm_end(); ++it) {
        const double trace = (*it)->Trace();
        // Fixes before trace 1 are skipped only until one has been taken. With a last trace of 100
        // and fixes at 0, 1, 50, 100 and 101, those at 1, 50 and 100 count and 101 stops the loop.
        if (first && DefinitelyLessThan(trace, 1.0)) continue;
        // The fixes past the line's last trace end the walk.
        if (!first && DefinitelyGreaterThan(trace, last)) break;
        double x = (*it)->X(kMetres), y = (*it)->Y(kMetres);
        toProject.Transform(x, y);
        Widen(extent, first, x, y);
    }
    return !first;
}

// One walk serves two layers: `fiducials` picks either the fiducial marks or everything else, so
// each can follow its own layer's visibility. Points are used as GetReportData delivers them,
// without a collection transform.
bool CMapView::ObservationExtent(DB::CDBGprLine& line, bool fiducials, SDRect& extent) const {
    Project& project = GetDocument().ProjectPtr();
    if (!project.DB()) return false;
    bool first = true;
    for (auto it = line.ObservationsBegin(); it != line.ObservationsEnd(); ++it) {
        const DB::CObservation& observation = *it;
        const DB::CInterpretation interpretation(*project.DB(), observation.InterpID(), false);
        const bool isFiducial = static_cast<int>(interpretation.ShapeType()) == DB::CShapeType::Fiducial;
        if (isFiducial != fiducials) continue;
        DB::SReportDataAtPoint point;
        // An observation that yields no report data is passed over and does not end the search.
        if (!observation.GetReportData(point, project, 0.0, 0.0)) continue;
        Widen(extent, first, point.x, point.y);
    }
    return !first;
}

void CMapView::ZoomToSelection() {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (!project) return;
    const bool linesHidden = LayerHidden(*project, DB::LAYER_CONTENT_LINES);
    const bool gpsHidden = LayerHidden(*project, DB::LAYER_CONTENT_GPS);
    const bool interpretationsHidden = LayerHidden(*project, DB::LAYER_CONTENT_INTERPRETATIONS);
    const bool fiducialsHidden = LayerHidden(*project, DB::LAYER_CONTENT_FLAGS_FIDUCIALS);
    // Hiding either of the two slice layers is enough to leave the slices out of the frame.
    const bool slicesOff =
        LayerHidden(*project, DB::LAYER_CONTENT_SLICES) || LayerHidden(*project, DB::LAYER_CONTENT_PCD_SLICE);

    const std::shared_ptr<DB::CDBCollection> collection = GetDocument().CurrentCollection();
    if (!collection) {
        ZoomToFit();
        return;
    }
    // All zeros stands for "nothing added yet": UniteExtent replaces such a rectangle by the first
    // part, so the origin is not pulled into the frame.
    SDRect frame{0, 0, 0, 0};
    // What a line adds beside its two-point positions: GPS, interpretations and fiducials, where shown.
    const auto addLine = [&](DB::CDBGprLine& line) {
        SDRect part;
        if (!gpsHidden && GpsExtent(line, part)) UniteExtent(frame, part);
        if (!interpretationsHidden && ObservationExtent(line, false, part)) UniteExtent(frame, part);
        if (!fiducialsHidden && ObservationExtent(line, true, part)) UniteExtent(frame, part);
    };
    if (const std::shared_ptr<DB::CDBGprLine> line = GetDocument().CurrentLine()) {
        SDRect part;
        // Only a grid's lines are placed by their two-point positions.
        if (collection->IsGrid() && !linesHidden && TwoPointExtent(*line, part)) {
            CollectionToProjectExtent(part);
            frame = part;
        }
        addLine(*line);
    } else {
        if (!linesHidden) {
            SDRect lines{0, 0, 0, 0};
            bool any = false;
            for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
                SDRect part;
                if (it->second && TwoPointExtent(*it->second, part)) {
                    UniteExtent(lines, part);
                    any = true;
                }
            }
            if (any) {
                // The lines are united in collection coordinates and converted once. Under a
                // rotation the outcome can be larger than the lines' tight bounds, but it still
                // contains them.
                CollectionToProjectExtent(lines);
                UniteExtent(frame, lines);
            }
        }
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
            if (it->second) addLine(*it->second);
        Project::_SLICE_INFO info;
        std::filesystem::path image;
        if (!slicesOff && project->GetSliceInfo(collection, info, image, false)) {
            SDRect slices{info.left, info.top, info.right, info.bottom};
            CollectionToProjectExtent(slices);
            UniteExtent(frame, slices);
        }
    }
    const SDRect zero{0, 0, 0, 0};
    // A frame that is still all zeros received nothing visible, so the current map extent is kept.
    if (std::memcmp(&frame, &zero, sizeof frame) == 0) return;
    // A margin of 5% goes on each side: x from 100 to 300 gives 10 and becomes 90 to 310. The
    // absolute value matters for the height, where y2 lies below y1 and the difference is
    // negative.
    const double mx = std::fabs(0.05 * (frame.x2 - frame.x1));
    const double my = std::fabs(0.05 * (frame.y2 - frame.y1));
    frame.x1 -= mx;
    frame.x2 += mx;
    frame.y2 -= my;
    frame.y1 += my;
    SetExtent(frame);
}

}  // namespace Orlo::ProjectManager
