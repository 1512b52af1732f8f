/*
 * Keeps one off-screen ARGB picture per object, filled column by column, painted scaled or written
 * to a file. Create has to succeed first: SetColumn and DrawBitmap return kInvalidParameter
 * without a picture, and SaveToFile fails too. Interpolation and compositing are process-wide
 * values, so a setting made for one bitmap holds for the others until somebody changes it. Saving
 * looks up the encoder in the EncoderMimeTypes list, and its position there is also the success
 * result.
 */
#include "apps/viewer_common/paint/orlo_bitmap.h"

#include <QImageWriter>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>

#include "apps/viewer_common/paint/gif_writer.h"

namespace Orlo {

namespace {

// The two drawing values all bitmaps draw with; callers set them right before drawing.
std::atomic<int> compositingQuality{0};
std::atomic<int> interpolationMode{0};

constexpr int kNearestNeighbour = 5;

}  // namespace

// Constructing any bitmap, even a temporary one, wipes values set earlier, so SetDrawQuality has
// to come after the last construction and before the drawing.
ORLOCBitmap::ORLOCBitmap() {
    SetDrawQuality(0, 0);
}

void ORLOCBitmap::SetDrawQuality(int compositing, int interpolation) {
    compositingQuality = compositing;
    interpolationMode = interpolation;
}

int ORLOCBitmap::CompositingQuality() {
    return compositingQuality;
}

int ORLOCBitmap::InterpolationMode() {
    return interpolationMode;
}

int ORLOCBitmap::Create(const QPaintDevice* device, int width, int height) {
    // The old picture goes before the size is checked, so a failed call leaves the object empty
    // and not with its former content.
    image_.reset();
    if (width <= 0 || height <= 0) return kInvalidParameter;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return -203;  // out of memory, as the drawing layer reports it
    // QImage leaves new pixels uninitialised; the fill makes columns that are never written show
    // as opaque white.
    image.fill(0xFFFFFFFFu);
    // An inch is 0.0254 m, so 96 dpi becomes 96 / 0.0254 = 3779.5, rounded to 3780 dots per metre.
    if (device) {
        // The picture takes the device's resolution.
        image.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    }
    image_ = std::move(image);
    return 0;
}

int ORLOCBitmap::SetColumn(int x, const uint32_t* colours, int height) {
    if (!image_) return kInvalidParameter;
    const int w = image_->width(), h = image_->height();
    // The right edge and the row count are tested first, so a negative x with too many colours
    // gives kColumnOutside, not kInvalidParameter. A height of 0 may come with null colours; it
    // writes nothing and returns kColumnShort.
    if (x >= w || height > h) return kColumnOutside;
    if (x < 0 || height < 0 || (height > 0 && !colours)) return kInvalidParameter;
    const int result = height < h ? kColumnShort : 0;
    const auto stride = std::size_t(image_->bytesPerLine());
    // bits() detaches the image when its data is shared, so QImage copies taken earlier keep their
    // old pixels. Each ARGB32 pixel is 4 bytes wide.
    uchar* bits = image_->bits() + std::size_t(x) * 4;
    for (int i = 0; i < height; ++i, bits += stride) {
        // For example 0x00FF8040 (red 40, green 80, blue FF) becomes the pixel 0xFF4080FF.
        const uint32_t c = colours[i];
        // A colour word holds red lowest; a pixel holds blue lowest.
        const uint32_t pixel = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        std::memcpy(bits, &pixel, sizeof pixel);
    }
    return result;
}

int ORLOCBitmap::DrawBitmap(int mode, QPainter* painter, bool trim, const QRect& destination,
                            const QRect& source) {
    if (!painter || !image_) return kInvalidParameter;
    const QRect target =
        mode == 1 ? GetFittedRect(image_->width(), image_->height(), destination) : destination;
    QRect from = source;
    // With trim, a picture 100 columns wide is drawn from columns 0 to 98. A source given by the
    // caller is used as it is, whatever trim says.
    if (from.isEmpty()) from = QRect(0, 0, image_->width() - (trim ? 1 : 0), image_->height());
    painter->save();
    // Source mode replaces what lies under the picture instead of blending with it; save and
    // restore keep this and the smoothing hint from leaking into the caller's later drawing.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    // Every mode but 5 smooths, the default 0 included.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, InterpolationMode() != kNearestNeighbour);
    painter->drawImage(target, *image_, from);
    painter->restore();
    return 0;
}

QRect ORLOCBitmap::GetFittedRect(int width, int height, const QRect& frame, bool exact) {
    if (!exact) return GetFittedRect(width, height, frame);
    const double W = frame.width(), H = frame.height();
    if (width <= 0 || height <= 0 || W <= 0 || H <= 0)
        return QRect(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2, 0, 0);
    // A 200 x 100 image in a 300 x 300 frame gets min(1.5, 3) = 1.5, hence 300 x 150 placed 75
    // pixels down. The 1e-9 below keeps a product that rounding left just under a whole number
    // from losing a pixel.
    const double scale = std::min(W / width, H / height);
    // One side meets the frame exactly; the other is at least one pixel.
    const int w = std::max(1, int(std::min(W, std::floor(width * scale + 1e-9))));
    const int h = std::max(1, int(std::min(H, std::floor(height * scale + 1e-9))));
    return QRect(frame.x() + int((W - w) / 2), frame.y() + int((H - h) / 2), w, h);
}

QRect ORLOCBitmap::GetFittedRect(int width, int height, const QRect& frame) {
    const float W = float(frame.width()), H = float(frame.height());
    if (width <= 0 || height <= 0 || W <= 0 || H <= 0)
        return QRect(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2, 0, 0);
    float w = float(width), h = float(height);
    // Only an image smaller in both directions grows. One that already meets the frame on one
    // side, such as 300 x 100 in 300 x 200, passes through the other branch unchanged.
    if (w < W && h < H) {
        // The loop ends one step past the frame and the 0.99 brings it back inside. For 100 x 50
        // in 200 x 200, 70 steps reach about 200.7 x 100.3, then 198.7 x 99.3, giving the
        // rectangle (0, 50, 198, 99).
        while (w <= W && h <= H) {
            w *= 1.01f;
            h *= 1.01f;
        }
        w *= 0.99f;
        h *= 0.99f;
    } else {
        while (w > W || h > H) {
            w *= 0.99f;
            h *= 0.99f;
        }
        if (w < W && h < H) {
            w *= 1.01f;
            h *= 1.01f;
        }
    }
    const int left = int(float(frame.x()) + (W - w) / 2.0f);
    const int top = int(float(frame.y()) + (H - h) / 2.0f);
    return QRect(left, top, int(w), int(h));
}

std::vector<std::string> EncoderMimeTypes() {
    std::vector<std::string> types;
    for (const QByteArray& type : QImageWriter::supportedMimeTypes()) types.push_back(type.toStdString());
    // GIF is written by giflib, which Qt's writers lack.
    if (std::find(types.begin(), types.end(), "image/gif") == types.end()) types.emplace_back("image/gif");
    return types;
}

int GetEncoderClsid(const std::string& mimeType, std::string* format) {
    const std::vector<std::string> types = EncoderMimeTypes();
    if (types.empty()) return ORLOCBitmap::kNoEncoders;
    // The comparison is exact, including case, and `format` stays untouched when nothing matches.
    const auto it = std::find(types.begin(), types.end(), mimeType);
    if (it == types.end()) return ORLOCBitmap::kNoEncoderForType;
    if (format) {
        if (mimeType == "image/gif") {
            *format = "GIF";
        } else {
            const QList<QByteArray> formats =
                QImageWriter::imageFormatsForMimeType(QByteArray::fromStdString(mimeType));
            *format = formats.isEmpty() ? std::string() : formats.front().toUpper().toStdString();
        }
    }
    return int(it - types.begin());
}

int ORLOCBitmap::SaveToFile(const std::string& fileName, const std::string& mimeType) const {
    std::string format;
    const int encoder = GetEncoderClsid(mimeType, &format);
    // The type is checked before the picture, so an unknown type is reported as such even for an
    // empty bitmap.
    if (encoder < 0) return encoder;
    if (!image_ || format.empty()) return kGenericError;
    std::error_code error;
    if (!WriteImage(*image_, fileName, format.c_str(), &error))
        return error == std::errc::invalid_argument ? kGenericError : kWriteError;
    return encoder;
}

}  // namespace Orlo
