#pragma once
// Our own coverage of a wide solid polyline, for long runs on an image. The painter's stroker builds the
// outline of the whole run and fills it with a general path filler, which for a long track folding over
// itself costs seconds (and stroked in pieces, still several times a thin line). Here the same outline,
// segment by segment and join by join, goes straight into a row-by-row sum of signed areas over the
// run's area, which is then blended once, so a see-through run looks as one stroke does.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <Qt>
#include <vector>

namespace Orlo::Gdc::WinDirect2D {

/// A wide solid pen in device pixels.
struct SWidePen {
    double width = 1;
    Qt::PenCapStyle cap = Qt::SquareCap;    // flat or square
    Qt::PenJoinStyle join = Qt::MiterJoin;  // miter, SVG miter or bevel
    double miterLimit = 2;                  // in widths, as QPen has it
    QColor color;                           // opaque
    double opacity = 1;
};

/// Whether StrokeWideRun draws this pen's joins and ends (else the painter must).
bool WideRunDrawable(const SWidePen& pen);

/// Strokes the polyline through `points` (device pixels) with `pen` onto `image` (32-bit, premultiplied
/// or opaque), source over, inside `clip` (device pixels; pixels whose centres lie in it). The joins and
/// ends are the painter's: a miter clipped where it passes the limit (the painter's miter join), an SVG
/// miter or a bevel; flat or square ends. False, with nothing drawn, for a format or pen it does not
/// draw, a run with no direction, or an area of more than 16 million pixels. The work is shared among
/// the cores; the image is the same byte for byte whatever their number.
bool StrokeWideRun(QImage& image, const QRectF& clip, std::vector<QPointF> points, const SWidePen& pen);

}  // namespace Orlo::Gdc::WinDirect2D
