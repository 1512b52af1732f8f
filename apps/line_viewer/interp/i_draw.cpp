/*
 * Draws interpretation shapes (polylines, rectangles, markers, text boxes and their handles)
 * through a QPainter in the style of the current settings record. A painter is attached first,
 * then a record is set, which prepares the pens, brushes and font that the drawing calls share.
 * Without a painter or a record the shape calls draw nothing, while measuring a text box still
 * works. Sizes given in points become pixels through the two resolutions, and markers, polylines
 * and handles that miss the painter's clip are skipped.
 */
#include "apps/line_viewer/interp/i_draw.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstring>

#include "apps/viewer_common/paint/colour_ref.h"
#include "dialogs/widgets/picker_buttons.h"

namespace Trevan {

namespace {

using Orlo::POINT;
using Orlo::DB::SLineSettings;

Qt::PenStyle DashOf(int style) {
    // The custom dash (5) that no interpretation record defines draws solid here.
    return style == 5 ? Qt::SolidLine : Orlo::PenStyleOf(style);
}

QPoint Q(const POINT& p) {
    return {p.x, p.y};
}

/// The style's text as it is stored (UTF-8; plain ASCII from older projects reads the same).
QString TextOf(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

}  // namespace

// A resolution of 0 or less falls back to 96, so point sizes never collapse to nothing or turn
// negative.
CIDraw::CIDraw(int dpiX, int dpiY) : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {}

// The clip is copied here, so it must be set on the painter before attaching; a later change to it
// is not seen by the culling. A null painter detaches the context and turns culling off.
Orlo::DB::IDrawContext& CIDraw::Attach(QPainter* painter) {
    painter_ = painter;
    // A repaint of a thin strip (the marks, the cross-hair) then costs the shapes crossing it, not all.
    cull_ = painter && painter->hasClipping();
    clip_ = cull_ ? painter->clipRegion() : QRegion();
    return *this;
}

bool CIDraw::Visible(const QRect& bounds) const {
    return !cull_ || clip_.intersects(bounds);
}

QColor CIDraw::ColourOf(uint32_t reference) {
    return Orlo::ColourFromRef(reference);
}

// Each channel is inverted, except in the middle range, where the inverse would lie too close to
// the original to stand out: 200 becomes 55, but 120 becomes 255 instead of 135, and 128 becomes
// 0.
QColor CIDraw::ContrastColour(uint32_t reference) {
    const auto channel = [](uint32_t v) {
        if (v >= 98 && v <= 160) return v >= 128 ? 0 : 255;
        return static_cast<int>(255 - v);
    };
    return QColor(channel(reference & 0xFF), channel((reference >> 8) & 0xFF),
                  channel((reference >> 16) & 0xFF));
}

int CIDraw::HalfExtent(int points, int dpi) {
    return static_cast<int>(points * static_cast<double>(dpi) / 144.0 + 0.5);
}

QFont CIDraw::FontOf(const SLineSettings& style, int dpi) {
    Orlo::DB::LOGFONTA logfont;
    Orlo::DB::CLineSettings::SetLogfont(logfont, style, dpi);
    QFont font;
    if (logfont.lfFaceName[0]) font.setFamily(QString::fromLatin1(logfont.lfFaceName));
    // A negative height is the character height, a positive one the cell height; both are pixels.
    const int height = std::abs(logfont.lfHeight);
    // A height of 0 keeps the default font's size, as a pixel size must be above 0.
    if (height > 0) font.setPixelSize(height);
    font.setBold(logfont.lfWeight >= 700);
    font.setItalic(logfont.lfItalic != 0);
    font.setUnderline(logfont.lfUnderline != 0);
    font.setStrikeOut(logfont.lfStrikeOut != 0);
    return font;
}

// Only the pointer is kept for sizes and types, so the record must outlive the drawing calls that
// follow. The pens come from the copy in `built_`, so a record changed in place must be set again,
// or new sizes would be drawn in old colours. Null stops the shapes but keeps the copy for the
// next equal style.
void CIDraw::SetLineSettings(const SLineSettings* settings) {
    style_ = settings;
    if (!style_) return;
    // The records set their style once per interpretation and per observation; equal styles in a row
    // reuse what was made.
    if (haveBuilt_ && std::memcmp(&built_, style_, sizeof built_) == 0) return;
    built_ = *style_;
    haveBuilt_ = true;
    BuildStyle();
}

void CIDraw::BuildStyle() {
    ++styleBuilds_;
    // A negative weight is held at 0, which Qt draws as a one-pixel line. The weight is used as
    // pixels, not scaled by the resolution.
    linePen_ = QPen(ColourOf(built_.line_color), std::max(0, built_.line_weight), DashOf(built_.line_style));
    markerPen_ = QPen(ColourOf(built_.marker_color), 1);
    handlePen_ = QPen(ContrastColour(built_.marker_color), 1);
    markerBrush_ = QBrush(ColourOf(built_.marker_bgcolor));
    textBrush_ = QBrush(ColourOf(built_.font_color));
    textFillBrush_ = QBrush(ColourOf(built_.font_background_color));
    font_ = FontOf(built_, dpiY_);
}

// The selection square goes down first, the figure over it and the handle last. With marker type 0
// nothing appears, not even the handle.
void CIDraw::DrawMarker(const POINT& point, bool selected, bool withHandle) {
    if (!style_ || style_->marker_type == 0 || !painter_) return;
    // The reach covers the larger of selection square and handle, plus 2 for the pen. Size 8 at 96
    // dpi gives 7 for both, so the tested square runs 9 pixels each way from the point.
    const int reach =
        std::max({HalfExtent(style_->marker_size + 2, std::max(dpiX_, dpiY_)), HandleReach()}) + 2;
    if (!Visible(QRect(point.x - reach, point.y - reach, 2 * reach + 1, 2 * reach + 1))) return;
    if (selected) {
        const int e = HalfExtent(style_->marker_size + 2, dpiX_);
        const int h = HalfExtent(style_->marker_size + 2, dpiY_);
        painter_->setPen(handlePen_);
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(QRect(point.x - e, point.y - h, 2 * e, 2 * h));
    }
    DrawMarkerFigure(point);
    if (withHandle) DrawHandle(point, selected ? 1 : 0);
}

// Relies on DrawMarker having checked the style and the painter. Width and height are scaled
// separately, so a marker keeps its proportions on a device with unequal resolutions.
void CIDraw::DrawMarkerFigure(const POINT& point) {
    const int e = HalfExtent(style_->marker_size, dpiX_);
    const int h = HalfExtent(style_->marker_size, dpiY_);
    const int x = point.x;
    const int y = point.y;
    const QRect square(x - e, y - h, 2 * e, 2 * h);
    painter_->setPen(markerPen_);
    painter_->setBrush(markerBrush_);
    switch (style_->marker_style) {
        case Orlo::DB::MarkerSquare:
            painter_->drawRect(square);
            break;
        case Orlo::DB::MarkerCircle:
            painter_->drawEllipse(square);
            break;
        case Orlo::DB::MarkerDiamond: {
            const QPolygon polygon({QPoint(x - e, y), QPoint(x, y - h), QPoint(x + e, y), QPoint(x, y + h)});
            painter_->drawPolygon(polygon, Qt::OddEvenFill);
            break;
        }
        case Orlo::DB::MarkerDiagonalCross:
            painter_->drawLine(x - e, y - h, x + e, y + h);
            painter_->drawLine(x - e, y + h, x + e, y - h);
            break;
        case Orlo::DB::MarkerUprightCross:
            painter_->drawLine(x - e, y, x + e, y);
            painter_->drawLine(x, y + h, x, y - h);
            break;
        case Orlo::DB::MarkerTriangleUp: {
            const QPolygon polygon({QPoint(x, y - h), QPoint(x + e, y + h), QPoint(x - e, y + h)});
            painter_->drawPolygon(polygon, Qt::OddEvenFill);
            break;
        }
        case Orlo::DB::MarkerTriangleDown: {
            const QPolygon polygon({QPoint(x - e, y - h), QPoint(x + e, y - h), QPoint(x, y + h)});
            painter_->drawPolygon(polygon, Qt::OddEvenFill);
            break;
        }
        case Orlo::DB::MarkerStar: {
            // The slanting strokes end at two thirds of the half height, rounded down (5 gives 3),
            // while the upright one runs its full length.
            const int u = 2 * h / 3;
            painter_->drawLine(x - e, y - u, x + e, y + u);
            painter_->drawLine(x - e, y + u, x + e, y - u);
            painter_->drawLine(x, y + h, x, y - h);
            break;
        }
        default:  // an unknown figure: only the selection square, when there is one
            break;
    }
}

// The selection and handle arguments have no effect here; a caller that wants handles on the
// points has to ask for them itself.
void CIDraw::DrawPolyline(const std::vector<POINT>& points, bool /*selected*/, int /*unused*/,
                          bool /*withHandle*/, bool /*unused2*/) {
    if (!style_ || style_->line_type == 0 || !painter_ || points.empty()) return;
    // One buffer for every polyline of the repaint: its storage is kept between them.
    polygon_.resize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) polygon_.setPoint(static_cast<int>(i), Q(points[i]));
    // The pen reaches half its width beyond the points, more at square caps and joins.
    const int reach = std::max(0, style_->line_weight) + 2;
    if (!Visible(polygon_.boundingRect().adjusted(-reach, -reach, reach, reach))) return;
    // Counts only the polylines that passed the clip test.
    ++polylinesDrawn_;
    painter_->setPen(linePen_);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPolyline(polygon_);
}

// The fill comes first, so that the border and text stay on top of it. A pointer with fewer than
// two points leaves just the box; otherwise its first point carries the marker and the second at
// most a handle.
void CIDraw::DrawTextBox(const std::vector<POINT>& pointer, const Orlo::DB::Rect& box, const char* text,
                         bool selected, bool withHandle) {
    if (!style_ || !painter_) return;
    const QRect rect(box.X, box.Y, box.Width, box.Height);
    painter_->fillRect(rect, textFillBrush_);
    painter_->setPen(linePen_);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(rect);
    painter_->setFont(font_);
    painter_->setPen(QPen(textBrush_.color()));
    // The inset of 2 matches the 4 that MeasureTextBox adds to each dimension, leaving 2 pixels on
    // every side of the text.
    painter_->drawText(QRect(box.X + 2, box.Y + 2, box.Width, box.Height), Qt::AlignLeft | Qt::AlignTop,
                       TextOf(text));
    if (pointer.size() >= 2) {
        painter_->setPen(linePen_);
        painter_->drawLine(Q(pointer[0]), Q(pointer[1]));
        DrawMarker(pointer[0], selected, withHandle);
        if (withHandle) DrawHandle(pointer[1], selected ? 1 : 0);
    }
}

void CIDraw::DrawRect(const std::vector<POINT>& corners, bool selected, bool withHandle) {
    if (!style_ || !painter_ || corners.size() < 2) return;
    painter_->setPen(linePen_);
    painter_->setBrush(Qt::NoBrush);
    // The first two corners are taken as opposite ones; the size is negative when the second lies
    // left of or above the first.
    painter_->drawRect(QRectF(corners[0].x, corners[0].y, static_cast<double>(corners[1].x - corners[0].x),
                              static_cast<double>(corners[1].y - corners[0].y)));
    if (withHandle) {
        DrawHandle(corners[0], selected ? 1 : 0);
        DrawHandle(corners[1], selected ? 1 : 0);
    }
}

void CIDraw::MeasureTextBox(const char* text, const std::vector<POINT>& pointer, Orlo::DB::Rect& box) {
    // The font is made afresh from the record, not taken from `font_`, so without a style the
    // default font still gives a size.
    const QFont font = style_ ? FontOf(*style_, dpiY_) : QFont();
    // The layout room is the whole device, as wide text is laid out on one line.
    QRect room(0, 0, 4096, 4096);
    if (painter_ && painter_->device())
        room = QRect(0, 0, painter_->device()->width(), painter_->device()->height());
    const QRect measured = QFontMetrics(font).boundingRect(room, Qt::AlignLeft | Qt::AlignTop, TextOf(text));
    // Text measured at 60 by 14 makes a box of 64 by 18; the size is filled in before the box is
    // attached to its pointer.
    box.Width = measured.width() + 4;
    box.Height = measured.height() + 4;
    AttachRectToPointer(pointer, box);
}

// The marker's size decides when it is drawn and above 1, then the line's weight, and 5 is used
// when neither applies. At 96 dpi a marker of 8 gives 5 + 2 = 7, and without a marker a line of
// weight 3 gives 2 + 2 = 4. Only the horizontal resolution counts, so handles are square.
int CIDraw::HandleReach() const {
    if (!style_) return 5;
    if (style_->marker_type != 0 && style_->marker_size > 1)
        return static_cast<int>(dpiX_ * static_cast<double>(style_->marker_size) / 144.0 + 0.5) + 2;
    if (style_->line_type != 0 && style_->line_weight > 0)
        return static_cast<int>(dpiX_ * static_cast<double>(style_->line_weight) / 144.0 + 0.5) + 2;
    return 5;
}

void CIDraw::DrawHandle(const POINT& point, int selected) {
    if (!painter_) return;
    const int e = HandleReach();
    if (!Visible(QRect(point.x - e - 1, point.y - e - 1, 2 * e + 3, 2 * e + 3))) return;
    // The corner strokes run half the reach, at least 2 pixels: a reach of 7 gives strokes of 3.
    const int r = std::max(e / 2, 2);
    const int left = point.x - e;
    const int top = point.y - e;
    const int right = point.x + e;
    const int bottom = point.y + e;
    // The handle's corner strokes are solid and thin whatever the marker pen's own dash and width.
    QPen pen = markerPen_;
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(1);
    painter_->setPen(pen);
    painter_->drawLine(left, top, left, top + r);
    painter_->drawLine(left, top, left + r, top);
    painter_->drawLine(right, top, right - r, top);
    painter_->drawLine(right, top, right, top + r);
    painter_->drawLine(right, bottom, right - r, bottom);
    painter_->drawLine(right, bottom, right, bottom - r);
    painter_->drawLine(left, bottom, left, bottom - r);
    painter_->drawLine(left, bottom, left + r, bottom);
    if (selected) {
        painter_->setPen(handlePen_);
        painter_->setBrush(Qt::NoBrush);
        // With a one-pixel pen this outline falls exactly on the corner strokes, so a selected
        // handle shows as a closed square in the contrast colour.
        painter_->drawRect(QRect(left, top, 2 * e, 2 * e));
    }
}

}  // namespace Trevan
