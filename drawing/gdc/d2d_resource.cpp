/*
 * Runs the one QPainter that the screen drawables share. BindDC stores the device and rectangle,
 * BeginDraw opens the painter on them with a clip and a base transform, and EndDraw closes it;
 * Painter hands it out only in between, so callers must expect null. Two measures exist side by
 * side: the stored resolution, which SetResolution can fix, converts point sizes, while the render
 * target's dots per inch are read from the bound device on each call and scale the drawing.
 */
#include "drawing/gdc/d2d_resource.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>

#include "drawing/gdc/gdc_bitmap_d2d.h"
#include "drawing/gdc/gdc_line_d2d.h"
#include "drawing/gdc/gdc_marker_d2d.h"
#include "drawing/gdc/gdc_text_d2d.h"
#include "utils/files/orlo_log.h"

namespace Orlo::Gdc::WinDirect2D {

D2DResource::D2DResource() {
    // The position in this array is the number Stroke looks up, so changing the order changes how
    // existing line styles are drawn.
    const Qt::PenStyle styles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                    Qt::DashDotDotLine};
    for (int i = 0; i < 5; ++i) {
        QPen pen(QBrush(Qt::black), 1.0, styles[i], Qt::SquareCap, Qt::MiterJoin);
        pen.setMiterLimit(10.0);
        strokes_[i] = pen;
    }
}

D2DResource::~D2DResource() {
    if (painter_.isActive()) painter_.end();
}

std::shared_ptr<IGdcLine> D2DResource::CreateLine() {
    return std::make_shared<GdcLineD2D>(*this);
}
std::shared_ptr<IGdcMarker> D2DResource::CreateMarker() {
    return std::make_shared<GdcMarkerD2D>(*this);
}
std::shared_ptr<IGdcBitmap> D2DResource::CreateBitmap(const char* path) {
    // A std::string must not be built from a null pointer, so null is turned away first.
    if (!path) return nullptr;
    return std::make_shared<GdcBitmapD2D>(*this, std::string(path));
}
std::shared_ptr<IGdcBitmap> D2DResource::CreateBitmap() {
    return std::make_shared<GdcBitmapD2D>(*this);
}
std::shared_ptr<IGdcText> D2DResource::CreateText() {
    return std::make_shared<GdcTextD2D>(*this, nullptr, 8.0f);
}

bool D2DResource::SetActiveLayer(std::string) {
    return false;
}

float D2DResource::HardwareInchDeviceSizeX() const {
    return resolutionX_;
}
float D2DResource::HardwareInchDeviceSizeY() const {
    return resolutionY_;
}
float D2DResource::PointSizeToDeviceSizeX(const int& points) const {
    // Dividing by 72.0 keeps the fraction: 8 points at 96 pixels per inch are about 10.67 pixels.
    return static_cast<float>(points / 72.0 * static_cast<double>(resolutionX_));
}
float D2DResource::PointSizeToDeviceSizeY(const int& points) const {
    return static_cast<float>(points / 72.0 * static_cast<double>(resolutionY_));
}

void D2DResource::SetResolution(float x, float y) {
    resolutionX_ = x;
    resolutionY_ = y;
    resolutionFixed_ = true;
}

bool D2DResource::CanPaint(QPaintDevice* device) {
    if (!device || device->width() <= 0 || device->height() <= 0) return false;
    // Qt allows one active painter per device, so a device someone else is painting on is refused
    // here.
    if (device->paintingActive() || !device->paintEngine()) return false;
    if (device->devType() == QInternal::Image) {
        const auto format = static_cast<QImage*>(device)->format();
        // The raster engine refuses palette images.
        if (format == QImage::Format_Invalid || format == QImage::Format_Indexed8) return false;
    }
    return true;
}

void D2DResource::Log(const std::string& text) const {
    Orlo::DebugOutput("Orlo::Gdc::WinDirect2D::D2DResource::" + text + '\n');
}

void D2DResource::BindDC(QPaintDevice* device, QRect rect) {
    // The painter's clip and transform come from the old rectangle; replacing it in mid-paint
    // would make Clear fill a different area.
    if (painter_.isActive()) {
        Log("BindDC: ignored while drawing");
        return;
    }
    device_ = device;
    rect_ = rect;
    // Unbinding with null keeps the last known resolution.
    if (device_ && !resolutionFixed_) {
        resolutionX_ = static_cast<float>(device_->logicalDpiX());
        resolutionY_ = static_cast<float>(device_->logicalDpiY());
    }
}

void D2DResource::BeginDraw() {
    // Reset even if the start fails below, so each paint can log its first idle drawing attempt.
    idleLogged_ = false;
    if (painter_.isActive()) {
        Log("BeginDraw: already drawing");
        return;
    }
    if (!device_) {
        Log("BeginDraw: no device bound");
        return;
    }
    if (!CanPaint(device_)) {
        Log("BeginDraw: the bound device cannot be painted");
        return;
    }
    if (!painter_.begin(device_)) {
        Log("BeginDraw: painting could not start");
        return;
    }
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::TextAntialiasing);
    // Set while the transform is still the identity, because the rectangle is in device pixels;
    // after setTransform it would be scaled and shifted.
    painter_.setClipRect(rect_);
    // The left factor applies first: scale, then shift. At 144 dots per inch with the rectangle's
    // left edge at 30, x = 96 lands on 96 x 1.5 + 30 = 174.
    base_ = QTransform::fromScale(RenderTargetDpiX() / 96.0, RenderTargetDpiY() / 96.0) *
            QTransform::fromTranslate(rect_.left(), rect_.top());
    painter_.setTransform(base_);
}

void D2DResource::EndDraw() {
    if (painter_.isActive()) painter_.end();
}

void D2DResource::Clear(const float& red, const float& green, const float& blue, const float& alpha) {
    QPainter* p = Painter("Clear");
    if (!p) return;
    p->save();
    // The rectangle is in device pixels, so the base transform must be off for the fill. Source
    // mode writes the alpha instead of blending it, and restore brings back the transform, opacity
    // and mode for the drawables.
    p->resetTransform();
    p->setOpacity(1.0);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(rect_, QColor::fromRgbF(red, green, blue, alpha));
    p->restore();
}

QPainter* D2DResource::Painter(const char* who) {
    if (painter_.isActive()) return &painter_;
    if (!idleLogged_) {
        idleLogged_ = true;
        Log(std::string(who) + ": not drawing (outside BindDC, BeginDraw ... EndDraw), nothing painted");
    }
    return nullptr;
}

const QPen& D2DResource::Stroke(EStrokeStyle style) const {
    return strokes_[style >= 0 && style < 5 ? style : 0];
}

float D2DResource::RenderTargetDpiX() const {
    return device_ ? static_cast<float>(device_->logicalDpiX()) : 96.0f;
}
float D2DResource::RenderTargetDpiY() const {
    return device_ ? static_cast<float>(device_->logicalDpiY()) : 96.0f;
}
float D2DResource::TargetWidth() const {
    // A rectangle 300 pixels wide at 144 dots per inch is 200 units wide.
    return device_ ? static_cast<float>(rect_.width() * 96.0 / RenderTargetDpiX()) : 0.0f;
}
float D2DResource::TargetHeight() const {
    return device_ ? static_cast<float>(rect_.height() * 96.0 / RenderTargetDpiY()) : 0.0f;
}

}  // namespace Orlo::Gdc::WinDirect2D
