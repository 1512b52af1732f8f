/*
 * Chooses a pointer shape for a tool index: a standard Qt shape where the switch names one,
 * otherwise a cross-hair with a small mark, painted into a pixmap. The painted shapes are built
 * anew at each call, so a caller that asks often pays for the painting each time.
 */
#include "apps/line_viewer/views/tools/tool_cursors.h"

#include <QPainter>
#include <QPixmap>

namespace Trevan {

namespace {

/// What a drawn cursor shows beside its cross-hair.
enum class EMark { Point, Line, Box, Delete, Insert };

/// A cross-hair at the hot spot (8, 8), with a small mark at its lower right.
QCursor Drawn(EMark mark) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap goes into the cursor; a pixmap should
        // not be copied while a painter is still active on it.
        QPainter painter(&picture);
        // A white edge under the black lines keeps the cursor visible over dark and light data.
        for (const int pass : {0, 1}) {
            painter.setPen(QPen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 3 : 1));
            // Keeps the box hollow, so the data shows through it; the dot sets a brush of its own
            // below.
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(8, 0, 8, 16);
            painter.drawLine(0, 8, 16, 8);
            switch (mark) {
                case EMark::Point:
                    // The fill follows the pass. A pen of 3 reaches 1.5 pixels beyond the radius
                    // and a pen of 1 half a pixel, which leaves a white rim about one pixel wide.
                    painter.setBrush(pass == 0 ? Qt::white : Qt::black);
                    painter.drawEllipse(QPoint(21, 21), 4, 4);
                    break;
                case EMark::Line:
                    painter.drawLine(14, 28, 20, 18);
                    painter.drawLine(20, 18, 28, 24);
                    break;
                case EMark::Box:
                    painter.drawRect(15, 16, 12, 10);
                    break;
                case EMark::Delete:
                    painter.drawLine(16, 16, 26, 26);
                    painter.drawLine(26, 16, 16, 26);
                    break;
                case EMark::Insert:
                    painter.drawLine(21, 15, 21, 27);
                    painter.drawLine(15, 21, 27, 21);
                    break;
            }
        }
    }
    // The hot spot is where the lines at x = 8 and y = 8 cross; if they move, it has to move with
    // them.
    return QCursor(picture, 8, 8);
}

}  // namespace

QCursor ToolCursorShape(int index) {
    switch (index) {
        case 1:
        case 4:
        case 5:
        case 10:
            return QCursor(Qt::CrossCursor);
        case 2:
            return QCursor(Qt::OpenHandCursor);
        case 3:
            return QCursor(Qt::ClosedHandCursor);
        case 6:
            return QCursor(Qt::SizeAllCursor);
        case 7:
        case 8:
            return QCursor(Qt::PointingHandCursor);
        case 11:
            return Drawn(EMark::Box);
        case 12:
            return Drawn(EMark::Point);
        case 13:
            return Drawn(EMark::Line);
        case 14:
            return QCursor(Qt::IBeamCursor);
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
            return Drawn(EMark::Delete);
        case 20:
        case 21:
            return QCursor(Qt::DragLinkCursor);
        case 22:
            return Drawn(EMark::Insert);
        // Takes 0 and 9 as well as negative or too large indices, so callers need no range check.
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace Trevan
