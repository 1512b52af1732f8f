/*
 * Keeps the record of a two-ended measuring line up to date and draws it. DrawMeasureLine takes
 * the mouse point, asks the host whether it lies in the image and what data position it has, draws
 * in pixels and measures between data positions. The record carries the line from call to call, so
 * a call with extend false sets the start that later calls with extend true stretch from.
 */
#include "apps/viewer_common/decorations/measure_line.h"

#include <QPainter>
#include <cmath>

#include "utils/core/units/numeric.h"

namespace Orlo {

void ClearMeasureLine(SMeasureLine& line) {
    line.ptStart = QPoint();
    line.ptEnd = QPoint();
    line.bXor = false;
    line.ptLast = QPoint();
}

// Takes both x values first, then both y values, not point by point.
double PointDistance(double x1, double x2, double y1, double y2) {
    if (x1 == x2) return std::fabs(y1 - y2);
    if (y1 == y2) return std::fabs(x1 - x2);
    return std::sqrt((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2));
}

QString DrawMeasureLine(SMeasureLine& line, QPainter* painter, IMeasureHost& host, const QPoint* pt,
                        bool extend) {
    if (pt != nullptr) line.ptLast = *pt;
    const QPoint p = pt != nullptr ? *pt : QPoint(0, 0);
    // A point outside the image leaves both ends where they were.
    if (host.IsInImage(p)) {
        const QPointF d = host.DataPosition(p);
        line.end = d;
        line.ptEnd = p;
        if (!extend) {
            line.ptStart = p;
            if (pt != nullptr) line.start = d;
        }
    } else if (line.ptLast.x() < 0) {
        return {};
    }

    if (painter != nullptr) {
        painter->save();
        if (line.bXor) {
            // White XORed onto the picture inverts it; the same line drawn again restores it.
            painter->setPen(QPen(Qt::white, 1));
            painter->setBrush(Qt::NoBrush);
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        } else {
            painter->setPen(QPen(line.colour, 2));
            painter->setBrush(line.colour);
        }
        painter->drawLine(line.ptStart, line.ptEnd);
        painter->drawEllipse(line.ptStart, 5, 5);
        painter->drawEllipse(line.ptEnd, 5, 5);
        painter->restore();
    }

    line.start = host.DataPosition(line.ptStart);
    const Enum<UNIT_TYPE> unit = host.DisplayUnit();
    const QString unitName = QString::fromStdString(CMeasure::UnitToString(unit));
    QString text;
    if (line.start == line.end || !extend) {
        text = QStringLiteral("Distance=0 ") + unitName;
    } else {
        // 3.14159 reads 3.1 in feet and 3.14 in other units.
        const int precision = unit == UNIT_TYPE::FOOT ? 1 : 2;
        const double d =
            Round(PointDistance(line.start.x(), line.end.x(), line.start.y(), line.end.y()), precision);
        text = QStringLiteral("Distance=") + QString::number(d, 'f', precision) + QLatin1Char(' ') + unitName;
    }
    host.ShowMessage(text);
    return text;
}

}  // namespace Orlo
