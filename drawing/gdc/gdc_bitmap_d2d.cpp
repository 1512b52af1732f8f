/*
 * Turns image files, program resources and raw pixel buffers into one premultiplied ARGB image and
 * paints it with the screen resource's painter. Files and resources pass through Decode, raw
 * buffers are copied row by row, and a successful load ends in Adopt, which replaces the held
 * image. Draw joins the context's matrix with the one RotateCCW sets, puts the result on the
 * painter and lets a DrawBitmap overload stamp the image. Placement between two corners needs two
 * Draw calls with negative z, the first corner being kept between them.
 */
#include "drawing/gdc/gdc_bitmap_d2d.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "drawing/gdc/d2d_resource.h"
#include "utils/files/orlo_log.h"

namespace Orlo::Gdc::WinDirect2D {

namespace {

constexpr uint64_t kLimitBytes = uint64_t(GdcBitmapD2D::kAllocationLimitMb) * 1024 * 1024;

// The bound on each side lets callers narrow to int and keeps the product within 64 bits. At 4
// bytes a pixel 33554432 pixels are allowed, so 8192 x 4096 just passes.
bool Fits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff &&
           width * height <= kLimitBytes / 4;
}

void Log(const std::string& text) {
    Orlo::DebugOutput("Orlo::Gdc::WinDirect2D::GdcBitmapD2D::" + text + '\n');
}

enum class EDecode { Loaded, Failed, TooLarge };

// Decodes through the reader: the header's size is checked against the limit before any pixel is
// allocated, and the reader keeps its own allocation limit for what the header does not tell.
EDecode Decode(QImageReader& reader, int transform, unsigned width, unsigned height, QImage& out) {
    // This setting is static in Qt, so it applies to every image reader in the process.
    reader.setAllocationLimit(GdcBitmapD2D::kAllocationLimitMb);
    reader.setAutoTransform(false);
    // One unsupported bit discards the whole value: 9 is a quarter turn with a horizontal flip,
    // while 4 or -1 leaves the image as decoded.
    const bool known = transform >= 0 && (transform & ~(3 | 8 | 16)) == 0;
    const int turns = known ? (transform & 3) : 0;
    const QSize original = reader.size();
    if (original.isValid() && !Fits(uint64_t(original.width()), uint64_t(original.height())))
        return EDecode::TooLarge;
    // Without a size from the header the aspect ratio is unknown, so the requested width and
    // height are then ignored.
    if ((width || height) && original.isValid()) {
        // The size asked for is that of the turned image.
        const bool quarter = turns % 2 == 1;
        // The reader scales before the turn, so the sides are exchanged here and back again below.
        // For 400 x 200 with transform 1 and width 100, w is 200, h is 400 and th becomes 200; the
        // reader scales to 200 x 100, which turns into 100 x 200.
        const double w = quarter ? original.height() : original.width();
        const double h = quarter ? original.width() : original.height();
        double tw = width, th = height;
        if (!width) tw = static_cast<unsigned>(static_cast<float>(height) / h * w);
        if (!height) th = static_cast<unsigned>(static_cast<float>(width) / w * h);
        // A derived side can truncate to 0, as when 1000 x 1 is scaled to width 100; that counts
        // as a failure, not as too large.
        if (!Fits(uint64_t(tw), uint64_t(th))) return tw > 0 && th > 0 ? EDecode::TooLarge : EDecode::Failed;
        reader.setScaledSize(quarter ? QSize(int(th), int(tw)) : QSize(int(tw), int(th)));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return EDecode::Failed;
    // The turn comes before the flips, and with a quarter turn the opposite order would give a
    // different picture.
    if (turns) image = image.transformed(QTransform().rotate(90.0 * turns));
    if (known && (transform & (8 | 16))) image = image.mirrored((transform & 8) != 0, (transform & 16) != 0);
    out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out.isNull() ? EDecode::Failed : EDecode::Loaded;
}

}  // namespace

GdcBitmapD2D::GdcBitmapD2D(D2DResource& resource) : IGdcBitmap(resource), screen_(resource) {}

GdcBitmapD2D::GdcBitmapD2D(D2DResource& resource, const char* name, const char* type)
    : GdcBitmapD2D(resource) {
    LoadResourceBitmap(name, type);
}

GdcBitmapD2D::GdcBitmapD2D(D2DResource& resource, const std::string& path) : GdcBitmapD2D(resource) {
    LoadBitmapA(path, -1, 0, 0);
}

GdcBitmapD2D::~GdcBitmapD2D() = default;

bool GdcBitmapD2D::Adopt(QImage image) {
    lastResult_ = !image.isNull();
    if (lastResult_) image_ = std::move(image);
    return lastResult_;
}

bool GdcBitmapD2D::LoadBitmapA(const std::string& path, int transform, unsigned width, unsigned height) {
    QImageReader reader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    QImage image;
    const EDecode result = Decode(reader, transform, width, height, image);
    if (result == EDecode::TooLarge) Log("LoadBitmapA: refused, the image is too large: " + path);
    if (result != EDecode::Loaded) {
        lastResult_ = false;
        return false;
    }
    return Adopt(std::move(image));
}

// A missing file returns before lastResult_ is touched, so LastResult still speaks of the load
// before. After true, LastResult tells whether the file was decoded.
bool GdcBitmapD2D::LoadBitmapA(const std::string file, int transform) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return false;
    QImageReader reader(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
    QImage image;
    const EDecode result = Decode(reader, transform, 0, 0, image);
    if (result == EDecode::TooLarge) {
        // An image too large to hold is refused like a missing one.
        Log("LoadBitmapA: refused, the image is too large: " + file);
        lastResult_ = false;
        return false;
    }
    if (result == EDecode::Loaded)
        Adopt(std::move(image));
    else
        lastResult_ = false;
    return true;
}

void GdcBitmapD2D::LoadResourceBitmap(const char* name, const char* type) {
    if (!name || !type) return;
    const QString path =
        QStringLiteral(":/orlo_zez2/") + QString::fromUtf8(type) + QLatin1Char('/') + QString::fromUtf8(name);
    if (!QFile::exists(path)) return;
    QImageReader reader(path);
    QImage image;
    if (Decode(reader, -1, 0, 0, image) == EDecode::Loaded)
        Adopt(std::move(image));
    else
        lastResult_ = false;
}

// For width 10, height 3 and mode 1 the stride is 80 and the size 80 * 2 + 40 = 200. Height 0 is
// handled apart because height - 1 would wrap.
bool GdcBitmapD2D::LoadBitmapFromData(const void* data, uint64_t width, uint64_t height, int mode) {
    const uint64_t stride = (mode == 0 ? 4 : 8) * width;
    // The caller's layout: the last row needs only its pixels.
    const uint64_t size = height ? stride * (height - 1) + 4 * width : 0;
    return LoadBitmapFromData(data, width, height, mode, stride, size);
}

bool GdcBitmapD2D::LoadBitmapFromData(const void* data, uint64_t width, uint64_t height, int mode,
                                      uint64_t stride, uint64_t size) {
    // Cleared first, so that each refusal below reports failure while the held image stays.
    lastResult_ = false;
    if (!data || !Fits(width, height)) return false;
    if (stride < 4 * width || stride > (uint64_t(1) << 40)) return false;
    // The last row needs only its pixels, not its padding.
    if (size < stride * (height - 1) + 4 * width) return false;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (uint64_t row = 0; row < height; ++row) {
        // Mode 0 holds the bottom row first. The image's pixels are 32-bit ARGB words, which lie in memory
        // as blue, green, red, alpha on this little-endian machine: the layout of the data.
        const uint64_t from = mode == 0 ? height - 1 - row : row;
        // Only the pixels of a row are copied and the rest of its stride is skipped. In mode 0
        // with height 3, row 0 comes from source row 2.
        std::memcpy(image.scanLine(static_cast<int>(row)), bytes + from * stride, 4 * width);
    }
    return Adopt(std::move(image));
}

void GdcBitmapD2D::RotateCCW(const float degrees, const double cx, const double cy) {
    // A rotation by -degrees in single precision (positive angles turn clockwise on the screen), written
    // for column vectors.
    const float radians = -degrees * 3.14159265358979323846f / 180.0f;
    const float s = std::sin(radians), c = std::cos(radians);
    const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
    CGdcTransformMatrix m;
    m(0, 0) = c;
    m(0, 1) = -s;
    // The third column keeps (cx, cy) fixed. For 90 degrees about (10, 10), s is -1 and c is 0,
    // the column is (0, 20), and (20, 10) moves to (10, 0), which is up on the screen.
    m(0, 2) = fx - c * fx + s * fy;
    m(1, 0) = s;
    m(1, 1) = c;
    m(1, 2) = fy - s * fx - c * fy;
    bitmapToData_ = m;
}

void GdcBitmapD2D::Stamp(const QRectF& target, const QRectF& source) {
    QPainter* p = screen_.Painter("GdcBitmapD2D::DrawBitmap");
    if (!p) return;
    p->setOpacity(opacity_);
    p->drawImage(target, image_, source);
}

void GdcBitmapD2D::DrawBitmap(double* source, double* destination, int mode) {
    if (!destination || image_.isNull()) return;
    QPainter* p = screen_.Painter("GdcBitmapD2D::DrawBitmap");
    if (!p) return;
    const double w = image_.width(), h = image_.height();
    const QRectF src = source ? QRectF(QPointF(float(source[0] * w), float(source[1] * h)),
                                       QPointF(float(source[2] * w), float(source[3] * h)))
                              : QRectF(0, 0, w, h);
    const QRectF dst{QPointF(float(destination[0]), float(destination[1])),
                     QPointF(float(destination[2]), float(destination[3]))};
    const QTransform base = screen_.BaseTransform();
    // Qt applies the left factor first: turn about the centre, stretch, then base. A 40 x 20
    // destination turns into 20 x 40, and the factors 2 and 0.5 bring it back to 40 x 20. A zero
    // side would divide by zero.
    if (mode == 0 && dst.height() != 0 && dst.width() != 0) {
        const QPointF c = dst.center();
        const QTransform toC = QTransform::fromTranslate(-c.x(), -c.y()),
                         back = QTransform::fromTranslate(c.x(), c.y());
        const QTransform turn = toC * QTransform().rotate(-90) * back;
        const QTransform scale =
            toC * QTransform::fromScale(dst.width() / dst.height(), dst.height() / dst.width()) * back;
        p->setTransform(turn * scale * base);
    }
    p->setOpacity(opacity_);
    p->drawImage(dst, image_, src);
    if (mode == 0) p->setTransform(base);
}

void GdcBitmapD2D::DrawBitmap(double x, double y, double, uint64_t width, uint64_t height) {
    if (image_.isNull()) return;
    Stamp(QRectF(float(x), float(y), float(width), float(height)), image_.rect());
}

void GdcBitmapD2D::DrawBitmap(double x, double y, double) {
    if (image_.isNull()) return;
    Stamp(QRectF(float(x), float(y), image_.width(), image_.height()), image_.rect());
}

void GdcBitmapD2D::DrawBitmap(double x, double y) {
    if (image_.isNull()) return;
    Stamp(QRectF(QPointF(float(previous_.x), float(previous_.y)), QPointF(float(x), float(y))),
          image_.rect());
}

void GdcBitmapD2D::Draw(const CGdcTransformMatrix& m, double x, double y, double z) {
    CGdcTransformMatrix a = m;
    if (flipRows_) {
        a(0, 1) = -a(0, 1);
        a(1, 1) = -a(1, 1);
    }
    const CGdcTransformMatrix c = Multiply(a, bitmapToData_);
    // The first corner is stored untransformed and nothing is drawn, so the matrix of the second
    // call places both corners.
    if (z < 0 && !hasPrevious_) {
        previous_ = DPoint(x, y, z);
        hasPrevious_ = true;
        return;
    }
    const double fx = previous_.x, fy = previous_.y;
    const double corners[4][2] = {{x, y}, {fx, fy}, {fx, y}, {x, fy}};
    // The matrix may rotate, so two opposite corners alone would not bound the placed image.
    for (const auto& k : corners) MinMax(DPoint(c.X(k[0], k[1]), c.Y(k[0], k[1]), 0));
    QPainter* p = screen_.Painter("GdcBitmapD2D::Draw");
    if (!p) {
        // The pair is used up even without a painter; otherwise the next first corner would be
        // taken for a second one.
        if (z < 0) hasPrevious_ = false;
        return;
    }
    const QTransform base = screen_.BaseTransform();
    // QTransform works on row vectors, so the column-vector matrix is passed transposed, with its
    // third column as the translation.
    p->setTransform(QTransform(c(0, 0), c(1, 0), c(0, 1), c(1, 1), c(0, 2), c(1, 2)) * base);
    if (z < 0) {
        hasPrevious_ = false;
        DrawBitmap(x, y);
    } else {
        DrawBitmap(x, y, z);
    }
    p->setTransform(base);
}

}  // namespace Orlo::Gdc::WinDirect2D
