#pragma once
// Ties the grid's local coordinates to the world for the views: the local-to-world transform built from
// the document's record (two control points, a rotation fitted to the recorded GPS positions, or a given
// shift and rotation), and the GPS read-out of a local position for the status bar.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/grid/gps_data.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/screen_plane.h"
#include "utils/core/units/measure.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {
class CJqlDataBlockInterface_V110;
}

namespace Orlo::Kordel {

/// The geometry of one line of a grid as the data block places it, beyond what `SGpsLine` holds.
struct SGpsLineGeometry {
    int direction = 0;  ///< 0 a line along X, 1 along Y
    int32_t sampleCount = 0;
    int32_t traceCount = 0;
    double startX = 0, startY = 0, endX = 0, endY = 0;  ///< metres
    /// The bounds of the line's positions in whole steps of the resolution they were built with.
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    Enum<UNIT_TYPE> unit = UNIT_TYPE::METER;
};

/// A local position with its world (UTM) position.
struct SGPSPosition {
    SUTM utm{};
    S2DMeasure local;  ///< metres
};

class CGPSOverlay {
public:
    CGPSOverlay();
    ~CGPSOverlay();
    CGPSOverlay(const CGPSOverlay&) = delete;
    CGPSOverlay& operator=(const CGPSOverlay&) = delete;

    /// The document's GPS data; the overlay does not own it.
    void SetGPSData(CGPSData* data) { gps_ = data; }
    CGPSData* GetGPSData() const { return gps_; }
    /// The grids (line sets) whose lines the rotation fit reads.
    void SetGrids(std::vector<int> grids) { grids_ = std::move(grids); }
    /// Keeps both extents in metres, and the pixel rectangles as given.
    void SetExtents(const SRectMeasure& data, const SRectMeasure& display, const RECT& plot,
                    const RECT& readOut);
    const SRectMeasure& DataExtent() const { return dataExtent_; }
    const SRectMeasure& DisplayExtent() const { return displayExtent_; }

    /// Places every line of the grids that the GPS data list by its positions in the data block: its
    /// direction, start and end in metres (written into the GPS data's line too, with its trace count),
    /// its bounds in whole steps of `resolution`, and its sample and trace counts. False when a GPR file
    /// of a line has fewer than two positions, or when the last line placed had fewer than two.
    bool BuildLineRecords(const CJqlDataBlockInterface_V110* block, const SMeasure& resolution);
    /// The geometry of a grid's line from the last build, or null.
    const SGpsLineGeometry* LineGeometry(int grid, int line) const;

    /// Rebuilds the transform from the record when the GPS data report a change, or always with `force`.
    /// Mode 2 of the record is resolved into 1 (GPS data found) or 0 first.
    void UpdateTransform(bool force);
    /// The rotation in [0, 360) degrees that best maps the raw GPS fixes, about their mean, onto the
    /// traces' local positions about theirs.
    double FitRotation() const;
    /// The first angle of the least misfit, from `from` below `to` by `step`, refined by fifths of the
    /// step about the best until the step is 0.04 degrees or less.
    double SearchRotation(double from, double to, double step) const;
    /// The summed squared distance between the centred local positions and the centred raw fixes rotated
    /// by `angle` degrees.
    double RotationMisfit(double angle) const;

    /// The world position of `local`; with `text`, the read-out for the status bar built by `format`.
    SGPSPosition GetGPSText(const S2DMeasure& local, std::string* text, const char* format) const;

    /// The grid's local-to-world transform: forward maps a local position (metres) to UTM (easting,
    /// northing). The one direction every reader of the grid's place takes.
    const Transform::CTransformMatrix2D::STransform& GetTransform() const { return transform_; }
    const Transform::CTransformMatrix2D& GetMatrix() const { return matrix_; }
    double Rotation() const { return rotation_; }
    double GridNorthAngle() const { return gridNorth_; }
    /// Whether the world positions are in the record's stated zone rather than its working zone.
    bool StatedZone() const;

private:
    /// The mean local position of the traces with a raw fix, in metres.
    S2DPoint LocalOffset() const;
    /// Derives the local-to-world matrix from the world-to-local one just built.
    void SetLocalToWorld();

    SRectMeasure dataExtent_;
    SRectMeasure displayExtent_;
    RECT plot_{};
    RECT readOut_{};
    CGPSData* gps_ = nullptr;
    std::vector<int> grids_{0};
    std::map<std::pair<int, int>, SGpsLineGeometry> lines_;
    /// World to local, as the record's shift and rotation state it.
    Transform::CTransformMatrix2D::STransform toLocalParams_{0, 0, 0, 1, 1};
    Transform::CTransformMatrix2D toLocal_;
    /// Local to world, derived from the above.
    Transform::CTransformMatrix2D::STransform transform_{0, 0, 0, 1, 1};
    Transform::CTransformMatrix2D matrix_;
    double rotation_ = 0;
    double gridNorth_ = 0;
};

}  // namespace Orlo::Kordel
