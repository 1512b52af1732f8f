// Interpretations drawn by the project: a collection's observations on the map or into the KML export,
// in two passes (the flags and fiducials, then the other picks), and one line's observations on its
// cross-section in the line preview, at trace distance against depth.

#include <cmath>
#include <iterator>
#include <list>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "drawing/codl/codl_composite.h"
#include "drawing/gdc/gdc.h"
#include "project/kml/kml_dom.h"
#include "project/kml/kml_lat_long_p.h"
#include "project/project.h"
#include "project/project_p.h"
#include "project/render/project_render_p.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/interpolation.h"

namespace Orlo {

namespace {

using DB::CShapeType;
// Vertices are read in this unit throughout, and the X that comes back is used as a trace number,
// not as a distance.
const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

// A null text reads as empty. The pointer still belongs to the unique_ptr, so use it or copy it
// while that owner lives.
const char* Text(const std::unique_ptr<char[]>& text) {
    return text ? text.get() : "";
}

// The iterator only refers to the list, so the list must outlive the drawing call it is passed to.
PathIterator Begin(const std::list<Position<double>>& positions) {
    return PathIterator(positions.cbegin());
}

PathIterator End(const std::list<Position<double>>& positions) {
    return PathIterator(positions.cend());
}

/// The description of an observation's placemarks: its line and the trace of its first vertex.
std::string Description(const std::string& line, double firstTrace) {
    std::ostringstream text;
    // The classic locale keeps the number free of digit grouping and with a point for decimals,
    // whatever the global locale: line "L1" and trace 12.5 give "L1, Trace: 12.5".
    text.imbue(std::locale::classic());
    text << line << ", Trace: " << firstTrace;
    return text.str();
}

/// The observations of the collection that belong to an interpretation, in the collection's order,
/// each with the places its vertices have along the collection's drawing set.
std::vector<SObservationPath> ReadObservations(DB::CDBCollection& collection,
                                               const DB::IPointReportable& points) {
    std::vector<SObservationPath> out;
    for (auto it = collection.observation_begin(&points), end = collection.observation_end(); it != end;
         ++it) {
        const std::shared_ptr<DB::CObservation>& observation = it->second;
        // An observation of no interpretation belongs to none of the layers: it is not drawn under the
        // style and name of the interpretation before it.
        if (!observation || observation->InterpID() <= 0) continue;
        SObservationPath& path = out.emplace_back();
        path.interpId = observation->InterpID();
        path.lineId = observation->LineId();
        path.title = Text(observation->Get().title);
        const auto first = observation->VerticesBegin();
        // An observation without vertices, or whose first vertex is null, gets trace 0.
        path.firstTrace = first != observation->VerticesEnd() && *first ? (*first)->X(kMetres) : 0.0;
        // This is the path's own copy, so dropping positions from it below leaves the collection's
        // cached list as it was. A path left with no positions stays in the result, and the
        // drawing loop passes over it.
        path.positions = collection.CachedObsPositionList(observation->Id());
        // A vertex the read-out cannot place (a track without GPS at its trace) has nowhere to be drawn.
        path.positions.remove_if([](const Position<double>& p) {
            return !std::isfinite(p.X(kMetres)) || !std::isfinite(p.Y(kMetres));
        });
    }
    return out;
}

// The database row is read through a local object that ends with this call, so name and settings
// are copied into the returned style, which the draw cache then holds for later draws.
SInterpStyle ReadInterpStyle(DB::CInterpDatabase& db, int32_t id) {
    const DB::CInterpretation interp(db, id, false);
    SInterpStyle style;
    // A row that is gone has neither style nor kind.
    style.found = interp.Id() != 0;
    if (!style.found) return style;
    style.shape = interp.ShapeType();
    style.name = Text(interp.Get().name);
    style.settings = interp.LineSettings();
    style.reportable = interp.IsReportable();
    return style;
}

}  // namespace

// Draws one pass for one collection: with flags set only the fiducials, otherwise the other picks.
// The steps build on each other: choose the position set, set the relationship from data to
// project coordinates, prepare the export if there is one, then walk the kept observations.
// Returns true only if an observation of the pass had a position to draw; a collection that cannot
// be placed returns false before anything is drawn.
bool Project::RenderInterps(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                            CKmlDom* dom, bool screen, bool flags, bool polylines, bool projectCoordinates,
                            bool allInterpretations) {
    if (!db_ || !gdc || (!screen && !dom)) return false;
    const std::shared_ptr<DB::CDBCollection> collection = Collection(collectionId);
    if (!collection) return false;
    // Holding the shared pointer keeps this cache, and the references taken from it below, alive
    // even if a later DrawCache call replaces the project's own.
    const std::shared_ptr<SDrawCache> cache = DrawCache();
    SCollectionPaths& paths = cache->collections[collectionId];

    // Observations are placed along the grid's two-point lines, or along a lineset's GPS tracks.
    const bool grid = collection->IsGrid();
    // A lineset without any GPS has no track to place observations along, so it leaves before its
    // position set is touched.
    if (!grid && !Kept(paths.anyGps, [&] { return AnyCachedLineHasGps(*collection); })) return false;
    const char* drawSet = grid ? "2PT" : "GPS";
    if (collection->DrawPositionSet() != drawSet) {
        collection->DrawPositionSet(drawSet);
        // The cached positions were computed along the other set.
        collection->FlushObservationCache();
        // The kept paths hold copies of those flushed positions, so they must go too; the walk
        // below then reads them again along the new set.
        paths.observations.reset();
    }

    const Enum<UNIT_TYPE> metres = kMetres;
    // A lineset drawn without project coordinates matches none of these branches and keeps the
    // relationship already on the context; Render sets the identity there before it calls this
    // method.
    if (grid && projectCoordinates) {
        const std::shared_ptr<DB::ICoordinateSystem> system = collection->CoordinateSystem();
        if (!system) return false;
        gdc->DataToProjectRelationship(Transform::CCoordinateRelationship(system->GetTransformation(metres)));
    } else if (grid) {
        Transform::CCoordinateRelationship toGps;
        if (!GetDataToGPSRelationship(collection, toGps)) return false;
        gdc->DataToProjectRelationship(toGps);
    } else if (projectCoordinates) {
        const std::optional<DB::SCoordinateSystem>& gps =
            Kept(cache->gps, [&] { return GpsTransformation(*this); });
        // GpsTransformation gives nothing when the project's GPS system is absent or has no
        // transform defined; the lineset is then left out instead of being drawn at raw GPS
        // coordinates.
        if (!gps) return false;
        gdc->DataToProjectRelationship(Transform::CCoordinateRelationship(*gps));
    }

    // The export's conversion to latitude and longitude, set up once for the collection.
    std::optional<CKmlLatLong> latLong;
    int32_t count = 0;
    int32_t total = 0;
    if (!screen) {
        latLong.emplace(*this, *gdc);
        if (!latLong->Usable(*dom)) return false;
        if (messenger_) messenger_->SetLine(1, "Exporting interpretations");
        dom->AddMarkStyle("FID", "kml/images/marker_uptriangle.png", 0xFF0000FF, 0.5, nullptr, nullptr);
        total = collection->ObservationCount();
    }

    CODL::CODLComposite composite(gdc);
    bool drawn = false;
    // Zero can stand for "none yet" because ReadObservations drops ids of zero and below, so the
    // first observation always enters the block that sets interp.
    int32_t lastId = 0;
    bool selected = false;
    const SInterpStyle* interp = nullptr;
    const auto& observations = Kept(paths.observations, [&] { return ReadObservations(*collection, *this); });
    for (const SObservationPath& observation : observations) {
        const int32_t id = observation.interpId;
        // Style and selection are settled once for each run of equal ids. For ids 7, 7, 9, 7 the
        // block runs three times, but the cache reads only two rows.
        if (id != lastId) {
            lastId = id;
            auto [style, added] = cache->interps.try_emplace(id);
            if (added) style->second = ReadInterpStyle(*db_, id);
            interp = &style->second;
            // Cleared before the check for a missing row: lastId has already moved on, so the rest
            // of that run skips this block and is stopped by the selected test below.
            selected = false;
            if (!interp->found) continue;
            const char* name = interp->name.c_str();
            gdc->SetActiveLayer(name);
            // The reportable filter does not apply to flags. In the other pass points need only
            // pass that filter, while polylines must also be asked for; boxes and text boxes are
            // drawn in neither pass. KmzExport asks for neither polylines nor all interpretations,
            // so it writes fiducials and reportable points.
            if (flags)
                selected = interp->shape == CShapeType::Fiducial;
            else
                selected = (allInterpretations || interp->reportable) &&
                           (interp->shape == CShapeType::Point ||
                            (interp->shape == CShapeType::Polyline && polylines));
            if (selected && screen) {
                composite.SetDrawStyle(interp->settings, id);
                // The composite takes the layer's percentage as it is stored, unlike the lines and
                // tracks, whose opacity Render first divides by 100.
                composite.SetOpacity(layer.opacity, id);
                composite.ChooseDrawStyleByID(id);
            } else if (selected) {
                // The style is filed under the interpretation's name, and the marks written below
                // refer to it by that same name, so the two must stay equal.
                dom->AddObsStyle(name, interp->settings);
            }
        }
        if (!selected) continue;
        const std::list<Position<double>>& positions = observation.positions;
        if (positions.empty()) continue;
        drawn = true;
        const CShapeType::EShapeType shape = interp->shape;
        if (screen) {
            // On screen a flag is drawn at its first position only, while the export below passes
            // on all positions of the observation.
            if (flags)
                composite.DrawFIDObservation(observation.title.c_str(), positions.front(), false);
            else if (shape == CShapeType::Point)
                composite.DrawPointObservations(Begin(positions), End(positions));
            else if (shape == CShapeType::Polyline)
                composite.PlotPolyLine(Begin(positions), End(positions), false, false, false, false);
            continue;
        }
        if (messenger_) messenger_->SetProgress(++count, total);
        const std::string& interpName = interp->name;
        // The line may not be found; the description then starts with an empty name and still
        // gives the trace.
        const std::shared_ptr<DB::CDBGprLine> line = collection->Line(observation.lineId);
        const std::string description =
            Description(line ? line->Name().string() : std::string(), observation.firstTrace);
        // Flags of every kind share one folder and the export's own flag mark.
        if (shape == CShapeType::Fiducial)
            KmlRenderPoints(*dom, *latLong, "FID", positions.cbegin(), positions.cend(),
                            collection->Name().string() + "/Flags_Fiducials", observation.title, description);
        else
            KmlRenderPoints(*dom, *latLong, interpName, positions.cbegin(), positions.cend(),
                            collection->Name().string() + "/" + interpName, interpName, description);
    }
    return drawn;
}

// Reads the line's observations directly, without the draw cache, and also draws boxes and text
// boxes, which the map leaves out. Only the project-level layers can hide something here; the
// collection's own layers and the reportable mark are not consulted.
void Project::RenderInterps(std::shared_ptr<Gdc::IGdc> gdc, std::shared_ptr<DB::CDBGprLine> line, double y) {
    if (!db_ || !gdc || !line) return;
    const std::shared_ptr<GprParam> header = line->GetGprParam();
    // Without its header the line has no trace positions to place anything at.
    if (!header) return;
    const Enum<UNIT_TYPE> units = ShownUnits(DisplayUnits());
    const double start = header->StartPos(units);
    const double step = header->StepSize(units);

    MakeLayerList();
    // With no layer list, or no project-level layer of the kind, the kind counts as shown.
    const auto hidden = [&](DB::ELayerContentType type) {
        const DB::LayerPtr layer = layers_ ? layers_->GetLayer(0, type) : nullptr;
        return layer && layer->LayerStyle().hidden;
    };
    const bool interpretationsHidden = hidden(DB::LAYER_CONTENT_INTERPRETATIONS);
    const bool flagsHidden = hidden(DB::LAYER_CONTENT_FLAGS_FIDUCIALS);

    CODL::CODLComposite composite(gdc);
    int32_t lastId = 0;
    bool markers = false;
    // A placeholder that is never drawn with: lastId starts at 0 and ids here are positive, so
    // shape is set before the first observation gets past the block below.
    CShapeType::EShapeType shape = static_cast<CShapeType::EShapeType>(0);
    for (auto it = line->ObservationsBegin(), end = line->ObservationsEnd(); it != end; ++it) {
        const DB::CObservation& observation = *it;
        const int32_t id = observation.InterpID();
        if (id <= 0) continue;
        if (id != lastId) {
            const DB::CInterpretation interp(*db_, id, false);
            if (interp.Id() == 0) continue;
            const CShapeType::EShapeType kind = interp.ShapeType();
            if (kind == CShapeType::Fiducial ? flagsHidden : interpretationsHidden) continue;
            // Set only after the checks have passed. Were it set earlier, the second observation
            // of a hidden or missing interpretation would skip the block and be drawn in the style
            // of the one before. As it stands, each such observation is checked and skipped again,
            // and lastId keeps naming the style the composite really has.
            lastId = id;
            shape = kind;
            const DB::SLineSettings& settings = interp.LineSettings();
            markers = settings.marker_type > 0;
            gdc->SetActiveLayer(Text(interp.Get().name));
            composite.SetDrawStyle(settings, id);
            composite.SetOpacity(100, id);
            composite.ChooseDrawStyleByID(id);
        }
        std::list<Position<double>> positions;
        for (auto v = observation.VerticesBegin(), last = observation.VerticesEnd(); v != last; ++v) {
            if (!*v) continue;
            const double trace = (*v)->X(kMetres);
            // Traces count from 1, so trace 1 lies at the start position: with start 0 and step
            // 0.05, trace 21 lies at 1.0.
            const double x = start + step * (trace - 1.0);
            // A flag stands at the height the caller gives, whatever its vertices hold.
            const double at = shape == CShapeType::Fiducial ? y : (*v)->Z(kMetres);
            positions.emplace_back(x, at, 0.0, kMetres);
        }
        if (positions.empty()) continue;
        const Position<double>& first = positions.front();
        switch (shape) {
            case CShapeType::Fiducial:
                composite.DrawFIDObservation(Text(observation.Get().title), first, true);
                break;
            case CShapeType::Box:
                // A box is given by its first two positions and later ones are ignored. With fewer
                // than two, std::next would yield the end iterator, which must not be
                // dereferenced.
                if (positions.size() >= 2) composite.DrawBox(first, *std::next(positions.begin()), false);
                break;
            case CShapeType::Polyline:
                composite.PlotPolyLine(Begin(positions), End(positions), false, false, false, markers);
                break;
            case CShapeType::Point:
                composite.DrawPointObservations(Begin(positions), End(positions));
                break;
            case CShapeType::TextBox:
                // The text box needs two positions for the same reason as the box, and shows the
                // observation's comment, not its title.
                if (positions.size() >= 2)
                    composite.DrawAnnotation(Text(observation.Get().comment), first,
                                             *std::next(positions.begin()));
                break;
            default:
                break;
        }
    }
}

}  // namespace Orlo
