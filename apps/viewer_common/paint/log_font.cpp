/*
 * Converts between SLogFont descriptions and QFont and supplies a fixed default description.
 * Family, size, weight, italic, underline and strike-out are carried both ways; the remaining
 * fields have no effect on the QFont and are not filled in from one.
 */
#include "apps/viewer_common/paint/log_font.h"

#include <QFont>
#include <algorithm>
#include <cmath>

namespace Orlo {

SLogFont DefaultLogFont() {
    SLogFont f;
    f.height = -11;
    f.weight = 400;
    f.outPrecision = 3;
    f.clipPrecision = 2;
    f.quality = 1;
    f.pitchAndFamily = 34;
    f.faceName = "Arial";
    return f;
}

std::string CutFaceName(std::string face) {
    if (face.size() <= SLogFont::kFaceNameChars) return face;
    std::size_t n = SLogFont::kFaceNameChars;
    while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0u) == 0x80u) --n;
    face.resize(n);
    return face;
}

QFont FontFromLogFont(const SLogFont& d) {
    QFont font;
    font.setFamily(QString::fromStdString(d.faceName));
    // The sign of the height is dropped, and 0 keeps Qt's default size.
    if (d.height != 0) font.setPixelSize(std::max(1, std::abs(d.height)));
    if (d.weight > 0) font.setWeight(QFont::Weight(std::clamp(d.weight, 1, 1000)));
    font.setItalic(d.italic != 0);
    font.setUnderline(d.underline != 0);
    font.setStrikeOut(d.strikeOut != 0);
    return font;
}

SLogFont LogFontFromFont(const QFont& font) {
    SLogFont d;
    // A font sized in points has no pixel size, so it is converted at 96 dpi: 8 pt is 10.67
    // pixels, stored as -11.
    if (font.pixelSize() > 0)
        d.height = -font.pixelSize();
    else
        d.height = -int32_t(std::lround(font.pointSizeF() * 96.0 / 72.0));
    d.weight = int32_t(font.weight());
    d.italic = font.italic() ? 1 : 0;
    d.underline = font.underline() ? 1 : 0;
    d.strikeOut = font.strikeOut() ? 1 : 0;
    d.faceName = CutFaceName(font.family().toStdString());
    return d;
}

}  // namespace Orlo
