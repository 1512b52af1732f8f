/*
 * Turns SVG resources into pictures of a single colour. DrawnIcon wraps a resource path in an icon
 * engine that renders for the size and mode asked of it, while DrawnPixmap renders once in a given
 * colour; both go through Render. The engine reports its path as the icon's name, which is how
 * IsDrawnIcon recognises such an icon later.
 */
#include "apps/viewer_common/paint/drawn_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

namespace Orlo {

namespace {

constexpr char kEngineKey[] = "orlo-drawn";

/// The picture square and centred in `size` (a toolbar's 22 x 21 button), all in `colour`.
QImage Render(QSvgRenderer& renderer, const QSize& size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the early return: an
    // unloaded picture gives a transparent image, not noise.
    image.fill(Qt::transparent);
    if (!renderer.isValid() || size.isEmpty()) return image;
    QPainter painter(&image);
    const int side = std::min(size.width(), size.height());
    // A 22 x 21 size gives a side of 21 and a left edge of 0.5.
    const QRectF square((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
    renderer.render(&painter, square);
    // SourceIn keeps the alpha already drawn and replaces its colour, so the fill tints the
    // strokes and leaves the background transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return image;
}

/// Draws one SVG picture at any size, in the palette's text colour.
class CDrawnIconEngine : public QIconEngine {
public:
    explicit CDrawnIconEngine(QString path) : path_(std::move(path)), renderer_(path_) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // At a ratio of 2 a 16 x 16 rectangle is rendered with 32 x 32 pixels, which keeps the
        // strokes sharp.
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // One colour, as the theme's symbolic pictures: the text colour of the button's state.
        const QPalette palette = QGuiApplication::palette();
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QPalette::ColorRole role =
            mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText;
        return QPixmap::fromImage(Render(renderer_, size, palette.color(group, role)));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new CDrawnIconEngine(path_); }
    QString key() const override { return QString::fromLatin1(kEngineKey); }
    QString iconName() override { return path_; }
    bool isNull() override { return !renderer_.isValid(); }

private:
    // Declared before renderer_, whose initialiser reads it.
    QString path_;
    QSvgRenderer renderer_;
};

}  // namespace

QString DrawnIconPath(const char* name) {
    return QStringLiteral(":/orlo/toolbar/") + QString::fromUtf8(name) + QStringLiteral(".svg");
}

QIcon DrawnIcon(const char* name) {
    if (!name || !*name) return {};
    const QString path = DrawnIconPath(name);
    if (!QFile::exists(path)) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new CDrawnIconEngine(path));
}

QPixmap DrawnPixmap(const char* name, int side, const QColor& colour) {
    // A null name becomes an empty one, and without a resource the renderer stays unloaded, so
    // Render returns a transparent image.
    const QString path = DrawnIconPath(name ? name : "");
    QSvgRenderer renderer;
    if (QFile::exists(path)) renderer.load(path);
    return QPixmap::fromImage(Render(renderer, QSize(side, side), colour));
}

bool IsDrawnIcon(const QIcon& icon) {
    if (icon.isNull()) return false;
    const QString name = icon.name();
    return name.startsWith(QStringLiteral(":/orlo/toolbar/")) && QFile::exists(name) &&
           !icon.pixmap(16, 16).isNull();
}

}  // namespace Orlo
