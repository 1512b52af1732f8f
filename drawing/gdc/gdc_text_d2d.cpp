/*
 * Keeps one string as a finished QTextLayout with its width and height and paints it where asked.
 * Text, Font and Size lead to Relayout, which builds the font, breaks the lines and stores the
 * bounds; colours and opacity are applied at drawing time and cost no layout. Both ways of drawing
 * place the text by the stored bounds and paint a box, if there is one, before the text. Relayout
 * reads the resolution and the bound area's width, so a change in either shows after the next
 * layout.
 */
#include "drawing/gdc/gdc_text_d2d.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/gdc/d2d_resource.h"
#include "utils/core/geometry/position.h"
#include "utils/files/orlo_log.h"

namespace Orlo::Gdc::WinDirect2D {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
// Space around an annotation's text inside its box. Draw has its own 5 for framed texts, so
// changing this one leaves those as they are.
constexpr double kMargin = 5;

// Layouts are measured against a fixed 96-dpi device, so a layout is in device-independent pixels
// whatever screen the program runs on.
const QPaintDevice* Reference() {
    // Built on the first call and kept until the program ends, so the pointer given to a layout
    // stays valid.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return &image;
}

bool HaveFonts() {
    // The cast gives null both without an application object and for a plain QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

// The base class gets no text here, so that the face name is in place before Text makes the first
// layout.
GdcTextD2D::GdcTextD2D(D2DResource& resource, const char* text, const float& size)
    : IGdcText(resource, nullptr, size), screen_(resource) {
    std::strcpy(font_.lfFaceName, "Arial");
    Text(text);
}

GdcTextD2D::~GdcTextD2D() = default;

void GdcTextD2D::Opacity(const float opacity) {
    IGdcText::Opacity(opacity);
}

void GdcTextD2D::Size(const float size) {
    // Written this way round so that NaN is turned away as well.
    if (!(size > 0)) return;
    IGdcText::Size(size);
    if (layout_) Relayout();
}

void GdcTextD2D::Text(const char* text) {
    if (!text) {
        IGdcText::Text(nullptr);
        return;
    }
    IGdcText::Text(text);
    Relayout();
}

void GdcTextD2D::Font(const Orlo::DB::LOGFONTA& font) {
    font_ = font;
    // The face name may come from a stored record without its terminator.
    font_.lfFaceName[sizeof font_.lfFaceName - 1] = '\0';
    if (!text_.empty()) Relayout();
}

void GdcTextD2D::TextColor(float red, float green, float blue) {
    IGdcText::TextColor(red, green, blue);
    textColour_ = QColor::fromRgbF(red, green, blue, 1.0f);
}

void GdcTextD2D::BorderColor(float red, float green, float blue) {
    IGdcText::BorderColor(red, green, blue);
}

void GdcTextD2D::FillColor(float red, float green, float blue) {
    IGdcText::FillColor(red, green, blue);
}

// 12 points give 16 pixels at 96 dpi and 8 at 192 dpi. The horizontal resolution serves for both
// directions.
double GdcTextD2D::DeviceFontSize() const {
    return size_ / 72.0 * 96.0 / (screen_.RenderTargetDpiX() / 96.0);
}

void GdcTextD2D::Relayout() {
    // Both early returns keep the former layout and bounds, which is why the drawing methods test
    // text_ as well as layout_.
    if (text_.empty()) return;
    if (!HaveFonts()) {
        Orlo::DebugOutput("Orlo::Gdc::WinDirect2D::GdcTextD2D::Text: no fonts without a QGuiApplication\n");
        return;
    }
    ++layouts_;
    pixelSize_ = DeviceFontSize();
    QFont font(QString::fromUtf8(font_.lfFaceName, static_cast<int>(strnlen(font_.lfFaceName, 32))));
    // Back to points, because the reference device has 96 dpi: 16 pixels become 12 points, which
    // the layout measures as 16 pixels again.
    font.setPointSizeF(pixelSize_ * 72.0 / 96.0);
    if (font_.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font_.lfWeight, 1, 1000)));
    font.setStyle(font_.lfItalic ? QFont::StyleOblique : QFont::StyleNormal);
    font.setUnderline(font_.lfUnderline != 0);
    font.setStrikeOut(font_.lfStrikeOut != 0);

    // Line breaks of the text are paragraph breaks, as on the platform the texts were written for.
    QString text = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
    // The pair goes first; replaced one by one, its two characters would give two breaks with an
    // empty line between them.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    // This frees the former layout, so a pointer taken from Layout() earlier is no longer valid.
    layout_ = std::make_unique<QTextLayout>(text, font, Reference());
    // Wrapped at the bound area's width; with nothing bound each paragraph stays on one line.
    const double maxWidth = screen_.TargetWidth();
    double y = 0, width = 0;
    layout_->beginLayout();
    // y is the top of the next line and ends as the total height. The line width is set before the
    // height and natural width are read, because it decides how much text the line holds.
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        if (maxWidth > 0) line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout_->endLayout();
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(y);
}

void GdcTextD2D::TextBound(float& width, float& height) {
    width = width_;
    height = height_;
}

// Leaves its own pen and brush in the painter, so the callers set the text colour after it. The
// colours are opaque; the painter's opacity, set before the call, fades the box.
void GdcTextD2D::Box(QPainter& p, const QRectF& box, bool outline) const {
    p.fillRect(box, QColor::fromRgbF(fill_[0], fill_[1], fill_[2], 1.0f));
    if (!outline) return;
    QPen pen(QColor::fromRgbF(border_[0], border_[1], border_[2], 1.0f), 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
}

void GdcTextD2D::Draw(const Orlo::IPosition& device, bool framed, bool filled) {
    const double y = device.Y(kMetre), x = device.X(kMetre);
    Draw(x, y, framed, filled);
}

void GdcTextD2D::Draw(double x, double y, bool framed, bool filled) {
    if (text_.empty() || !layout_) return;
    QPainter* p = screen_.Painter("GdcTextD2D::Draw");
    if (!p) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float hw = width_ * 0.5f, hh = height_ * 0.5f;
    p->setOpacity(opacity_);
    // A frame brings its own fill, so framed wins over filled. For a 40 x 16 text at (100, 50) the
    // framed box is (75, 37)-(125, 63), the filled one (79, 41)-(121, 59), and the text starts at
    // (80, 42).
    if (framed)
        Box(*p, QRectF(QPointF(fx - hw - 5, fy - hh - 5), QPointF(fx + hw + 5, fy + hh + 5)), true);
    else if (filled)
        Box(*p, QRectF(QPointF(fx - hw - 1, fy - hh - 1), QPointF(fx + hw + 1, fy + hh + 1)), false);
    p->setPen(textColour_);
    layout_->draw(p, QPointF(fx - hw, fy - hh));
}

void GdcTextD2D::DrawAnnotation(const Orlo::IPosition& from, const Orlo::IPosition& anchor) {
    const double ay = anchor.Y(kMetre), ax = anchor.X(kMetre);
    const double fy = from.Y(kMetre), fx = from.X(kMetre);
    DrawAnnotation(fx, fy, ax, ay);
}

// The leader's longer axis picks the side, and the anchor lies kMargin inside one edge of the box,
// halfway along it. A leader from (0, 0) to (100, 20) with a 40 x 16 text takes the second branch:
// box (95, 7)-(145, 33), text at (100, 12). Equal axes count as horizontal, and a leader of no
// length takes the last branch, with the text left of the anchor.
void GdcTextD2D::AnnotationPlacement(double x1, double y1, double x2, double y2, double w, double h,
                                     QRectF& box, QPointF& text) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dy > std::fabs(dx)) {
        box = QRectF(QPointF(x2 - w / 2 - kMargin, y2 - h - kMargin),
                     QPointF(x2 + w / 2 + kMargin, y2 + kMargin));
        text = QPointF(x2 - w / 2, y2 - h);
    } else if (dx > 0 && dx >= std::fabs(dy)) {
        box = QRectF(QPointF(x2 - kMargin, y2 - h / 2 - kMargin),
                     QPointF(x2 + w + kMargin, y2 + h / 2 + kMargin));
        text = QPointF(x2, y2 - h / 2);
    } else if (dy < 0 && std::fabs(dy) > std::fabs(dx)) {
        box = QRectF(QPointF(x2 - w / 2 - kMargin, y2 - kMargin),
                     QPointF(x2 + w / 2 + kMargin, y2 + h + kMargin));
        text = QPointF(x2 - w / 2, y2);
    } else {
        box = QRectF(QPointF(x2 - w - kMargin, y2 - h / 2 - kMargin),
                     QPointF(x2 + kMargin, y2 + h / 2 + kMargin));
        text = QPointF(x2 - w, y2 - h / 2);
    }
}

// The leader itself is not drawn here; (x1, y1) serves to find its direction.
void GdcTextD2D::DrawAnnotation(const double x1, const double y1, const double x2, const double y2) {
    if (text_.empty() || !layout_) return;
    QPainter* p = screen_.Painter("GdcTextD2D::DrawAnnotation");
    if (!p) return;
    QRectF box;
    QPointF at;
    AnnotationPlacement(x1, y1, x2, y2, width_, height_, box, at);
    p->setOpacity(opacity_);
    Box(*p, box, true);
    p->setPen(textColour_);
    layout_->draw(p, at);
}

}  // namespace Orlo::Gdc::WinDirect2D
