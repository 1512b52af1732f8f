#pragma once
// The DXF writer: one drawing file through dxflib, with LINE and POINT entities on named layers, from
// positions in metres (optionally UTM converted to longitude and latitude, optionally in feet).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "drawing/cad/cad_header.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/measure.h"

class DL_Dxf;

namespace Orlo {

class IPosition;

/// Writes one DXF file at a time: `Open`, settings and layers, `WriteHeader`, `BeginDraw`, entities,
/// `EndDraw`, `Close`. The file appears only when `Close` succeeds; until then any file at the path
/// stays as it was, and a writer destroyed without `Close` leaves it so.
class Cad : public CadHeader {
public:
    Cad();
    Cad(const Cad&) = delete;
    Cad& operator=(const Cad&) = delete;
    ~Cad();

    /// Remembers the path, empties the variables and layers and resets the unit to metres. A drawing
    /// still open is abandoned. Returns 0.
    int Open(std::filesystem::path path);
    /// Starts the file and writes HEADER, TABLES and BLOCKS: 0, or -1 (see `LastError`) when no file
    /// could be started, a header variable is unknown, or a drawing is already being written.
    int WriteHeader();
    /// Opens and closes the ENTITIES section: 0, or -1 without a started file.
    int BeginDraw();
    int EndDraw();
    /// Writes OBJECTS and the end of file and puts the file in place: 0, or -1 when there was no started
    /// file or writing failed (the old file then stays). Variables and layers are emptied either way.
    int Close();

    void SetUTMZone(std::pair<int, char> zone, bool latLong);
    /// Feet (with the longitude/latitude flag clear) or metres; "$INSUNITS" 2 or 6, or 0 (unitless) with
    /// the longitude/latitude flag set. Other units change nothing.
    void SetDimensionUnits(Orlo::Enum<Orlo::UNIT_TYPE> units);
    void SetProjectCoordinateSystem(const Orlo::Transform::SCoordinateRelationship& r);
    void SetBoundingCube(double x1, double y1, double x2, double y2);
    void AddLayer(std::string name, Orlo::DB::SLineSettings settings, bool flatten);
    using CadHeader::AddVariable;

    /// One entity on the layer: 0, or -1 without a started file.
    int DrawLineSegment(std::string layer, const Orlo::IPosition& p1, const Orlo::IPosition& p2);
    int DrawPoint(std::string layer, const Orlo::IPosition& p);
    /// A circle of radius marker size / 2.64 around p.
    int DrawCircle(std::string layer, const Orlo::IPosition& p);
    /// Texts do not reach the drawing.
    int DrawTextLayout(std::string layer, const Orlo::IPosition& p, std::string text);

    bool IsWriting() const { return writer_ != nullptr; }
    Orlo::Enum<Orlo::UNIT_TYPE> DrawingUnit() const { return unit_; }
    std::pair<int, char> UTMZone() const { return *zone_; }
    bool LatLong() const { return latLong_; }
    /// Points of the current file whose UTM position could not be converted: they are written in UTM
    /// metres, and the caller should tell the user.
    int UtmConversionFailures() const { return utmFailures_; }
    const std::string& LastError() const { return error_; }
    /// Makes writing fail after this many bytes (a seam for tests of failed exports).
    void FailWritesAfter(std::size_t bytes) { failAfter_ = bytes; }

protected:
    /// Longitude and latitude of a UTM position; false, outputs untouched, without a zone or when the
    /// conversion fails.
    bool ConvertUTMtoLL(const Orlo::IPosition& p, double& first, double& second);

private:
    /// The entity coordinates of a position on a layer.
    void Coordinates(const std::string& layer, const Orlo::IPosition& p, double& x, double& y, double& z);
    void Abandon();

    std::unique_ptr<DL_Dxf> dxf_;
    std::filesystem::path path_;
    std::unique_ptr<CadWriter> writer_;
    Orlo::Enum<Orlo::UNIT_TYPE> unit_ = Orlo::UNIT_TYPE::METER;
    std::shared_ptr<std::pair<int, char>> zone_;
    bool latLong_ = false;
    int utmFailures_ = 0;
    std::string error_;
    std::size_t failAfter_ = static_cast<std::size_t>(-1);
};

}  // namespace Orlo
