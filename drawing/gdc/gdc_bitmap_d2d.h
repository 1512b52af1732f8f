#pragma once
// The screen back end's bitmap: an image decoded once from a file, a resource or pixels in memory, kept as
// premultiplied ARGB, and stamped at its natural size, stretched, turned a quarter, or placed through the
// context's matrix and its own bitmap-to-data matrix.

#include <QImage>
#include <cstdint>
#include <string>

#include "drawing/gdc/gdc_drawable.h"

namespace Orlo::Gdc::WinDirect2D {

class D2DResource;

/// An image on the screen. A failed load keeps the image held before.
class GdcBitmapD2D : public Orlo::Gdc::IGdcBitmap {
public:
    /// Images whose decoded pixels would need more than this are refused (project data names them).
    static constexpr int kAllocationLimitMb = 128;

    explicit GdcBitmapD2D(D2DResource& resource);
    /// Then `LoadResourceBitmap` (name, type).
    GdcBitmapD2D(D2DResource& resource, const char* name, const char* type);
    /// Then `LoadBitmapA` (path, -1, 0, 0).
    GdcBitmapD2D(D2DResource& resource, const std::string& path);
    ~GdcBitmapD2D() override;
    GdcBitmapD2D(const GdcBitmapD2D&) = delete;
    GdcBitmapD2D& operator=(const GdcBitmapD2D&) = delete;

    /// Decodes the file (UTF-8 path). transform: -1 none, 0 none, 1, 2, 3 quarter turns clockwise, 8
    /// horizontal and 16 vertical flip (a rotation and flips may be combined). width and height of 0 keep
    /// the size; one of them 0 keeps the aspect ratio. True when an image was loaded.
    bool LoadBitmapA(const std::string& path, int transform, unsigned width, unsigned height);
    /// False for a missing file or one refused for its size; otherwise true, also when decoding failed.
    bool LoadBitmapA(const std::string file, int transform) override;
    /// An image of the program's resources, ":/orlo_zez2/<type>/<name>"; the library itself holds none.
    void LoadResourceBitmap(const char* name, const char* type) override;
    /// Pixels in memory, premultiplied BGRA: mode 0 rows of 4 x width bytes, bottom row first; any other
    /// mode rows of 8 x width bytes, top row first, whose first 4 x width bytes are the pixels. The caller
    /// vouches for the buffer's size; prefer the overload that is told it.
    bool LoadBitmapFromData(const void* data, uint64_t width, uint64_t height, int mode) override;
    /// The same with the row stride and the buffer size in bytes: refused (false, image kept) when the
    /// stride is below 4 x width or the buffer below stride x height.
    bool LoadBitmapFromData(const void* data, uint64_t width, uint64_t height, int mode, uint64_t stride,
                            uint64_t size);

    /// Replaces the bitmap-to-data matrix by a rotation of `degrees` counter-clockwise about (cx, cy).
    void RotateCCW(const float degrees, const double cx, const double cy) override;

    /// The whole image, or the source fractions of it, into the destination (left, top, right, bottom);
    /// mode 0 turns it a quarter counter-clockwise to fill the destination.
    void DrawBitmap(double* source, double* destination, int mode) override;
    /// Stretched into (x, y)-(x + width, y + height).
    void DrawBitmap(double x, double y, double z, uint64_t width, uint64_t height) override;
    /// At natural size with its top left at (x, y).
    void DrawBitmap(double x, double y, double z) override;
    /// Stretched from the stored first corner to (x, y).
    void DrawBitmap(double x, double y);
    using IGdcBitmap::Draw;
    /// Through the context's matrix and the bitmap-to-data matrix; a negative z places the image between
    /// two corners (the first call records one, the second draws).
    void Draw(const CGdcTransformMatrix& m, double x, double y, double z) override;

    const QImage& Bitmap() const { return image_; }
    /// Whether the last load's final step succeeded.
    bool LastResult() const { return lastResult_; }

private:
    bool Adopt(QImage image);
    void Stamp(const QRectF& target, const QRectF& source);

    D2DResource& screen_;
    QImage image_;
    bool lastResult_ = false;
};

}  // namespace Orlo::Gdc::WinDirect2D
