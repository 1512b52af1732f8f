#pragma once
// The screen back end's marker: its symbol is rendered once into a small image whenever shape, colours
// or size change, and that image is stamped at every point.

#include <QImage>

#include "drawing/gdc/gdc_drawable.h"

namespace Orlo::Gdc::WinDirect2D {

class D2DResource;

/// A symbol stamped at each point; sizes in points.
class GdcMarkerD2D : public Orlo::Gdc::IGdcMarker {
public:
    explicit GdcMarkerD2D(D2DResource& resource);
    ~GdcMarkerD2D() override;
    GdcMarkerD2D(const GdcMarkerD2D&) = delete;
    GdcMarkerD2D& operator=(const GdcMarkerD2D&) = delete;

    /// Stamps without rendering again.
    void Opacity(const float opacity) override;
    using IGdcMarker::Opacity;
    void DrawMarker(const Orlo::IPosition& p) override;
    /// Stamps the symbol into (x - hx, y - hy)-(x + hx, y + hy), device coordinates.
    void DrawMarker(const double& x, const double& y, const double& z) override;
    /// A colour, shape or size equal to the current one renders nothing.
    void FillColor(const float red, const float green, const float blue) override;
    using IGdcMarker::FillColor;
    void BorderColor(const float red, const float green, const float blue) override;
    using IGdcMarker::BorderColor;
    void MarkerStyle(Orlo::DB::EMarkerShape shape) override;
    using IGdcMarker::MarkerStyle;
    void Size(int x, int y) override;
    using IGdcMarker::SizeX;
    using IGdcMarker::SizeY;
    void SizeX(int points) override;
    void SizeY(int points) override;

    /// Sets the half size in 96-dpi pixels; renders when it changed.
    void XHalfSz(unsigned half);
    void YHalfSz(unsigned half);
    /// Half the symbol cell in pixels, rounded down.
    unsigned XHalfSz() const;
    unsigned YHalfSz() const;
    float HalfWidth() const { return hx_; }
    float HalfHeight() const { return hy_; }
    /// The rendered symbol, (2 hx + 1) x (2 hy + 1) pixels, premultiplied ARGB.
    const QImage& Symbol() const { return symbol_; }
    /// How often the symbol was rendered.
    int RenderCount() const { return renders_; }

private:
    void SetHalf(unsigned half, bool horizontal);
    void Render();

    D2DResource& screen_;
    QImage symbol_;
    // The symbol resampled once to the stamp's whole-pixel size, so that stamping is a plain blit.
    QImage stamp_;
    float hx_ = 0;
    float hy_ = 0;
    unsigned halfX_ = 0;
    unsigned halfY_ = 0;
    int renders_ = 0;
};

}  // namespace Orlo::Gdc::WinDirect2D
