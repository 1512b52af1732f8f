// The project drawing itself: one walk over the map layers, from the back of the list to its front, that
// hands every visible layer of a collection to its renderer, either onto a drawing context (the map
// view, a DXF file) or into a KML document (the KMZ export). The project-level layers (content id 0)
// are master switches for their kind; on screen the current collection is drawn last, on top.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc.h"
#include "project/kml/kml_lat_long_p.h"
#include "project/project.h"
#include "project/render/project_render_p.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/geometry.h"

namespace Orlo {

namespace {

using DB::ELayerContentType;

/// The version of the database's contents: it moves with every row this connection changes, committed
/// or not, and with every transaction another connection commits (the data version, which SQLite reads
/// afresh from the file), so equal versions mean unchanged contents.
std::optional<std::pair<int64_t, int64_t>> ContentsVersion(DB::CInterpDatabase& db) {
    const DB::StmtPtr stmt =
        db.Prepare("SELECT total_changes() AS own, data_version AS others FROM pragma_data_version;");
    if (db.Step(stmt) != DB::DB_ROW) return std::nullopt;
    int64_t own = 0, others = 0;
    db.GetColumn(stmt, &own, "own");
    db.GetColumn(stmt, &others, "others");
    return std::make_pair(own, others);
}

/// The relationship every renderer starts from: data coordinates are project coordinates.
Transform::CCoordinateRelationship IdentityRelationship() {
    return Transform::CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(10, 10),
                                              S2DPoint(10, 10), 0.0,
                                              ICoordinateRelationship::eSecondaryDestination);
}

/// The master switches: whether the project-level layer of each kind is hidden. A project without one
/// of them (an older layer table) shows that kind.
struct SMasterSwitches {
    bool slices = false;
    bool pcd = false;
    bool lines = false;
    bool gps = false;
    bool interpretations = false;
    bool flags = false;
};

/// The switches as the project-level layers of the list stand now; the first of a kind counts.
SMasterSwitches ReadMasterSwitches(const DB::CLayerList& layers, const std::vector<int32_t>& projectLayers) {
    const auto hidden = [&](ELayerContentType type) {
        for (const int32_t id : projectLayers)
            if (const DB::LayerPtr layer = layers[id]; layer && layer->ContentType() == type)
                return layer->LayerStyle().hidden;
        return false;
    };
    SMasterSwitches s;
    s.slices = hidden(DB::LAYER_CONTENT_SLICES);
    s.pcd = hidden(DB::LAYER_CONTENT_PCD_SLICE);
    s.lines = hidden(DB::LAYER_CONTENT_LINES);
    s.gps = hidden(DB::LAYER_CONTENT_GPS);
    s.interpretations = hidden(DB::LAYER_CONTENT_INTERPRETATIONS);
    s.flags = hidden(DB::LAYER_CONTENT_FLAGS_FIDUCIALS);
    return s;
}

/// The layers of the current collection put aside during the walk, one per kind (the two kinds of
/// lines share one); a later layer of a kind replaces an earlier one.
struct SAsideLayers {
    DB::LayerPtr slices, pcd, lines, gps, interpretations, flags;

    /// False when the kind is none that is drawn on top.
    bool Put(const DB::LayerPtr& layer) {
        switch (layer->ContentType()) {
            case DB::LAYER_CONTENT_MAP:
            case DB::LAYER_CONTENT_LINES:
                lines = layer;
                return true;
            case DB::LAYER_CONTENT_SLICES:
                slices = layer;
                return true;
            case DB::LAYER_CONTENT_PCD_SLICE:
                pcd = layer;
                return true;
            case DB::LAYER_CONTENT_GPS:
                gps = layer;
                return true;
            case DB::LAYER_CONTENT_INTERPRETATIONS:
                interpretations = layer;
                return true;
            case DB::LAYER_CONTENT_FLAGS_FIDUCIALS:
                flags = layer;
                return true;
            default:
                return false;
        }
    }
};

float Fraction(const DB::SLayer& style) {
    return static_cast<float>(style.opacity) / 100.0f;
}

}  // namespace

std::optional<DB::SCoordinateSystem> GpsTransformation(Project& project) {
    const auto gps = project.GetGlobalCoordinateSystem(1);
    if (!gps || !gps->TransformDefined()) return std::nullopt;
    return gps->GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

std::shared_ptr<SDrawCache> Project::DrawCache() {
    DB::CInterpDatabase* db = DB();
    const std::optional<std::pair<int64_t, int64_t>> version = db ? ContentsVersion(*db) : std::nullopt;
    if (!drawCache_ || drawCache_->db != db || !version || drawCache_->version != version) {
        drawCache_ = std::make_shared<SDrawCache>();
        drawCache_->db = db;
        drawCache_->version = version;
    }
    return drawCache_;
}

bool Project::Draw(std::shared_ptr<Gdc::IGdc> gdc, int collection, int line, bool polylines,
                   bool projectCoordinates, bool allInterpretations) {
    return Render(std::move(gdc), collection, line, true, nullptr, polylines, projectCoordinates,
                  allInterpretations);
}

bool Project::KmzExport(CKmlDom& dom, std::shared_ptr<Gdc::IGdc> gdc) {
    if (!gdc) return false;
    // Latitude and longitude come from the project's UTM zone and its GPS system. Without either, lines
    // and marks could only be given invented places: the export then writes no placemark at all, rather
    // than a part of the project that looks whole, and says so once.
    if (!CKmlLatLong(*this, *gdc).Usable(dom)) return false;
    return Render(std::move(gdc), 0, 0, false, &dom, false, true, false);
}

bool Project::Render(std::shared_ptr<Gdc::IGdc> gdc, int collection, int line, bool screen, CKmlDom* dom,
                     bool polylines, bool projectCoordinates, bool allInterpretations) {
    if (!db_ || !gdc || (!screen && !dom)) return false;
    MakeLayerList();
    if (!layers_ || layers_->empty()) return false;
    const std::shared_ptr<SDrawCache> cache = DrawCache();
    // Which layers are the project's is read once for each version of the database; whether one is
    // hidden is asked of the layer each time, as the layer view sets it before it writes it.
    const std::vector<int32_t>& projectLayers = Kept(cache->projectLayers, [&] {
        std::vector<int32_t> ids;
        for (const DB::LayerPtr& layer : layers_->GetLayers(0))
            if (layer) ids.push_back(layer->Id());
        return ids;
    });
    const SMasterSwitches off = ReadMasterSwitches(*layers_, projectLayers);

    const auto style = [&](int id) { return DB::CLineSettings(*db_, id, DB::FROM_PROJECT).Get(); };
    const DB::SLineSettings lines = Kept(cache->lineStyle, [&] { return style(_GPR_LINE_SETTINGS_ID); });
    const DB::SLineSettings tracks = Kept(cache->trackStyle, [&] { return style(_GPS_DRAW_SETTINGS_ID); });
    gdc->ScaleData(1.0, 1.0);
    gdc->SetStyle(_GPR_LINE_SETTINGS_ID, lines);
    gdc->SetStyle(_GPS_DRAW_SETTINGS_ID, tracks);
    // The highlight of the current line or collection: the same style in red.
    DB::SLineSettings highlight = lines;
    highlight.line_color = 255;
    gdc->SetStyle(-_GPR_LINE_SETTINGS_ID, highlight);
    highlight = tracks;
    highlight.line_color = 255;
    gdc->SetStyle(-_GPS_DRAW_SETTINGS_ID, highlight);

    const Transform::CCoordinateRelationship identity = IdentityRelationship();
    const auto renderLines = [&](int id, const DB::SLayer& style) {
        gdc->SetOpacity(_GPR_LINE_SETTINGS_ID, Fraction(style));
        gdc->SetOpacity(-_GPR_LINE_SETTINGS_ID, Fraction(style));
        return RenderLineset(gdc, id, style, collection, line, screen, dom, projectCoordinates);
    };
    const auto renderTracks = [&](int id, const DB::SLayer& style) {
        gdc->SetOpacity(_GPS_DRAW_SETTINGS_ID, Fraction(style));
        gdc->SetOpacity(-_GPS_DRAW_SETTINGS_ID, Fraction(style));
        return RenderPositions(gdc, id, style, collection, line, screen, dom, projectCoordinates);
    };
    const auto renderInterps = [&](int id, const DB::SLayer& style, bool flags) {
        return RenderInterps(gdc, id, style, dom, screen, flags, polylines, projectCoordinates,
                             allInterpretations);
    };

    bool drawn = false;
    SAsideLayers aside;
    // The front of the list is drawn last, on top.
    for (auto it = layers_->rbegin(); it != layers_->rend(); ++it) {
        const DB::LayerPtr& layer = *it;
        if (!layer) continue;
        const int id = layer->ContentId();
        // The project-level layers have no collection: they are switches, never drawn themselves.
        if (id <= 0 || !Collection(id)) continue;
        const DB::SLayer& style = layer->LayerStyle();
        if (style.hidden) continue;
        gdc->DataToProjectRelationship(identity);
        if (screen && id == collection && aside.Put(layer)) continue;
        bool result = false;
        switch (layer->ContentType()) {
            case DB::LAYER_CONTENT_MAP:
            case DB::LAYER_CONTENT_LINES:
                gdc->SetActiveLayer("GPR Line");
                if (!(off.lines && screen)) result = renderLines(id, style);
                break;
            case DB::LAYER_CONTENT_GPS:
                gdc->SetActiveLayer("GPS Line");
                if (!(off.gps && screen)) result = renderTracks(id, style);
                break;
            case DB::LAYER_CONTENT_SLICES:
                if (!off.slices) result = RenderSlice(gdc, id, false);
                break;
            case DB::LAYER_CONTENT_PCD_SLICE:
                if (!off.pcd) result = RenderSlice(gdc, id, true);
                break;
            case DB::LAYER_CONTENT_INTERPRETATIONS:
                if (!(off.interpretations && screen)) result = renderInterps(id, style, false);
                break;
            case DB::LAYER_CONTENT_FLAGS_FIDUCIALS:
                if (!(off.flags && screen)) result = renderInterps(id, style, true);
                break;
            default:
                break;
        }
        drawn = result || drawn;
    }

    // The current collection on top, in a fixed order whatever the list's: slices, the preview slice,
    // lines, tracks, flags, interpretations.
    bool onTop = false;
    const auto step = [&](bool result) { onTop = result || onTop; };
    if (aside.slices || aside.pcd) {
        gdc->DataToProjectRelationship(identity);
        if (aside.slices && !off.slices) step(RenderSlice(gdc, collection, false));
        if (aside.pcd && !off.pcd) step(RenderSlice(gdc, collection, true));
    }
    if (aside.lines && !off.lines) {
        gdc->DataToProjectRelationship(identity);
        step(renderLines(collection, aside.lines->LayerStyle()));
    }
    if (aside.gps && !off.gps) {
        gdc->DataToProjectRelationship(identity);
        step(renderTracks(collection, aside.gps->LayerStyle()));
    }
    if (aside.flags && !off.flags) {
        gdc->DataToProjectRelationship(identity);
        step(renderInterps(collection, aside.flags->LayerStyle(), true));
    }
    if (aside.interpretations && !off.interpretations) {
        gdc->DataToProjectRelationship(identity);
        step(renderInterps(collection, aside.interpretations->LayerStyle(), false));
    }
    return drawn || onTop;
}

}  // namespace Orlo
