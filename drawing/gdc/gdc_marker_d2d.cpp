/*
 * Paints a marker's symbol ahead of time, so that drawing a point takes one image draw. A setter
 * whose value differs from the current one leads to Render, which reads the shape, colours and
 * half sizes and replaces symbol_ and, where the size allows, stamp_; DrawMarker then places one
 * of the two. Half sizes are kept twice: as the whole number asked for, which SetHalf compares,
 * and as the resolution-scaled float that sizes and centres the picture.
 */
#include "drawing/gdc/gdc_marker_d2d.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "drawing/gdc/d2d_resource.h"
#include "utils/core/geometry/position.h"

namespace Orlo::Gdc::WinDirect2D {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

// Zero and negative sizes give 0, and fractions are cut: 9 points give 6 and 10 points give 6.67,
// cut to 6, so going from one to the other renders nothing.
unsigned HalfOf(int points) {
    const double half = points / 72.0 * 96.0 * 0.5;
    return half > 0 ? static_cast<unsigned>(half) : 0u;
}
}  // namespace

GdcMarkerD2D::GdcMarkerD2D(D2DResource& resource) : IGdcMarker(resource), screen_(resource) {
    // Both halves first, then one rendering of the first symbol.
    sizeX_ = sizeY_ = 12;
    // Set directly, because Size would go through SetHalf and render for each axis. At 96 dpi a
    // half of 8 makes hx_ 8.5, hence an 18-pixel cell and a 17-pixel stamp.
    halfX_ = halfY_ = HalfOf(12);
    hx_ = static_cast<float>(96.0 / screen_.RenderTargetDpiX() * halfX_ + 0.5);
    hy_ = static_cast<float>(96.0 / screen_.RenderTargetDpiY() * halfY_ + 0.5);
    Render();
}

GdcMarkerD2D::~GdcMarkerD2D() = default;

// The symbol is painted in opaque colours and DrawMarker hands opacity_ to the painter, so the
// picture stays valid.
void GdcMarkerD2D::Opacity(const float opacity) {
    IGdcMarker::Opacity(opacity);
}

void GdcMarkerD2D::FillColor(const float red, const float green, const float blue) {
    if (red == fill_[0] && green == fill_[1] && blue == fill_[2]) return;
    IGdcMarker::FillColor(red, green, blue);
    Render();
}

void GdcMarkerD2D::BorderColor(const float red, const float green, const float blue) {
    if (red == border_[0] && green == border_[1] && blue == border_[2]) return;
    IGdcMarker::BorderColor(red, green, blue);
    Render();
}

void GdcMarkerD2D::MarkerStyle(Orlo::DB::EMarkerShape shape) {
    if (shape == shape_) return;
    IGdcMarker::MarkerStyle(shape);
    Render();
}

// When both axes change this renders twice, first with the new width and the old height.
void GdcMarkerD2D::Size(int x, int y) {
    SizeX(x);
    SizeY(y);
}

void GdcMarkerD2D::SizeX(int points) {
    sizeX_ = points;
    XHalfSz(HalfOf(points));
}

void GdcMarkerD2D::SizeY(int points) {
    sizeY_ = points;
    YHalfSz(HalfOf(points));
}

void GdcMarkerD2D::XHalfSz(unsigned half) {
    SetHalf(half, true);
}
void GdcMarkerD2D::YHalfSz(unsigned half) {
    SetHalf(half, false);
}

// Measured on the rendered cell, so it need not equal the half passed to the setter: 8 at 96 dpi
// gives an 18-pixel cell and 9 here.
unsigned GdcMarkerD2D::XHalfSz() const {
    return static_cast<unsigned>(symbol_.width() / 2);
}
unsigned GdcMarkerD2D::YHalfSz() const {
    return static_cast<unsigned>(symbol_.height() / 2);
}

// The added 0.5 keeps hx_ and hy_ above zero even for a half of 0; Render divides by hy. A half of
// 8 gives 8.5 at 96 dpi and 4.5 at 192 dpi.
void GdcMarkerD2D::SetHalf(unsigned half, bool horizontal) {
    // Compared with the half size last asked for, so that setting the current size again is free.
    unsigned& current = horizontal ? halfX_ : halfY_;
    if (half == current) return;
    current = half;
    if (horizontal)
        hx_ = static_cast<float>(96.0 / screen_.RenderTargetDpiX() * half + 0.5);
    else
        hy_ = static_cast<float>(96.0 / screen_.RenderTargetDpiY() * half + 0.5);
    Render();
}

void GdcMarkerD2D::Render() {
    ++renders_;
    const float hx = hx_, hy = hy_;
    // Sizes far beyond any marker come from broken style records; keep the cell bounded.
    const int w = static_cast<int>(std::ceil(std::min(2 * hx + 1, 4096.0f)));
    const int h = static_cast<int>(std::ceil(std::min(2 * hy + 1, 4096.0f)));
    symbol_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // Dropped first, so that a size without a whole-pixel stamp does not go on showing the former
    // picture.
    stamp_ = QImage();
    if (symbol_.isNull()) return;
    // A new QImage has undefined pixels, and what the shape leaves uncovered must be transparent.
    symbol_.fill(Qt::transparent);
    QPainter p(&symbol_);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromRgbF(fill_[0], fill_[1], fill_[2], 1.0f);
    QPen border(QColor::fromRgbF(border_[0], border_[1], border_[2], 1.0f), 1.0);
    border.setCapStyle(Qt::FlatCap);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    auto row = [&](float left, float top, float right) {
        p.fillRect(QRectF(left, top, right - left, 1.0f), fill);
    };
    // Strokes an open polyline, so a closed outline has to repeat its first point at the end.
    auto lines = [&](std::initializer_list<QPointF> pts) {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it) path.lineTo(*it);
        p.drawPath(path);
    };
    switch (shape_) {
        case Orlo::DB::MarkerSquare:
            p.fillRect(QRectF(0, 0, 2 * hx, 2 * hy), fill);
            p.drawRect(QRectF(0, 0, 2 * hx + 1, 2 * hy + 1));
            break;
        case Orlo::DB::MarkerCircle:
            p.setBrush(fill);
            p.drawEllipse(QPointF(hx, hy), hx, hy);
            break;
        case Orlo::DB::MarkerDiamond: {
            const float s = hx / hy;
            // i runs on from the first loop into the second, so no row is filled twice. With hx =
            // hy = 8.5, s is 1: rows 0 to 9 widen from the tip at x = 9.5 to 0.5-18.5, then rows
            // 10 to 17 narrow from 0.5-16.5 to 7.5-9.5.
            float i = 0;
            for (; i <= hy + 1; ++i) row(hx + 1 - s * i, i, hx + 1 + s * i);
            for (; i <= 2 * hy; ++i) row(s * (i - hy - 1), i, 2 * hx - s * (i - hy - 1));
            lines({{hx + 1, 0}, {2 * hx + 1, hy + 1}, {hx + 1, 2 * hy + 1}, {0, hy + 1}, {hx + 1, 0}});
            break;
        }
        case Orlo::DB::MarkerDiagonalCross:
            lines({{0, 0}, {2 * hx + 1, 2 * hy + 1}});
            lines({{0, 2 * hy + 1}, {2 * hx + 1, 0}});
            break;
        case Orlo::DB::MarkerUprightCross:
            lines({{0, hy}, {2 * hx + 1, hy}});
            lines({{hx, 0}, {hx, 2 * hy + 1}});
            break;
        case Orlo::DB::MarkerTriangleUp: {
            const float s = hx / (2 * hy);
            // Each row is wider by s on both sides: with both halves 8.5, s is 0.5 and the last
            // row, 17, spans 1 to 18.
            for (float i = 0; i < 2 * hy + 1; ++i) row(hx + 1 - s * i, i, hx + 1 + s * i);
            lines({{hx + 1, 0}, {2 * hx + 1, 2 * hy + 1}, {0, 2 * hy + 1}, {hx + 1, 0}});
            break;
        }
        case Orlo::DB::MarkerTriangleDown: {
            const float s = hx / (2 * hy);
            for (float i = 0; i < 2 * hy + 1; ++i) row(s * i, i, 2 * hx + 1 - s * i);
            lines({{0, 0}, {2 * hx + 1, 0}, {hx + 1, 2 * hy + 1}, {0, 0}});
            break;
        }
        case Orlo::DB::MarkerStar:
            for (int k = 0; k < 5; ++k) {
                // Positive angles turn clockwise on a screen whose y runs downwards.
                QTransform t;
                // These steps act on a point in reverse order: the centre moves to the origin, the
                // spoke turns there and is moved back. Without the shifts it would turn about the
                // image's corner.
                t.translate(hx, hy);
                t.rotate(72.0 * k);
                t.translate(-hx, -hy);
                p.setTransform(t);
                p.drawLine(QPointF(hx, 0), QPointF(hx, hy));
            }
            break;
        default:
            break;  // an unknown shape is transparent
    }
    // Painting has to be finished before symbol_ is read for scaling.
    p.end();
    // Whole-pixel stamps (the usual case, half sizes of n + 0.5) are a plain copy of a resampled symbol.
    const float sw = 2 * hx, sh = 2 * hy;
    // At 120 dpi a half of 8 gives hx 6.9 and a width of 13.8, so stamp_ stays null and DrawMarker
    // scales symbol_ at each point.
    if (sw >= 1 && sh >= 1 && sw == std::floor(sw) && sh == std::floor(sh))
        stamp_ = symbol_.scaled(int(sw), int(sh), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void GdcMarkerD2D::DrawMarker(const Orlo::IPosition& pos) {
    const double z = pos.Z(kMetre), y = pos.Y(kMetre), x = pos.X(kMetre);
    DrawMarker(x, y, z);
}

void GdcMarkerD2D::DrawMarker(const double& x, const double& y, const double&) {
    QPainter* p = screen_.Painter("GdcMarkerD2D::DrawMarker");
    if (!p || symbol_.isNull()) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Setting the painter's opacity invalidates its fill state; stamps in a row share one.
    if (p->opacity() != opacity_) p->setOpacity(opacity_);
    // Rounding puts the stamp's corner on whole coordinates: x = 100 with hx_ 8.5 gives 91.5,
    // rounded to 92, and the stamp reaches to 109.
    if (!stamp_.isNull())
        p->drawImage(QPointF(std::round(fx - hx_), std::round(fy - hy_)), stamp_);
    else
        p->drawImage(QRectF(fx - hx_, fy - hy_, 2 * hx_, 2 * hy_), symbol_);
}

}  // namespace Orlo::Gdc::WinDirect2D
