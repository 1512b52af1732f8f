#pragma once
// The cross-section view: one processed line of the grid as a coloured radargram, distance along the line
// across and time or depth down, framed by its scales and legend, with the fiducial marks, the slice lines
// of the cursor and, while the velocity is being calibrated, the hyperbola marker. The picture is rendered
// at the size of the data area for the visible part of the line only, and again only when what it shows
// changes; a paint stretches it over the data area. The visible range along the line is kept in the
// display unit; the scroll bar counts it in thousandths of that unit.

#include <QImage>
#include <QScrollBar>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/document/commands/command_ids.h"
#include "apps/slice_viewer/views/cross_section.h"
#include "apps/slice_viewer/views/cross_section_view_scales.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "apps/slice_viewer/views/hyperbola_tool.h"
#include "apps/slice_viewer/views/marker_strip.h"

namespace Orlo::Kordel {

class CProcessedGridLine;

/// Hint of a changed calibration velocity and of a changed cross-section gain level.
enum ECrossSectionHint : int {
    kHintHyperbolaVelocity = 106,
    kHintCrossSectionGain = 109,
};

class CDRNCrossSectionView : public CDRNView {
    Q_OBJECT
public:
    /// The narrowest visible range, m: a single-precision 0.03 widened, as the range has always been held.
    static constexpr double kNarrowest = 0.029999999329447746;
    /// The gain level shown at first.
    static constexpr int kGainLevel = 8;

    CDRNCrossSectionView(CDRNDoc* document, CDRNApp* app, QWidget* parent = nullptr);
    ~CDRNCrossSectionView() override;

    /// The line's name, for the window's title.
    std::string Shown() const override { return GetLineName(); }
    CProcessedGridLine* GetCurrentLine() const;
    const CProcessedGridLine::SGPRParam* GetGPRParam() const;
    std::string GetLineName() const;
    /// The line's name, a blank and its type's name.
    std::string GetViewTitle() const override;
    /// No read-out is copied while the velocity is calibrated.
    bool ReadoutBlocked() const override { return calibrating_; }
    int GetProcessLevel() const { return level_; }
    void SetProcessLevel(int level);
    /// Renders the line again and repaints.
    void Refresh();
    /// Marks the picture to be rendered again when the view is next prepared and rebuilds the legend text.
    void BuildImage();
    void UpdateLegendText();
    const QString& LegendText() const { return legendText_; }

    /// Lays the view out in `drawArea`: the full extent, the scales, the cursor's area, the scroll bar and
    /// the marker strip. True when no data area is left.
    bool SetDrawArea(QPainter& painter, const QRect& drawArea);
    /// The client area less the scroll bar.
    QRect DrawArea() const;
    /// The data area in client pixels.
    QRect DataRect() const;
    /// The rendered picture of the visible part of the line (null while nothing could be rendered).
    const QImage& Picture() const { return picture_; }
    CCrossSectionViewScales& Scales() { return scales_; }
    QScrollBar* ScrollBar() const { return hBar_; }
    /// How often the picture was rendered.
    int Renders() const { return renders_; }

    // ---- navigation ----
    /// The visible range along the line and the line's extent, in the display unit.
    const S2DMeasure& Visible() const { return visible_; }
    void SetVisible(const S2DMeasure& range) { visible_ = range; }
    const S2DMeasure& LineExtent() const { return extent_; }
    void SetDisplayedLine(int number, int lineSet, int type) override;
    void OnLineChanged() override;
    void OnZoomZoomin() override;
    void OnZoomZoomout() override;
    void OnZoomGrid() override;
    /// The rubber band's horizontal extent becomes the visible range.
    void ZoomToRect();
    /// The visible range follows the pan drag.
    void PanByDrag();
    /// A scroll bar action (QAbstractSlider::SliderAction).
    void OnHScroll(int action);

    /// One step of the sensitivity or contrast in use, or the default display (Apply Default).
    void ChangeViewSetting(int id, Qt::KeyboardModifiers modifiers);

    // ---- velocity calibration ----
    /// Shows the hyperbola marker, starting at `velocity`; `finished` gets the calibrated velocity (m/ns)
    /// when the calibration ends.
    void StartCalibration(const SMeasure& velocity, std::function<void(double)> finished = {});
    /// Ends the calibration and hands its velocity on.
    void EndCalibration();
    bool Calibrating() const { return calibrating_; }
    /// The calibrated velocity, m/ns.
    double CalibratedVelocity() const { return hyperbola_.velocity; }
    /// The velocity bounds a released drag is held to.
    const SVelocityBounds& VelocityLimits() const { return bounds_; }
    /// Ends a velocity drag at `fitted` m/ns: held to the bounds and stored as the calibrated velocity.
    void ReleaseVelocityDrag(double fitted);
    const CHyperbolaTool::SShape& HyperbolaShape() const { return shape_; }

    void OnUpdate(CDRNView* sender, int hint, int value) override;
    S2DMeasure PixelToWorld(QPoint point) const override;
    bool PositionText(QPoint point, std::string& text, S2DMeasure& gridPoint) override;
    QSize sizeHint() const override { return {640, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QRect TrackRect() const override;
    /// Lays the view out, renders the picture when what it shows changed and reads a new line's marks.
    void Prepare() override;
    void DrawPicture(QPainter& painter) override;
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;

private:
    /// What the cross-section's command targets ask of it.
    class CPort;

    /// The full extent from the data bounds; false without one.
    bool ExtentChanged();
    /// The bottom of the vertical range as a time, ns.
    double BottomTime() const;
    /// The picture for the current request, rendered only when the request or the data changed.
    void RenderIfNeeded();
    /// The marks of the line shown, read once per line, and the way they run.
    void ReadMarksIfNeeded();
    CHyperbolaTool::SPlot HyperbolaPlot() const;
    void DrawHyperbola(QPainter& painter);
    void ShowHyperbolaStatus();
    /// `metres` in the unit of the visible range.
    double InRangeUnit(double metres) const;
    double ToMetres(double value) const;
    double MapX(int x) const;
    double TimeAt(int y) const;
    void UpdateScrollBar();
    void TakeLineFromSettings();

    int level_ = kGainLevel;
    std::unique_ptr<CCrossSection> renderer_;
    const CProcessedLineMng* rendererLines_ = nullptr;
    QImage picture_;
    std::vector<int> skipped_;
    bool stale_ = true;
    SCrossSectionRequest rendered_{};
    int renderedLine_[3] = {-1, -1, -1};
    int renders_ = 0;
    SVelocityBounds bounds_;
    bool boundsRead_ = false;
    CMarkerStrip markers_;
    CMarkerStrip::SLineMarks marks_;
    std::pair<int, int> marksLine_{-1, -1};
    bool marksShown_ = false;
    bool marksMirrored_ = false;
    /// The last layout left no data area: only the scales are painted.
    bool noDataArea_ = true;
    CCrossSectionViewScales scales_;
    QString legendText_;
    S2DMeasure extent_{0.0, 0.0, UNIT_TYPE::METER};
    SMeasure fullBottom_{0.0, UNIT_TYPE::METER};
    bool haveExtent_ = false;
    S2DMeasure visible_{0.0, 0.0, UNIT_TYPE::METER};
    SMeasure bottom_{0.0, UNIT_TYPE::METER};
    QRect data_;
    QRect trackRect_;
    QScrollBar* hBar_;
    bool activated_ = false;
    // The hyperbola marker: the document's calibration record is kept here while the view calibrates.
    bool calibrating_ = false;
    std::function<void(double)> calibrationFinished_;
    CHyperbolaTool hyperbola_;
    CHyperbolaTool::SShape shape_;
    QPoint apex_{-1, -1};
    int dragState_ = 0;
    double dragVelocity_ = -1.0;
};

}  // namespace Orlo::Kordel
