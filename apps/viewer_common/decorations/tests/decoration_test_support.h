#pragma once
// What the decoration tests share: a white image to lay out and draw on, the suite's fixed test font and
// a look for drawn pixels.

#include <QColor>
#include <QImage>
#include <QPainter>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "apps/viewer_common/paint/log_font.h"
#include "apps/viewer_common/paint/prg_font.h"

namespace Orlo::Testing {

/// A white 96-dpi picture: one logical unit is one pixel.
inline QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

/// DejaVu Sans of 11 pixels, one of the fonts the machine set-up installs.
inline CPrgFont TestFont() {
    SLogFont description = DefaultLogFont();
    description.faceName = "DejaVu Sans";
    CPrgFont font;
    font.CreateFromLogFont(description);
    return font;
}

/// Pixels in the rectangle that are not white.
inline int InkIn(const QImage& image, const SFrameRect& r) {
    int count = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ++count;
    return count;
}

}  // namespace Orlo::Testing
