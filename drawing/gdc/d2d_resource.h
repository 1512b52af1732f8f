#pragma once
// The screen back end's resource: the painter that every screen drawing shares, bound to a paint device
// and a rectangle for each paint, the five stroke pens, the device resolution, and the factory of the
// screen context and drawables.

#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTransform>
#include <memory>
#include <string>

#include "drawing/gdc/gdc.h"
#include "drawing/gdc/gdc_direct2d.h"

class QPaintDevice;

namespace Orlo::Gdc::WinDirect2D {

/// One per program: made once and kept for the life of the program. Each paint runs `BindDC`,
/// `BeginDraw`, `Clear`, drawing through a context and its drawables, `EndDraw`. Coordinates handed to
/// the drawables are device-independent pixels (1/96 inch) from the top left of the bound rectangle.
class D2DResource : public Orlo::Gdc::GdcResource<GdcDirect2D, D2DResource> {
public:
    D2DResource();
    ~D2DResource() override;
    D2DResource(const D2DResource&) = delete;
    D2DResource& operator=(const D2DResource&) = delete;

    std::shared_ptr<IGdcLine> CreateLine() override;
    std::shared_ptr<IGdcMarker> CreateMarker() override;
    /// Null gives an empty pointer; otherwise a bitmap loaded from the file, also when loading fails.
    std::shared_ptr<IGdcBitmap> CreateBitmap(const char* path) override;
    std::shared_ptr<IGdcBitmap> CreateBitmap() override;
    /// No text, 8 points.
    std::shared_ptr<IGdcText> CreateText() override;
    /// The screen has no layers: always false.
    bool SetActiveLayer(std::string layer) override;

    /// Device pixels per inch (1.0 until a device was bound or a resolution set).
    virtual float HardwareInchDeviceSizeX() const;
    virtual float HardwareInchDeviceSizeY() const;
    /// points / 72 x the resolution.
    virtual float PointSizeToDeviceSizeX(const int& points) const;
    virtual float PointSizeToDeviceSizeY(const int& points) const;
    /// Fixes the resolution; binding a device no longer changes it.
    void SetResolution(float x, float y);

    /// Binds the device over the rectangle (device pixels) for the next paints; null unbinds. Ignored
    /// while drawing. The device must outlive the binding.
    void BindDC(QPaintDevice* device, QRect rect);
    /// Starts painting on the bound device; without a device that can be painted nothing starts.
    void BeginDraw();
    void EndDraw();
    /// Fills the bound rectangle with the colour (components 0..1), alpha replacing what was there.
    void Clear(const float& red, const float& green, const float& blue, const float& alpha);

    /// The painter while drawing, with `BaseTransform` set; null outside BeginDraw ... EndDraw. The first
    /// drawing attempt without one in each paint goes to the log, naming `who`.
    QPainter* Painter(const char* who);
    bool IsDrawing() const { return painter_.isActive(); }
    /// Bound rectangle's origin and the device-independent pixel scale: the painter's transform that
    /// drawables return to after setting their own.
    const QTransform& BaseTransform() const { return base_; }
    /// The pen of a stroke style (square caps, miter joins, limit 10), black, width 1; other values give
    /// the solid pen.
    const QPen& Stroke(EStrokeStyle style) const;
    /// Dots per inch of the bound device (what device-independent pixels are measured against); 96 when
    /// none is bound.
    float RenderTargetDpiX() const;
    float RenderTargetDpiY() const;
    /// Width and height of the bound rectangle in device-independent pixels; 0 when none is bound.
    float TargetWidth() const;
    float TargetHeight() const;

private:
    static bool CanPaint(QPaintDevice* device);
    void Log(const std::string& text) const;

    QPainter painter_;
    QPaintDevice* device_ = nullptr;
    QRect rect_;
    QTransform base_;
    QPen strokes_[5];
    float resolutionX_ = 1.0f;
    float resolutionY_ = 1.0f;
    bool resolutionFixed_ = false;
    bool idleLogged_ = false;
};

}  // namespace Orlo::Gdc::WinDirect2D
