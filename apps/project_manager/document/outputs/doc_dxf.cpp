// The CAD export: the project's drawing (lines, GPS paths, interpretations and the other map layers) as a
// DXF file through the DXF drawing back end, in project coordinates or, when the project is placed on
// the globe, in UTM or in latitude and longitude with a projection file beside it.
//
// The drawing file appears only when the back end completed it; a failure comes back with the back end's
// reason (the DXF command tells it and does not open the folder), so no half-written export passes for a
// finished one. Points the
// back end could not convert to latitude and longitude are written in UTM metres; the user is told how
// many.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/interp/interpretation.h"
#include "drawing/cad/cad_gdc.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kTableName = "EPSG2WKT-2.txt";
/// The longest line of the table that is compared; a longer one never matches.
constexpr std::size_t kLongestTableLine = 1023;

}  // namespace

fs::path CDocExports::EpsgWktTableName() const {
    return fs::path(doc_.Host().ProgramFolder()) / kTableName;
}

bool CDocExports::HasLinesForExport() const {
    // The selection always allows exporting, so the selected item counts when no line is checked.
    return !doc_.Selection({}).Empty() || ((doc_.AllowedItemOperations() & kOpExport) != 0 &&
                                           !doc_.Selection({.fallBackOnSelection = true}).Empty());
}

void CDocExports::AddInterpretationLayers(CadResource& cad) const {
    DB::CInterpDatabase& db = *doc_.ProjectPtr().DB();
    // Every interpretation of the database, whatever list or line it belongs to; the resource keeps the
    // first of several of one name.
    for (DB::record_iter<const DB::CInterpretation, DB::CInterpDatabase> it(db, 1), end(db, 0); it != end;
         ++it) {
        const char* name = it->Get().name.get();
        cad.AddLayer(name ? name : "", it->LineSettings(), false);
    }
}

bool CDocExports::BuildPrjText(std::string& text, bool latLong) const {
    Project& project = doc_.ProjectPtr();
    if (!project.UTMZoneValid()) return false;
    std::ifstream table(EpsgWktTableName());
    if (!table) return false;
    std::string key = "GEOGCS[\"WGS 84\"";
    if (!latLong) {
        const auto zone = project.UTMZone();
        key = "PROJCS[\"WGS 84 / UTM zone " + std::to_string(zone->first) +
              (zone->second >= 'N' ? "N" : "S") + "\",";
    }
    // Pairs of lines: a name, then the definition on one line.
    for (std::string name, definition; std::getline(table, name) && std::getline(table, definition);) {
        if (definition.size() <= kLongestTableLine && definition.compare(0, key.size(), key) == 0) {
            text = definition;
            return true;
        }
    }
    return false;
}

CDocExports::SDxfOutcome CDocExports::ExportDxf(const fs::path& path, EDxfCoordinates system) {
    Project& project = doc_.ProjectPtr();
    const bool latLong = system == EDxfCoordinates::kLatLong;
    SDxfOutcome outcome;
    if (!doc_.Services().cad) {
        outcome.failure = "The program has no CAD writer.";
        return outcome;
    }
    CadResource& cad = *doc_.Services().cad;
    CProgress progress(doc_.Host(), "Exporting to CAD");
    try {
        cad.Open(path);
        const auto held = project.UTMZone();
        std::pair<int, char> zone = held ? std::pair<int, char>(*held) : std::pair<int, char>(-1, ' ');
        // The back end takes zone -1 as "no zone" and then leaves latitude and longitude in UTM metres
        // without a word; any other number outside 1 to 60 has it count every point it could not
        // convert, which the user is told.
        if (latLong && !project.UTMZoneValid()) zone.first = 0;
        cad.SetUTMZone(zone, latLong);
        cad.SetDimensionUnits(system == EDxfCoordinates::kProject ? project.DisplayUnits()
                                                                  : Enum<UNIT_TYPE>(UNIT_TYPE::METER));
        AddInterpretationLayers(cad);
        if (cad.WriteHeader() == 0) {
            const std::shared_ptr<Gdc::IGdc> gdc = cad.CreateGdc();
            cad.BeginDraw();
            project.Draw(gdc, 0, 0, true, system == EDxfCoordinates::kProject, false);
            cad.EndDraw();
        }
        if (!cad.Close()) outcome.failure = cad.Writer().LastError();
        outcome.unconverted = cad.Writer().UtmConversionFailures();
    } catch (const CError& error) {
        // Opening anew drops the unfinished drawing: nothing is put in place.
        cad.Open({});
        outcome.failure = error.what();
    }
    if (!outcome.failure.empty()) return outcome;
    std::string wkt;
    const fs::path prj = fs::path(path).replace_extension(".prj");
    std::error_code ec;
    if (system != EDxfCoordinates::kProject && BuildPrjText(wkt, latLong)) {
        // An earlier projection file of another case is replaced in its own case, so only one remains.
        const fs::path target = FindExistingPath(prj).value_or(prj);
        if (!WriteFileAtomically(target, wkt, &ec))
            outcome.failure =
                "The projection file " + target.string() + " could not be written: " + ec.message();
        return outcome;
    }
    // A drawing without a projection of its own: an earlier export's projection file beside it would
    // have a GIS place the new drawing in a system it is not in.
    while (const std::optional<fs::path> stale = FindExistingPath(prj)) {
        if (!fs::is_regular_file(fs::symlink_status(*stale, ec)) || !fs::remove(*stale, ec)) {
            outcome.failure = "The projection file " + stale->string() +
                              " of an earlier export could not be removed" +
                              (ec ? ": " + ec.message() : std::string(".")) +
                              "\nRemove it, or a GIS will read the drawing in the wrong coordinates.";
            break;
        }
    }
    return outcome;
}

}  // namespace Orlo::ProjectManager
