#pragma once
// The plan view's frame: a distance scale along the top edge for x, one along the left edge for y, both
// with the same tick step so that the dotted grid is square, and the legend box at the top right holding
// the view's information text. It reserves room around the plot area and draws itself; all rectangles are
// in device pixels of the view, the world rectangle in the display unit.

#include <QColor>
#include <QPoint>
#include <QString>
#include <vector>

#include "apps/viewer_common/decorations/legend.h"
#include "apps/viewer_common/decorations/scale.h"
#include "utils/core/units/measure.h"

class QPainter;

namespace Orlo {
class CPrgFont;
}

namespace Orlo::Kordel {

class CPlanViewScales {
public:
    /// What a layout depends on; a layout equal to the last one recomputes nothing.
    struct SLayout {
        SFrameRect draw;  ///< the view's drawing area
        SFrameRect plot;  ///< the plot area inside the scales and the legend
        SRectMeasure world;
        double scale = 0;  ///< device pixels per world unit
        bool showScaleGrid = false;
        bool showScale = false;
        bool showLegend = false;
        bool operator==(const SLayout& other) const;
    };

    CPlanViewScales();
    CPlanViewScales(const CPlanViewScales&) = delete;
    CPlanViewScales& operator=(const CPlanViewScales&) = delete;

    /// The font and the text stay the owner's.
    void Init(const CPrgFont* font, const QString* text);
    bool IsInitialised() const;
    void SetUnit(Enum<UNIT_TYPE> unit);
    void SetColour(QColor colour) { colour_ = colour; }
    CLegend& GetLegend() { return legend_; }
    SLayout GetLayout() const { return layout_; }
    /// Lays the scales out along the layout's plot area for its world rectangle, with one tick step.
    void SetLayout(const SLayout& layout, QPainter& painter);
    /// The plot area that the draw area leaves beside the scales and the legend; empty before Init.
    SFrameRect GetPlotRect(QPainter& painter, const SFrameRect& draw, const SRectMeasure& world);
    /// 0 after drawing, -1 before Init.
    int Draw(QPainter& painter);

    const CScale& Horizontal() const { return horizontal_; }
    const CScale& Vertical() const { return vertical_; }

private:
    void MatchTickSteps(CScale::SDrawParam& h, CScale::SDrawParam& v);
    void PlaceLegend(SFrameRect& plot, const SFrameRect& draw, QPainter& painter);

    QColor colour_{0xAA, 0xAA, 0xAA};
    std::vector<QPoint> gridPoints_;
    SLayout layout_;
    bool layoutSet_ = false;
    CScale horizontal_;
    CScale vertical_;
    CLegend legend_;
};

}  // namespace Orlo::Kordel
