#pragma once
// The line view's measuring tool: a left-button drag draws a straight line over the section and the
// status bar's first pane shows its length in the display unit. The line is an overlay painted over the
// finished picture, so dragging it never composes or renders the picture again. Only one view at a time
// keeps a line: starting one tells the others to drop theirs.

#include <QPoint>
#include <QPointF>

#include "apps/viewer_common/decorations/measure_line.h"

class QPainter;

namespace Trevan {

class CGprTrevan;

/// The measuring line of one line view and the tool that draws it.
class CViewMeasure {
public:
    explicit CViewMeasure(CGprTrevan& view);

    /// The measuring line: its pixels, its ends in the display unit, and whether it is being dragged.
    const Orlo::SMeasureLine& Line() const { return line_; }
    /// The position and the depth of a pixel of the data area, both in the display unit, as the
    /// read-out gives them.
    QPointF DataPosition(QPoint pixel) const;
    /// Along a CMP line the positions are offsets or velocities: a length across them means nothing.
    bool CanMeasure() const;
    /// The tool on, or off (its line gone, the other views told).
    void Toggle();
    /// The mouse, at a point already inside the data area; a move returns whether a line is being
    /// dragged.
    void Press(QPoint point);
    bool Move(QPoint point, bool held);
    void Release();
    /// Removes this view's line.
    void Drop();
    /// The line over the picture while the tool is on; another tool takes it away.
    void Paint(QPainter& screen);

private:
    class CHost;

    CGprTrevan& v_;
    Orlo::SMeasureLine line_;
};

}  // namespace Trevan
