#pragma once
// The off-screen picture into which a view renders a cross-section (one pixel column per trace), a
// legend or a colour bar: a 32-bit ARGB image that is drawn scaled onto a widget, a printer or the
// clipboard, or saved as an image file.

#include <QImage>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace Orlo {

/// An ARGB32 picture, white and opaque when created.
class ORLOCBitmap {
public:
    /// Result codes besides 0 (done) and -200 - status of a failed drawing or file step.
    enum : int {
        kColumnOutside = -225,  ///< SetColumn: the column lies at or past the right edge, or too many colours
        kColumnShort = -226,    ///< SetColumn: fewer colours than rows; those given were written
        kNoEncoders = -240,
        kNoEncoderForType = -241,
        kInvalidParameter = -202,
        kGenericError = -201,
        kWriteError = -207,
    };

    /// No picture; resets the drawing values shared by all bitmaps to 0.
    ORLOCBitmap();

    /// (Re)creates the picture: width x height, opaque white, at the resolution of the device it is made
    /// for (a window, a printer, an image) when one is given. 0, or -202 for a size that is not positive.
    int Create(const QPaintDevice* device, int width, int height);
    /// Writes column x from `colours` (red in the lowest byte, then green, then blue; the top byte is
    /// ignored and every pixel is opaque). -225 for x at or past the width or more colours than rows
    /// (nothing written); -226 for fewer colours than rows (those given written); -202 for a negative x.
    int SetColumn(int x, const uint32_t* colours, int height);
    /// The same with the row count before the colours, as the slice views call it.
    int SetPixelColumn(int x, int rows, const uint32_t* colours) { return SetColumn(x, colours, rows); }
    /// The picture, null before `Create`.
    QImage* GetBitmap() { return image_ ? &*image_ : nullptr; }
    const QImage* GetBitmap() const { return image_ ? &*image_ : nullptr; }

    /// The two drawing values every bitmap draws with: compositing quality (2 high quality) and
    /// interpolation mode (5 nearest neighbour, 7 high-quality bicubic; 0 default).
    static void SetDrawQuality(int compositingQuality, int interpolationMode);
    static int CompositingQuality();
    static int InterpolationMode();

    /// Draws the picture with `painter` into `destination` (mode 1: the fitted rectangle inside it,
    /// otherwise stretched to it) from `source` (empty: the whole picture, one column less with `trim`).
    /// 0; -202 without a painter or a picture.
    int DrawBitmap(int mode, QPainter* painter, bool trim, const QRect& destination, const QRect& source);
    /// The rectangle in which an image of w x h keeps its shape inside `frame`, by steps of one per cent;
    /// an empty rectangle at the frame's centre when a size is not positive.
    static QRect GetFittedRect(int width, int height, const QRect& frame);
    /// With `exact`, the largest such rectangle, scaled by min(W / w, H / h), so that a picture much
    /// smaller or larger than its frame still fills it along one side.
    static QRect GetFittedRect(int width, int height, const QRect& frame, bool exact);

    /// Saves the picture as `fileName` with the encoder of `mimeType` ("image/png", "image/gif", ...),
    /// replacing the file atomically: the encoder's position in `EncoderMimeTypes` on success; -240, -241,
    /// -201 (nothing to encode), or -207 (the file could not be written; the old one stays).
    int SaveToFile(const std::string& fileName, const std::string& mimeType) const;

private:
    std::optional<QImage> image_;
};

/// The MIME types of the image encoders, in the order their positions count.
std::vector<std::string> EncoderMimeTypes();
/// The position of the encoder of exactly `mimeType`, its format name in `format` where given; -240 when
/// there are no encoders, -241 when none has that type.
int GetEncoderClsid(const std::string& mimeType, std::string* format = nullptr);

}  // namespace Orlo
