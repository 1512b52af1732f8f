/*
 * Shows one horizontal slice of the grid, or its PCD image, in plan with the collected lines, the
 * scales and an information text. Zooming, panning and scrolling change just the requested world
 * range held in planMap_. The next layout, SetDrawArea, turns that range into the mapping, the
 * visible world, the plot rectangle and the scroll bar values, and both drawing and mouse
 * conversion read those, so a new range takes effect with the next Redraw. The slice image is
 * separate state: LoadSliceImage builds it when the slice or the settings change, and DrawPicture
 * only places it. Saving and printing step through the slices with SelectSlice, capture each one
 * and then return to the slice shown before.
 */
#include "apps/slice_viewer/views/drn_plan_view.h"

#include <QAbstractSlider>
#include <QDateTime>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/view_port.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "dialogs/modal_run.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

std::string Fixed(double value, int decimals) {
    return NumberText::Fixed(value, decimals);
}

std::string UnitName(Enum<UNIT_TYPE> unit) {
    return CMeasure::UnitToString(unit);
}

// Exact comparison, units included: UpdateGps uses it to notice the smallest change of its inputs.
bool SameRect(const SRectMeasure& a, const SRectMeasure& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.units == b.units;
}

// Compares after rounding and ignores the units, so a scroll too small to matter counts as no move
// in ScrollWindowBy.
bool SameRounded(const SRectMeasure& a, const SRectMeasure& b) {
    return Round(a.left, 4) == Round(b.left, 4) && Round(a.top, 4) == Round(b.top, 4) &&
           Round(a.right, 4) == Round(b.right, 4) && Round(a.bottom, 4) == Round(b.bottom, 4);
}

// Climbs from the widget itself through its parents. The result is null when the view does not sit
// in a child frame, so callers have to test it.
CChildFrame* FrameOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CChildFrame*>(w)) return frame;
    return nullptr;
}

}  // namespace

// Passes the commands of the plan on to its view. Being a nested class, it may read and change the
// view's private switches directly.
class CDRNPlanView::CPort final : public CViewPort<IPlanViewPort, CDRNPlanView> {
public:
    using CViewPort::CViewPort;

    // The plan's sensitivity and contrast are the slices'.
    bool SliceColours() const override { return true; }
    void StepColour(int command) override { v_.ChangeViewSetting(command); }
    void ZoomToRubberBand() override { v_.ZoomToTrackRect(); }
    // A move only drags the outline: the plan pans when the button comes up (OnLButtonUp), so the
    // drag's end has nothing left to post.
    void PanByDrag() override {}

    bool ShowLines() const override { return v_.showLines_; }
    bool ShowSlice() const override { return v_.showSlice_; }
    bool PcdMode() const override { return v_.pcdMode_; }
    void ToggleLines() override { Toggle(v_.showLines_, "Lines"); }
    void ToggleSlice() override { Toggle(v_.showSlice_, "Slice"); }
    // Goes through the view instead of Toggle, because a PCD switch needs another image built and
    // not just a repaint; it is also not written to the settings file here.
    void TogglePcd() override { v_.TogglePCD(); }

private:
    // Works on the view's own flag by reference and stores it under the key the constructor reads,
    // so the choice is found again the next time a view is made.
    void Toggle(bool& shown, const char* key) {
        shown = !shown;
        v_.Redraw();
        v_.WriteIniSwitch(key, shown);
    }
};

CDRNPlanView::CDRNPlanView(CDRNDoc* document, CDRNApp* app, QWidget* parent)
    : CDRNView(document, app, EViewKind::Plan, parent),
      hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)) {
    KORDEL_LOG_CALL(app ? app->Logger() : nullptr);
    // Qt does not clear the background before a paint, so the picture has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Both switches start as shown when nothing has been stored for them.
    showSlice_ = ReadIniSwitch("Slice", true);
    showLines_ = ReadIniSwitch("Lines", true);
    // The bars take no keyboard focus, so a click on one leaves the keys with the view.
    hBar_->setFocusPolicy(Qt::NoFocus);
    vBar_->setFocusPolicy(Qt::NoFocus);
    // actionTriggered comes from the user's actions and not from setValue, and it arrives before
    // the bar's value follows its slider position. OnScroll therefore reads the slider position.
    connect(hBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScroll(Qt::Horizontal, action); });
    connect(vBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScroll(Qt::Vertical, action); });
    MakeCommands(std::make_unique<CPort>(*this));
}

CDRNPlanView::~CDRNPlanView() = default;

std::string CDRNPlanView::Shown() const {
    return pcdMode_ ? "PCD" : GetSliceCaption();
}

// Without a document or data the result carries the unit NONE. Callers test that unit, not the
// coordinates, to tell whether there are bounds.
SRectMeasure CDRNPlanView::DataBounds() const {
    SRectMeasure bounds;
    if (CDRNDoc* document = GetDocument(); !document || !document->GetDataBounds(bounds, -1))
        return SRectMeasure(0, 0, 0, 0, UNIT_TYPE::NONE);
    return bounds;
}

// ---- slices ----

bool CDRNPlanView::SliceRange(int index, S2DMeasure& range) const {
    CDRNDoc* document = GetDocument();
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    // An index out of range still fills `range` with 0 to 0 m, so callers that ignore the result
    // format a defined value.
    if (!mng || index < 0 || size_t(index) >= mng->Slices().size()) {
        range = S2DMeasure(0.0, 0.0, UNIT_TYPE::METER);
        return false;
    }
    const auto& slice = mng->Slices()[size_t(index)];
    // Time ranges are handed out as stored; depth ranges are converted to the unit of the view.
    // The unit travels in the range, so callers print range.units and do not assume one.
    if (document->GetSettings().process.sliceByTime) {
        range = slice.time;
    } else {
        range = slice.depth;
        document->ConvertToViewUnit(range);
    }
    return true;
}

std::string CDRNPlanView::GetSliceCaption() const {
    // GetCurrentSlice cannot be called on a const view, hence the cast. A negative index means no
    // slice and gives an empty caption.
    const int current = const_cast<CDRNPlanView*>(this)->GetCurrentSlice();
    if (current < 0) return {};
    S2DMeasure range;
    SliceRange(current, range);
    return "Slice(" + UnitName(range.units) + ")" + Fixed(range.x, 3) + "-" + Fixed(range.y, 3);
}

// Same content as GetSliceCaption but with a blank after the closing bracket; a change to the
// format of one usually belongs in the other too.
std::string CDRNPlanView::GetViewTitle() const {
    const int current = const_cast<CDRNPlanView*>(this)->GetCurrentSlice();
    if (current < 0) return {};
    S2DMeasure range;
    SliceRange(current, range);
    return "Slice(" + UnitName(range.units) + ") " + Fixed(range.x, 3) + "-" + Fixed(range.y, 3);
}

// Clears the old image first, so any early return leaves no picture instead of an outdated one. It
// does not repaint; the caller does that.
void CDRNPlanView::LoadSliceImage() {
    drawFailureReported_ = false;
    sliceImage_ = QImage();
    // -2 matches neither a slice index nor the -1 of the PCD image, so after a failed load the
    // next slice hint tries again.
    imageSlice_ = -2;
    CDRNDoc* document = GetDocument();
    CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    if (!mng) return;
    // The source and the builder are made on the first load that finds a line manager and are
    // reused afterwards. The builder gets the addresses of source_ and sliceSettings_, so both
    // members have to outlive it.
    if (!slice_) {
        source_ = std::make_unique<CManagerLineSource>(mng, document);
        const std::string colours = App() ? (App()->GetAppPath() / "COLMAP").string() : std::string();
        slice_ = std::make_unique<CSlice>(source_.get(), &sliceSettings_, colours);
    }
    // The builder was given the address of this copy, so assigning the document's settings before
    // each draw is how it gets to see them.
    sliceSettings_ = document->GetSettings();
    // The PCD image is asked for with index -1. Outside PCD mode a negative index means no slice
    // is selected, and the next line then leaves without building.
    const int index = pcdMode_ ? -1 : GetCurrentSlice();
    if (index < -1 || (!pcdMode_ && index < 0)) return;
    // Counts the attempts to build, including those that fail below.
    ++imageBuilds_;
    ORLOCBitmap bitmap;
    if (!slice_->DrawSlice(index, &bitmap, this) || !bitmap.GetBitmap()) return;
    // The builder writes the southern row first; the view shows north up.
    sliceImage_ = bitmap.GetBitmap()->mirrored(false, true);
    // Recorded only after a successful build, so that OnUpdate can compare it with the slice it
    // wants to show.
    imageSlice_ = index;
}

// Selects a slice for this view and, on request, for the document. FirstActivation passes false
// because its index has just come from the document.
void CDRNPlanView::SelectSlice(int index, bool notifyDocument) {
    CDRNDoc* document = GetDocument();
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    const int n = mng ? int(mng->Slices().size()) : 0;
    // An index past the end becomes the last slice: with 12 slices, 15 becomes 11. With no slices
    // a positive index becomes -1, and the view then keeps what it has.
    if (index > 0 && index >= n) index = n - 1;
    // The image is rebuilt only for a new, valid index. A caller that needs an image for the
    // current index has to load it itself, as FirstActivation does.
    if (index != GetCurrentSlice() && index >= 0) {
        SetSliceIndex(index);
        LoadSliceImage();
    }
    // The document gets the limited index, not the one asked for, and gets it even when this view
    // did not change.
    if (notifyDocument && document) document->SetCurrentSlice(index);
}

void CDRNPlanView::TogglePCD() {
    pcdMode_ = !pcdMode_;
    // The image is loaded before the views are told. When the hint comes back to OnUpdate here,
    // imageSlice_ already matches and the image is not built a second time.
    LoadSliceImage();
    UpdateAllViews(nullptr, kHintSliceSelected, GetCurrentSlice());
}

void CDRNPlanView::FocusLine(int line, int lineSet) {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    // The old entries are removed first, so the focus list holds exactly this one line afterwards.
    // AddFocusEntry takes the set before the line, the reverse of this method's own order.
    document->FocusList().DeleteFocusArray();
    document->FocusList().AddFocusEntry(lineSet, line, nullptr, true);
}

void CDRNPlanView::FirstActivation() {
    // Set before anything else, so the activation runs once even if showing the view again happens
    // during it or no document is there.
    activated_ = true;
    CDRNDoc* document = GetDocument();
    if (!document) return;
    SelectSlice(document->GetCurrentSlice(), false);
    // SelectSlice loads nothing when the document's slice is already the view's, so a first image
    // may still be due here.
    if (sliceImage_.isNull()) LoadSliceImage();
    const int set = document->Current().lineSet;
    // The document's line set is adopted just when it differs from the one already taken over,
    // which keeps a line chosen in this view from being replaced.
    if (set != adoptedLineSet_) {
        adoptedLineSet_ = set;
        SetCurrentLine(document->Current().currentLine, set);
        FocusLine(0, set);
    }
}

void CDRNPlanView::showEvent(QShowEvent* event) {
    CDRNView::showEvent(event);
    if (!activated_) FirstActivation();
    // The first paint of a window shown shows its picture, not the white of one still queued.
    if (FrameOutOfDate()) Redraw();
}

// Brings this view up to date first and then hands the hint to the base class. The hint of a
// changed focus is the exception: it ends here and does not reach the base class.
void CDRNPlanView::OnUpdate(CDRNView* sender, int hint, int value) {
    switch (hint) {
        case kHintViewSettings:
        case kHintProcessParams:
        case 108:
            LoadSliceImage();
            Redraw();
            break;
        case kHintSliceSelected:
            // The document's slice, or a PCD switch: the image follows when it shows another slice than
            // the current one. A step in this view has moved the view's own index already.
            if (value >= 0 && value != GetCurrentSlice()) SetSliceIndex(value);
            // In PCD mode the image expected is -1 whatever slice is current, so stepping through
            // the slices there does not rebuild the picture.
            if (sliceImage_.isNull() || imageSlice_ != (pcdMode_ ? -1 : GetCurrentSlice())) LoadSliceImage();
            if (CChildFrame* frame = FrameOf(this)) frame->OnUpdateFrameTitle();
            Redraw();
            break;
        case kHintLineSelected:
            SyncCurrentLine();
            Redraw();
            break;
        case kHintDataLimit:
            // New data bounds are fitted to the window only while the user has not zoomed; a
            // chosen zoom is kept.
            if (!Zoomed()) OnZoomGrid();
            break;
        case kFocusChangedHint:
            return;
        default:
            break;
    }
    CDRNView::OnUpdate(sender, hint, value);
}

// ---- layout ----

QRect CDRNPlanView::DrawArea() const {
    QRect area = rect();
    // The bars are children lying over the client area, so the strip of each visible one is taken
    // off. A hidden bar gives its strip back to the plot.
    if (hBar_->isVisible()) area.setBottom(area.bottom() - hBar_->height());
    if (vBar_->isVisible()) area.setRight(area.right() - vBar_->width());
    return area;
}

void CDRNPlanView::resizeEvent(QResizeEvent* event) {
    // The bars run along the lower and right edges and each stops short of the other, leaving the
    // corner of w by h pixels free.
    const int h = hBar_->sizeHint().height(), w = vBar_->sizeHint().width();
    hBar_->setGeometry(0, height() - h, width() - w, h);
    vBar_->setGeometry(width() - w, 0, w, height() - h);
    QWidget::resizeEvent(event);
    // A resize ends a zoom, pan or measure mode, whose pixel positions belong to the old layout.
    SetMouseMode(kModeNone);
    // Until the user zooms, the plan shows the whole grid at whatever size its window takes: the start's
    // tiling and every later resize fit it again.
    SRectMeasure bounds;
    if (!Zoomed() && GetDocument() && GetDocument()->GetDataBounds(bounds, -1))
        planMap_.SetRequestedDimensions(bounds, nullptr, POS_TOP_LEFT);
    // A window being resized sends many sizes: one prepare for the last, the last picture meanwhile.
    SchedulePrepare();
}

// Computes everything the drawing and the mouse need from the requested range: plot rectangle,
// mapping, scale, visible world, cursor area, GPS records and scroll bars. It returns false when
// there is nothing to draw into, and DrawPicture then stops.
bool CDRNPlanView::SetDrawArea(QPainter& painter, const QRect& drawArea) {
    CDRNDoc* document = GetDocument();
    if (!document) return false;
    // QRect::right() and bottom() name the last pixel inside, while SFrameRect is used with its
    // end outside. An area of 640 pixels from 0 has right() 639 and becomes 0 to 640.
    const SFrameRect a{drawArea.left(), drawArea.top(), drawArea.right() + 1, drawArea.bottom() + 1};
    const Enum<UNIT_TYPE> unit = document->GetViewSettings().displayUnit;
    SRectMeasure requested = planMap_.GetRequestedDimensions();
    // After a change of the display unit the requested range is converted once and stored back, so
    // zooming and scrolling go on in the new unit. A display unit that is not a distance leaves
    // the range alone.
    if (CMeasure::IsDistanceUnit(unit) && requested.units != unit) {
        requested = ConvertMeasureUnits(requested, unit);
        planMap_.SetRequestedDimensions(requested, nullptr, POS_TOP_LEFT);
    }
    // Has to come before the scales are initialised and laid out, since they are given the address
    // of this text.
    BuildInfoText();
    if (!scales_.IsInitialised()) {
        // The first layout shows the whole grid (the view's zoom is the fitted one until the user zooms).
        if (SRectMeasure bounds; document->GetDataBounds(bounds, -1))
            planMap_.SetRequestedDimensions(bounds, nullptr, POS_TOP_LEFT);
        scales_.Init(App() ? &App()->Font() : nullptr, &infoText_);
        // A failed initialisation is tried again at the next layout, because the scales still
        // report that they are not initialised.
        if (!scales_.IsInitialised()) return false;
    }
    const SRectMeasure world = planMap_.GetRequestedDimensions();
    scales_.SetUnit(world.units);
    CPlanViewScales::SLayout layout = scales_.GetLayout();
    layout.showScaleGrid = ShowScaleGrid();
    layout.showScale = ShowScale();
    layout.showLegend = ShowLegend();
    layout.world = world;
    layout.draw = a;
    // First of two passes: the plot rectangle depends on the room the scales and legend take, so
    // they are laid out with the requested range before the plot is measured.
    scales_.SetLayout(layout, painter);
    const SFrameRect p = scales_.GetPlotRect(painter, a, world);
    if (IsEmptyRect(p)) return false;
    clientPlot_ = QRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    // The mapping is set up for a rectangle one pixel larger on each side than the client plot: a
    // plot from 50 to 450 is mapped as 49 to 451. clientPlot_ keeps the inner one for the cursor
    // and the mouse.
    RECT plot{p.left - 1, p.top - 1, p.right + 1, p.bottom + 1};
    QTransform mapping;
    const SMeasure scale = planMap_.DCSetup(mapping, plot);
    // The members below are replaced only once the scale is known to be positive, so a failed
    // layout keeps the old mapping and scale together.
    if (scale.value <= 0) return false;
    mapping_ = mapping;
    scale_ = scale;
    plot_ = plot;
    // One scale serves both axes, so the range that is really visible can differ from the one
    // requested. It is computed back from the plot.
    visibleWorld_ = CPlanMap::LogicalToWorld(plot_, scale_);
    layout.plot = p;
    layout.world = visibleWorld_;
    layout.scale = scale_.value;
    // Second pass, now with the final plot, the visible world and the scale, so the scales label
    // what is actually shown.
    scales_.SetLayout(layout, painter);
    EnsureCursor().SetArea(clientPlot_, S2DMeasure(0.0, 0.0, UNIT_TYPE::METER));
    // Uses plot_, scale_, visibleWorld_ and clientPlot_, and so has to follow their assignment
    // above.
    UpdateGps();
    const SRectMeasure bounds = DataBounds();
    if (bounds.units != UNIT_TYPE::NONE) {
        // The scroll values come from the requested range, not the visible one, because OnScroll
        // and ScrollWindowBy move the requested range by them.
        hInfo_ = PlanScrollInfo(0, bounds, world);
        vInfo_ = PlanScrollInfo(1, bounds, world);
        // The layout moves the bars itself; with their signals blocked this cannot be mistaken for
        // a scroll by the user.
        const QSignalBlocker blockH(hBar_), blockV(vBar_);
        ApplyScrollInfo(*hBar_, hInfo_);
        ApplyScrollInfo(*vBar_, vInfo_);
    }
    return true;
}

S2DMeasure CDRNPlanView::DeviceToWorld(QPoint point) const {
    // The far edges are left plus width and top plus height, not QRect::right() and bottom(). With
    // a plot from 50, 400 pixels wide, showing 0 to 10, pixel 250 gives 5.0 and pixel 450 gives
    // 10.0. The upper edge maps to the world's top, so y grows upwards.
    const double left = clientPlot_.left(), right = clientPlot_.left() + clientPlot_.width();
    const double top = clientPlot_.top(), bottom = clientPlot_.top() + clientPlot_.height();
    return S2DMeasure(LinearInterpolate(point.x(), left, right, visibleWorld_.left, visibleWorld_.right),
                      LinearInterpolate(point.y(), top, bottom, visibleWorld_.top, visibleWorld_.bottom),
                      visibleWorld_.units);
}

// Rebuilds the GPS records only when one of their inputs changed since the last rebuild. It is
// called at each layout, most of which change nothing.
void CDRNPlanView::UpdateGps() {
    CDRNDoc* document = GetDocument();
    const CJqlDataBlockInterface_V110* block = document ? document->DataFiles().Block() : nullptr;
    if (!block) return;
    CGPSData& data = document->GpsData();
    SRectMeasure outer;
    document->Lines().GetDataBounds(outer, block, CJqlGprLines::eOuter, -1);
    SLocalWorldSettings& record = document->GpsSettings().localWorld;
    // The inputs are the state the data reports, the local coordinate settings, the outer data
    // bounds, the visible world and the client plot. An input added to the rebuild below needs a
    // test here and a remembered value at the end.
    const bool changed = !gpsBuilt_ || data.GetStatus() || !(record == gpsRecord_) ||
                         !SameRect(outer, gpsData_) || !SameRect(visibleWorld_, gpsVisible_) ||
                         clientPlot_ != gpsPlot_;
    if (!changed) return;
    ++gpsRebuilds_;
    gps_.SetGPSData(&data);
    // The data and the extents are set before the line records are built from them.
    gps_.SetExtents(
        outer, visibleWorld_, plot_,
        RECT{clientPlot_.left(), clientPlot_.top(), clientPlot_.right() + 1, clientPlot_.bottom() + 1});
    data.SetLocalWorldSettings(&record);
    gps_.BuildLineRecords(block, scale_);
    data.Refresh();
    gps_.UpdateTransform(true);
    // The change is taken in; a later report is a new one.
    data.SetStatus(false);
    gpsBuilt_ = true;
    gpsData_ = outer;
    gpsVisible_ = visibleWorld_;
    gpsPlot_ = clientPlot_;
    // `record` refers to the document's own settings, which were also handed to the GPS data.
    // Copying it after the rebuild means a change made during the rebuild is not seen as a new one
    // at the next layout.
    gpsRecord_ = record;
}

// ---- painting ----

bool CDRNPlanView::DrawSliceImage(QPainter& painter) {
    const SRectMeasure bounds = DataBounds();
    // Having no bounds or no image is not a failure: true keeps DrawPicture from reporting one.
    if (bounds.units == UNIT_TYPE::NONE || sliceImage_.width() <= 0 || sliceImage_.height() <= 0) return true;
    // Two steps lead to pixels: the world bounds become logical units at the current scale, then
    // the mapping turns them into client coordinates. normalized() puts the corners in order if an
    // axis is reversed.
    const RECT d = ConvertMeasureUnits(bounds, scale_);
    const QRectF data =
        mapping_.mapRect(QRectF(QPointF(d.left, d.top), QPointF(d.right, d.bottom))).normalized();
    // A size that is not finite or not positive cannot be divided by in DrawVisibleCells, so it
    // ends here as a failed draw.
    if (!std::isfinite(data.width()) || !std::isfinite(data.height()) || data.width() <= 0 ||
        data.height() <= 0)
        return false;
    DrawVisibleCells(painter, sliceImage_, data, QRectF(clientPlot_));
    return true;
}

// Draws the part of `cells` that falls into `area`, where `data` is the place the whole image
// would take. The precondition is a `data` of positive size, which DrawSliceImage has checked.
void CDRNPlanView::DrawVisibleCells(QPainter& painter, const QImage& cells, const QRectF& data,
                                    const QRectF& area) {
    const QRectF visible = data.intersected(area);
    if (visible.isEmpty() || cells.isNull()) return;
    // Only the visible cells are drawn, each as a block of its colour: no enlarged copy of the image.
    const double fx = cells.width() / data.width(), fy = cells.height() / data.height();
    // The visible rectangle expressed in image cells. For 100 cells over 400 pixels fx is 0.25: a
    // view starting 200 pixels into the data and 100 pixels wide reads 25 cells from cell 50 on.
    const QRectF source((visible.left() - data.left()) * fx, (visible.top() - data.top()) * fy,
                        visible.width() * fx, visible.height() * fy);
    painter.save();
    // Smoothing would blend neighbouring cells; off, each keeps its exact colour and a sharp edge.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(visible, cells, source);
    painter.restore();
}

// Reports a run of failures once. The flag is cleared by the next successful draw or by loading a
// new image, after which a failure is told again.
void CDRNPlanView::ReportDrawFailure() {
    if (drawFailureReported_) return;
    // Set before the box is queued, so that paints happening before it appears do not queue more.
    // With the view as the context of the call, Qt drops it if the view is destroyed first.
    drawFailureReported_ = true;
    // Told after the paint is over: a message box inside a paint would paint again beneath it.
    if (CDRNApp* app = App())
        QMetaObject::invokeMethod(
            this, [app] { app->ShowBox(kDrawFailedText, Orlo::Ui::EBoxIcon::kNone); }, Qt::QueuedConnection);
}

void CDRNPlanView::DrawLines(QPainter& painter) {
    CDRNDoc* document = GetDocument();
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    const CJqlDataBlockInterface_V110* block = document ? document->DataFiles().Block() : nullptr;
    if (!showLines_ || !mng || !block || mng->GetLineSetIndex() < 0) return;
    // The collected lines show only with the local-coordinate line display chosen.
    if (!document->GpsSettings().selected[eLocalXY]) return;
    const SViewSettings& view = document->GetViewSettings();
    CJqlGprLines& lines = document->Lines();
    // The pens are set at every draw, so changed colours need no other step than a new picture.
    lines.SetPenStyle(view.linesColour, nullptr, nullptr);
    document->FocusList().SetFocusPen(view.cursorColour, nullptr, nullptr);
    CDRNApp* app = App();
    // Fiducials need both the switch and a grid that has some; their text is shown only together
    // with the marks.
    const bool fids = app && app->FidsVisible() && app->GridHasFids();
    lines.SetFiducialDisplay(fids, fids && app->FidTextVisible(), app ? &app->ProgramFont() : nullptr);
    painter.save();
    // The lines are drawn in logical units through the mapping, hence the scale passed along. The
    // same call fills lineRects_, which LineAt later tests clicks against.
    painter.setTransform(mapping_);
    lines.DrawLines(block, painter, scale_, mng->GetLineSetIndex(), &lineRects_, nullptr,
                    document->GetSettings().process.xySlice);
    painter.restore();
}

void CDRNPlanView::DrawPicture(QPainter& painter) {
    CDRNDoc* document = GetDocument();
    // The layout comes first, as the drawing below depends on its mapping. The order after it is
    // the stacking order: slice, lines over it, scales and legend on top.
    if (!document || !SetDrawArea(painter, DrawArea())) return;
    if (!sliceImage_.isNull() && showSlice_) {
        if (DrawSliceImage(painter))
            drawFailureReported_ = false;
        else
            ReportDrawFailure();
    }
    DrawLines(painter);
    CLegend& legend = scales_.GetLegend();
    legend.SetPenColour(Qt::black);
    legend.SetTextColour(Qt::black);
    scales_.SetColour(ColourFromRef(document->GetViewSettings().scaleColour));
    scales_.Draw(painter);
}

void CDRNPlanView::paintEvent(QPaintEvent* /*event*/) {
    // The picture (the slice, the lines with their hit rectangles, the scales) is made outside paint,
    // when something changed; the paint shows it with the overlays.
    QPainter painter(this);
    // The finished picture goes down first so the cursor and drag overlays lie above it; moving
    // them does not need the picture to be made again.
    PaintFrame(painter);
    if (GetDocument()) DrawOverlays(painter);
}

// The index of the line under a client pixel, negative when there is none. It refers to the
// rectangles of the last lines drawn, so OnLButtonUp checks it against the current ranges.
int CDRNPlanView::LineAt(QPoint point) const {
    return CJqlGprLines::HitTestLines(point, lineRects_).first;
}

// ---- information text ----

void CDRNPlanView::BuildInfoText() {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    const SProcessParams& p = document->GetSettings().process;
    const SViewSettings& v = document->GetViewSettings();
    const CProcessedLineMng* mng = document->GetProcessedLineMng();
    std::string text;
    std::string name = document->GetPathName();
    // Both kinds of slash are accepted, so the file name is found in either style of path.
    if (const size_t cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
    // At least 3, since 3 is subtracted below from an unsigned number. With a maximum of 20, a
    // name of 25 characters keeps its first 17 and gets three dots, 20 in all.
    const size_t maximum = size_t(std::max(3, document->MaxNameLength()));
    if (name.size() > maximum) name = name.substr(0, maximum - 3) + "...";
    text += "V" + name + "\n\n";
    if (pcdMode_) {
        if (p.pcdScale >= 1) {
            text += "Slice: PCD (" + std::to_string(p.pcdScale) + ")\n";
        } else {
            // Without a line manager the maximum stays 0 and is printed as such.
            int minimum = 0, maximumValue = 0;
            if (mng) mng->GetDataRange(minimum, maximumValue);
            text += "Slice: PCD (Auto - " + std::to_string(maximumValue) + ")\n";
        }
    } else if (const int current = GetCurrentSlice(); current >= 0) {
        S2DMeasure range;
        SliceRange(current, range);
        text +=
            "Slice: \t" + Fixed(range.x, 3) + "-" + Fixed(range.y, 3) + " " + UnitName(range.units) + "\n";
    }
    static const char* const kLines[] = {"\tLines: \tX only\n", "\tLines: \tY only\n",
                                         "\tLines: \tMixed X and Y\n"};
    // The value is an index into the table above; anything outside 0 to 2 adds no line to the
    // text.
    if (p.xySlice >= 0 && p.xySlice <= 2) text += kLines[p.xySlice];
    // Starts with the velocity of the processing settings, which stands unless the document puts
    // its own in.
    SMeasure velocity = p.gprVelocity;
    document->GetVelocity(velocity);
    text += "CVel: \t" + Fixed(velocity.value, 3) + " " + UnitName(velocity.units) + "\n";
    const auto* gpr = mng ? mng->GetGPRParam() : nullptr;
    text += gpr ? "Freq: \t" + Fixed(gpr->frequency, 0) + " MHz\n" : std::string("Freq: \t-\n");
    text += "\t \nVSettings\n";
    text +=
        "S%: \t" + std::to_string(v.sliceSensitivity) + "  \tC%: \t" + std::to_string(v.sliceContrast) + "\n";
    // Background subtraction is listed only when dewow is on as well.
    if (p.backgroundSubtraction && p.dewow) {
        if (p.backgroundSubtractionLocal) {
            SMeasure local = p.bgrSubLocalValue;
            document->ConvertToViewUnit(local);
            text += "LBgS: \tlocal(" + Fixed(local.value, 1) + " " + UnitName(local.units) + ")\n";
        } else {
            text += "LBgS: \ttotal\n";
        }
    }
    const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    text += "DME: \t" + onOff(p.dewow) + "," + onOff(p.migration) + "," + onOff(p.envelope) + "\n";
    if (p.amplitudeEqualization)
        text += "AmpEq: \t" + GainModeLongText(p.ampEqMode, p.ampEqLevel) +
                " (S:" + Fixed(p.ampEqStartGain, 2) + " A:" + Fixed(p.ampEqAttenuation, 1) +
                " M:" + Fixed(p.ampEqMaxGain, 0) + ")\n";
    else
        text += "AmpEq: \toff\n";
    // A copy is converted, here as for the resolution below, so showing a value in another unit
    // does not alter the document's settings.
    SMeasure limit = p.interpolationLimit;
    document->ConvertToViewUnit(limit);
    text += "Interp lim: \t" + Fixed(limit.value, 3) + " " + UnitName(limit.units) + "\n";
    SMeasure resolution = p.sliceResolution;
    document->ConvertToViewUnit(resolution);
    SRectMeasure bounds = DataBounds();
    // The resolution is divided by below, so zero or no bounds leads to "not set".
    if (resolution.value > 0 && bounds.units != UNIT_TYPE::NONE) {
        document->ConvertRectToViewUnit(bounds);
        // Adding 0.5 before floor rounds to the nearest count: 12.4 wide at 0.5 is 24.8 cells and
        // gives 25. The bounds and the resolution are both in the view unit by now. The height is
        // top minus bottom because y grows upwards.
        const long nx = long(std::floor(0.5 + (bounds.right - bounds.left) / resolution.value));
        const long ny = long(std::floor(0.5 + (bounds.top - bounds.bottom) / resolution.value));
        text += "LRes: \t[" + std::to_string(nx) + " x " + std::to_string(ny) + "]@ " +
                Fixed(resolution.value, 3) + " " + UnitName(resolution.units) + "\n";
    } else {
        text += "LRes: \tnot set\n";
    }
    // The name lies in an array of fixed size; strnlen stops at its end even if no terminating
    // zero is there.
    std::string palette(v.sliceColourMap.data(), strnlen(v.sliceColourMap.data(), v.sliceColourMap.size()));
    if (const size_t slash = palette.find_last_of('\\'); slash != std::string::npos)
        palette = palette.substr(slash);
    if (const size_t dot = palette.find('.'); dot != std::string::npos) palette = palette.substr(0, dot);
    text += "Palette: \t" + palette + "\n";
    std::string site;
    document->GetSiteInfoText(site);
    text += "\t \nLCollected: \t" + site + "\n";
    // The day on which the text is built, in UTC, and not a date kept with the data.
    text += "Analyzed: \t" +
            QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString() +
            "\n";
    infoText_ = QString::fromStdString(text);
    // The title can contain the slice range in the current unit, so it is renewed whenever the
    // text is.
    if (CChildFrame* frame = FrameOf(this)) frame->OnUpdateFrameTitle();
}

// ---- read-outs ----

bool CDRNPlanView::PositionText(QPoint point, std::string& text, S2DMeasure& gridPoint) {
    text.clear();
    // Without a selected slice the text holds just the coordinates.
    if (const int current = GetCurrentSlice(); current >= 0) {
        S2DMeasure range;
        SliceRange(current, range);
        text = "Slice(" + UnitName(range.units) + "): " + Fixed(range.x, 3) + "-" + Fixed(range.y, 3) + ",  ";
    }
    // The pixel is converted even when it lies outside the plot; the interpolation then runs on
    // past the visible world.
    gridPoint = DeviceToWorld(point);
    const std::string unit = UnitName(gridPoint.units);
    text += "X(" + unit + "): " + Fixed(gridPoint.x, 3) + ", Y(" + unit + "): " + Fixed(gridPoint.y, 3);
    return true;
}

std::string CDRNPlanView::GetGpsText(const S2DMeasure& position) {
    CDRNDoc* document = GetDocument();
    if (!document) return {};
    // A read-out can be asked for before a layout has connected the GPS data, so it is connected
    // here if need be.
    if (!gps_.GetGPSData()) gps_.SetGPSData(&document->GpsData());
    std::string text;
    gps_.GetGPSText(position, &text, document->GpsSettings().formatTemplate.c_str());
    return text;
}

// ---- mouse ----

QRect CDRNPlanView::TrackRect() const {
    // Only a running drag has an outline; trackRect_ keeps its last value afterwards and must not
    // be shown then.
    return DragAnchor() ? trackRect_ : QRect();
}

void CDRNPlanView::OnMouseMove(QPoint point, Qt::MouseButtons buttons) {
    CCursor* cursor = Cursor();
    if (!cursor) return;
    // A running drag is handled first, wherever the pointer is, so it goes on outside the plot.
    if (const std::optional<QPoint> anchor = DragAnchor()) {
        // A move without a button means the release was not seen here. The drag is given up
        // without zooming or panning.
        if (buttons == Qt::NoButton) {
            ResetAnchor();
        } else if (MouseMode() == kModePanning) {
            // The outline moves by the latest step and the anchor follows. From (10,10) by way of
            // (15,10) to (18,12) it shifts by (5,0) and then (3,2), together (8,2).
            trackRect_.translate(point - *anchor);
            SetAnchor(point);
        } else {
            // For a zoom the anchor stays at the first corner; normalized() allows dragging in any
            // direction.
            trackRect_ = QRect(*anchor, point).normalized();
            SetRubberBand(QRect(*anchor, point).normalized());
        }
        update();
    } else if (cursor->IsInArea(point)) {
        const int mode = MouseMode();
        CMeasureTool& measure = MeasureTool();
        if (mode == kModeMeasure && measure.IsActive()) {
            if (buttons & Qt::LeftButton) {
                // Repeated events for the same pixel change nothing and end here, before the base
                // class.
                if (point == measure.GetLastPoint()) return;
                measure.Update(*this, point, true);
            } else {
                // The button is up, so the measurement stops following the pointer.
                measure.SetActive(0);
            }
        } else if (mode == kModeNone || mode == kModeKeepCursor) {
            // The hand is shown over a line. The mode set with it lasts while the base class
            // handles this move and is taken back at the end, so it does not replace a mode chosen
            // by the user.
            const bool hit = LineAt(point) >= 0;
            if (hit) setCursor(Qt::PointingHandCursor);
            SetMouseMode(hit ? kModeKeepCursor : kModeNone);
        }
    } else if (MouseMode() == kModeMeasure && MeasureTool().IsActive() && (buttons & Qt::LeftButton)) {
        // Past the data area the line keeps its last end inside.
        MeasureTool().Update(*this, point, true);
    }
    CDRNView::OnMouseMove(point, buttons);
    if (MouseMode() == kModeKeepCursor) SetMouseMode(kModeNone);
}

void CDRNPlanView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers) {
    CCursor* cursor = Cursor();
    if (!cursor) return;
    // The plot is drawn a pixel wider than the area the cursor reads: a measure started on its edge
    // starts at the nearest point inside.
    if (MouseMode() == kModeMeasure && !cursor->IsInArea(point) && !clientPlot_.isEmpty() &&
        clientPlot_.adjusted(-2, -2, 2, 2).contains(point))
        point = QPoint(std::clamp(point.x(), clientPlot_.left(), clientPlot_.right()),
                       std::clamp(point.y(), clientPlot_.top(), clientPlot_.bottom()));
    // A press outside the data area starts nothing and is not passed to the base class.
    if (!cursor->IsInArea(point)) return;
    switch (MouseMode()) {
        case kModeMeasure: {
            CMeasureTool& measure = MeasureTool();
            // The old end point and the measurements in the other views are cleared before the
            // tool becomes active and takes its first point.
            measure.ResetLastPoint();
            UpdateAllViews(this, kHintMeasureOff);
            measure.SetActive(1);
            measure.Update(*this, point, false);
            break;
        }
        case kModePanArmed:
            // Armed becomes panning only while the button is down; OnLButtonUp arms it again.
            SetMouseMode(kModePanning);
            SetModeCursor();
            SetAnchor(point);
            // The outline starts as the whole plot, so its distance from the plot at the release
            // is the distance dragged.
            trackRect_ = clientPlot_.normalized();
            update();
            break;
        case kModeZoomSelect:
            SetAnchor(point);
            // Starts empty at the point pressed; until the first move there is no band to see.
            trackRect_ = QRect(point, QSize(0, 0));
            break;
        default:
            break;
    }
    CDRNView::OnLButtonDown(point, modifiers);
}

void CDRNPlanView::OnLButtonUp(QPoint point) {
    // Kept because the steps below change the mode, while the last block still has to know which
    // one the release ended.
    const int mode = MouseMode();
    if (mode == kModeMeasure) MeasureTool().SetActive(0);
    if (mode == kModeNone || mode == kModeKeepCursor) {
        const int hit = LineAt(point);
        CDRNDoc* document = GetDocument();
        // The hit comes from rectangles of an earlier drawing, so the index is checked against the
        // ranges as they are now.
        if (hit >= 0 && document && size_t(hit) < document->Lines().Data().ranges.size()) {
            const auto& data = document->Lines().Data();
            // Each range names a run of addresses; its first one is enough to identify the line
            // and its set.
            const auto& address = data.addresses[size_t(data.ranges[size_t(hit)].first)];
            SetCurrentLine(address.line, address.set);
            CMainFrame* frame = App() ? App()->MainFrame() : nullptr;
            if (CDRNCrossSectionView* crossSection =
                    frame ? frame->LinkedCrossSectionView(document) : nullptr) {
                // Read after SetCurrentLine above, so it describes the line just clicked. Slots
                // are counted from type 2, so type 2 uses slot 0. The cross-section is given the
                // line's number, one more than its index.
                const SNavigation& n = Navigation();
                crossSection->SetDisplayedLine(n.lineIndex[n.lineType - 2] + 1, n.lineSet[n.lineType - 2],
                                               n.lineType);
            }
            document->SetCurrentLine(address.line, address.set);
            FocusLine(address.line, address.set);
        }
        Redraw();
    }
    if (mode == kModeZoomSelect && DragAnchor()) {
        SetZoomed(true);
        // Corner to corner as extents, so a drag of 2 pixels is 2 pixels wide; then clipped to the plot.
        const QPoint a = *DragAnchor();
        QRect band(QPoint(std::min(a.x(), point.x()), std::min(a.y(), point.y())),
                   QSize(std::abs(point.x() - a.x()), std::abs(point.y() - a.y())));
        band = band.intersected(clientPlot_);
        // The clipped band is stored because ZoomToTrackRect reads it from there.
        SetRubberBand(band);
        // A band of 2 pixels or less in either direction does not zoom, which keeps a mere click
        // from blowing up a tiny spot.
        if (band.width() > 2 && band.height() > 2) ZoomToTrackRect();
        SetMouseMode(kModeNone);
    }
    if (mode == kModePanning && DragAnchor()) {
        SetZoomed(true);
        const S2DMeasure p1 = DeviceToWorld(trackRect_.topLeft());
        const S2DMeasure p0 = DeviceToWorld(clientPlot_.topLeft());
        // How far the outline was moved, in world units. The range moves the other way so the
        // picture follows the hand: dragging right by 2.0 turns 10 to 20 into 8 to 18.
        const double dx = p1.x - p0.x, dy = p1.y - p0.y;
        SRectMeasure w = planMap_.GetRequestedDimensions();
        w.left -= dx;
        w.right -= dx;
        w.top -= dy;
        w.bottom -= dy;
        const SRectMeasure b = DataBounds();
        // If the new range lies within the data, the move goes through ScrollWindowBy, which keeps
        // the range at the size of the scroll page. Otherwise the moved range is set as it is, so
        // the plan can be dragged beyond the data.
        if (Round(b.top, 4) >= Round(w.top, 4) && Round(b.bottom, 4) <= Round(w.bottom, 4) &&
            Round(b.left, 4) <= Round(w.left, 4) && Round(b.right, 4) >= Round(w.right, 4)) {
            ScrollWindowBy(Qt::Horizontal, -dx);
            ScrollWindowBy(Qt::Vertical, -dy);
        } else {
            planMap_.SetRequestedDimensions(w, nullptr, POS_TOP_LEFT);
        }
        // The pan mode stays armed, ready for the next drag, whereas a zoom drag above ends its
        // mode.
        SetMouseMode(kModePanArmed);
    }
    if (mode == kModeZoomSelect || mode == kModePanning) {
        // The anchor is dropped only now, because the blocks above need it to tell a drag from a
        // plain release.
        ResetAnchor();
        SetModeCursor();
        Redraw();
    }
}

void CDRNPlanView::OnMouseLeave() {
    CDRNView::OnMouseLeave();
}

// ---- zoom, pan and scrolling ----

void CDRNPlanView::ZoomBy(double factor) {
    // The factors multiply up over successive steps; the range below is scaled by this step's
    // factor alone.
    SetZoomFactor(ZoomFactor() * factor);
    SRectMeasure r = planMap_.GetRequestedDimensions();
    // Each edge keeps its share of the distance to the centre, so the middle of the view stays
    // put. A factor of 0.5 turns 0 to 10 into 2.5 to 7.5.
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    r.left = cx + factor * (r.left - cx);
    r.right = cx + factor * (r.right - cx);
    r.top = cy + factor * (r.top - cy);
    r.bottom = cy + factor * (r.bottom - cy);
    planMap_.SetRequestedDimensions(r, nullptr, POS_TOP_LEFT);
}

void CDRNPlanView::OnZoomZoomin() {
    ZoomBy(kZoomIn);
    CDRNView::OnZoomZoomin();
}

void CDRNPlanView::OnZoomZoomout() {
    ZoomBy(kZoomOut);
    CDRNView::OnZoomZoomout();
}

void CDRNPlanView::OnZoomGrid() {
    if (!GetDocument()) return;
    SRectMeasure bounds;
    // Without data bounds the range and the zoom state both stay as they are.
    if (!GetDocument()->GetDataBounds(bounds, -1)) return;
    planMap_.SetRequestedDimensions(bounds, nullptr, POS_TOP_LEFT);
    CDRNView::OnZoomGrid();
}

void CDRNPlanView::ZoomToTrackRect() {
    const QRect band = RubberBand();
    const S2DMeasure p1 = DeviceToWorld(band.topLeft());
    // Takes the corner as left plus width, the same end DeviceToWorld counts with, so a band over
    // the whole plot gives the whole visible world.
    const S2DMeasure p2 = DeviceToWorld(QPoint(band.left() + band.width(), band.top() + band.height()));
    SRectMeasure r(p1.x, p1.y, p2.x, p2.y, planMap_.GetRequestedDimensions().units);
    const SRectMeasure b = DataBounds();
    // The scroll values are whole thousandths of the unit: a page of 2500 is 2.5.
    const double pageX = double(hInfo_.page) / 1000.0, pageY = double(vInfo_.page) / 1000.0;
    // A band reaching past the data starts at the data's edge and takes the width of the current
    // page. With data from 0 and a page of 2.5, a band from -0.4 to 1.0 becomes 0 to 2.5. The
    // other three edges are treated alike.
    if (b.left > r.left) {
        r.left = b.left;
        r.right = b.left + pageX;
    } else if (r.right > b.right) {
        r.right = b.right;
        r.left = b.right - pageX;
    }
    if (r.top > b.top) {
        r.top = b.top;
        r.bottom = b.top - pageY;
    } else if (b.bottom > r.bottom) {
        r.bottom = b.bottom;
        r.top = b.bottom + pageY;
    }
    planMap_.SetRequestedDimensions(r, nullptr, POS_TOP_LEFT);
    Redraw();
}

// Moves the requested range, to the right or upwards for a positive distance. It does not repaint;
// that is left to the caller.
void CDRNPlanView::ScrollWindowBy(Qt::Orientation bar, double distance) {
    const SRectMeasure old = planMap_.GetRequestedDimensions();
    SRectMeasure r = old;
    if (bar == Qt::Horizontal) {
        r.right += distance;
        // The second edge follows from the page and not from its own old value, so the size of the
        // range cannot drift over many moves.
        r.left = r.right - double(hInfo_.page) / 1000.0;
    } else {
        r.top += distance;
        r.bottom = r.top - double(vInfo_.page) / 1000.0;
    }
    if (SameRounded(r, old)) return;
    planMap_.SetRequestedDimensions(r, nullptr, POS_TOP_LEFT);
}

// Turns an action of a bar into a new requested range. The bar's values are kept in step here,
// since the distance of the next thumb move is counted from info.position.
void CDRNPlanView::OnScroll(Qt::Orientation bar, int action) {
    SRectMeasure r = planMap_.GetRequestedDimensions();
    const SRectMeasure b = DataBounds();
    SScrollInfo& info = bar == Qt::Horizontal ? hInfo_ : vInfo_;
    QScrollBar* scroll = ScrollBar(bar);
    const double page = double(info.page) / 1000.0;
    const bool horizontal = bar == Qt::Horizontal;
    // Towards the start: left, or up (a larger y).
    const auto shift = [&](double towardsEnd) {
        if (horizontal) {
            r.left += towardsEnd;
            r.right += towardsEnd;
        } else {
            // The vertical bar counts downwards while y grows upwards, so going towards its end
            // lowers both edges.
            r.top -= towardsEnd;
            r.bottom -= towardsEnd;
        }
    };
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            shift(-kScrollLine);
            info.position -= 1;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            shift(kScrollLine);
            info.position += 1;
            break;
        case QAbstractSlider::SliderPageStepSub:
            shift(-page);
            info.position -= info.page;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            shift(page);
            info.position += info.page;
            break;
        case QAbstractSlider::SliderToMinimum:
            if (horizontal) {
                r.left = b.left;
                r.right = b.left + page;
            } else {
                // The start of the vertical bar is the upper edge of the data, its largest y.
                r.top = b.top;
                r.bottom = b.top - page;
            }
            info.position = 0;
            break;
        case QAbstractSlider::SliderToMaximum:
            if (horizontal) {
                r.right = b.right;
                r.left = b.right - page;
            } else {
                r.bottom = b.bottom;
                r.top = b.bottom + page;
            }
            info.position = info.maximum;
            break;
        case QAbstractSlider::SliderNoAction:
            return;
        // Whatever is not a step or an end is a move of the thumb. Its position is compared with
        // the one last taken in: from 1500 to 2250 moves the range by 0.75.
        default: {
            const std::int64_t thumb = scroll->sliderPosition();
            // No movement means no new picture.
            if (thumb == info.position) return;
            const double moved = double(thumb - info.position) / 1000.0;
            if (horizontal) {
                r.right += moved;
                r.left = r.right - page;
            } else {
                r.top -= moved;
                r.bottom = r.top - page;
            }
            info.position = thumb;
            break;
        }
    }
    planMap_.SetRequestedDimensions(r, nullptr, POS_TOP_LEFT);
    // The layout that follows derives hInfo_ and vInfo_ anew from this range.
    Redraw();
}

// ---- output ----

bool CDRNPlanView::SaveArea(const std::filesystem::path& file, int format, int extra) {
    KORDEL_LOG_CALL(App() ? App()->Logger() : nullptr);
    // Saving may step through the slices; the one shown now is selected again at the end.
    const int shown = GetCurrentSlice();
    std::vector<SSliceRange> ranges;
    const int count = GetLastSliceIndex() + 1;
    std::string unit;
    for (int i = 0; i < count; ++i) {
        S2DMeasure range;
        SliceRange(i, range);
        ranges.push_back({range.x, range.y});
        unit = CMeasure::UnitToString(range.units);
    }
    const std::vector<SSliceImage> images = PlanImagesToSave(file, extra, shown, ranges, unit, pcdMode_);
    // A format number outside the table is held to its first or last entry.
    const SImageFormat& f = ImageFormats()[size_t(std::clamp(format, 0, 4))];
    bool asked = false, overwrite = false, all = true;
    for (const SSliceImage& image : images) {
        // With extra at -1 the picture is written as it stands: no question about existing files
        // and no change of slice.
        if (extra != -1) {
            std::error_code ec;
            if (std::filesystem::exists(image.file, ec)) {
                // One question for the whole call.
                if (!asked) {
                    asked = true;
                    overwrite = Orlo::ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Save As"),
                                                     QStringLiteral("There already exist file(s) of the same "
                                                                    "name.\nOverwrite?"),
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
                }
                // Declining skips just the files that exist; the others are still written, and a
                // skipped file does not count as an error.
                if (!overwrite) continue;
            }
            // Selected before the capture below, which takes the view as it shows at that moment.
            if (extra == 1 && !pcdMode_) SelectSlice(image.slice, true);
        }
        if (!WriteImage(Capture(), image.file, f.writer)) {
            // One failed file is reported and the rest are still tried; the result is then false.
            all = false;
            if (App()) App()->ShowBox("Error Saving File " + image.file.string(), Orlo::Ui::EBoxIcon::kNone);
        }
    }
    if (GetCurrentSlice() != shown) SelectSlice(shown, true);
    return all;
}

bool CDRNPlanView::PrintArea(QPrinter& printer) {
    KORDEL_LOG_CALL(App() ? App()->Logger() : nullptr);
    const int shown = GetCurrentSlice();
    const int count = GetLastSliceIndex() + 1;
    std::vector<int> slices;
    // With no slices the view is printed as it is, on one page.
    if (printer.printRange() == QPrinter::CurrentPage || count <= 0) {
        slices.push_back(shown);
    } else if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty()) {
        // Pages count from 1 and slices from 0, and pages that do not exist are dropped. With 12
        // slices, a range of 10 to 15 prints slices 9, 10 and 11.
        for (const QPageRanges::Range& r : printer.pageRanges().toRangeList())
            for (int page = r.from; page <= r.to; ++page)
                if (page >= 1 && page <= count) slices.push_back(page - 1);
    } else {
        for (int i = 0; i < count; ++i) slices.push_back(i);
    }
    // The page ranges name the pages of this job, not of the printer's output: every page is printed.
    printer.setPageRanges(QPageRanges());
    printer.setPrintRange(QPrinter::AllPages);
    // The page layout is set before the painter begins, so that it holds from the first page on.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    int page = 0;
    for (const int slice : slices) {
        // Beginning the painter opens the first page already; a new page here for it would leave a
        // blank sheet.
        if (page > 0) printer.newPage();
        // A negative entry means no slice was selected, and the view is then captured unchanged.
        if (slice >= 0 && slice != GetCurrentSlice()) SelectSlice(slice, true);
        DrawPrintedPage(painter, printer, Capture(), int(slices.size()), ++page);
    }
    // The result of ending the job is kept while the slice shown before is put back, so the view
    // is restored even if printing failed.
    const bool ended = painter.end();
    if (GetCurrentSlice() != shown) SelectSlice(shown, true);
    return ended;
}

// ---- commands ----

void CDRNPlanView::ChangeViewSetting(int id) {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    // The steps work on a copy; the document sees the change only through SaveViewSettings,
    // complete and in one go.
    SViewSettings copy = document->GetViewSettings();
    // Only the command's id arrives here, so the keys held down are asked for directly.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    const auto down = [&](int32_t& value) {
        // The size of the step depends on the value, the direction and the keys held. The result
        // stays within 0 to 100: at 98, a step of 5 upwards gives 100.
        value = std::max(0, value - GetKeyStep(value, false, modifiers));
    };
    const auto up = [&](int32_t& value) {
        value = std::min(100, value + GetKeyStep(value, true, modifiers));
    };
    switch (id) {
        case kIdContrastDecrease:
            down(copy.sliceContrast);
            break;
        case kIdContrastIncrease:
            up(copy.sliceContrast);
            break;
        case kIdSensitivityDecrease:
            down(copy.sliceSensitivity);
            break;
        case kIdSensitivityIncrease:
            up(copy.sliceSensitivity);
            break;
        // Any other command id restores the default display, contrast 0 and sensitivity 100.
        default:
            copy.sliceContrast = 0;
            copy.sliceSensitivity = 100;
            break;
    }
    // Nothing is redrawn here; OnUpdate rebuilds the image when the hint of changed view settings
    // arrives.
    document->SaveViewSettings(copy);
}

}  // namespace Orlo::Kordel
