#pragma once
// The mouse companion of a slice viewer's view: the data area and the vertical range it shows, the
// crosshair that follows the pointer over the data area (overlay state, painted over the finished
// picture), the slice lines of a cross-section, the pixel-to-world conversion the measuring line uses,
// and the position and GPS read-outs of the status bar's second and third panes. What a position means
// is the view's to say; the cursor keeps the area and the panes.

#include <QLine>
#include <QPoint>
#include <QRect>
#include <string>

#include "utils/core/units/measure.h"

class QPainter;

namespace Orlo::Kordel {

class CDRNDoc;
class CDRNView;

/// y0 + (x - x0) (y1 - y0) / (x1 - x0).
double LinearInterpolate(double x, double x0, double x1, double y0, double y1);

class CCursor {
public:
    /// Keeps the view and its document.
    void Init(CDRNView* view);
    /// The data area in client pixels and the values at its top (x) and bottom (y) edges.
    void SetArea(const QRect& area, const S2DMeasure& range);
    const QRect& Area() const { return area_; }
    const S2DMeasure& Range() const { return range_; }
    bool IsInArea(QPoint point) const { return area_.contains(point); }

    /// Moves the crosshair to the point in the data area; outside it the crosshair stays where it was.
    void MoveCrosshair(QPoint point);
    void ClearCrosshair();
    bool HasCrosshair() const { return !vertical_.isNull(); }
    /// The crosshair's two hairs: (x, 0)-(x, area bottom) and (0, y)-(right, y).
    QLine VerticalHair() const { return vertical_; }
    QLine HorizontalHair() const { return horizontal_; }
    /// The crosshair, inverting what lies beneath, and the slice lines; nothing of it while printing.
    void Draw(QPainter& painter, bool printing) const;

    /// The slice lines of a cross-section: client y of the current slice's start and end; 0 none.
    void SetSliceLines(int top, int bottom) {
        sliceTop_ = top;
        sliceBottom_ = bottom;
    }
    int SliceTopLine() const { return sliceTop_; }
    int SliceBottomLine() const { return sliceBottom_; }
    /// A click into a cross-section: the first slice whose time range holds the point's time becomes the
    /// document's current slice; nothing while a mouse mode is on or no slice is current yet.
    void SelectNewSlice(QPoint point);
    /// Marks the slice: its lines are placed anew; true when either line moved. False for no slice.
    bool SelectSlice(int index);
    int CurrentSlice() const { return currentSlice_; }

    /// The world position of a pixel in the data area; (-1, -1) m outside it.
    S2DMeasure PixelToWorld(QPoint point) const;
    /// Writes the position and data read-outs for the point into panes 1 and 2; both empty outside.
    void ShowPosition(QPoint point);
    const std::string& DataText() const { return dataText_; }

private:
    /// The client y of a time on the axis.
    int RowOf(double value) const;

    std::string dataText_;
    int currentSlice_ = -1;
    int sliceTop_ = 0;
    int sliceBottom_ = 0;
    S2DMeasure range_{0.0, 0.0, UNIT_TYPE::METER};
    CDRNDoc* document_ = nullptr;
    CDRNView* view_ = nullptr;
    QLine vertical_;
    QLine horizontal_;
    QRect area_;
};

}  // namespace Orlo::Kordel
