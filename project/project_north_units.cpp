// The north of the project's plan coordinates and the turn to north-up, the display units taken from an
// imported line, the drill marks of the slice preview and the velocity a line's viewer settings record.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/project_settings.h"
#include "project/line_data/line_velocity.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/ll2utm.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
using Rel = ICoordinateRelationship;

/// The drill diameter new marks get, in metres; one for every project of the process. It starts at the
/// project's default and follows SetDrillSize.
double drillSize = Project::_default_drill_size;

/// The angle, radians, from geographic north to UTM grid north at a UTM place of the zone (positive where
/// grid north lies east of geographic north); 0 where the place cannot be converted. A short step north
/// along the place's meridian, converted back in the same zone, shows where geographic north points on
/// the grid.
double GridConvergenceRad(const S2DPoint& place, int zone, char letter, int ellipsoid) {
    if (zone < 1 || zone > 60) return 0.0;
    const SUTM here{place.y, place.x, ellipsoid, zone, letter};
    SLatLong from{};
    if (GPS_UTMtoLL(&here, &from) != 1) return 0.0;
    // About 11 m: far above the conversion's rounding, short enough that the meridian is straight.
    constexpr double kStepDeg = 1e-4;
    const SLatLong to{from.longitude, from.latitude + kStepDeg};
    SUTM a{0.0, 0.0, ellipsoid, zone, letter};
    SUTM b = a;
    GPS_LLtoUTMZone(&from, &a, ellipsoid);
    GPS_LLtoUTMZone(&to, &b, ellipsoid);
    const double east = b.easting - a.easting;
    const double north = b.northing - a.northing;
    if (!std::isfinite(east) || !std::isfinite(north) || (east == 0.0 && north == 0.0)) return 0.0;
    return std::atan2(-east, north);
}

}  // namespace

// --- north ---

std::shared_ptr<double> Project::GetNorthRotation_rad() {
    return project_ ? project_->North() : nullptr;
}

void Project::SetNorth(const Transform::SCoordinateRelationship* relationship, int ellipsoid) {
    if (!project_) return;
    if (!relationship) {
        project_->ClearNorth();
        return;
    }
    const auto zone = UTMZone();
    const Transform::CCoordinateRelationship solved(*relationship);
    Transform::CTransformMatrix2D::STransform transform{};
    double angle = 0.0;
    // The GPS system's source side is UTM: its primary source is the place the project is tied to.
    if (zone && Transform::CTransformMatrix2D::SolveTransform(transform, solved))
        angle = GridConvergenceRad(relationship->primary_source, zone->first, zone->second, ellipsoid);
    project_->North(angle - relationship->destination_orientation_angle);
}

void Project::Reset2North() {
    if (!project_) return;
    const auto gps = GetGlobalCoordinateSystem(1);
    if (!gps) {
        LogLine("Reset2North: the project has no GPS coordinate system; nothing turned");
        return;
    }
    const DB::SCoordinateSystem old = gps->GetTransformation(kMetres);
    const Transform::CCoordinateRelationship before(old);
    Transform::CCoordinateRelationship after(old);
    after.DerivedParameter(Rel::eSecondaryDestination);
    const UTMZonePair zone = *UTMZone();
    // Heading 0: the orientation equals the convergence at the tie's place, which the north subtracts.
    after.DestOrientationAngle_rad(
        GridConvergenceRad(old.primary_source, zone.first, zone.second, ELLIPSOID_WGS84),
        Rel::eSecondaryDestination);
    SetGlobalCoordinateSystem(after.Get(), &zone);

    Transform::CTransformMatrix2D oldTransform, newTransform;
    oldTransform.SetTransform(before);
    newTransform.SetTransform(after);
    if (collections_.empty()) FillCollectionCache();
    for (const auto& [id, collection] : collections_) {
        if (!collection->IsGrid()) continue;
        const auto system = collection->CoordinateSystem();
        if (!system) continue;
        DB::SCoordinateSystem t = system->GetTransformation(kMetres);
        auto bearing = [&t] {
            return std::atan2(t.secondary_destination.x - t.primary_destination.x,
                              t.secondary_destination.y - t.primary_destination.y);
        };
        const double bearingBefore = bearing();
        // Through UTM: from the old project coordinates to the turned ones.
        for (S2DPoint* point : {&t.primary_destination, &t.secondary_destination}) {
            double x = point->x, y = point->y;
            oldTransform.ReverseTransform(x, y);
            newTransform.Transform(x, y);
            *point = S2DPoint(x, y);
        }
        t.destination_orientation_angle += bearing() - bearingBefore;
        system->SetTransformation(t);
        collection->Write();
    }
}

// --- display units ---

void Project::SetUnits(const std::string& header) {
    GprParam param;
    try {
        if (param.Load(header) != 0) return;
    } catch (const CError&) {
        return;
    }
    const Enum<UNIT_TYPE> units = param.HDUnits();
    if (units.Value() == UNIT_TYPE::METER || units.Value() == UNIT_TYPE::FOOT) DisplayUnits(units);
    unitsSet_ = true;
}

// --- drill marks ---

void Project::GetDrillPos(int key, Position<double>& out) {
    out = Position<double>(-1, -1, -1, kMetres);
    for (const auto& [entryKey, position] : drillPositions_)
        if (entryKey == key)
            out = Position<double>(position->X(kMetres), position->Y(kMetres), position->Z(kMetres), kMetres);
}

void Project::SetDrillPos(int key, Position<double>& position) {
    if (position.Z(kMetres) < 0) position.Z(drillSize, kMetres);
    bool found = false;
    for (auto& [entryKey, entry] : drillPositions_) {
        if (entryKey != key) continue;
        // A move keeps the mark's diameter.
        if (position.Z(kMetres) == 0) position.Z(entry->Z(kMetres), kMetres);
        *entry = position;
        found = true;
    }
    if (!found) drillPositions_.emplace_back(key, std::make_shared<Position<double>>(position));
}

double Project::GetDrillSize() {
    return drillSize;
}

void Project::SetDrillSize(double metres) {
    drillSize = metres;
    for (auto& [key, entry] : drillPositions_) entry->Z(metres, kMetres);
}

// --- velocity ---

double Project::GetVelocity(const std::string& line) const {
    constexpr double kDefault = kDefaultLineVelocity_m_ns;
    // The viewer's buffer held 511 characters: a longer line is not one the viewer wrote, and is skipped.
    constexpr std::size_t kLongestLine = 511;
    const auto ini = FindExistingPath(fs::path(line).replace_extension(".ini"));
    if (!ini) return kDefault;
    std::ifstream in(*ini, std::ios::binary);
    if (!in) return kDefault;
    bool inSection = false;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > kLongestLine) continue;
        if (!inSection) {
            inSection = text.find("[Velocity]") != std::string::npos;
            continue;
        }
        if (text.empty()) continue;
        if (text.front() == '[') break;
        if (text.find("Current_Velocity") == std::string::npos) continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (const auto velocity = LineVelocity_m_ns(std::string_view(text).substr(equals + 1)))
            return *velocity;
    }
    return kDefault;
}

}  // namespace Orlo
