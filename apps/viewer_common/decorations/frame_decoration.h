#pragma once
// The furniture around a line's section picture (scales, the graph axis, the legend) all derive from
// CFrameDecoration. A decoration sits at one place on the frame, reserves room for itself by pushing edges
// of the data rectangle inward, and predicts where a label will land before drawing it.
//
// Decorations draw with a QPainter on any paint device (a view, a printer, an exported image). Rectangles
// and sizes are in the painter's logical units; the layout arithmetic is done in device units (through the
// painter's world transform) so that it holds under any scaling, and physical lengths (millimetres) come
// from the device's own resolution.

#include <QFontMetrics>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

#include "dialogs/bars/trevan_decorator.h"

class QFont;
class QPainter;

namespace Orlo {

/// A place on the frame, as the sum of a horizontal and a vertical text-alignment flag, so that a
/// decoration can derive the alignment of its texts from where it sits.
enum EScreenPosition : int32_t {
    POS_TOP_LEFT = 0,
    POS_TOP_RIGHT = 2,
    POS_TOP = 6,
    POS_BOTTOM_LEFT = 8,
    POS_BOTTOM_RIGHT = 10,
    POS_BOTTOM = 14,
    POS_LEFT = 24,
    POS_RIGHT = 26,
    POS_CENTRE = 30,
};

/// Text alignment flags: a horizontal one plus a vertical one.
enum ETextAlign : int32_t {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

/// A rectangle whose right and bottom lie one past the last unit.
using SFrameRect = SAreaRect;

inline bool IsEmptyRect(const SFrameRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline bool operator==(const SFrameRect& a, const SFrameRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
/// Left <= right and top <= bottom.
SFrameRect NormalisedRect(SFrameRect r);
/// True when the two rectangles share at least one unit (empty ones never do).
bool RectsIntersect(const SFrameRect& a, const SFrameRect& b);

/// Logical <-> device conversions of the painter's world transform, and physical lengths.
class CDeviceUnits {
public:
    explicit CDeviceUnits(const QPainter& painter);
    QPoint ToDevice(QPoint p) const;
    QPoint ToLogical(QPoint p) const;
    /// A size or vector (differences of two mapped points), signs kept.
    QSize VectorToDevice(QSize v) const;
    QSize VectorToLogical(QSize v) const;
    SFrameRect ToDevice(const SFrameRect& r) const;
    SFrameRect ToLogical(const SFrameRect& r) const;
    /// `mm` millimetres on the device, as a logical vector (x, y), rounded to whole units.
    QSize MillimetresToLogical(double mm) const;
    /// The same in device units.
    QSize MillimetresToDevice(double mm) const;

private:
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, dx_ = 0, dy_ = 0;
    double i11_ = 1, i12_ = 0, i21_ = 0, i22_ = 1, idx_ = 0, idy_ = 0;
    double dpiX_ = 96, dpiY_ = 96;
};

/// The width and height a text covers in `metrics`' font (advance width, ascent plus descent).
QSize TextExtent(const QFontMetrics& metrics, const QString& text);
/// Metrics of `font` on the painter's device, so that sizes follow the device's resolution.
QFontMetrics DeviceFontMetrics(const QFont& font, const QPainter& painter);
/// Draws `text` at `point` aligned by the flags as GetTextPosEstimate predicts (baseline alignment puts the
/// baseline on the point). The painter's font and pen are used.
void DrawAlignedText(QPainter& painter, int32_t align, QPoint point, const QString& text);

class CFrameDecoration {
public:
    CFrameDecoration() = default;
    CFrameDecoration(const CFrameDecoration&) = default;
    CFrameDecoration& operator=(const CFrameDecoration&) = default;

    /// Draws the decoration.
    virtual int Draw(QPainter& painter) = 0;
    /// The width and height, in logical units, that the decoration needs beside the data.
    virtual QSize GetSize(QPainter& painter) = 0;

    /// Moves the edge or edges of `inner` that face this decoration so that GetSize fits between `outer`
    /// and `inner`. -1: the remaining rectangle is empty; 0: nothing changed; 1: changed and the decoration
    /// fits; 2: changed but it does not fit. With `reset` an edge first goes back to the outer edge, so
    /// that repeated layouts do not accumulate.
    int FitInFrame(SFrameRect& inner, const SFrameRect& outer, QPainter& painter, bool reset);
    /// The same with the size given rather than asked of the decoration.
    static int FitInFrame(int32_t position, QSize size, SFrameRect& inner, const SFrameRect& outer,
                          const CDeviceUnits& units, bool reset);

    /// The rectangle that a text of `extent` covers when drawn at `point` with `align`, grown on each side
    /// by the matching member of `margin` (none: not grown).
    static SFrameRect GetTextPosEstimate(int32_t align, QPoint point, QSize extent,
                                         const SFrameRect* margin = nullptr);
    static SFrameRect GetTextPosEstimate(const QFontMetrics& metrics, int32_t align, QPoint point,
                                         const QString& text, const SFrameRect* margin = nullptr);

    int32_t Position() const { return position_; }

protected:
    // Decorations are members of their owners and are never deleted through this base.
    ~CFrameDecoration() = default;

    int32_t position_ = POS_CENTRE;
};

}  // namespace Orlo
