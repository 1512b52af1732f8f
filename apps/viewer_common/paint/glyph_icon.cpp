/*
 * Paints a short UTF-8 text in white on a rounded tile, once at 22 x 21 pixels and once at 44 x
 * 42, so that the icon has a picture for doubled screens too.
 */
#include "apps/viewer_common/paint/glyph_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <cstring>

namespace Orlo {

// `glyph` must not be null, since its length is measured.
QIcon GlyphIcon(const char* glyph, const QColor& edge, const QColor& fill) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(22 * scale, 21 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(edge);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(1, 1, 20 * scale, 19 * scale), 3 * scale, 3 * scale);
        QFont font = painter.font();
        font.setBold(true);
        // Three characters take a smaller size to stay on the tile.
        font.setPixelSize((std::strlen(glyph) > 2 ? 7 : 10) * scale);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8(glyph));
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace Orlo
