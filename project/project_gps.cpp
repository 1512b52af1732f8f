// The project's tie to the earth: its UTM zone (kept on the project record), conversions between
// latitude/longitude and UTM in that zone, whether the project has GPS at all, a collection's data-to-GPS
// relationship, the GPS system set from a collection's GPS data, and the check run when a project opens.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/project_settings.h"
#include "gridfile/qrb_jql120.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"
#include "utils/gps/cgps.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

bool ZoneNumberValid(int number) {
    return number >= 1 && number <= 60;
}

}  // namespace

// --- zone ---

std::shared_ptr<Project::UTMZonePair> Project::UTMZone() const {
    return project_ ? project_->UTMZone() : nullptr;
}

bool Project::UTMZoneValid() const {
    const auto zone = UTMZone();
    return zone && ZoneNumberValid(zone->first);
}

void Project::UTMZone(int number, char letter) {
    if (project_) project_->UTMZone(number, letter);
}

void Project::ResetUTMZone() {
    if (!project_) return;
    project_->UTMZone(-1, ' ');
    project_->ClearNorth();
}

void Project::CheckUTMZone(const std::pair<int, char>& zone, bool onlyCollection,
                           std::shared_ptr<DB::CDBGlobalCoordinateSystem> gps) {
    const auto current = UTMZone();
    if (!current || current->first < 1 || zone.first < 1) return;
    // Without a messenger nothing is asked and nothing changes; the same zone needs no word either.
    if (!messenger_ || (current->first == zone.first && current->second == zone.second)) return;
    const bool fetched = !gps;
    if (fetched) gps = GetGlobalCoordinateSystem(1);
    if (!gps) {
        // A new zone without forgetting the GPS transformation would tie the project to the wrong place.
        LogLine("CheckUTMZone: the project has no GPS coordinate system; the zone stays");
        return;
    }
    if (onlyCollection) {
        if (!messenger_->YesNoDialog(
                "One or more lines being imported are located in a UTM zone different than that defined for "
                "the project. Would you like to recompute the project's GPS location based on the imported "
                "lines?"))
            return;
        gps->TransformDefined(false);
        UTMZone(zone.first, zone.second);
        if (fetched) gps->Write();
        return;
    }
    messenger_->InfoMessage(
        "One or more lines being imported are located in a UTM zone different than that defined for the "
        "project. Positioning errors may occur across zone boundaries.");
}

// --- conversions ---

Position<double> Project::LatLongToUtm(const Position<double>& latLong, std::shared_ptr<UTMZonePair>& zone) {
    const SLatLong ll{latLong.X(kMetres), latLong.Y(kMetres)};
    SUTM utm{};
    if (zone && ZoneNumberValid(zone->first)) {
        // The zone given is kept even for a point beyond its edge, so every point of a set shares it.
        utm.ellipsoid = ELLIPSOID_WGS84;
        utm.zone = zone->first;
        utm.letter = zone->second;
        GPS_LLtoUTMZone(&ll, &utm, ELLIPSOID_WGS84);
    } else {
        GPS_LLtoUTM(&ll, &utm, ELLIPSOID_WGS84);
        zone = std::make_shared<UTMZonePair>(utm.zone, utm.letter);
    }
    return Position<double>(utm.easting, utm.northing, 0.0, kMetres);
}

bool Project::UTMToLatLong(const SUTM& utm, SLatLong& out) const {
    if (!UTMZoneValid()) return false;
    const auto zone = UTMZone();
    SUTM inZone = utm;
    inZone.zone = zone->first;
    inZone.letter = zone->second;
    const CGps fix(inZone);
    SLatLong converted{};
    if (!fix.Get(converted, ELLIPSOID_WGS84)) return false;
    out = converted;
    return true;
}

bool Project::UTMToLatLong(Position<double>& point) {
    const SUTM utm{point.Y(kMetres), point.X(kMetres), ELLIPSOID_WGS84, 0, 0};
    SLatLong ll{};
    if (!UTMToLatLong(utm, ll)) return false;
    point.X(ll.longitude, kMetres);
    point.Y(ll.latitude, kMetres);
    return true;
}

bool Project::HasGps() {
    if (UTMZoneValid()) return true;
    if (collections_.empty()) FillCollectionCache();
    for (const auto& [id, collection] : collections_)
        if (collection->HasGps()) return true;
    return false;
}

// --- a collection's relationship to GPS ---

bool Project::GetDataToGPSRelationship(std::shared_ptr<DB::CDBCollection> collection,
                                       Transform::CCoordinateRelationship& relationship) {
    if (!collection) return false;
    // The grid file's own tie wins over the lines' positions.
    if (const auto file = CheckedJoin(WorkDir(), collection->Filename().string())) {
        QrbJql120 document;
        bool loaded = false;
        try {
            document.Load(*file);
            loaded = true;
        } catch (const CError&) {
            // Not a grid file (a lineset's folder) or not readable: the lines' positions decide.
        }
        Transform::SCoordinateRelationship fromFile;
        if (loaded && document.GetGpsToDataRelationship(fromFile)) {
            std::shared_ptr<UTMZonePair> zone;
            const Position<double> first = LatLongToUtm(
                Position<double>(fromFile.primary_source.x, fromFile.primary_source.y, 0.0, kMetres), zone);
            const Position<double> second = LatLongToUtm(
                Position<double>(fromFile.secondary_source.x, fromFile.secondary_source.y, 0.0, kMetres),
                zone);
            fromFile.primary_source = S2DPoint(first.X(kMetres), first.Y(kMetres));
            fromFile.secondary_source = S2DPoint(second.X(kMetres), second.Y(kMetres));
            relationship = Transform::CCoordinateRelationship(fromFile);
            relationship.SwitchSrcDst();
            return true;
        }
    }
    if (!collection->CalculateBestFitGpsToDataRelationship(relationship)) return false;
    relationship.SwitchSrcDst();
    return true;
}

bool Project::SetCoordRelationshipUsingGps(std::shared_ptr<DB::CDBCollection>& collection) {
    if (!collection || !collection->HasGps()) return false;
    const auto gps = GetGlobalCoordinateSystem(1);
    if (!gps) {
        LogLine("SetCoordRelationshipUsingGps: the project has no GPS coordinate system; nothing placed");
        return false;
    }
    const DB::CDBCollection::ESetRelationShip result =
        collection->SetRelationshipUsingGpsAutoFit(gps, messenger_);
    if (result == DB::CDBCollection::RELATIONSHIP_SET_GLOBAL)
        SetGlobalCoordinateSystem(gps->GetTransformation(kMetres));
    collection->Write();
    // Only a placement counts: the check at opening goes on to the next collection after a fit that set
    // nothing.
    return result == DB::CDBCollection::RELATIONSHIP_FROM_GLOBAL ||
           result == DB::CDBCollection::RELATIONSHIP_SET_GLOBAL;
}

bool Project::GPSRelationshipIntegrityCheck() {
    if (!db_) return false;
    auto gps = GetGlobalCoordinateSystem(1);
    if (!gps) {
        LogLine("GPSRelationshipIntegrityCheck: the project has no GPS coordinate system");
        return false;
    }
    if (!UTMZoneValid() && !gps->TransformDefined()) {
        for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it) {
            std::pair<int, char> zone{0, 0};
            if (!it->Zone(&zone)) continue;
            UTMZone(zone.first, zone.second);
            auto collection = std::make_shared<DB::CDBCollection>(*it);
            if (SetCoordRelationshipUsingGps(collection)) {
                // The cached collections still hold the placement they were read with.
                FillCollectionCache();
                return true;
            }
        }
        gps = GetGlobalCoordinateSystem(1);
        if (!gps) return false;
    }
    if (!UTMZoneValid() && gps->TransformDefined()) {
        // The relationship is written as it is set, the zone only with the project record when the
        // project is saved: a work folder recovered after a crash holds the one without the other. The
        // lines' GPS gives the zone back.
        for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it) {
            std::pair<int, char> zone{0, 0};
            if (!it->Zone(&zone) || zone.first < 1 || zone.first > 60) continue;
            UTMZone(zone.first, zone.second);
            break;
        }
    }
    if (!UTMZoneValid() || !gps->TransformDefined()) return false;
    const DB::SCoordinateSystem transformation = gps->GetTransformation(kMetres);
    SetNorth(&transformation, ELLIPSOID_WGS84);
    return true;
}

}  // namespace Orlo
