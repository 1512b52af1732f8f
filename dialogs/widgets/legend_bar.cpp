/*
 * Draws legend entries as wrapped, centred text in a white framed strip cut from the bottom of the
 * shared rectangle. Draw first lets the base class draw, then breaks the entries into measured
 * lines, moves the shared rectangle's bottom up by the height they need, and paints them.
 * SetParams must have supplied entries beforehand, or no strip is taken.
 */
#include "dialogs/widgets/legend_bar.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace Orlo {

namespace {

const QColor kValueGrey(128, 128, 128);

// One drawn piece of a legend line: a name part in black and a value in grey.
struct SPiece {
    QString name;
    QString value;
};

struct SLine {
    std::vector<SPiece> pieces;
    int width = 0;
};

}  // namespace

CLegendBar::CLegendBar(std::unique_ptr<CGraphicArea> wrapped)
    : CTrevanDecorator(std::move(wrapped)), font_(QFontDatabase::systemFont(QFontDatabase::GeneralFont)) {}

// The cast is unchecked, so the pointer must really lead to Entries; null leaves the bar undrawn.
void CLegendBar::SetParams(const void* entries) {
    entries_ = static_cast<const Entries*>(entries);
}

void CLegendBar::Draw(QPainter* painter) {
    CTrevanDecorator::Draw(painter);
    SAreaRect* shared = GetAvailableRect();
    if (!painter || !shared || !entries_ || entries_->empty()) return;
    painter->save();
    painter->setFont(font_);
    const QFontMetrics metrics(font_, painter->device());
    strip_ = *shared;  // its bottom stays where the shared rectangle's was
    const int usable = shared->right - shared->left - 1;
    const int textHeight = metrics.height();
    // The extra pixel is the gap that painting leaves after each piece; the two must change
    // together.
    const auto width = [&](const SPiece& p) {
        return metrics.horizontalAdvance(p.name) + metrics.horizontalAdvance(p.value) + 1;
    };

    // The lines are measured by what is drawn, so no line runs past the strip it was fitted to.
    std::vector<SLine> lines(1);
    lines.back().pieces.push_back({QString(), entries_->front().second});
    lines.back().width = width(lines.back().pieces.back());
    for (std::size_t i = 1; i < entries_->size(); ++i) {
        const auto& [name, value] = (*entries_)[i];
        SPiece piece{QStringLiteral("  ") + name + QStringLiteral(": "), value};
        // A piece wider than the whole strip still gets a line, which then starts at the left edge
        // and is clipped.
        if (lines.back().width + width(piece) > usable && !lines.back().pieces.empty()) {
            lines.emplace_back();
            shared->bottom -= textHeight;
            piece.name = name + QStringLiteral(": ");  // a line does not start with blanks
        }
        lines.back().pieces.push_back(piece);
        lines.back().width += width(piece);
    }

    // The loop has already moved the bottom up for each line after the first. With text 15 high,
    // three lines and a bottom of 300, it stands at 270 and the top becomes 252: 48 pixels, three
    // lines and 3 to spare.
    strip_.top = shared->bottom - textHeight - 3;
    shared->bottom = strip_.top;
    const QRect strip(QPoint(strip_.left, strip_.top), QPoint(strip_.right - 1, strip_.bottom - 1));
    painter->fillRect(strip, Qt::white);
    painter->setClipRect(strip.adjusted(0, 0, -1, 0));
    int y = strip_.top + 1;
    for (const SLine& line : lines) {
        int x = strip_.left + std::max(0, (usable - line.width) / 2);
        for (const SPiece& piece : line.pieces) {
            painter->setPen(Qt::black);
            painter->drawText(x, y + metrics.ascent(), piece.name);
            x += metrics.horizontalAdvance(piece.name);
            painter->setPen(kValueGrey);
            painter->drawText(x, y + metrics.ascent(), piece.value);
            x += metrics.horizontalAdvance(piece.value) + 1;
        }
        y += textHeight;
    }
    painter->setClipping(false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(strip.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace Orlo
