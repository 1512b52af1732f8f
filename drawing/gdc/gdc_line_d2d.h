#pragma once
// The screen back end's line: the segments of one run become one polyline, stroked once when the run ends.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <cstddef>
#include <vector>

#include "drawing/gdc/gdc_drawable.h"

namespace Orlo::Gdc::WinDirect2D {

class D2DResource;

/// A polyline style on the screen. A run whose first point has a NaN z is an area to blank: it is filled
/// opaque white before its outline is stroked.
class GdcLineD2D : public Orlo::Gdc::IGdcLine {
public:
    explicit GdcLineD2D(D2DResource& resource);
    ~GdcLineD2D() override;
    GdcLineD2D(const GdcLineD2D&) = delete;
    GdcLineD2D& operator=(const GdcLineD2D&) = delete;

    /// Opens a new run.
    void BeginDraw() override;
    /// Strokes the run once (filled white first for a NaN-first run); a single point draws nothing.
    void EndDraw() override;
    void Opacity(const float opacity) override;
    using IGdcLine::Opacity;
    void Color(const float red, const float green, const float blue, const float alpha) override;
    void StrokeStyle(EStrokeStyle style) override;
    using IGdcLine::DrawLine;
    using IGdcLine::StrokeStyle;
    /// Adds the segment's end to the open run (its start too, for the first); outside a run it only
    /// records the stroke.
    void DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) override;
    /// Inside a run: the points go straight into the run, as one `Draw` after the other would put them
    /// there, without a call per point. Outside a run they go one by one.
    void DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count) override;
    /// The same; for a run opened afresh it keeps in `kept` the run in device coordinates with what it
    /// leaves (the extent of its points, the last stroke, the previous point), so that the same points
    /// through the same matrix next time are only stroked. Another matrix makes the kept run anew.
    void DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count,
                    GdcKeptRun& kept) override;
    /// Rescales (dx, dy) to `points` points in device units with the resource's resolution.
    bool SetVectorMagnitude(double& dx, double& dy, int points) override;

    /// Points added to the current run.
    int PointCount() const { return count_; }

private:
    /// The run as the painter's path: a move to its first point and a line to each next one.
    QPainterPath Path() const;
    /// Strokes a one-pixel pen through the run's points as a polyline, leaving the pixels the path's
    /// stroke would; false (nothing drawn) where the two could differ.
    bool StrokeHairline(QPainter& p, const QPen& pen);
    /// Strokes `path`, a long wide run, with our own coverage (wide_run_p.h) straight onto the image the
    /// painter paints; false (nothing drawn) where the painter must do it.
    bool StrokeOnImage(QPainter& p, const QPen& pen, const QPainterPath& path) const;
    /// Strokes `path`, a long wide run, piece by piece (see the source), blended once; false (nothing
    /// drawn) for a run without a direction.
    bool StrokeInPieces(QPainter& p, const QPen& pen, const QPainterPath& path) const;

    D2DResource& screen_;
    /// The open run's points, in single precision as the painter's path keeps them; a run drawn at once
    /// leaves out a point exactly the same as the one before it, which the path and the stroke drop.
    std::vector<QPointF> points_;
    bool finite_ = true;
    bool open_ = false;
    int count_ = 0;
    bool fill_ = false;
    /// Whether the run may hold a point the same as the one before it, as QPointF compares them (a run
    /// drawn point by point is taken to).
    bool repeats_ = false;
};

}  // namespace Orlo::Gdc::WinDirect2D
