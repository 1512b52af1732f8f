#pragma once
// The measuring tool's line: dragged across the section, drawn with a small circle at each end, its
// length shown in the display unit. The view owns the record and says where the image is, what data
// position a pixel has and where the text goes.

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>

#include "utils/core/units/measure.h"

class QPainter;

namespace Orlo {

/// What the measuring line asks of its view.
class IMeasureHost {
public:
    virtual bool IsInImage(QPoint pixel) const = 0;
    /// The position along the line and the vertical value of a pixel, in the display unit.
    virtual QPointF DataPosition(QPoint pixel) const = 0;
    virtual Enum<UNIT_TYPE> DisplayUnit() const = 0;
    /// The first pane of the status bar.
    virtual void ShowMessage(const QString& text) = 0;

protected:
    ~IMeasureHost() = default;
};

struct SMeasureLine {
    QColor colour;
    QPointF start;  ///< data positions
    QPointF end;
    QPoint ptStart;  ///< pixels
    QPoint ptEnd;
    bool bXor = false;  ///< rubber band: drawing twice erases
    QPoint ptLast;      ///< the last mouse point; x < 0: no measurement
};

void ClearMeasureLine(SMeasureLine& line);
/// Updates the record from the mouse point (none: the stored line again) and draws the line (no painter:
/// only the text). Returns the text shown, or an empty text when nothing was drawn.
QString DrawMeasureLine(SMeasureLine& line, QPainter* painter, IMeasureHost& host, const QPoint* pt,
                        bool extend);
double PointDistance(double x1, double x2, double y1, double y2);

}  // namespace Orlo
