/*
 * Lays out the decorations around a data rectangle and places their texts. FitInFrame takes a
 * decoration's logical size, converts it and both rectangles to device units, pushes the facing
 * edges inward and converts the result back. DrawAlignedText draws from the same estimate that
 * callers can use to predict a label's place. CDeviceUnits copies the painter's transform and
 * resolution when it is built, so it must be built again after either changes.
 */
#include "apps/viewer_common/decorations/frame_decoration.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace Orlo {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

// Whole values are compared because the top and left flags are 0 and have no bit to test. A corner
// belongs to a row and a column, so it moves two edges; POS_CENTRE belongs to neither and moves
// none.
bool InTopRow(int32_t p) {
    return p == POS_TOP_LEFT || p == POS_TOP_RIGHT || p == POS_TOP;
}
bool InBottomRow(int32_t p) {
    return p == POS_BOTTOM_LEFT || p == POS_BOTTOM_RIGHT || p == POS_BOTTOM;
}
bool InLeftColumn(int32_t p) {
    return p == POS_TOP_LEFT || p == POS_BOTTOM_LEFT || p == POS_LEFT;
}
bool InRightColumn(int32_t p) {
    return p == POS_TOP_RIGHT || p == POS_BOTTOM_RIGHT || p == POS_RIGHT;
}

}  // namespace

SFrameRect NormalisedRect(SFrameRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

bool RectsIntersect(const SFrameRect& a, const SFrameRect& b) {
    if (IsEmptyRect(a) || IsEmptyRect(b)) return false;
    // Strict comparison, as right and bottom are exclusive: spans 0 to 10 and 10 to 20 touch but
    // share no unit.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

CDeviceUnits::CDeviceUnits(const QPainter& painter) {
    // An inactive painter has no transform to ask for, so the identity stands in.
    const QTransform t = painter.isActive() ? painter.combinedTransform() : QTransform();
    m11_ = t.m11(), m12_ = t.m12(), m21_ = t.m21(), m22_ = t.m22(), dx_ = t.dx(), dy_ = t.dy();
    bool invertible = false;
    const QTransform inv = t.inverted(&invertible);
    // A transform without an inverse, such as a scale of 0, leaves the inverse members at their
    // identity defaults.
    if (invertible) {
        i11_ = inv.m11(), i12_ = inv.m12(), i21_ = inv.m21(), i22_ = inv.m22(), idx_ = inv.dx(),
        idy_ = inv.dy();
    }
    if (const QPaintDevice* device = painter.device()) {
        if (device->logicalDpiX() > 0) dpiX_ = device->logicalDpiX();
        if (device->logicalDpiY() > 0) dpiY_ = device->logicalDpiY();
    }
}

QPoint CDeviceUnits::ToDevice(QPoint p) const {
    return {RoundToInt(m11_ * p.x() + m21_ * p.y() + dx_), RoundToInt(m12_ * p.x() + m22_ * p.y() + dy_)};
}

QPoint CDeviceUnits::ToLogical(QPoint p) const {
    return {RoundToInt(i11_ * p.x() + i21_ * p.y() + idx_), RoundToInt(i12_ * p.x() + i22_ * p.y() + idy_)};
}

QSize CDeviceUnits::VectorToDevice(QSize v) const {
    // Subtracting the mapped origin cancels the translation. Each end is rounded first, so the
    // result can differ by one from rounding the scaled length.
    const QPoint a = ToDevice(QPoint(0, 0)), b = ToDevice(QPoint(v.width(), v.height()));
    return {b.x() - a.x(), b.y() - a.y()};
}

QSize CDeviceUnits::VectorToLogical(QSize v) const {
    const QPoint a = ToLogical(QPoint(0, 0)), b = ToLogical(QPoint(v.width(), v.height()));
    return {b.x() - a.x(), b.y() - a.y()};
}

SFrameRect CDeviceUnits::ToDevice(const SFrameRect& r) const {
    // Only two corners are mapped, so a mirrored axis returns its edges in reverse order;
    // FitInFrame normalises for this reason.
    const QPoint a = ToDevice(QPoint(r.left, r.top)), b = ToDevice(QPoint(r.right, r.bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

SFrameRect CDeviceUnits::ToLogical(const SFrameRect& r) const {
    const QPoint a = ToLogical(QPoint(r.left, r.top)), b = ToLogical(QPoint(r.right, r.bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

QSize CDeviceUnits::MillimetresToDevice(double mm) const {
    // There are 25.4 mm to the inch: 10 mm at 96 dpi is 37.8, rounded to 38.
    return {RoundToInt(mm * dpiX_ / 25.4), RoundToInt(mm * dpiY_ / 25.4)};
}

QSize CDeviceUnits::MillimetresToLogical(double mm) const {
    // Rounds to whole device units first: 10 mm at 96 dpi under a scale of 2 is 38 device units,
    // then 19 logical. The signs are dropped because a mirrored axis would make the length
    // negative.
    const QSize d = MillimetresToDevice(mm);
    const QSize l = VectorToLogical(d);
    return {std::abs(l.width()), std::abs(l.height())};
}

QSize TextExtent(const QFontMetrics& metrics, const QString& text) {
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QFontMetrics DeviceFontMetrics(const QFont& font, const QPainter& painter) {
    QPaintDevice* device = painter.device();
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

void DrawAlignedText(QPainter& painter, int32_t align, QPoint point, const QString& text) {
    const QFontMetrics metrics = DeviceFontMetrics(painter.font(), painter);
    const SFrameRect r = CFrameDecoration::GetTextPosEstimate(align, point, TextExtent(metrics, text));
    // Qt's drawText takes the baseline, not the top, so the ascent is added to the estimated top.
    int baseline = r.top + metrics.ascent();
    // The estimate only approximates the ascent as three quarters of the height, so here the point
    // itself is used. Comparing with the full mask keeps TA_BOTTOM, which shares a bit with
    // TA_BASELINE, out.
    if ((align & TA_BASELINE) == TA_BASELINE) baseline = point.y();
    painter.drawText(QPoint(r.left, baseline), text);
}

int CFrameDecoration::FitInFrame(SFrameRect& inner, const SFrameRect& outer, QPainter& painter, bool reset) {
    const QSize size = GetSize(painter);
    return FitInFrame(position_, size, inner, outer, CDeviceUnits(painter), reset);
}

int CFrameDecoration::FitInFrame(int32_t position, QSize logicalSize, SFrameRect& inner,
                                 const SFrameRect& outer, const CDeviceUnits& units, bool reset) {
    const QSize d = units.VectorToDevice(logicalSize);
    const int cx = std::abs(d.width()), cy = std::abs(d.height());
    SFrameRect r = NormalisedRect(units.ToDevice(inner));
    const SFrameRect o = NormalisedRect(units.ToDevice(outer));
    bool fits = true;
    if (InTopRow(position)) {
        if (reset) r.top = o.top;
        // The edge only moves inward. With the outer top at 0 and a height of 20, an inner top of
        // 5 becomes 20 but one of 30 stays, so decorations on one side share the deepest room
        // instead of adding up.
        r.top = std::max(r.top, o.top + cy);
        // Measured before a corner's column step narrows the rectangle; the column's height check
        // below comes after the row step.
        fits = r.right - r.left >= cx;
    } else if (InBottomRow(position)) {
        if (reset) r.bottom = o.bottom;
        r.bottom = std::min(r.bottom, o.bottom - cy);
        fits = r.right - r.left >= cx;
    }
    if (InLeftColumn(position)) {
        if (reset) r.left = o.left;
        r.left = std::max(r.left, o.left + cx);
        fits = fits && r.bottom - r.top >= cy;
    } else if (InRightColumn(position)) {
        if (reset) r.right = o.right;
        r.right = std::min(r.right, o.right - cx);
        fits = fits && r.bottom - r.top >= cy;
    }
    // Tested while still in device units, where the edges were put in order; converting back over
    // a mirrored axis can reverse them.
    const bool empty = IsEmptyRect(r);
    r = units.ToLogical(r);
    // Compared after rounding back to logical units, so a shift too small to show there counts as
    // no change. An empty result reports -1 either way, and the fit is reported only after a
    // change.
    if (r == inner) return empty ? -1 : 0;
    inner = r;
    return empty ? -1 : fits ? 1 : 2;
}

SFrameRect CFrameDecoration::GetTextPosEstimate(int32_t align, QPoint point, QSize extent,
                                                const SFrameRect* margin) {
    const int cx = extent.width(), cy = extent.height();
    SFrameRect r;
    // TA_CENTER covers both horizontal bits, so the mask separates left, right and centre from the
    // vertical flags; TA_BASELINE does the same below.
    switch (align & TA_CENTER) {
        case TA_RIGHT:
            r.left = -cx, r.right = 0;
            break;
        case TA_CENTER:
            // The odd unit goes to the right, keeping the full width: 7 gives -3 to 4.
            r.left = -(cx / 2), r.right = cx - cx / 2;
            break;
        default:
            r.left = 0, r.right = cx;
            break;
    }
    switch (align & TA_BASELINE) {
        case TA_BOTTOM:
            r.top = -cy, r.bottom = 0;
            break;
        case TA_BASELINE:
            // A height of 10 puts 7 units above the baseline and 3 below.
            r.top = -(3 * cy / 4), r.bottom = cy - 3 * cy / 4;
            break;
        default:
            r.top = 0, r.bottom = cy;
            break;
    }
    r.left += point.x(), r.right += point.x(), r.top += point.y(), r.bottom += point.y();
    if (margin != nullptr) {
        // The margin's members are four separate widths, not a rectangle's edges; positive ones
        // all grow the result outward.
        r.left -= margin->left, r.top -= margin->top, r.right += margin->right, r.bottom += margin->bottom;
    }
    return r;
}

SFrameRect CFrameDecoration::GetTextPosEstimate(const QFontMetrics& metrics, int32_t align, QPoint point,
                                                const QString& text, const SFrameRect* margin) {
    return GetTextPosEstimate(align, point, TextExtent(metrics, text), margin);
}

}  // namespace Orlo
