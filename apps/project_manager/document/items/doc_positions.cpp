// Where the project and its grids lie: the relationship wizards, the fits from GPS data, undefining the
// project's relationship, resetting it to north, and the GPS latency and antenna offset of lines.

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/items/doc_positions.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/measure.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps.h"

namespace Orlo::ProjectManager {

namespace {

using Transform::CCoordinateRelationship;
using Transform::CTransformMatrix2D;
using Rel = ICoordinateRelationship;
using Zone = std::pair<int, char>;

constexpr Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

/// The relationship that places nothing: (0, 0) and (10, 10) onto themselves.
CCoordinateRelationship Identity() {
    return CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(10, 10), S2DPoint(10, 10), 0,
                                   Rel::eSecondaryDestination);
}

/// The zone of the line's first GPS position; false, `zone` untouched, without one.
bool LineZone(const DB::CDBGprLine& line, Zone& zone) {
    // `zone` is written only after a position was found, so callers can go from line to line with
    // the same variable and keep an earlier result.
    const auto gps = line.PositionSetByType("GPS");
    if (!gps) return false;
    // The iterator made with id 0 serves as the end. If both are equal, the position set exists
    // but holds no position, and there is nothing to read a zone from.
    DB::record_iter<const DB::CLinePosition<double>> first(line.DB(), gps->Id()), last(line.DB(), 0);
    if (first == last) return false;
    const CGps fix(*first, GPS_FORMAT_DD);
    zone = {fix.ZoneNumber(kWgs84Ellipsoid), fix.ZoneLetter(kWgs84Ellipsoid)};
    return true;
}

/// The project holds a zone worth keeping.
bool ZoneValid(const Zone& zone) {
    // UTM zones are numbered 1 to 60, so the {0, '\0'} that callers start with counts as no zone.
    // The letter is not checked.
    return zone.first >= 1 && zone.first <= 60;
}

}  // namespace

// ------------------------------------------------------------------------------------------ wizards

void CDocPositions::SetGridRelationship(const Transform::SCoordinateRelationship& relationship) {
    // Does nothing without a current collection that has a coordinate system. The order below
    // matters: the relationship is written before the caches are refreshed, as records read again
    // would otherwise come back without it.
    if (!doc_.CurrentCollection() || !doc_.CurrentCollection()->CoordinateSystem()) return;
    doc_.CurrentCollection()->SetRelationshipToProject(relationship, doc_.ProjectPtr().DisplayUnits());
    doc_.CurrentCollection()->Write();
    doc_.RefreshCaches();
    doc_.UpdateAllViews(kHintContents);
    doc_.SetModifiedFlag();
}

void CDocPositions::SetProjectRelationship(const Transform::SCoordinateRelationship& relationship,
                                           const std::pair<int, char>& zone) {
    doc_.ProjectPtr().SetGlobalCoordinateSystem(relationship, ZoneValid(zone) ? &zone : nullptr);
    doc_.UpdateAllViews(kHintContents);
    doc_.SetModifiedFlag();
}

// -------------------------------------------------------------------------------------- automatic fits

bool CDocPositions::FitRelationship(CTransformMatrix2D& pairs, CCoordinateRelationship& relationship) {
    // One pair of points fixes a shift but no rotation, so at least two are needed. With fewer,
    // `relationship` is left as it was.
    if (pairs.DataSetSize() < 2) return false;
    S2DPoint global, local;
    double angle = 0;
    pairs.Get2DRelationship(global, local, angle);
    // The fit yields one pair of points and an angle; the second pair is only filled with zeros.
    return relationship.Set(global, local, S2DPoint(0, 0), S2DPoint(0, 0), angle, Rel::eSecondarySource);
}

bool CDocPositions::AutoFitProjectToGps(CCoordinateRelationship& relationship, Zone& zone,
                                        const SLineSelection& lines) {
    // ForEachLine() hands its state on as an untyped shared pointer, so the casts in the two
    // callbacks must name exactly the type created here and for `found`.
    auto pairs = std::make_shared<CTransformMatrix2D>();
    const bool added = doc_.ForEachLine(
        lines, "",
        [](const std::shared_ptr<DB::CDBCollection>&, const std::shared_ptr<DB::CDBGprLine>& line,
           const std::shared_ptr<void>& extra) {
            // A collection entry comes without a line and counts as success, though it adds no
            // points.
            return !line ||
                   line->LocalToGPSRelationship(*std::static_pointer_cast<CTransformMatrix2D>(extra), true);
        },
        pairs);
    auto found = std::make_shared<Zone>(0, '\0');
    const bool zoned = doc_.ForEachLine(
        lines, "",
        [](const std::shared_ptr<DB::CDBCollection>& collection, const std::shared_ptr<DB::CDBGprLine>& line,
           const std::shared_ptr<void>& extra) {
            Zone& held = *std::static_pointer_cast<Zone>(extra);
            // A line answers for itself; a collection entry takes the zone of its first line that
            // has a GPS position.
            if (line) return LineZone(*line, held);
            for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
                if (LineZone(*it->second, held)) return true;
            return false;
        },
        found);
    // Handed out before the fit is tried, so the caller can get a zone even when the method
    // returns false.
    if (zoned) zone = *found;
    // `added` alone is not enough: collection entries report success without adding a point, so
    // the number of pairs is tested as well, before a progress window is opened.
    if (!added || pairs->DataSetSize() < 2) return false;
    CProgress progress(doc_.Host(), "Autofitting GPS...");
    return FitRelationship(*pairs, relationship);
}

bool CDocPositions::FitProjectToGps(const SLineSelection& lines) {
    CCoordinateRelationship relationship = Identity();
    Zone zone{0, '\0'};
    if (!AutoFitProjectToGps(relationship, zone, lines)) return false;
    // A zone the project already has is kept; without one, the lines' zone is taken, never a made-up one.
    const bool takeZone = !doc_.ProjectPtr().UTMZoneValid() && ZoneValid(zone);
    doc_.ProjectPtr().SetGlobalCoordinateSystem(relationship.Get(), takeZone ? &zone : nullptr);
    doc_.UpdateAllViews(kHintContents);
    // The stored relationship changed: without the flag the fit would be lost when the project closes.
    doc_.SetModifiedFlag();
    return true;
}

// With a current collection only that one is fitted. With nothing selected the whole project is:
// points of all grids go into one common fit, while other collections with GPS are placed one by
// one.
void CDocPositions::OnItemPositionAuto() {
    CProgress progress(doc_.Host(), "Autofitting to project");
    bool fitted = true;
    if (const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection()) {
        const auto global = doc_.ProjectPtr().GetGlobalCoordinateSystem(1);
        const auto result = collection->SetRelationshipUsingGpsAutoFit(global, MessengerOf(doc_.Host()));
        // After a cancel or any other result, the collection is not written, and the method ends
        // below without marking the project as changed.
        if (progress.Cancelled() || result != DB::CDBCollection::RELATIONSHIP_FROM_GLOBAL) {
            fitted = false;
        } else {
            collection->Write();
            doc_.RefreshCaches();
        }
    } else if (!doc_.CurrentLine()) {
        CTransformMatrix2D pairs;
        Zone held{0, '\0'};
        bool holding = false;
        doc_.ProjectPtr().FillCollectionCache();
        for (auto it = doc_.ProjectPtr().collection_begin(); it != doc_.ProjectPtr().collection_end(); ++it) {
            std::shared_ptr<DB::CDBCollection> each = it->second;
            if (each->IsGrid()) {
                for (auto line = each->line_cbegin(); line != each->line_cend(); ++line) {
                    line->second->LocalToGPSRelationship(pairs, true);
                    Zone zone;
                    // The first zone found is held, whether from a grid line or another
                    // collection; later ones do not replace it.
                    if (!holding && LineZone(*line->second, zone)) {
                        held = zone;
                        holding = true;
                    }
                }
            } else if (each->HasGps() && !each->HasSetRelationship()) {
                // The collection's own zone; when it has none the project's stays unset rather than
                // taking an arbitrary one.
                Zone zone;
                if (each->Zone(&zone)) {
                    if (!holding) {
                        held = zone;
                        holding = true;
                    }
                    // Set before the collection is placed by the call below. If the first such
                    // collection lies in zone 32 and the next in 33, the project keeps 32, and the
                    // zone is then not set again after the fit.
                    if (!doc_.ProjectPtr().UTMZoneValid()) doc_.ProjectPtr().UTMZone(zone.first, zone.second);
                }
                doc_.ProjectPtr().SetCoordRelationshipUsingGps(each);
            }
        }
        CCoordinateRelationship relationship = Identity();
        // With fewer than two pairs, as in a project without grids, the project's relationship
        // stays. `fitted` remains true all the same, because the loop may have placed other
        // collections, and that has to be saved and drawn.
        if (FitRelationship(pairs, relationship)) {
            const bool takeZone = holding && !doc_.ProjectPtr().UTMZoneValid() && ZoneValid(held);
            doc_.ProjectPtr().SetGlobalCoordinateSystem(relationship.Get(), takeZone ? &held : nullptr);
        }
    }
    progress.Stop();
    if (!fitted) return;
    doc_.SetModifiedFlag();
    doc_.UpdateAllViews(kHintContents);
}

void CDocPositions::UndefineProjectRelationship() {
    const auto global = doc_.ProjectPtr().GetGlobalCoordinateSystem(1);
    if (!global) return;
    global->SetTransformation(Identity().Get(), kMetres);
    // Comes after the identity was set and before Write(), so the stored record holds both the
    // neutral transformation and the mark that it is undefined.
    global->TransformDefined(false);
    doc_.ProjectPtr().ResetUTMZone();
    global->Write();
    doc_.SetModifiedFlag();
    doc_.UpdateAllViews(kHintContents);
}

void CDocPositions::OnResetToNorth() {
    CProgress progress(doc_.Host(), "Resetting project to north");
    doc_.ProjectPtr().Reset2North();
    // Every grid's relationship was rewritten: the change must be saved with the project.
    doc_.SetModifiedFlag();
    doc_.UpdateAllViews(kHintGeometry);
}

// ------------------------------------------------------------------------------------ GPS corrections

namespace {

bool ApplyCorrection(const std::shared_ptr<DB::CDBGprLine>& line,
                     const CDocPositions::SGpsCorrection& correction) {
    if (!line) return true;             // a collection entry
    if (!line->HasGps()) return false;  // nothing corrected: alone it neither refreshes nor marks
    // A correction may carry only a latency or only an offset; what it lacks is taken from the
    // line and written back unchanged. The offset is replaced as a whole, so its three values
    // cannot be given singly. The filter width is always the line's own.
    const std::array<double, 3> offset = correction.offset.value_or(
        std::array<double, 3>{line->GPSOffsetX(), line->GPSOffsetY(), line->GPSOffsetZ()});
    return line->UpdateGPSOffsetLatency(correction.latency.value_or(line->GPSLatency()), offset[0], offset[1],
                                        offset[2], line->GPSFilterWidthM());
}

}  // namespace

// The correction is copied into shared state because ForEachLine() passes it on as an untyped
// pointer. If no entry reports a change, the project is neither refreshed nor marked as modified.
void CDocPositions::ApplyGpsCorrection(const SLineSelection& lines, const SGpsCorrection& correction) {
    const bool any = doc_.ForEachLine(
        lines, "",
        [](const std::shared_ptr<DB::CDBCollection>&, const std::shared_ptr<DB::CDBGprLine>& line,
           const std::shared_ptr<void>& extra) {
            return ApplyCorrection(line, *std::static_pointer_cast<const SGpsCorrection>(extra));
        },
        std::make_shared<SGpsCorrection>(correction));
    if (!any) return;
    doc_.OnCommand(kRefresh);
    doc_.RefreshPanes(false);
    doc_.SetModifiedFlag();
}

}  // namespace Orlo::ProjectManager
