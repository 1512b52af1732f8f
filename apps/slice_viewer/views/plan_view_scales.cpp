/*
 * Fits a distance scale for each axis and a legend around a plan view's plot area, then paints
 * them. Init comes first, since without fonts GetPlotRect returns an empty rectangle and Draw
 * returns -1. GetPlotRect measures the plot area left over, but reads the show flags from the
 * layout stored by the last SetLayout, not from its arguments. SetLayout stores the final layout
 * and chooses the ticks for it, and Draw paints from that stored layout. Both measuring paths end
 * in MatchTickSteps, so the two scales share one step.
 */
#include "apps/slice_viewer/views/plan_view_scales.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "apps/viewer_common/paint/prg_font.h"

namespace Orlo::Kordel {

namespace {

/// The legend's column: wide enough for about this many characters of the font, at most a third of the
/// draw area.
constexpr int kLegendCharacters = 32;

bool SameRect(const SFrameRect& a, const SFrameRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// SetLayout skips its work when this is true, so a field added to SLayout must be compared here
// too, or a change in it would go unnoticed. Doubles are compared exactly: the smallest change
// just costs a new layout.
bool CPlanViewScales::SLayout::operator==(const SLayout& o) const {
    return SameRect(draw, o.draw) && SameRect(plot, o.plot) && world.left == o.world.left &&
           world.top == o.world.top && world.right == o.world.right && world.bottom == o.world.bottom &&
           world.units == o.world.units && scale == o.scale && showScaleGrid == o.showScaleGrid &&
           showScale == o.showScale && showLegend == o.showLegend;
}

CPlanViewScales::CPlanViewScales() {
    // Two points make a grid line, so 800 points hold 400 lines before the vector has to grow;
    // Draw clears it without giving up the room.
    gridPoints_.reserve(800);
}

void CPlanViewScales::Init(const CPrgFont* font, const QString* text) {
    CScale::SScaleDef def;
    def.position = POS_LEFT;
    def.nUnitAlign = 0;
    def.nLabelGap = 4;
    vertical_.Init(def, font);
    // Set after the vertical scale's Init, so this unit goes to the horizontal scale alone;
    // SetUnit later names the unit of both.
    def.szUnit = QStringLiteral("m");
    def.position = POS_TOP;
    def.nLabelGap = 0;
    horizontal_.Init(def, font);
    legend_.Init(font, text, POS_TOP_RIGHT);
}

bool CPlanViewScales::IsInitialised() const {
    return horizontal_.Font() != nullptr && vertical_.Font() != nullptr && legend_.Font() != nullptr;
}

void CPlanViewScales::SetUnit(Enum<UNIT_TYPE> unit) {
    const QString name = QString::fromStdString(CMeasure::UnitToString(unit)).left(kMaxScaleUnitChars);
    horizontal_.Def().szUnit = name;
    vertical_.Def().szUnit = name;
}

// With steps of 5 across and 2 down, both axes get 5, along with the precision that belongs to it.
// The scales' layouts are replaced whole, so the rectangles in h and v must be final when this is
// called.
void CPlanViewScales::MatchTickSteps(CScale::SDrawParam& h, CScale::SDrawParam& v) {
    // The larger step serves both axes, so that the grid cells are square.
    const CScale::SDrawParam& larger = std::fabs(h.dStep) >= std::fabs(v.dStep) ? h : v;
    const double step = larger.dStep;
    const int precision = larger.nPrecision;
    h.dStep = v.dStep = step;
    h.nPrecision = v.nPrecision = precision;
    horizontal_.Layout() = h;
    vertical_.Layout() = v;
}

void CPlanViewScales::SetLayout(const SLayout& layout, QPainter& painter) {
    // The flag lets the first call through even when its layout equals the default one.
    if (layoutSet_ && layout == layout_) return;
    layout_ = layout;
    layoutSet_ = true;
    CScale::SDrawParam h;
    h.rc = layout.plot;
    h.dFrom = layout.world.left;
    h.dTo = layout.world.right;
    horizontal_.AutoScale(h, painter, nullptr, false);
    CScale::SDrawParam v;
    v.rc = layout.plot;
    // The top is the largest y, so the vertical scale runs from the larger value down to the
    // smaller.
    v.dFrom = layout.world.top;
    v.dTo = layout.world.bottom;
    vertical_.AutoScale(v, painter, nullptr, false);
    MatchTickSteps(h, v);
}

void CPlanViewScales::PlaceLegend(SFrameRect& plot, const SFrameRect& draw, QPainter& painter) {
    const CPrgFont* font = legend_.Font();
    if (font == nullptr) return;
    const QFontMetrics metrics = DeviceFontMetrics(font->Font(), painter);
    // With characters 7 pixels wide the column wants 224 pixels, but a draw area 600 wide allows
    // only 200.
    const int width = std::min(metrics.averageCharWidth() * kLegendCharacters, (draw.right - draw.left) / 3);
    const int gap = metrics.averageCharWidth();
    SFrameRect box{draw.right - width, plot.top, draw.right, plot.bottom};
    // GetSize is given no width, so the full-height column is set first and then cut to the height
    // measured.
    legend_.SetLegendRect(box);
    const QSize size = legend_.GetSize(painter);
    box.bottom = std::min(plot.bottom, box.top + size.height());
    // A legend that leaves hardly any width takes no room.
    if (box.left - gap - plot.left <= 5) {
        // The empty rectangle is what tells Draw to leave the legend out; the plot keeps its full
        // width.
        legend_.SetLegendRect(SFrameRect{});
        return;
    }
    legend_.SetLegendRect(box);
    plot.right = std::min(plot.right, box.left - gap);
}

SFrameRect CPlanViewScales::GetPlotRect(QPainter& painter, const SFrameRect& draw,
                                        const SRectMeasure& world) {
    if (!IsInitialised()) return {};
    SFrameRect plot = draw;
    CScale::SDrawParam h;
    CScale::SDrawParam v;
    if (layout_.showScale) {
        h.rc = draw;
        h.dFrom = world.left;
        h.dTo = world.right;
        // Only the top edge is taken from this pass. The vertical scale is then measured below
        // that edge, and its left edge becomes the plot's.
        horizontal_.AutoScale(h, painter, &draw, false);
        plot.top = h.rc.top;
        v.rc = plot;
        v.dFrom = world.top;
        v.dTo = world.bottom;
        vertical_.AutoScale(v, painter, &draw, false);
        plot = v.rc;
    }
    if (layout_.showLegend) PlaceLegend(plot, draw, painter);
    if (layout_.showScale) {
        // The vertical scale and the legend have narrowed the plot since the first pass, so the
        // horizontal ticks are chosen again; the height is unchanged, so the vertical ones stand.
        h.rc = plot;
        horizontal_.AutoScale(h, painter, nullptr, false);
        v.rc = plot;
        MatchTickSteps(h, v);
    }
    return plot;
}

int CPlanViewScales::Draw(QPainter& painter) {
    if (!IsInitialised()) return -1;
    painter.save();
    const QPen solid(colour_, 1);
    painter.setPen(solid);
    const SFrameRect& f = layout_.draw;
    const SFrameRect& p = layout_.plot;
    if (layout_.showScale) {
        // The bands outside the plot area, but not the one below it.
        for (const SFrameRect& band :
             {SFrameRect{f.left, f.top, f.right, p.top}, SFrameRect{f.left, f.top, p.left, f.bottom},
              SFrameRect{p.right, f.top, f.right, f.bottom}})
            if (!IsEmptyRect(band))
                painter.fillRect(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top),
                                 Qt::white);
        if (layout_.showScaleGrid) {
            gridPoints_.clear();
            horizontal_.Draw(painter, &gridPoints_, -1);
            vertical_.Draw(painter, &gridPoints_, -1);
            painter.setPen(QPen(colour_, 1, Qt::DotLine));
            // Points 0 and 1 are the ends of one line, 2 and 3 of the next; a point without a
            // partner is left out.
            for (size_t i = 0; i + 1 < gridPoints_.size(); i += 2)
                painter.drawLine(gridPoints_[i], gridPoints_[i + 1]);
            painter.setPen(solid);
        } else {
            horizontal_.Draw(painter);
            vertical_.Draw(painter);
        }
    }
    // Drawn after the bands, because the white one to the right of the plot covers the legend's
    // place.
    if (layout_.showLegend && !IsEmptyRect(legend_.LegendRect())) legend_.Draw(painter);
    painter.restore();
    return 0;
}

}  // namespace Orlo::Kordel
