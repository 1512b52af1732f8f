/*
 * Shows a ready-made picture in a line window and turns the cursor's place into a read-out. The
 * ranges given to SetRanges serve twice: they set the frame's scroll bars, and mouseMoveEvent
 * interpolates between their ends.
 */
#include "apps/line_viewer/frame/line_view_stub.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "apps/line_viewer/frame/child_frame.h"

namespace Trevan {

namespace {

const char* UnitText(Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    if (unit == Orlo::UNIT_TYPE::METER) return "m";
    if (unit == Orlo::UNIT_TYPE::FOOT) return "ft";
    if (unit == Orlo::UNIT_TYPE::NANOSECOND) return "ns";
    return "";
}

}  // namespace

// The frame has to outlive the view, which keeps a reference to it. Mouse tracking brings move
// events without a pressed button, and the opaque attribute stops Qt from erasing first, so
// paintEvent has to cover the whole viewport.
CLineViewStub::CLineViewStub(CChildFrame& frame, std::string viewParamFile, QImage image)
    : frame_(frame), viewParamFile_(std::move(viewParamFile)), image_(std::move(image)) {
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    frame_.SetView(this);
}

void CLineViewStub::SetImage(QImage image) {
    image_ = std::move(image);
    viewport()->update();
}

void CLineViewStub::SetRanges(const Orlo::S2DMeasure& displayed, const Orlo::S2DMeasure& total,
                              const Orlo::SRectMeasure& displayedRect, const Orlo::SRectMeasure& totalRect) {
    displayed_ = displayed;
    displayedRect_ = displayedRect;
    frame_.ModifyHorizontalScrollBar(displayed, total);
    frame_.ModifyVerticalScrollBar(displayedRect, totalRect);
}

// SaveViewState(false) keeps the window's place without writing the view's settings.
void CLineViewStub::OnFrameMoved() {
    clientRect_ = viewport()->rect();
    frame_.SaveViewState(false);
    viewport()->update();
}

void CLineViewStub::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    // Only what the picture leaves uncovered is filled: the picture itself is opaque.
    const QRegion uncovered = QRegion(viewport()->rect()).subtracted(QRegion(image_.rect()));
    for (const QRect& rect : uncovered) painter.fillRect(rect, palette().base());
    painter.drawImage(0, 0, image_);
}

void CLineViewStub::mouseMoveEvent(QMouseEvent* event) {
    const QRect area = viewport()->rect();
    // An area without width or height would make the divisions below fail.
    if (area.width() <= 0 || area.height() <= 0) return;
    const double fx = event->position().x() / area.width();
    const double fy = event->position().y() / area.height();
    // The range runs from x to y: with 0 to 50 m across 800 pixels, the cursor at 200 gives 0 + 50
    // * 0.25, shown as "12.50 m".
    const double x = displayed_.x + (displayed_.y - displayed_.x) * fx;
    const double y = displayedRect_.top + (displayedRect_.bottom - displayedRect_.top) * fy;
    frame_.Host().SetStatusText(QString::asprintf("%.2f %s, %.2f %s", x, UnitText(displayed_.units), y,
                                                  UnitText(displayedRect_.units))
                                    .toStdString());
}

QImage StubLineImage(const QSize& size, const QString& caption) {
    // Opaque, so that painting it is a copy, not a blend.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int h = std::max(1, size.height());
    for (int y = 0; y < h; ++y) {
        // Bands of grey that darken with depth, as reflections from layers would.
        const int band = (y * 12 / h) % 2;
        // With a height of 120, row 0 gets 230, row 10 lies in a dark band and gets 230 - 10 - 40
        // = 180, and the last row gets 71, so the values stay within a colour's 0 to 255.
        const int grey = 230 - y * 120 / h - band * 40;
        painter.setPen(QColor(grey, grey, grey));
        painter.drawLine(0, y, size.width(), y);
    }
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(8, 8), size - QSize(16, 16)), Qt::AlignLeft | Qt::AlignTop, caption);
    painter.end();
    return image;
}

}  // namespace Trevan
