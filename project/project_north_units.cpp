// The north of the project's plan coordinates.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/coordinate_system.h"
#include "database/records/project_settings.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/measure.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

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

}  // namespace Orlo
