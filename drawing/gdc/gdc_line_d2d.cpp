#include "drawing/gdc/gdc_line_d2d.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc.h"
#include "drawing/gdc/wide_run_p.h"

namespace Orlo::Gdc::WinDirect2D {

namespace {

/// The device point narrowed to single precision, as the run keeps it. g++ 12 at -O2 and above folds a
/// pair narrowed and widened again into the pair itself, which would leave the run in double precision
/// in optimised builds only. An empty statement that may change the narrowed values keeps the narrowing
/// in registers where the compiler knows it; elsewhere the values pass through memory.
QPointF Narrowed(double x, double y) {
#if defined(__GNUC__) && defined(__SSE2__)
    float narrowX = static_cast<float>(x), narrowY = static_cast<float>(y);
    asm("" : "+x"(narrowX), "+x"(narrowY));
#else
    volatile float narrowX = static_cast<float>(x), narrowY = static_cast<float>(y);
#endif
    return QPointF(narrowX, narrowY);
}

/// Within this of zero QPointF compares a coordinate absolutely.
constexpr double kNearZero = 1e-12;

/// QPointF's comparison (fuzzy: within 1e-12 of each other, relatively, or absolutely next to zero) of
/// two finite points of single-precision coordinates, without its cost for each point. Two such values
/// that differ and are both further than 1e-12 from zero differ by far more than that, relatively.
bool SamePoint(const QPointF& p, const QPointF& q) {
    if (p.x() == q.x() && p.y() == q.y()) return true;
    if (std::fabs(p.x()) > kNearZero && std::fabs(q.x()) > kNearZero && std::fabs(p.y()) > kNearZero &&
        std::fabs(q.y()) > kNearZero)
        return false;
    return p == q;
}

/// A run opened afresh as DrawPoints leaves it, for the points and the matrix it was made from.
struct SKeptRunD2D : IGdcKeptRun {
    /// The matrix's linear part and translation, compared bit for bit.
    std::array<double, 6> matrix{};
    std::size_t count = 0;
    std::vector<QPointF> points;
    bool finite = true, fill = false, repeats = false;
    /// The first point in device coordinates, then the least and greatest of all the points' device
    /// coordinates, NaNs passed over (infinite for none): an extent holding anything takes these, a reset
    /// one starts from the first point as SGdcExtent::Collect would.
    IGdcDrawable::DPoint first, low, high;
    IGdcDrawable::DPoint strokeFrom, strokeTo, previous;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

GdcLineD2D::GdcLineD2D(D2DResource& resource) : IGdcLine(resource), screen_(resource) {}
GdcLineD2D::~GdcLineD2D() = default;

void GdcLineD2D::BeginDraw() {
    IGdcLine::BeginDraw();
    points_.clear();
    finite_ = true;
    open_ = true;
    count_ = 0;
    fill_ = false;
    repeats_ = false;
}

void GdcLineD2D::DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) {
    if (open_) {
        const auto add = [this](double x, double y) {
            const QPointF& p = points_.emplace_back(Narrowed(x, y));
            finite_ = finite_ && std::isfinite(p.x()) && std::isfinite(p.y());
        };
        if (count_ == 0) {
            add(x1, y1);
            count_ = 1;
            if (std::isnan(z1)) fill_ = true;
        }
        add(x2, y2);
        ++count_;
        repeats_ = true;
    }
    IGdcLine::DrawLine(x1, y1, z1, x2, y2, z2);
}

void GdcLineD2D::DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count) {
    if (!open_ || count == 0) {
        IGdcLine::DrawPoints(m, points, count);
        return;
    }
    const DPoint* p = points;
    const DPoint* const end = points + count;
    // A run's first point only records itself.
    if (!hasPrevious_) {
        IGdcLine::Draw(m, p->x, p->y, p->z);
        ++p;
    }
    if (p == end) return;
    if (count_ == 0) {
        const QPointF& start = points_.emplace_back(Narrowed(previous_.x, previous_.y));
        finite_ = finite_ && std::isfinite(start.x()) && std::isfinite(start.y());
        count_ = 1;
        if (std::isnan(previous_.z)) fill_ = true;
    }
    // What follows is IGdcLine::Draw, DrawLine and SGdcExtent::Collect for each point, in one pass over
    // the points without a call for each. The matrix and the bounds are held in locals: the stores into
    // the run could otherwise alias them.
    const auto& d = m.data();
    const double a = d[0], b = d[1], c = d[2], e = d[3], f = d[4], g = d[5];
    const auto device = [&](const DPoint& q) {
        return DPoint(a * q.x + b * q.y + c, e * q.x + f * q.y + g, q.z);
    };
    SGdcExtent& extent = Resource().DrawExtent();
    if (extent.reset) {
        extent.min = extent.max = device(*p);
        extent.reset = false;
    }
    const std::size_t n = static_cast<std::size_t>(end - p), before = points_.size();
    points_.resize(before + n);
    QPointF* const run = points_.data() + before;
    // One pass: the points into the run, less those the same as the point before them (the path and
    // the hairline's stroke both drop them), the least and greatest of their device coordinates (a NaN
    // is passed over, as the extent passes over it), whether any is not finite and whether any lies
    // next to zero, where the comparison the hairline's stroke makes is not exact (see SamePoint).
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double loX = kInf, loY = kInf, loZ = kInf, hiX = -kInf, hiY = -kInf, hiZ = -kInf;
    bool nonFinite = false, nearZero = false;
    QPointF* out = run;
    double lastX = run[-1].x(), lastY = run[-1].y();  // the run holds its first point already
    for (std::size_t i = 0; i < n; ++i) {
        const double x = a * p[i].x + b * p[i].y + c, y = e * p[i].x + f * p[i].y + g, z = p[i].z;
        const QPointF q = Narrowed(x, y);
        const double qx = q.x(), qy = q.y();
        // v - v is NaN for an infinite or NaN v only.
        const bool bad = std::isnan((qx - qx) + (qy - qy));
        nonFinite |= bad;
        nearZero |= (std::fabs(qx) <= kNearZero) | (std::fabs(qy) <= kNearZero);
        *out = q;
        out += !((qx == lastX) & (qy == lastY) & !bad);
        lastX = qx;
        lastY = qy;
        loX = x < loX ? x : loX;
        loY = y < loY ? y : loY;
        loZ = z < loZ ? z : loZ;
        hiX = x > hiX ? x : hiX;
        hiY = y > hiY ? y : hiY;
        hiZ = z > hiZ ? z : hiZ;
    }
    points_.resize(static_cast<std::size_t>(out - points_.data()));
    // As SGdcExtent::Collect for each point: a NaN component never replaces a stored value.
    const auto lower = [](double& stored, double v) { stored = v < stored ? v : stored; };
    const auto higher = [](double& stored, double v) { stored = v > stored ? v : stored; };
    lower(extent.min.x, loX);
    lower(extent.min.y, loY);
    lower(extent.min.z, loZ);
    higher(extent.max.x, hiX);
    higher(extent.max.y, hiY);
    higher(extent.max.z, hiZ);
    finite_ = finite_ && !nonFinite;
    repeats_ = repeats_ || nearZero;
    count_ += static_cast<int>(n);
    // The last segment is the last stroke.
    const DPoint to = device(end[-1]);
    const DPoint from = n == 1 ? previous_ : device(end[-2]);
    IGdcLine::DrawLine(from.x, from.y, from.z, to.x, to.y, to.z);
    Remember(to);
}

void GdcLineD2D::DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count,
                            GdcKeptRun& kept) {
    // Only a run opened afresh is the same each time its points are drawn.
    if (!open_ || count_ != 0 || hasPrevious_ || count < 2) {
        DrawPoints(m, points, count);
        return;
    }
    std::array<double, 6> matrix;
    std::memcpy(matrix.data(), &m.data()[0], sizeof matrix);
    auto* run = dynamic_cast<SKeptRunD2D*>(kept.get());
    SGdcExtent& extent = Resource().DrawExtent();
    if (!run || run->count != count || std::memcmp(run->matrix.data(), matrix.data(), sizeof matrix) != 0) {
        if (!run) {
            kept = std::make_unique<SKeptRunD2D>();
            run = static_cast<SKeptRunD2D*>(kept.get());
        }
        // The run drawn as it is drawn without a kept one, into an extent that holds nothing yet is not
        // reset, so that it gathers the least and greatest coordinates alone; then the run is opened
        // afresh again and the extent put back, to take the kept run below as any later drawing does.
        const SGdcExtent before = extent;
        extent.reset = false;
        extent.min = DPoint(kInfinity, kInfinity, kInfinity);
        extent.max = DPoint(-kInfinity, -kInfinity, -kInfinity);
        DrawPoints(m, points, count);
        run->matrix = matrix;
        run->count = count;
        run->points = points_;
        run->finite = finite_;
        run->fill = fill_;
        run->repeats = repeats_;
        run->first = DPoint(m.X(points[0].x, points[0].y), m.Y(points[0].x, points[0].y), points[0].z);
        run->low = extent.min;
        run->high = extent.max;
        run->strokeFrom = strokeP1_;
        run->strokeTo = strokeP2_;
        run->previous = previous_;
        extent = before;
        hasPrevious_ = false;
        points_.clear();
        count_ = 0;
    }
    points_.assign(run->points.begin(), run->points.end());
    finite_ = run->finite;
    fill_ = run->fill;
    repeats_ = run->repeats;
    count_ = static_cast<int>(count);
    if (extent.reset) {
        extent.min = extent.max = run->first;
        extent.reset = false;
    }
    const auto lower = [](double& stored, double v) { stored = v < stored ? v : stored; };
    const auto higher = [](double& stored, double v) { stored = v > stored ? v : stored; };
    lower(extent.min.x, run->low.x);
    lower(extent.min.y, run->low.y);
    lower(extent.min.z, run->low.z);
    higher(extent.max.x, run->high.x);
    higher(extent.max.y, run->high.y);
    higher(extent.max.z, run->high.z);
    IGdcLine::DrawLine(run->strokeFrom.x, run->strokeFrom.y, run->strokeFrom.z, run->strokeTo.x,
                       run->strokeTo.y, run->strokeTo.z);
    Remember(run->previous);
}

namespace {

// Points per stroked piece of a long wide run. The painter turns a wide stroke into its outline and fills
// that; the outline of a long run that folds over itself is so large that filling it takes seconds. Short
// pieces fill fast.
constexpr int kPiecePoints = 64;

QPointF Unit(const QPointF& v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

/// The run's points moved so that a flat end stands where the pen's square end would: the first and the
/// last point pushed half the width outwards along their segment (past any repeats of the end point).
/// False for a run of one point repeated, which has no direction.
bool SquareEnds(std::vector<QPointF>& pts, double halfWidth) {
    const auto n = pts.size();
    std::size_t i = 1;
    while (i < n && pts[i] == pts[0]) ++i;
    if (i == n) return false;
    pts[i - 1] = pts[0] - Unit(pts[i] - pts[0]) * halfWidth;
    std::size_t j = n - 2;
    while (pts[j] == pts[n - 1]) --j;
    pts[j + 1] = pts[n - 1] + Unit(pts[n - 1] - pts[j]) * halfWidth;
    return true;
}

/// Strokes a wide solid run as overlapping pieces. Neighbouring pieces share one segment, so every join
/// lies inside one piece and every flat inner end inside the next piece's stroke; the run's own ends get
/// the pen's cap by SquareEnds. The pieces are drawn opaque: overlaps then leave the same pixels one
/// stroke would.
void StrokePieces(QPainter& p, const std::vector<QPointF>& pts, QPen pen) {
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto n = static_cast<int>(pts.size());
    for (int s = 0;; s += kPiecePoints - 2) {
        const int count = std::min(kPiecePoints, n - s);
        p.drawPolyline(pts.data() + s, count);
        if (s + count == n) break;
    }
}

/// Whether a run of this many points in this pen is drawn by our own coverage on an image, or else
/// stroked in pieces (see StrokePieces): a wide solid pen with flat or square ends over a long run. A
/// thin pen goes the painter's fast one-pixel way already.
bool InPieces(const QPainter& p, const QPen& pen, int count) {
    if (count <= kPiecePoints || pen.style() != Qt::SolidLine) return false;
    if (pen.capStyle() != Qt::FlatCap && pen.capStyle() != Qt::SquareCap) return false;
    const double scale = std::sqrt(std::fabs(p.transform().determinant()));
    return pen.widthF() * scale > 1.0;
}

/// Whether the raster painter strokes this pen with its one-pixel stroker, which walks a polyline's points
/// as it walks a path's.
bool Hairline(const QPainter& p, const QPen& pen) {
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return false;
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale) return false;
    if (pen.isCosmetic()) return pen.widthF() <= 1.0;
    return pen.widthF() * std::sqrt(std::fabs(t.m11() * t.m22())) <= 1.0;
}

}  // namespace

void GdcLineD2D::EndDraw() {
    if (!open_) return;
    open_ = false;
    if (count_ > 1) {
        if (QPainter* p = screen_.Painter("GdcLineD2D::EndDraw")) {
            QPen pen = screen_.Stroke(strokeStyle_);
            pen.setColor(QColor::fromRgbF(red_, green_, blue_, 1.0f));
            pen.setWidthF(weight_);
            if (fill_ || !StrokeHairline(*p, pen)) {
                const QPainterPath path = Path();
                if (fill_) {
                    p->setOpacity(1.0);
                    p->fillPath(path, QBrush(Qt::white));
                }
                const bool pieces = InPieces(*p, pen, count_) &&
                                    (StrokeOnImage(*p, pen, path) || StrokeInPieces(*p, pen, path));
                // The painter is left at the run's opacity either way.
                p->setOpacity(opacity_);
                if (!pieces) p->strokePath(path, pen);
            }
        }
    }
    points_.clear();
    count_ = 0;
}

QPainterPath GdcLineD2D::Path() const {
    QPainterPath path;
    path.moveTo(points_.front());
    for (std::size_t i = 1; i < points_.size(); ++i) path.lineTo(points_[i]);
    return path;
}

bool GdcLineD2D::StrokeHairline(QPainter& p, const QPen& pen) {
    // A path of many points costs the painter more to build and hand over than the stroke itself.
    if (!finite_ || !Hairline(p, pen)) return false;
    // The path drops a point the same as the one before it (as QPointF compares them); the polyline must
    // too, or a segment of no length would take the square end the run's first segment gets.
    if (repeats_) {
        auto kept = points_.begin() + 1;
        for (auto it = kept; it != points_.end(); ++it)
            if (!SamePoint(*(kept - 1), *it)) *kept++ = *it;
        points_.erase(kept, points_.end());
    }
    if (points_.size() < 2) return true;  // a path of one point strokes nothing
    p.setOpacity(opacity_);
    // The painter's pen goes back as it was, as a path stroke leaves it.
    const QPen old = p.pen();
    p.setPen(pen);
    p.drawPolyline(points_.data(), static_cast<int>(points_.size()));
    p.setPen(old);
    return true;
}

bool GdcLineD2D::StrokeOnImage(QPainter& p, const QPen& pen, const QPainterPath& path) const {
    // Only where our pixels are the painter's: an image it paints directly, source over, anti-aliased,
    // at a scale the same both ways, inside one clip rectangle.
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return false;
    if (p.device()->devType() != QInternal::Image) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (!p.testRenderHint(QPainter::Antialiasing)) return false;
    auto& image = static_cast<QImage&>(*p.device());
    // A shared image would be copied by writing to it, away from the painter.
    if (!image.isDetached()) return false;
    const QTransform t = p.deviceTransform();
    const double scale = std::fabs(t.m11());
    if (t.type() > QTransform::TxScale || std::fabs(std::fabs(t.m22()) - scale) > 1e-9 * scale) return false;
    QRectF clip(image.rect());
    if (p.hasClipping()) {
        if (p.clipRegion().rectCount() != 1) return false;
        clip = t.mapRect(p.clipBoundingRect());
    }
    SWidePen wide;
    wide.width = pen.isCosmetic() ? pen.widthF() : pen.widthF() * scale;
    wide.cap = pen.capStyle();
    wide.join = pen.joinStyle();
    wide.miterLimit = pen.miterLimit();
    wide.color = pen.color();
    wide.opacity = opacity_;
    std::vector<QPointF> pts(static_cast<std::size_t>(path.elementCount()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto e = path.elementAt(static_cast<int>(i));
        pts[i] = t.map(QPointF(e.x, e.y));
    }
    return StrokeWideRun(image, clip, std::move(pts), wide);
}

bool GdcLineD2D::StrokeInPieces(QPainter& p, const QPen& pen, const QPainterPath& path) const {
    std::vector<QPointF> pts(static_cast<std::size_t>(path.elementCount()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto e = path.elementAt(static_cast<int>(i));
        pts[i] = QPointF(e.x, e.y);
    }
    if (pen.capStyle() == Qt::SquareCap && !SquareEnds(pts, pen.widthF() / 2)) return false;
    if (opacity_ >= 1.0f) {
        // The pen and brush go back as they were, as a path stroke leaves them.
        p.save();
        p.setOpacity(1.0);
        StrokePieces(p, pts, pen);
        p.restore();
        return true;
    }
    // See-through: the pieces go opaque onto a layer over the run's device extent, which is then blended
    // once, as one stroke would be.
    const double margin = pen.widthF() * (pen.miterLimit() + 1);
    const QRectF extent = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    // In the device's own pixels: on a screen at 200% the layer has twice the pixels of its extent, or
    // the run would come out blurred.
    const qreal ratio = p.device()->devicePixelRatio();
    const QRect device(0, 0, qRound(p.device()->width() / ratio), qRound(p.device()->height() / ratio));
    const QRect area = p.transform().mapRect(extent).toAlignedRect() & device;
    if (area.isEmpty()) return true;
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        lp.setTransform(p.transform() * QTransform::fromTranslate(-area.left(), -area.top()));
        StrokePieces(lp, pts, pen);
    }
    p.save();
    p.resetTransform();
    p.setOpacity(opacity_);
    p.drawImage(area.topLeft(), layer);
    p.restore();
    return true;
}

void GdcLineD2D::Opacity(const float opacity) {
    IGdcLine::Opacity(opacity);
}

void GdcLineD2D::Color(const float red, const float green, const float blue, const float alpha) {
    IGdcLine::Color(red, green, blue, alpha);
}

void GdcLineD2D::StrokeStyle(EStrokeStyle style) {
    IGdcLine::StrokeStyle(style);
}

bool GdcLineD2D::SetVectorMagnitude(double& dx, double& dy, int points) {
    const double rx = screen_.HardwareInchDeviceSizeX(), ry = screen_.HardwareInchDeviceSizeY();
    dx /= rx;
    dy /= ry;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Only a vector of no length cannot be scaled (a relative tolerance against 0 holds only for 0).
    if (length == 0.0) return false;
    dx = points / 72.0 / length * dx * rx;
    dy = points / 72.0 / length * dy * ry;
    return true;
}

}  // namespace Orlo::Gdc::WinDirect2D
