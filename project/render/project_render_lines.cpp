// The lines of a collection on the map and in the KML export: a grid's lines
// along their two-point positions, and the recorded GPS track of every line. On
// screen the current line, or every line of the current collection, takes the
// highlight style; in KML each line becomes a placemark in a folder of its
// collection.

#include <algorithm>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/records/position_set.h"
#include "drawing/codl/codl_composite.h"
#include "drawing/gdc/gdc.h"
#include "project/kml/kml_dom.h"
#include "project/kml/kml_lat_long_p.h"
#include "project/project.h"
#include "project/render/project_render_p.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

/// Adds the line style of the export's lines or tracks, once for the whole
/// document.
void AddKmlLineStyle(Project& project, CKmlDom& dom, const char* style, const DB::SLayer& layer) {
    DB::SLineSettings settings;
    project.GetKmlGpsSetting(settings);
    // A width below 1 (the hairline of a style copied from the map's drawing) would be no line at all.
    dom.AddLineStyle(style, CKmlDom::OpacityColor(settings.line_color, static_cast<unsigned>(layer.opacity)),
                     static_cast<double>(std::max(settings.line_weight, 1)));
}

/// One line placemark through the rows of a position set, each converted to
/// latitude and longitude; `Row` is the kind of row the set stores.
template <class Row>
void KmlLine(CKmlDom& dom, const CKmlLatLong& latLong, const DB::CPositionSet& set, const std::string& folder,
             const std::string& name) {
    DB::CDatabase& db = set.DB();
    std::list<Position<double>> points;
    for (DB::record_iter<const Row> row(db, set.Id()), end(db, 0); row != end; ++row) {
        double lat = 0.0, lon = 0.0;
        if (!latLong.ToLatLong(row->X(kMetres), row->Y(kMetres), lat, lon)) continue;
        points.emplace_back(lon, lat, 0.0, kMetres);
    }
    dom.Line(points.cbegin(), points.cend(), "Lineset", folder, name, "");
}

/// Screen: the highlight style for the current line, or for every line of the
/// current collection when no line is current; the collection's own style
/// otherwise.
int LineStyle(int style, int collection, int line, int currentCollection, int currentLine) {
    const bool current = line == currentLine || (collection == currentCollection && currentLine == 0);
    return current ? -style : style;
}

/// The GPS tracks (`twoPoint` false) or the two-point sets of the collection's lines, in the collection's
/// order. Two-point sets keep every line, those without a set unplaced, as each line takes its style.
std::vector<SLinePath> ReadPaths(const DB::CDBCollection& collection, bool twoPoint) {
    std::vector<SLinePath> out;
    for (auto it = collection.line_cbegin(); it != collection.line_cend(); ++it) {
        const DB::CDBGprLine& line = *it->second;
        const std::shared_ptr<DB::CPositionSet> set = line.PositionSetByType(twoPoint ? "2PT" : "GPS");
        const bool placed = set && !set->Name().empty();
        if (!placed && !twoPoint) continue;
        SLinePath& path = out.emplace_back();
        path.lineId = line.Id();
        path.placed = placed;
        if (!placed) continue;
        // A line placed in the grid's own coordinates shows its direction; one stored as UTM does not.
        path.local = twoPoint && set->StorageUnits().Value() != 0;
        const PositionIterator end = path.local ? set->path_end() : set->utm_end();
        for (PositionIterator p = path.local ? set->path_begin() : set->utm_begin(); p != end; ++p)
            path.points.emplace_back((*p)->X(kMetres), (*p)->Y(kMetres), (*p)->Z(kMetres));
    }
    return out;
}

/// Screen: a line's path in the line style `composite` has chosen, stroked from its points as the
/// composer's polyline strokes a path (without markers), with the direction's arrow head for a local
/// path.
void DrawPath(CODL::CODLComposite& composite, const SLinePath& path) {
    Gdc::IGdc& gdc = *composite.Gdc();
    Gdc::IGdcLine& line = *composite.Line();
    gdc.DrawPolyline(line, path.points.data(), path.points.size(), path.kept);
    if (path.local) line.DrawArrowHead(8);
}

}  // namespace

bool Project::RenderLineset(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                            int currentCollection, int currentLine, bool screen, CKmlDom* dom,
                            bool projectCoordinates) {
    const std::shared_ptr<DB::CDBCollection> collection = Collection(collectionId);
    // Linesets are drawn through their GPS tracks only.
    if (!gdc || !collection || !collection->IsGrid()) return false;
    const std::shared_ptr<SDrawCache> cache = DrawCache();
    SCollectionPaths& paths = cache->collections[collectionId];
    const int lineCount = Kept(paths.lineCount, [&] { return collection->LineCount(); });
    if (lineCount == 0) return false;
    if (!screen && !dom) return false;

    if (projectCoordinates) {
        const std::shared_ptr<DB::ICoordinateSystem> system = collection->CoordinateSystem();
        if (!system) return false;
        gdc->DataToProjectRelationship(
            Transform::CCoordinateRelationship(system->GetTransformation(kMetres)));
    } else {
        Transform::CCoordinateRelationship toGps;
        if (!GetDataToGPSRelationship(collection, toGps)) return false;
        gdc->DataToProjectRelationship(toGps);
    }

    CODL::CODLComposite composite(gdc);
    bool drawn = false;
    if (screen) {
        for (const SLinePath& path : Kept(paths.twoPoint, [&] { return ReadPaths(*collection, true); })) {
            composite.ChooseDrawStyleByID(
                LineStyle(_GPR_LINE_SETTINGS_ID, collectionId, path.lineId, currentCollection, currentLine));
            if (!path.placed) continue;
            DrawPath(composite, path);
            drawn = true;
        }
        return drawn;
    }

    // Without latitude and longitude no placemark can be written: made-up places are worse than none.
    CKmlLatLong latLong(*this, *gdc);
    if (!latLong.Usable(*dom)) return false;
    Line("Exporting lines");
    AddKmlLineStyle(*this, *dom, "Lineset", layer);
    const std::string folder = collection->Name().string() + "/lines";
    int exported = 0;
    for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
        const DB::CDBGprLine& line = *it->second;
        const std::shared_ptr<DB::CPositionSet> set = line.PositionSetByType("2PT");
        if (!set || set->Name().empty()) continue;
        Progress(static_cast<uint64_t>(++exported), static_cast<uint64_t>(lineCount));
        if (set->StorageUnits().Value() != 0)
            KmlLine<DB::CLinePosition<double>>(*dom, latLong, *set, folder, line.Name().string());
        else
            KmlLine<DB::CDBUtm>(*dom, latLong, *set, folder, line.Name().string());
        drawn = true;
    }
    return drawn;
}

bool Project::RenderPositions(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                              int currentCollection, int currentLine, bool screen, CKmlDom* dom,
                              bool projectCoordinates) {
    const std::shared_ptr<DB::CDBCollection> collection = Collection(collectionId);
    if (!gdc || !collection) return false;
    // A grid's GPS is drawn on the map but not exported.
    if (!screen && (collection->IsGrid() || !dom)) return false;
    const std::shared_ptr<SDrawCache> cache = DrawCache();
    SCollectionPaths& paths = cache->collections[collectionId];
    const int lineCount = Kept(paths.lineCount, [&] { return collection->LineCount(); });
    if (lineCount == 0 || !Kept(paths.anyGps, [&] { return AnyCachedLineHasGps(*collection); })) return false;

    if (projectCoordinates) {
        const std::optional<DB::SCoordinateSystem>& gps =
            Kept(cache->gps, [&] { return GpsTransformation(*this); });
        if (!gps) return false;
        gdc->DataToProjectRelationship(Transform::CCoordinateRelationship(*gps));
    }

    CODL::CODLComposite composite(gdc);
    if (screen) {
        const std::vector<SLinePath>& tracks =
            Kept(paths.tracks, [&] { return ReadPaths(*collection, false); });
        for (const SLinePath& track : tracks) {
            composite.ChooseDrawStyleByID(
                LineStyle(_GPS_DRAW_SETTINGS_ID, collectionId, track.lineId, currentCollection, currentLine));
            DrawPath(composite, track);
        }
        return !tracks.empty();
    }

    Line("Exporting gps data");
    AddKmlLineStyle(*this, *dom, "Raw GPS", layer);
    const std::string folder = collection->Name().string() + "/gps";
    bool drawn = false;
    int exported = 0;
    for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
        const DB::CDBGprLine& line = *it->second;
        if (!line.HasGps()) continue;
        const std::shared_ptr<DB::CPositionSet> set = line.PositionSetByType("GPS");
        if (!set || set->Name().empty()) continue;
        drawn = true;
        Progress(static_cast<uint64_t>(++exported), static_cast<uint64_t>(lineCount));
        // The fixes are stored as longitude and latitude: they go in as they are.
        PositionIterator begin = set->gps_begin();
        dom->Line(begin, set->gps_end(), "Raw GPS", folder, line.Name().string(), "");
    }
    return drawn;
}

}  // namespace Orlo
