/*
 * Turns positions into DXF entities and streams them through dxflib into one drawing. Open resets
 * the state, the settings gather as header variables and layers, WriteHeader creates writer_, and
 * Close finishes and commits the file. writer_ also marks the state: while it is null, the section
 * and draw calls return -1. Entity coordinates come from Coordinates, which applies flattening,
 * then the UTM zone, then the unit.
 */
#include "drawing/cad/cad.h"

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <new>

#include "drawing/cad/cad_writer_p.h"
#include "utils/core/geometry/position.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
}

// Zone number -1 means that no zone is set; positions then stay in UTM metres even with the
// longitude/latitude flag on.
Cad::Cad() : dxf_(std::make_unique<DL_Dxf>()), zone_(std::make_shared<std::pair<int, char>>(-1, ' ')) {}

Cad::~Cad() {
    Abandon();
}

// Does nothing without a writer, so Open and the destructor can call it in any state.
void Cad::Abandon() {
    if (writer_) writer_->Abort();
    writer_.reset();
}

int Cad::Open(std::filesystem::path path) {
    Abandon();
    path_ = std::move(path);
    Clear();
    // The zone, the longitude/latitude flag and the test's write limit are not reset here: they
    // carry over from one drawing to the next.
    unit_ = kMetre;
    utmFailures_ = 0;
    error_.clear();
    dxf_ = std::make_unique<DL_Dxf>();
    return 0;
}

int Cad::WriteHeader() {
    if (writer_) {
        error_ = "The DXF header was already written";
        return -1;
    }
    // Running out of memory goes on to the caller, and its handler must stand first because
    // bad_alloc is itself a std::exception. Other standard exceptions become the LastError text
    // and a result of -1.
    try {
        writer_ = Write(*dxf_, path_, error_, failAfter_);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        writer_.reset();
        error_ = e.what();
    }
    if (!writer_ && error_.empty()) error_ = "No DXF file was named";
    return writer_ ? 0 : -1;
}

int Cad::BeginDraw() {
    if (!writer_) return -1;
    writer_->sectionEntities();
    return 0;
}

int Cad::EndDraw() {
    if (!writer_) return -1;
    writer_->sectionEnd();
    return 0;
}

int Cad::Close() {
    Clear();
    if (!writer_) return -1;
    writer_->BeginObjects();
    dxf_->writeObjects(*writer_);
    dxf_->writeObjectsEnd(*writer_);
    writer_->dxfEOF();
    const bool ok = writer_->Commit();
    // The reason is read before the reset below, which destroys the writer that holds it.
    if (!ok) error_ = "The DXF file could not be written: " + writer_->ErrorText();
    writer_.reset();
    return ok ? 0 : -1;
}

// Call this before SetDimensionUnits, which reads the flag to choose the unit. Feet chosen earlier
// would stay in force and scale the degrees.
void Cad::SetUTMZone(std::pair<int, char> zone, bool latLong) {
    *zone_ = zone;
    latLong_ = latLong;
}

// With the longitude/latitude flag set, a request for feet also lands in the second branch: the
// unit stays metres and "$INSUNITS" is 0.
void Cad::SetDimensionUnits(Orlo::Enum<Orlo::UNIT_TYPE> units) {
    if (units == Orlo::UNIT_TYPE::FOOT && !latLong_) {
        unit_ = Orlo::UNIT_TYPE::FOOT;
        AddVariable("$INSUNITS", 2);
    } else if (units == kMetre || latLong_) {
        unit_ = kMetre;
        // Degrees have no DXF unit: a drawing in longitude and latitude is unitless (0), so that no
        // reader scales it as metres.
        AddVariable("$INSUNITS", latLong_ ? 0 : 6);
    }
}

void Cad::SetProjectCoordinateSystem(const Orlo::Transform::SCoordinateRelationship& r) {
    AddVariable("$UCSNAME", std::string("PROJECT"));
    AddVariable("$UCSBASE", std::string("PROJECT"));
    // The origin is the source point minus the destination point: (500, 200) and (100, 50) give
    // (400, 150).
    AddVariable("$UCSORG", DL_PointData(r.primary_source.x - r.primary_destination.x,
                                        r.primary_source.y - r.primary_destination.y, 0.0));
    // In radians. At 0 the axes are (1, 0) and (0, 1); at a quarter turn X is (0, -1) and Y is (1,
    // 0), so a positive angle turns them clockwise.
    const double a = r.destination_orientation_angle;
    AddVariable("$UCSXDIR", DL_PointData(std::cos(a), -std::sin(a), 0.0));
    AddVariable("$UCSYDIR", DL_PointData(std::sin(a), std::cos(a), 0.0));
}

// The corners are written as given, without the zone and unit steps of Coordinates.
void Cad::SetBoundingCube(double x1, double y1, double x2, double y2) {
    AddVariable("$LIMMIN", std::vector<double>{x1, y1});
    AddVariable("$LIMMAX", std::vector<double>{x2, y2});
}

void Cad::AddLayer(std::string name, Orlo::DB::SLineSettings settings, bool flatten) {
    CadHeader::AddLayer(std::move(name), settings, flatten);
}

bool Cad::ConvertUTMtoLL(const Orlo::IPosition& p, double& first, double& second) {
    // Having no zone is not a failure, so it is not counted.
    if (zone_->first == -1) return false;
    SUTM utm{};
    utm.northing = p.Y(kMetre);
    utm.easting = p.X(kMetre);
    utm.ellipsoid = ELLIPSOID_WGS84;
    utm.zone = zone_->first;
    utm.letter = zone_->second;
    SLatLong ll{};
    // A zone outside 1 to 60 converts to some longitude all the same: that is no position either.
    const bool zoneValid = utm.zone >= 1 && utm.zone <= 60;
    if (!zoneValid || GPS_UTMtoLL(&utm, &ll) != 1 || !std::isfinite(ll.longitude) ||
        !std::isfinite(ll.latitude) || ValidLL(&ll) != 1) {
        // Counted for each point: a line with both ends unconverted adds two.
        ++utmFailures_;
        return false;
    }
    // Set only after every check has passed, since Coordinates passes in x and y that already hold
    // UTM metres and keeps them on failure.
    first = ll.longitude;
    second = ll.latitude;
    return true;
}

void Cad::Coordinates(const std::string& layer, const Orlo::IPosition& p, double& x, double& y, double& z) {
    z = Flatten(layer) ? 0.0 : p.Z(kMetre);
    // A NaN depth is a fill mark of the screen back end, not a coordinate.
    if (!std::isfinite(z)) z = 0.0;
    x = p.X(kMetre);
    y = p.Y(kMetre);
    if (latLong_ && zone_->first != -1) ConvertUTMtoLL(p, x, y);
    // Height is scaled along with x and y: 100 metres become about 328.08 feet in each.
    if (unit_ != kMetre) {
        x = Orlo::Convert(x, kMetre, unit_, -1);
        y = Orlo::Convert(y, kMetre, unit_, -1);
        z = Orlo::Convert(z, kMetre, unit_, -1);
    }
}

int Cad::DrawLineSegment(std::string layer, const Orlo::IPosition& p1, const Orlo::IPosition& p2) {
    if (!writer_) return -1;
    double x1, y1, z1, x2, y2, z2;
    Coordinates(layer, p1, x1, y1, z1);
    Coordinates(layer, p2, x2, y2, z2);
    DL_Attributes attributes;
    // Flattening and settings are looked up by the caller's layer name; only the entity itself
    // carries the written name.
    attributes.setLayer(WrittenLayerName(layer));
    dxf_->writeLine(*writer_, DL_LineData(x1, y1, z1, x2, y2, z2), attributes);
    return 0;
}

int Cad::DrawPoint(std::string layer, const Orlo::IPosition& p) {
    if (!writer_) return -1;
    double x, y, z;
    Coordinates(layer, p, x, y, z);
    DL_Attributes attributes;
    attributes.setLayer(WrittenLayerName(layer));
    dxf_->writePoint(*writer_, DL_PointData(x, y, z), attributes);
    return 0;
}

int Cad::DrawCircle(std::string layer, const Orlo::IPosition& p) {
    if (!writer_) return -1;
    double x, y, z;
    Coordinates(layer, p, x, y, z);
    DL_Attributes attributes;
    attributes.setLayer(WrittenLayerName(layer));
    // A marker size of 5.28 gives a radius of 2. The radius does not pass through the unit
    // conversion, so it is 2 drawing units in feet as well as in metres.
    dxf_->writeCircle(*writer_, DL_CircleData(x, y, z, GetSettings(layer).marker_size / 2.64), attributes);
    return 0;
}

// A result of 0 says only that a file is being written.
int Cad::DrawTextLayout(std::string, const Orlo::IPosition&, std::string) {
    return writer_ ? 0 : -1;
}

}  // namespace Orlo
