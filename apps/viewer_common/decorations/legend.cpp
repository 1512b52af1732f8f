/*
 * Turns tab-separated text into rows of label and value pieces that wrap to a box, and paints them
 * centred in it. Parse splits the text into lines and Measure places the pieces and records the
 * row widths. GetSize and Draw both call Measure with the width Inner leaves inside the margin, so
 * the size reported and the picture agree; SetLegendRect therefore comes before either. The text
 * is read through its pointer each time, so the owner may change it between calls.
 */
#include "apps/viewer_common/decorations/legend.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "apps/viewer_common/paint/prg_font.h"

namespace Orlo {

namespace {

/// Room a colour bar needs at the end of a row before it is squeezed in rather than moved down.
constexpr int kBarMinRoom = 20;
/// Space between rows.
constexpr int kRowGap = 3;

// L gives 0 just like a line without a style letter, so the result does not tell whether a letter
// must be dropped. Parse has its own list for that, and a new letter has to go into both.
uint32_t StyleOf(QChar c) {
    switch (c.unicode()) {
        case 'B':
            return 16;
        case 'C':
            return 1;
        case 'R':
            return 2;
        case 'V':
            return 4;
        default:
            return 0;
    }
}

}  // namespace

CLegend::CLegend() {
    position_ = POS_TOP_RIGHT;
}

CLegend::~CLegend() = default;

void CLegend::Init(const CPrgFont* font, const QString* text, int32_t position) {
    font_ = font;
    text_ = text;
    position_ = position;
}

// The drawer is called once here and not kept, so a new colour map needs another call. After a
// failure colourBar_ is null, which makes Measure skip the bar.
bool CLegend::SetColourBar(const std::function<void(ORLOCBitmap*)>& drawBar, const QPaintDevice* device,
                           int left, int top, int right, int bottom) {
    if (!drawBar) {
        colourBar_.reset();
        return false;
    }
    if (!colourBar_) colourBar_ = std::make_unique<ORLOCBitmap>();
    if (colourBar_->Create(device, right - left, bottom - top) != 0) {
        colourBar_.reset();
        return false;
    }
    drawBar(colourBar_.get());
    rcColourBar_ = {left, top, right, bottom};
    return true;
}

void CLegend::Parse() {
    const QString text = GetText();
    if (parsedOnce_ && text == parsed_) return;
    parsed_ = text;
    parsedOnce_ = true;
    lines_.clear();
    lineStyles_.clear();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QChar first = line.front();
        // A line starting "CVel:" becomes "Vel:" with style 1, while a leading tab before "Col:"
        // keeps the C. Empty lines were skipped by the split, so there is a first character to
        // look at.
        const bool styled = QStringLiteral("BCLRV").contains(first);
        lineStyles_.push_back(StyleOf(first));
        lines_.push_back(styled ? line.mid(1) : line);
    }
}

// The margin is taken off in device units, so it stays 1 mm whatever scaling the painter applies,
// and the result is converted back to logical units.
SFrameRect CLegend::Inner(const CDeviceUnits& units, const SFrameRect& box) const {
    const QSize m = units.MillimetresToDevice(1.0);
    SFrameRect r = NormalisedRect(units.ToDevice(NormalisedRect(box)));
    r.left += m.width(), r.right -= m.width(), r.top += m.height(), r.bottom -= m.height();
    return NormalisedRect(units.ToLogical(r));
}

// The height starts at one row and each closed row adds rowHeight + 3, so three rows of 14 make
// 48. The last row is not closed, but its width is pushed at the end; rowWidths_ thus has an entry
// for each row a piece can name, which Draw relies on.
CLegend::SLayout CLegend::Measure(QPainter& painter, int innerWidth) {
    Parse();
    SLayout layout;
    rowWidths_.clear();
    const QFontMetrics metrics = DeviceFontMetrics(font_->Font(), painter);
    layout.rowHeight = TextExtent(metrics, QStringLiteral("hello")).height();
    layout.height = layout.rowHeight;
    const int barWidth = colourBar_ ? rcColourBar_.right - rcColourBar_.left : 0;
    const int w = innerWidth;
    int row = 0, x = 0;
    auto closeRow = [&](int width) {
        rowWidths_.push_back(width);
        layout.height += layout.rowHeight + kRowGap;
        ++row;
        x = 0;
    };
    for (const QString& line : lines_) {
        // Every line of the text starts a row of its own.
        if (x > 0) closeRow(x);
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (int i = 0; i < fields.size(); i += 2) {
            SPiece piece;
            piece.label = fields[i];
            piece.value = i + 1 < fields.size() ? fields[i + 1] : QString();
            if (piece.value.contains(QStringLiteral("colbar"))) {
                if (!colourBar_) continue;  // no colour map: the bar takes no room
                piece.bar = true;
                // With w 200 and a bar of 80: at x 100 it fits in full, at x 150 it is squeezed
                // into 50, and at x 190 only 10 are left, under kBarMinRoom, so it starts the next
                // row.
                if (x + barWidth <= w) {
                    piece.row = row, piece.x = x, piece.width = barWidth;
                    layout.pieces.push_back(piece);
                    x += barWidth;
                } else if (x == 0 || w - x >= kBarMinRoom) {
                    // Squeezed into what is left of the row.
                    piece.row = row, piece.x = x, piece.width = std::max(0, w - x);
                    layout.pieces.push_back(piece);
                    x = w;
                } else {
                    closeRow(x);
                    piece.row = row, piece.x = 0, piece.width = std::min(barWidth, w);
                    layout.pieces.push_back(piece);
                    x = piece.width;
                }
                continue;
            }
            piece.labelWidth = metrics.horizontalAdvance(piece.label);
            piece.width = piece.labelWidth + metrics.horizontalAdvance(piece.value);
            if (x + piece.width > w && x > 0) closeRow(x);
            piece.row = row, piece.x = x;
            layout.pieces.push_back(piece);
            // A pair wider than the row fills it alone, cut at the box.
            x = std::min(w, x + piece.width);
        }
    }
    rowWidths_.push_back(x);
    return layout;
}

// Only the height follows from the text; the width comes from the rectangle set beforehand.
QSize CLegend::GetSize(QPainter& painter) {
    if (font_ == nullptr) return {0, 0};
    const CDeviceUnits units(painter);
    const SFrameRect inner = Inner(units, rcLegend_);
    const SLayout layout = Measure(painter, std::max(0, inner.right - inner.left));
    // The content grown by the margin on each side, in device units.
    const QSize m = units.MillimetresToDevice(1.0);
    const QSize content = units.VectorToDevice(QSize(inner.right - inner.left, layout.height));
    const QSize size = units.VectorToLogical(
        QSize(std::abs(content.width()) + 2 * m.width(), std::abs(content.height()) + 2 * m.height()));
    return {std::abs(size.width()), std::abs(size.height())};
}

int CLegend::Draw(QPainter& painter) {
    if (font_ == nullptr) return 1;
    const CDeviceUnits units(painter);
    const SFrameRect inner = Inner(units, rcLegend_);
    if (IsEmptyRect(inner)) return 1;
    painter.save();
    painter.setFont(font_->Font());
    painter.setPen(QPen(penColour_, 1));
    painter.setBrush(Qt::white);
    const SFrameRect box = NormalisedRect(rcLegend_);
    // A pen 1 wide draws its outline one unit past the QRect's width and height, so the -1 keeps
    // it inside the box.
    painter.drawRect(QRect(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1));

    const int innerWidth = inner.right - inner.left;
    const SLayout layout = Measure(painter, innerWidth);
    // Pieces below the box are not drawn, and none reaches past it.
    painter.setClipRect(QRect(inner.left, inner.top, innerWidth, inner.bottom - inner.top));
    for (const SPiece& piece : layout.pieces) {
        const int y = inner.top + piece.row * (layout.rowHeight + kRowGap);
        // Pieces are stored in row order, so the first one below the box ends the loop.
        if (y >= inner.bottom) break;
        const int rowWidth = rowWidths_[std::size_t(piece.row)];
        // Centring waits until here because a row's width is known only once it is complete: a row
        // 120 wide in 200 starts 40 in.
        const int x = inner.left + std::max(0, innerWidth / 2 - rowWidth / 2) + piece.x;
        if (piece.bar) {
            colourBar_->DrawBitmap(0, &painter, false, QRect(x, y, piece.width, layout.rowHeight), QRect());
            continue;
        }
        const QRect labelRect(x, y, inner.right - x, inner.bottom - y);
        painter.setPen(textColour_);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, piece.label);
        const int vx = x + piece.labelWidth;
        painter.setPen(QColor::fromRgb(kValueColour));
        painter.drawText(QRect(vx, y, std::max(0, inner.right - vx), inner.bottom - y),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, piece.value);
    }
    painter.restore();
    return 1;
}

}  // namespace Orlo
