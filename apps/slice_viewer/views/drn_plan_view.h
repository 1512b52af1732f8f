#pragma once
// The plan view: one horizontal slice of the grid (or the per-trace PCD values) as an image in grid
// coordinates, north up, with the grid's collected lines and their fiducials over it, distance scales
// along the top and left edges, the legend with the slice and processing text, the slice cursor's
// read-outs and the measuring line. The slice is coloured once per change into an image of one pixel per
// cell, from a snapshot of the settings; the view's picture (the visible part of the slice, scaled
// without smoothing so nothing grows with the zoom, the lines with their hit rectangles, the scales and
// the legend) is prepared when the document, the settings or the view's own state change, and a size or
// pixel-ratio change queues a prepare. The paint only shows the last picture and the overlays over it.
// Zooming, panning and the scroll bars change the requested world rectangle of the plan map; the
// prepare derives the mapping, the scales and the scroll bars from it.

#include <QImage>
#include <QScrollBar>
#include <QString>
#include <QTransform>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/frame/frame_helpers.h"
#include "apps/slice_viewer/render/gps_overlay.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "apps/slice_viewer/views/plan_map.h"
#include "apps/slice_viewer/views/plan_view_scales.h"

namespace Orlo::Kordel {

class CDRNPlanView : public CDRNView {
    Q_OBJECT
public:
    static constexpr const char* kDrawFailedText = "Image failed to draw with the current resolution.";
    static constexpr double kZoomIn = 0.8;
    static constexpr double kZoomOut = 1.25;
    /// The scroll bars' line step, in world units.
    static constexpr double kScrollLine = 0.01;

    CDRNPlanView(CDRNDoc* document, CDRNApp* app, QWidget* parent = nullptr);
    ~CDRNPlanView() override;

    /// "PCD" in PCD mode, else the slice caption.
    std::string Shown() const override;
    void SelectSlice(int index, bool notifyDocument);
    void FocusLine(int line, int lineSet);
    /// "Slice(<unit>)<start>-<end>", empty while no slice is current.
    std::string GetSliceCaption() const;
    /// "Slice(<unit>) <start>-<end>" for page headers.
    std::string GetViewTitle() const override;
    /// Each image shows its slice as the view shows it; the view returns to its slice afterwards.
    bool SaveArea(const std::filesystem::path& file, int format, int extra) override;
    /// A landscape page per slice of the printer's range (the current page: the slice shown), numbered
    /// among the pages printed; the view returns to its slice afterwards.
    bool PrintArea(QPrinter& printer) override;
    bool IsPCDMode() const { return pcdMode_; }
    void TogglePCD();
    bool ShowSlice() const { return showSlice_; }
    bool ShowLines() const { return showLines_; }

    /// The world position of a client point, from the plot area onto the world it shows.
    S2DMeasure DeviceToWorld(QPoint point) const;
    /// Builds the slice image anew (an empty one when the slice cannot be built).
    void LoadSliceImage();
    void BuildInfoText();
    const QString& InfoText() const { return infoText_; }

    /// Lays the view out for the draw area: the plot area, the mapping, the scales, the cursor's area and
    /// the scroll bars. False when no plot area is left.
    bool SetDrawArea(QPainter& painter, const QRect& drawArea);
    /// The client area less the scroll bars.
    QRect DrawArea() const;

    CPlanMap& PlanMap() { return planMap_; }
    CPlanViewScales& Scales() { return scales_; }
    const QImage& SliceImage() const { return sliceImage_; }
    /// The plot area in client pixels (without the one-pixel widening).
    const QRect& ClientPlotRect() const { return clientPlot_; }
    const SMeasure& Scale() const { return scale_; }
    const QTransform& Mapping() const { return mapping_; }
    QScrollBar* ScrollBar(Qt::Orientation orientation) const {
        return orientation == Qt::Horizontal ? hBar_ : vBar_;
    }
    /// How often the GPS line records and transform were rebuilt.
    int GpsRebuilds() const { return gpsRebuilds_; }
    /// How often the slice image was built.
    int ImageBuilds() const { return imageBuilds_; }
    /// The index of the line range (of the grid's drawable lines) drawn at a client point; -1 for none.
    int LineAt(QPoint point) const;

    /// Draws the part of `cells`, stretched over `data`, that lies in `area`, without smoothing.
    static void DrawVisibleCells(QPainter& painter, const QImage& cells, const QRectF& data,
                                 const QRectF& area);

    void ZoomBy(double factor);
    void ZoomToTrackRect();
    void ScrollWindowBy(Qt::Orientation bar, double distance);
    /// A scroll bar's action (QAbstractSlider::SliderAction) on the requested rectangle.
    void OnScroll(Qt::Orientation bar, int action);

    void OnZoomZoomin() override;
    void OnZoomZoomout() override;
    void OnZoomGrid() override;
    void OnUpdate(CDRNView* sender, int hint, int value) override;
    S2DMeasure PixelToWorld(QPoint point) const override { return DeviceToWorld(point); }
    bool PositionText(QPoint point, std::string& text, S2DMeasure& gridPoint) override;
    std::string GetGpsText(const S2DMeasure& position) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QRect TrackRect() const override;
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    void OnMouseLeave() override;
    /// The layout and the picture in one: the layout measures its text on the picture's painter.
    void DrawPicture(QPainter& painter) override;

private:
    /// What the plan's command targets ask of it.
    class CPort;

    /// The slice image over the data bounds, its visible part only; false when it cannot be drawn.
    bool DrawSliceImage(QPainter& painter);
    void DrawLines(QPainter& painter);
    /// The GPS line records and transform, rebuilt only when the GPS data or the extents changed.
    void UpdateGps();
    void ReportDrawFailure();
    /// The slice pair to show: times when slicing by time, else depths in the display unit.
    bool SliceRange(int index, S2DMeasure& range) const;
    void ChangeViewSetting(int id);
    /// The first showing: the document's current slice and line set.
    void FirstActivation();
    SRectMeasure DataBounds() const;

    SMeasure scale_{0.0, UNIT_TYPE::METER};
    bool showSlice_ = true;
    bool showLines_ = true;
    bool drawFailureReported_ = false;
    bool pcdMode_ = false;
    bool activated_ = false;
    RECT plot_{};  ///< logical, widened by one pixel
    QRect clientPlot_;
    CPlanMap planMap_;
    CPlanViewScales scales_;
    std::vector<QRect> lineRects_;
    QString infoText_;
    QRect trackRect_;
    QTransform mapping_;
    SRectMeasure visibleWorld_;
    QImage sliceImage_;    ///< north in the first row
    int imageSlice_ = -2;  ///< the slice the image was built for (-1 the PCD values, -2 none)
    std::unique_ptr<CManagerLineSource> source_;
    std::unique_ptr<CSlice> slice_;
    CGPSOverlay gps_;
    SRectMeasure gpsData_, gpsVisible_;
    QRect gpsPlot_;
    SLocalWorldSettings gpsRecord_;
    bool gpsBuilt_ = false;
    int gpsRebuilds_ = 0;
    int imageBuilds_ = 0;
    /// The settings the slice builder draws with, taken from the document when an image is built.
    SDRNSettings sliceSettings_{};
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    SScrollInfo hInfo_, vInfo_;
    int adoptedLineSet_ = -1;
};

}  // namespace Orlo::Kordel
