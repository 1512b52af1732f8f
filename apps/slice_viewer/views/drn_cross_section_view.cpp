/*
 * Shows one line of a grid as a picture of distance against time, with scales, marks and a
 * hyperbola for calibrating the velocity. Prepare runs the steps in a fixed order: the layout
 * yields the data rectangle, the renderer fills a cached image of that size, and the line's marks
 * are read; DrawPicture then paints the results. Zooming, panning and scrolling only change the
 * visible distance range and ask for a redraw. Pixel conversions, read-outs and the hyperbola all
 * rest on that range, the bottom of the vertical axis and the data rectangle of the last layout.
 * Changed settings mark the image as stale, and it is rendered at the next Prepare.
 */
#include "apps/slice_viewer/views/drn_cross_section_view.h"

#include <QAbstractSlider>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/frame_helpers.h"
#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/views/view_port.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

// A speed unit is packed into one value: the distance unit in the upper 16 bits, the time unit in
// the lower 16.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

std::string Fixed(double value, int decimals) {
    return NumberText::Fixed(value, decimals);
}

// The search starts at the widget itself and climbs through its parents; null when none of them is
// a child frame.
CChildFrame* FrameOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CChildFrame*>(w)) return frame;
    return nullptr;
}

// The doubles are compared exactly: a tiny difference costs one extra render, whereas a tolerance
// could keep a picture that no longer fits the scales.
bool SameRequest(const SCrossSectionRequest& a, const SCrossSectionRequest& b) {
    return a.leftPosition == b.leftPosition && a.rightPosition == b.rightPosition && a.topTime == b.topTime &&
           a.bottomTime == b.bottomTime && a.width == b.width && a.height == b.height;
}

/// Levels 6 and 7 are slice levels: they show with the slices' sensitivity and contrast.
bool SliceLevel(int level) {
    // The mask drops the lowest bit, so 6 and 7 both leave 6, while 4 leaves 4 and 8 leaves 0.
    return (level & 6) == 6;
}

}  // namespace

// Gives the command handling access to the view's private state without making that state public.
class CDRNCrossSectionView::CPort final : public CViewPort<ICrossSectionViewPort, CDRNCrossSectionView> {
public:
    using CViewPort::CViewPort;

    bool SliceColours() const override { return SliceLevel(v_.level_); }
    void StepColour(int command) override {
        // The command brings only its number, so the modifier keys are asked for at the moment it
        // runs; they influence the step size.
        v_.ChangeViewSetting(command, QGuiApplication::queryKeyboardModifiers());
    }
    void ZoomToRubberBand() override { v_.ZoomToRect(); }
    void PanByDrag() override { v_.PanByDrag(); }
    bool Calibrating() const override { return v_.calibrating_; }
    void EndCalibration() override { v_.EndCalibration(); }
};

CDRNCrossSectionView::CDRNCrossSectionView(CDRNDoc* document, CDRNApp* app, QWidget* parent)
    : CDRNView(document, app, EViewKind::CrossSection, parent), hBar_(new QScrollBar(Qt::Horizontal, this)) {
    // Qt no longer clears the widget before a paint, so the painting has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hBar_->setFocusPolicy(Qt::NoFocus);
    // actionTriggered comes after the slider position has moved but before the value follows,
    // which is why OnHScroll reads sliderPosition() and works out the new range itself.
    connect(hBar_, &QAbstractSlider::actionTriggered, this, [this](int action) { OnHScroll(action); });
    MakeCommands(std::make_unique<CPort>(*this));
}

CDRNCrossSectionView::~CDRNCrossSectionView() = default;

// ---- the line ----

CProcessedGridLine* CDRNCrossSectionView::GetCurrentLine() const {
    CDRNDoc* document = GetDocument();
    CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    if (!mng) return nullptr;
    const SNavigation& n = Navigation();
    // The navigation arrays hold X lines at 0 and Y lines at 1, hence the line type minus 2. The
    // type has to be 2 or 3 here.
    return mng->GetProcessedLine(n.lineIndex[n.lineType - 2], ELineType(n.lineType));
}

const CProcessedGridLine::SGPRParam* CDRNCrossSectionView::GetGPRParam() const {
    const CProcessedGridLine* line = GetCurrentLine();
    return line ? line->GetGPRParam() : nullptr;
}

std::string CDRNCrossSectionView::GetLineName() const {
    const CProcessedGridLine* line = GetCurrentLine();
    return line ? std::string(line->GetLineInfo().name) : std::string();
}

std::string CDRNCrossSectionView::GetViewTitle() const {
    static const char* const kTypeNames[] = {"Undefined Line", "Straight Line", "X Line", "Y Line"};
    const int type = Navigation().lineType;
    return GetLineName() + " " + (type >= 0 && type <= 3 ? kTypeNames[type] : "");
}

void CDRNCrossSectionView::SetProcessLevel(int level) {
    level_ = level;
    Refresh();
}

// BuildImage renders nothing; it only marks the image as stale. The rendering is left to
// RenderIfNeeded, which needs the new layout first.
void CDRNCrossSectionView::Refresh() {
    BuildImage();
    Redraw();
}

void CDRNCrossSectionView::TakeLineFromSettings() {
    // Slices from one kind of line only: the view shows that kind and makes its line current.
    CDRNDoc* document = GetDocument();
    if (!document) return;
    const int xy = document->GetSettings().process.xySlice;
    const int type = Navigation().lineType;
    // An xySlice of 2 leaves both kinds of line alone. With 1 an X line (type 2) gives way to a Y
    // line, with 0 a Y line (type 3) gives way to an X line; in the other cases the view already
    // shows the right kind.
    if (xy == 2 || !((type == 2 && xy == 1) || (type == 3 && xy == 0))) return;
    const int other = type == 2 ? 3 : 2;
    const SNavigation& n = Navigation();
    // The line last current for the other type is taken up again; a negative number means there is
    // none, and the view keeps what it shows.
    const int number = GetLineNumber(n.lineIndex[other - 2], n.lineSet[other - 2], other);
    if (number < 0) return;
    SetCurrentLine(number, n.lineSet[other - 2]);
    document->SetCurrentLine(number, n.lineSet[other - 2]);
}

void CDRNCrossSectionView::BuildImage() {
    TakeLineFromSettings();
    // No line has this pair, so the marks are read again even when the line stays the same.
    marksLine_ = {-1, -1};
    // Settings such as the gain are not part of the render request, so the comparison in
    // RenderIfNeeded would miss their change without this flag.
    stale_ = true;
    UpdateLegendText();
    if (CChildFrame* frame = FrameOf(this)) frame->OnUpdateFrameTitle();
}

// Rewrites legendText_ in place. The scales were given its address in Init, so the string must
// stay the same object for as long as they use it.
void CDRNCrossSectionView::UpdateLegendText() {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    const SProcessParams& p = document->GetSettings().process;
    const SViewSettings& v = document->GetViewSettings();
    // Starts from the velocity in the settings, which stands wherever GetVelocity leaves it as it
    // is.
    SMeasure velocity = p.gprVelocity;
    document->GetVelocity(velocity);
    std::string text = "VLine: \t" + GetLineName() + "  \tVel: \t" + Fixed(velocity.value, 3) + " " +
                       CMeasure::UnitToString(velocity.units) + "  ";
    const bool slice = SliceLevel(level_);
    text += "\tS%: \t" + std::to_string(slice ? v.sliceSensitivity : v.xsSensitivity) + "  \tC%: \t" +
            std::to_string(slice ? v.sliceContrast : v.xsContrast) + "  ";
    // Background subtraction is named only at these levels and only when switched on; a local one
    // also gives its length in the view's unit.
    if ((level_ == 2 || level_ == 3 || level_ == 4 || level_ == 7 || level_ == 8) &&
        p.backgroundSubtraction) {
        if (p.backgroundSubtractionLocal) {
            SMeasure local = p.bgrSubLocalValue;
            document->ConvertToViewUnit(local);
            text +=
                "\tBgS: \tlocal(" + Fixed(local.value, 1) + " " + CMeasure::UnitToString(local.units) + ")";
        } else {
            text += "\tBgS: \ttotal";
        }
    }
    const auto onOff = [](bool on) { return on ? std::string("on") : std::string("off"); };
    text += "  \tDME: \t" + onOff(p.dewow) + "," + onOff(p.migration) + "," + onOff(p.envelope) + "  ";
    static const char* const kGainModes[] = {"Auto", "Level", "User"};
    // A mode outside 0 to 2 reads as Auto. Mode 1 is then replaced by its number, so a gain level
    // of 3 shows as Level-3.
    std::string mode = p.gainMode >= 0 && p.gainMode <= 2 ? kGainModes[p.gainMode] : "Auto";
    if (p.gainMode == 1) mode = "Level-" + std::to_string(p.gainLevel);
    text += " \tGain: " + mode + " (S:" + Fixed(p.secGain.startGain, 2) +
            " A:" + Fixed(p.secGain.attenuation, 1) + " M:" + Fixed(p.secGain.maxGain, 0) + ") ";
    // The name sits in a fixed buffer that may be filled to its end without a terminator, so the
    // length is bounded by the buffer's size.
    std::string map(v.xsColourMap.data(), strnlen(v.xsColourMap.data(), v.xsColourMap.size()));
    // The folder goes before the extension, so a dot in a folder name cannot cut the text short:
    // "maps.old/grey.col" becomes "grey.col" and then "grey".
    if (const size_t cut = map.find_last_of("/\\"); cut != std::string::npos) map = map.substr(cut + 1);
    if (const size_t dot = map.rfind('.'); dot != std::string::npos) map = map.substr(0, dot);
    text += " CP:" + map;
    legendText_ = QString::fromStdString(text);
}

// ---- layout ----

QRect CDRNCrossSectionView::DrawArea() const {
    QRect area = rect();
    // Only a visible bar takes its strip away, so the area grows or shrinks as the bar is hidden
    // or shown.
    if (hBar_->isVisible()) area.setBottom(area.bottom() - hBar_->height());
    return area;
}

QRect CDRNCrossSectionView::DataRect() const {
    return data_;
}

void CDRNCrossSectionView::resizeEvent(QResizeEvent* event) {
    // The bar gets its place before the base class runs, because DrawArea subtracts the bar's
    // height during the layout.
    const int h = hBar_->sizeHint().height();
    hBar_->setGeometry(0, height() - h, width(), h);
    // The base lays the view out again at the new size.
    CDRNView::resizeEvent(event);
}

// Compares the line's full distance range and greatest depth with the stored ones and stores the
// new ones. A change is thus reported once: a second call returns false. Without a document, a
// line type of 2 or 3, or data bounds, the stored values stay as they were.
bool CDRNCrossSectionView::ExtentChanged() {
    CDRNDoc* document = GetDocument();
    const int type = Navigation().lineType;
    SRectMeasure bounds;
    if (!document || (type != 2 && type != 3) || !document->GetDataBounds(bounds, -1)) return false;
    // An X line runs along the grid's left-to-right axis, a Y line from bottom to top.
    const S2DMeasure extent = type == 2 ? S2DMeasure(bounds.left, bounds.right, bounds.units)
                                        : S2DMeasure(bounds.bottom, bounds.top, bounds.units);
    SMeasure bottom = document->GetMaxSliceDepth(nullptr);
    document->ConvertToViewUnit(bottom);
    const bool changed = !haveExtent_ || extent.x != extent_.x || extent.y != extent_.y ||
                         extent.units != extent_.units || bottom.value != fullBottom_.value ||
                         bottom.units != fullBottom_.units;
    extent_ = extent;
    fullBottom_ = bottom;
    haveExtent_ = true;
    return changed;
}

// Collects the layout parameters, lets the scales lay out the frame, then passes the resulting
// rectangle to the cursor, the scroll bar and the marks. Returns true when no room is left for a
// picture.
bool CDRNCrossSectionView::SetDrawArea(QPainter& painter, const QRect& drawArea) {
    CDRNDoc* document = GetDocument();
    const bool changed = ExtentChanged();
    if (changed || !scales_.IsInitialised()) {
        // Read once, as soon as an application is there to supply the settings file;
        // ReleaseVelocityDrag uses them later.
        if (!boundsRead_ && App()) {
            bounds_ = ReadVelocityBounds(App()->Ini());
            boundsRead_ = true;
        }
        // The first layout shows the whole line. When the extent changes later, a zoomed view
        // keeps its distance range and any other follows the new extent; the bottom of the axis is
        // reset in both cases.
        if (!scales_.IsInitialised()) {
            visible_ = extent_;
            SetZoomFactor(1.0);
        } else if (changed && !Zoomed()) {
            visible_ = extent_;
        }
        bottom_ = fullBottom_;
        UpdateLegendText();
        scales_.Init(App() ? &App()->Font() : nullptr, &legendText_);
        stale_ = true;
    }
    CCrossSectionViewScales::SParam param;
    // QRect's right() and bottom() lie inside the rectangle, the frame's edges one past it: 800
    // columns from 0 end at 799 here and at 800 in the frame. The way back further down subtracts
    // the 1 again.
    param.frame = {drawArea.left(), drawArea.top(), drawArea.right() + 1, drawArea.bottom() + 1};
    param.visible = visible_;
    param.top = SMeasure(0.0, UNIT_TYPE::NANOSECOND);
    param.bottom = bottom_;
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    const CProcessedGridLine::SGPRParam* first = mng ? mng->GetGPRParam() : nullptr;
    if (first) param.separation = first->antennaSeparation;
    if (document) {
        param.velocity = document->GetSettings().process.gprVelocity;
        document->GetVelocity(param.velocity);
    }
    // The second grid direction follows the unit of the axis bottom: depth lines for a distance,
    // time lines otherwise.
    param.gridOption = !ShowScaleGrid()                          ? CCrossSectionViewScales::kGridNone
                       : CMeasure::IsDistanceUnit(bottom_.units) ? CCrossSectionViewScales::kGridDepth
                                                                 : CCrossSectionViewScales::kGridTime;
    param.showLegend = ShowLegend();
    param.showScales = ShowScale();
    if (const CProcessedGridLine* line = GetCurrentLine()) {
        double cross = 0;
        line->GetStartEndPositions(param.lineStart, param.lineEnd, cross, false);
        param.path = line->GetDataFilePath();
        if (first) param.traceSpacing = CMeasure::ConvertTo(first->stepSize, UNIT_TYPE::METER).value;
    }
    // Everything below depends on this call. It fixes the data rectangle and gives the scales the
    // velocity and separation with which BottomTime turns a depth into a time.
    scales_.SetParams(param, painter);
    const SFrameRect& d = scales_.DataRect();
    data_ = QRect(QPoint(d.left, d.top), QPoint(d.right - 1, d.bottom - 1));
    CCursor& cursor = EnsureCursor();
    cursor.SetArea(data_, S2DMeasure(0.0, BottomTime(), UNIT_TYPE::NANOSECOND));
    UpdateScrollBar();
    if (CDRNApp* app = App())
        markers_.SetFlags(app->FidsVisible(), app->FidTextVisible(), app->SkipTracesVisible());
    markers_.SetArea(data_, visible_);
    return data_.width() <= 0 || data_.height() <= 0;
}

// The lower end of the axis in nanoseconds. A depth is converted by the scales, which change the
// unit along with the value; if the unit is still a distance afterwards, the depth has no time and
// the result is 0.
double CDRNCrossSectionView::BottomTime() const {
    SMeasure bottom = bottom_;
    if (CMeasure::IsTimeUnit(bottom.units)) return CMeasure::ConvertTo(bottom, UNIT_TYPE::NANOSECOND).value;
    scales_.ConvertToTime(bottom);
    return CMeasure::IsTimeUnit(bottom.units) ? CMeasure::ConvertTo(bottom, UNIT_TYPE::NANOSECOND).value
                                              : 0.0;
}

void CDRNCrossSectionView::UpdateScrollBar() {
    // The bar stays silent while it is set from the visible range, so an update made by the code
    // cannot come back as a scroll by the user.
    const QSignalBlocker block(hBar_);
    UpdateHorzScrollBar(*hBar_, visible_, extent_);
}

// Turns metres into the unit of the visible range, so 0.5 becomes 50 when that is centimetres. A
// range that is not a distance takes the number unchanged; ToMetres is the way back.
double CDRNCrossSectionView::InRangeUnit(double metres) const {
    return CMeasure::IsDistanceUnit(visible_.units)
               ? CMeasure::ConvertTo(metres, UNIT_TYPE::METER, visible_.units)
               : metres;
}

double CDRNCrossSectionView::ToMetres(double value) const {
    return CMeasure::IsDistanceUnit(visible_.units)
               ? CMeasure::ConvertTo(value, visible_.units, UNIT_TYPE::METER)
               : value;
}

// ---- painting ----

void CDRNCrossSectionView::RenderIfNeeded() {
    CDRNDoc* document = GetDocument();
    CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    if (mng && mng != rendererLines_) {
        // The renderer belongs to the grid's lines; a grid loaded again gets a new one.
        const std::filesystem::path maps = App() ? App()->GetAppPath() / "COLMAP" : std::filesystem::path();
        renderer_ = std::make_unique<CCrossSection>(mng, document, maps);
        rendererLines_ = mng;
        stale_ = true;
    }
    CProcessedGridLine* line = GetCurrentLine();
    if (!renderer_ || !line || data_.width() <= 0 || data_.height() <= 0) {
        // Dropping the image keeps the picture of an earlier line from showing when there is
        // nothing to render.
        picture_ = QImage();
        return;
    }
    SCrossSectionRequest request;
    // The request is always in metres and nanoseconds, whatever units are on display.
    request.leftPosition = ToMetres(visible_.x);
    request.rightPosition = ToMetres(visible_.y);
    request.topTime = 0.0;
    request.bottomTime = BottomTime();
    request.width = data_.width();
    request.height = data_.height();
    const SNavigation& n = Navigation();
    // The request does not say which line or level it is for, so these three values are compared
    // along with it.
    const int key[3] = {n.lineType, n.lineIndex[n.lineType - 2], level_};
    if (!stale_ && SameRequest(request, rendered_) && std::equal(key, key + 3, renderedLine_)) return;
    // The flag and the comparison values are set before the render. If that fails, the picture
    // stays empty and is not tried again until the request, the line, the level or the settings
    // change.
    stale_ = false;
    rendered_ = request;
    std::copy(key, key + 3, renderedLine_);
    ++renders_;
    QImage image;
    if (renderer_->DrawCrossSection(n.lineIndex[n.lineType - 2], ELineType(n.lineType), level_, request,
                                    image, skipped_))
        picture_ = image;
    else
        picture_ = QImage();
}

void CDRNCrossSectionView::Prepare() {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    // The layout measures its text as the widget's paint would: on a device of the widget's resolution,
    // in the widget's font.
    QImage device(1, 1, QImage::Format_RGB32);
    // Dots per inch become dots per metre: 96 / 0.0254 = 3779.5, rounded to 3780.
    device.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    device.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QPainter painter(&device);
    painter.setFont(font());
    // The layout comes first because the render request takes its size and range from it. Without
    // a data area the old image may stay in memory; DrawPicture skips it by the same flag.
    noDataArea_ = SetDrawArea(painter, DrawArea());
    if (noDataArea_) return;
    RenderIfNeeded();
    ReadMarksIfNeeded();
}

void CDRNCrossSectionView::ReadMarksIfNeeded() {
    CDRNDoc* document = GetDocument();
    const CJqlDataBlockInterface_V110* block = document ? document->DataFiles().Block() : nullptr;
    const CProcessedGridLine* line = GetCurrentLine();
    if (!line || !block) {
        // Only the display is switched off. The marks already read stay, and so does the note of
        // their line.
        marksShown_ = false;
        return;
    }
    const auto info = line->GetLineInfo();
    // The marks are read once per line.
    if (marksLine_ != std::pair<int, int>(info.index, info.set)) {
        marks_ = CMarkerStrip::ReadMarks(*block, info.index, info.set);
        marksLine_ = {info.index, info.set};
    }
    double start = 0, end = 0, cross = 0;
    line->GetStartEndPositions(start, end, cross, false);
    // A line that runs towards smaller positions, say from 12 m to 3 m, has its marks mirrored,
    // because the visible range counts upwards.
    marksMirrored_ = start > end;
    marksShown_ = true;
}

void CDRNCrossSectionView::DrawPicture(QPainter& painter) {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    if (!noDataArea_) {
        if (!picture_.isNull()) {
            painter.save();
            // Keeps the pixels sharp: should the image be scaled, it is not smoothed.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(data_.left(), data_.top(), data_.width(), data_.height()), picture_);
            painter.restore();
        }
        if (marksShown_) {
            markers_.SetFont(App() ? &App()->ProgramFont() : nullptr);
            markers_.Draw(painter, marksMirrored_, ColourFromRef(document->GetViewSettings().cursorColour),
                          visible_.units, marks_, skipped_);
        }
    }
    // The accessor is read-only, but the legend belongs to this view's own scales. The colours
    // have to be in place before the scales are drawn.
    CLegend& legend = const_cast<CLegend&>(scales_.Legend());
    legend.SetPenColour(Qt::black);
    legend.SetTextColour(Qt::black);
    scales_.SetColour(ColourFromRef(document->GetViewSettings().scaleColour));
    scales_.Draw(painter);
    // The slice rows depend on the data area and the axis range, so they are worked out again
    // after a layout.
    if (CCursor* cursor = Cursor()) cursor->SelectSlice(document->GetCurrentSlice());
}

void CDRNCrossSectionView::paintEvent(QPaintEvent* /*event*/) {
    // The picture (the line, its marks and scales) was made when something changed; the paint shows it
    // with the tools over it: the calibration hyperbola that follows the mouse and the overlays.
    QPainter painter(this);
    PaintFrame(painter);
    if (!GetDocument()) return;
    // More than painting: DrawHyperbola also renews the shape whose handles the mouse is tested
    // against, and turns a pressed handle into a running drag.
    if (!noDataArea_ && calibrating_) DrawHyperbola(painter);
    DrawOverlays(painter);
}

void CDRNCrossSectionView::showEvent(QShowEvent* event) {
    CDRNView::showEvent(event);
    // Only the first showing takes over the document's slice and line; later ones just draw again.
    if (activated_) {
        Redraw();
        return;
    }
    activated_ = true;
    if (CDRNDoc* document = GetDocument()) {
        SetSliceIndex(document->GetCurrentSlice());
        SyncCurrentLine();
    }
    // Shown before the refresh, because the layout leaves room only for a visible bar.
    hBar_->show();
    Refresh();
}

// ---- updates ----

void CDRNCrossSectionView::OnUpdate(CDRNView* sender, int hint, int value) {
    switch (hint) {
        case kHintViewSettings:
        case kHintProcessParams:
        case kHintCrossSectionGain:
            BuildImage();
            break;
        // Only the slice lines move here, so the picture is not marked as stale.
        case kHintSliceSelected:
            if (CCursor* cursor = Cursor(); cursor && GetDocument())
                cursor->SelectSlice(GetDocument()->GetCurrentSlice());
            break;
        case kHintLineSelected:
            // When this view made the change itself, its line is already current and needs no
            // syncing.
            if (sender != this) {
                SyncCurrentLine();
                BuildImage();
            }
            break;
        case 108:
            UpdateLegendText();
            CDRNView::OnUpdate(sender, hint, value);
            return;
        case kFocusChangedHint:
            // Stops here, with neither a redraw nor the base class's handling.
            return;
        default:
            UpdateLegendText();
            break;
    }
    Redraw();
    CDRNView::OnUpdate(sender, hint, value);
}

// ---- read-outs ----

S2DMeasure CDRNCrossSectionView::PixelToWorld(QPoint point) const {
    if (!data_.contains(point)) return S2DMeasure(-1.0, -1.0, UNIT_TYPE::METER);
    SMeasure depth(TimeAt(point.y()), UNIT_TYPE::NANOSECOND);
    scales_.ConvertToDepth(depth);
    double value = depth.value;
    // A depth and the visible range may use different distance units; the result carries just one
    // unit, so the depth is brought to that of the range.
    if (CMeasure::IsDistanceUnit(depth.units) && CMeasure::IsDistanceUnit(visible_.units))
        value = CMeasure::ConvertTo(depth.value, depth.units, visible_.units);
    return S2DMeasure(MapX(point.x()), value, visible_.units);
}

// The lower edge is top plus height, one row past the last. With the top at 40, a height of 500
// and a bottom time of 50 ns, row 290 gives 250 * 50 / 500 = 25 ns.
double CDRNCrossSectionView::TimeAt(int y) const {
    return LinearInterpolate(y, data_.top(), data_.top() + data_.height(), 0.0, BottomTime());
}

// Builds the status text and also yields the point's place on the grid, from which the cursor gets
// the GPS text. Without a current line the coordinate across the line is 0.
bool CDRNCrossSectionView::PositionText(QPoint point, std::string& text, S2DMeasure& gridPoint) {
    const double time = TimeAt(point.y());
    const double position = MapX(point.x());
    SMeasure depth(time, UNIT_TYPE::NANOSECOND);
    scales_.ConvertToDepth(depth);
    if (CMeasure::IsDistanceUnit(depth.units) && CMeasure::IsDistanceUnit(visible_.units))
        depth = CMeasure::ConvertTo(depth, visible_.units);
    const std::string unit = CMeasure::UnitToString(visible_.units);
    text = "Line:" + GetLineName() + ", Depth(" + CMeasure::UnitToString(depth.units) +
           "): " + Fixed(depth.value, 3) + ", Time(ns): " + Fixed(time, 3) + ", Pos(" + unit +
           "): " + Fixed(position, 3);
    gridPoint = S2DMeasure(position, 0.0, visible_.units);
    if (const CProcessedGridLine* line = GetCurrentLine()) {
        double start = 0, end = 0, cross = 0;
        line->GetStartEndPositions(start, end, cross, false);
        const double across = InRangeUnit(cross);
        // An X line's position is the grid's x, a Y line's its y. A Y line lying at 4 and pointed
        // at 7 gives (4, 7).
        gridPoint = Navigation().lineType == 2 ? S2DMeasure(position, across, visible_.units)
                                               : S2DMeasure(across, position, visible_.units);
    }
    return true;
}

// ---- navigation ----

void CDRNCrossSectionView::SetDisplayedLine(int number, int lineSet, int type) {
    CDRNDoc* document = GetDocument();
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    if (type != 2 && type != 3) return;
    const SNavigation& n = Navigation();
    const bool sameType = n.lineType == type;
    const int count = mng ? mng->GetLineCount(ELineType(type)) : 0;
    // Numbers count from 1 and list positions from 0, so the first line is 1 here and 0 below. A
    // number outside the list, such as 0, switches to the line last current for that type.
    if (number < 1 || number > count) {
        // Only the line type is taken.
        const int line = GetLineNumber(n.lineIndex[type - 2], n.lineSet[type - 2], type);
        if (line >= 0) SetCurrentLine(line, n.lineSet[type - 2]);
        Redraw();
        return;
    }
    // The line is already on show, so a new render is saved.
    if (sameType && n.lineIndex[type - 2] == number - 1 && n.lineSet[type - 2] == lineSet) return;
    const int line = GetLineNumber(number - 1, lineSet, type);
    if (line >= 0) SetCurrentLine(line, lineSet);
    Refresh();
}

void CDRNCrossSectionView::OnLineChanged() {
    Refresh();
}

// Column to distance, in the unit of the visible range. Columns outside the data area are
// extrapolated, not clamped. It reads visible_, so callers that change the range must convert all
// their columns first.
double CDRNCrossSectionView::MapX(int x) const {
    return LinearInterpolate(x, data_.left(), data_.left() + data_.width(), visible_.x, visible_.y);
}

// Halves the range around its middle: 0 to 8 has h = 4 and becomes 2 to 6. The limit is tested on
// a quarter of the old range, here 2. Below kNarrowest the range becomes exactly that long from
// its left edge, and is pushed back if it would pass the end of the line.
void CDRNCrossSectionView::OnZoomZoomin() {
    const double h = (visible_.y - visible_.x) / 2;
    const double narrowest = InRangeUnit(kNarrowest);
    if (ToMetres((visible_.x + h) - (visible_.x + h / 2)) < kNarrowest) {
        visible_.y = visible_.x + narrowest;
        if (visible_.y > extent_.y) {
            visible_.y = extent_.y;
            visible_.x = extent_.y - narrowest;
        }
    } else {
        visible_.x += h / 2;
        visible_.y -= h / 2;
    }
    SetZoomFactor(ZoomFactor() + 1);
    CDRNView::OnZoomZoomin();
}

// Doubles the range around its middle and so undoes one zoom in: 2 to 6 becomes 0 to 8. Nothing
// holds it within the line, and OnHScroll has branches of its own for a range that sticks out.
void CDRNCrossSectionView::OnZoomZoomout() {
    const double h = (visible_.y - visible_.x) / 2;
    visible_.x -= h;
    visible_.y += h;
    SetZoomFactor(ZoomFactor() - 1);
    CDRNView::OnZoomZoomout();
}

void CDRNCrossSectionView::OnZoomGrid() {
    // Called to bring the stored extent up to date. As this uses up the change, the next layout
    // will not see it, so the range and the bottom are set here.
    ExtentChanged();
    visible_ = extent_;
    bottom_ = fullBottom_;
    CDRNView::OnZoomGrid();
}

void CDRNCrossSectionView::ZoomToRect() {
    const QRect band = RubberBand();
    // Both edges are converted before the range is changed, since MapX depends on it. Left plus
    // width is the column just past the band.
    double a = MapX(band.left()), b = MapX(band.left() + band.width());
    const double narrowest = InRangeUnit(kNarrowest);
    if (ToMetres(b - a) < kNarrowest) {
        b = a + narrowest;
        if (b > extent_.y) {
            b = extent_.y;
            a = extent_.y - narrowest;
        }
    }
    visible_.x = a;
    visible_.y = b;
    // Marks the range as the user's choice, so that a later change of the extent does not replace
    // it during the layout.
    SetZoomed(true);
    Redraw();
}

void CDRNCrossSectionView::PanByDrag() {
    const QRect pan = PanRect();
    // The distance between the two columns under the old range; adding it to both ends keeps the
    // width. At 0.01 m a column, a left of 300 and a right of 200 move the range up by 1 m.
    const double d = MapX(pan.left()) - MapX(pan.right());
    visible_.x += d;
    visible_.y += d;
    SetZoomed(true);
    Redraw();
}

QRect CDRNCrossSectionView::TrackRect() const {
    if (MouseMode() != kModeZoomSelect || !DragAnchor()) return {};
    QRect band = RubberBand();
    // The band covers the full height of the data area because the zoom takes only distances from
    // it.
    band.setTop(data_.top());
    band.setBottom(data_.bottom());
    return band;
}

// Works out a new visible range for a scroll bar action and then sets the bar from that range, so
// the range leads and the bar follows.
void CDRNCrossSectionView::OnHScroll(int action) {
    const SScrollInfo info = HorzScrollInfo(visible_, extent_);
    // The bar counts in thousandths of the range's unit, so a page of 2500 stands for 2.5.
    const double page = double(info.page) / 1000.0;
    const double step = scales_.GetDistanceStep();
    double s = visible_.x, e = visible_.y;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            s -= step;
            e -= step;
            SetZoomed(true);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            s += step;
            e += step;
            SetZoomed(true);
            break;
        case QAbstractSlider::SliderPageStepSub:
            // Rounding to four decimals keeps tiny remainders from deciding the comparison. With
            // the line starting at 0, a range from 3 and a page of 5, the result is 0 to 5 and not
            // -2 to 3.
            if (Round(extent_.x, 4) > Round(s - page, 4)) {
                s = extent_.x;
                e = s + page;
            } else {
                s -= page;
                e -= page;
            }
            break;
        case QAbstractSlider::SliderPageStepAdd:
            // The same at the far end: a line ending at 20, a range ending at 18 and a page of 5
            // give 15 to 20.
            if (extent_.y < e + page) {
                e = extent_.y;
                s = extent_.y - page;
            } else {
                s += page;
                e += page;
            }
            break;
        case QAbstractSlider::SliderToMinimum:
            s = extent_.x;
            break;
        case QAbstractSlider::SliderToMaximum:
            e = extent_.y;
            break;
        case QAbstractSlider::SliderNoAction:
            return;
        default: {
            // Dragging the thumb lands here. The distance moved is the bar's position less the one
            // that belongs to the current range.
            const std::int64_t track = hBar_->sliderPosition();
            if (track == info.position) return;
            const double delta = double(track - info.position) / 1000.0;
            // A range reaching past the end of the line is drawn back by the distance moved,
            // whichever way the thumb went.
            if (e > extent_.y) {
                e -= std::fabs(delta);
                s = e - page;
            } else if (s < extent_.x) {
                if (e - delta - page > s) {
                    s -= delta;
                    e = s + page;
                } else {
                    e += delta;
                    s = e - page;
                }
            } else {
                // The usual case shifts the range and then holds it within the line. For a line
                // from 0 to 20, a range of 5 to 10 and a move of 12, the end goes from 22 back to
                // 20 and the start becomes 15.
                e += delta;
                s = e - page;
                if (e > extent_.y) {
                    e = extent_.y;
                    s = e - page;
                }
                if (s < extent_.x) {
                    s = extent_.x;
                    e = s + page;
                }
            }
            break;
        }
    }
    // Rounded so that the remainders of many small steps do not add up.
    visible_.x = Round(s, 6);
    visible_.y = Round(e, 6);
    UpdateScrollBar();
    Redraw();
}

// ---- sensitivity and contrast ----

void CDRNCrossSectionView::ChangeViewSetting(int id, Qt::KeyboardModifiers modifiers) {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    SViewSettings copy = document->GetViewSettings();
    const bool slice = SliceLevel(level_);
    // The references point into the copy and pick the pair that belongs to the level shown, the
    // same pair the legend prints. The document changes only when the copy is saved at the end.
    int32_t& sensitivity = slice ? copy.sliceSensitivity : copy.xsSensitivity;
    int32_t& contrast = slice ? copy.sliceContrast : copy.xsContrast;
    const auto down = [&](int32_t& value) {
        // The step depends on the current value, the direction and the modifier keys; the clamp
        // keeps the result within 0 to 100, so 98 raised by 5 stops at 100.
        value = std::clamp(value - GetKeyStep(value, false, modifiers), 0, 100);
    };
    const auto up = [&](int32_t& value) {
        value = std::clamp(value + GetKeyStep(value, true, modifiers), 0, 100);
    };
    switch (id) {
        case kIdContrastDecrease:
            down(contrast);
            break;
        case kIdContrastIncrease:
            up(contrast);
            break;
        case kIdSensitivityDecrease:
            down(sensitivity);
            break;
        case kIdSensitivityIncrease:
            up(sensitivity);
            break;
        default:
            // The default display is the cross-section pair's, whatever level is shown.
            copy.xsSensitivity = 100;
            copy.xsContrast = 0;
            break;
    }
    document->SaveViewSettings(copy);
}

// ---- velocity calibration ----

void CDRNCrossSectionView::StartCalibration(const SMeasure& velocity, std::function<void(double)> finished) {
    // The tool works in metres per nanosecond. A value whose unit is no speed is taken to be in
    // that unit already.
    double v = velocity.value;
    if (CMeasure::IsSpeedUnit(velocity.units))
        v = CMeasure::ConvertTo(velocity.value, velocity.units, kMetresPerNs);
    // The curve needs a velocity above zero, so zero or less starts at 0.1.
    hyperbola_.velocity = v > 0 ? v : 0.1;
    hyperbola_.savedVelocity = velocity;
    if (CDRNDoc* document = GetDocument()) hyperbola_.colour = document->HyperbolaColour();
    calibrationFinished_ = std::move(finished);
    calibrating_ = true;
    // 0 means no handle is dragged, -1 that one was pressed and waits for the next paint, 1 that
    // the drag is running.
    dragState_ = 0;
    // Lies outside the data area on purpose: DrawHyperbola then puts the apex in the middle.
    apex_ = QPoint(-1, -1);
    // The legend's new text is laid out again.
    UpdateLegendText();
    Redraw();
}

void CDRNCrossSectionView::EndCalibration() {
    if (!calibrating_) return;
    // Cleared before the callback runs, so a second call returns at once and the callback is told
    // only one time.
    calibrating_ = false;
    dragState_ = 0;
    SetStatusText(0, "");
    update();
    // The callback is moved into a local first, so it may set a new one by starting another
    // calibration. It gets the velocity in metres per nanosecond.
    if (auto finished = std::move(calibrationFinished_)) finished(hyperbola_.velocity);
}

void CDRNCrossSectionView::ReleaseVelocityDrag(double fitted) {
    // The fitted value passes through the bounds read from the settings before it counts; until
    // this point the drag has changed only dragVelocity_.
    hyperbola_.velocity = ReleasedVelocity(fitted, bounds_);
    // The document's velocity follows the fit while calibrating, so its conversions use it.
    if (CDRNDoc* document = GetDocument(); document && document->CalibrationState() != 0)
        document->SetCalibratedVelocity(hyperbola_.velocity);
    UpdateLegendText();
    UpdateAllViews(this, kHintHyperbolaVelocity);
}

// Describes the data area to the tool in metres, nanoseconds and edges one past the last pixel,
// the same mapping as MapX and TimeAt, so the curve lies exactly over the picture.
CHyperbolaTool::SPlot CDRNCrossSectionView::HyperbolaPlot() const {
    CHyperbolaTool::SPlot plot;
    plot.view.x0 = ToMetres(visible_.x);
    plot.view.x1 = ToMetres(visible_.y);
    plot.view.t0 = 0.0;
    plot.view.t1 = BottomTime();
    plot.view.left = data_.left();
    plot.view.top = data_.top();
    plot.view.right = data_.left() + data_.width();
    plot.view.bottom = data_.top() + data_.height();
    // The curve follows the antennas of the line shown.
    if (const CProcessedGridLine::SGPRParam* param = GetGPRParam())
        plot.separation = CMeasure::ConvertTo(param->antennaSeparation, UNIT_TYPE::METER).value;
    return plot;
}

void CDRNCrossSectionView::DrawHyperbola(QPainter& painter) {
    // The drag starts from the velocity currently set, copied so that this one stays untouched
    // until the button is released.
    if (dragState_ == -1) {
        dragState_ = 1;
        dragVelocity_ = hyperbola_.velocity;
    }
    if (!data_.contains(apex_)) apex_ = data_.center();
    // Half the last curve's width is kept, so the curve does not change its size between paints.
    // For the first curve, or one wider than the data area, a quarter of the area is used: 200 for
    // 800 columns.
    int halfWidth = shape_.extent.width() / 2;
    if (shape_.extent.isEmpty() || data_.width() < shape_.extent.width()) halfWidth = data_.width() / 4;
    const double* source = dragState_ == 1 ? &dragVelocity_ : nullptr;
    painter.save();
    shape_ = hyperbola_.Draw(painter, HyperbolaPlot(), apex_, halfWidth, source);
    painter.restore();
    ShowHyperbolaStatus();
}

void CDRNCrossSectionView::ShowHyperbolaStatus() {
    CDRNDoc* document = GetDocument();
    if (!document) return;
    const Enum<UNIT_TYPE> unit = document->GetViewSettings().displayUnit;
    const Enum<UNIT_TYPE> distance =
        CMeasure::IsDistanceUnit(unit) ? unit : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
    const std::string u = CMeasure::UnitToString(distance);
    // Serves the velocity too, as only its distance part changes: 0.1 m/ns reads as 10 cm/ns.
    const auto in = [&](double metres) { return CMeasure::ConvertTo(metres, UNIT_TYPE::METER, distance); };
    SetStatusText(1, "Vel(" + u + "/ns):" + Fixed(in(shape_.values.velocity), 3) + ", Depth(" + u +
                         "):" + Fixed(in(shape_.values.apexDepth), 3) +
                         ", Time(ns):" + Fixed(shape_.values.apexTime, 3) + ", Pos(" + u +
                         "):" + Fixed(in(shape_.values.apexPosition), 3));
    SetStatusText(
        0,
        "Calibrate velocity by fitting hyperbola to data. Finish by deselecting 'Hyperbola Velocity "
        "Calibration' on Toolbar/menu.");
}

// ---- mouse ----

void CDRNCrossSectionView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers) {
    CCursor* cursor = Cursor();
    // A press outside the data area is dropped completely; the base class does not see it either.
    if (!cursor || !cursor->IsInArea(point)) return;
    const int mode = MouseMode();
    if (mode == kModeMeasure) {
        CMeasureTool& measure = MeasureTool();
        // The old measurement is forgotten and the other views are told to drop theirs before the
        // new one starts at this point.
        measure.ResetLastPoint();
        UpdateAllViews(this, kHintMeasureOff);
        measure.SetActive(1);
        measure.Update(*this, point, false);
    } else if (mode != kModeZoomSelect && mode != kModePanArmed && calibrating_) {
        // OnMouseMove sets this mode while the pointer is over a handle. A press then begins a
        // velocity drag; anywhere else it moves the apex, unless a drag state was still set, which
        // is only cleared.
        if (mode == kModeKeepCursor) {
            dragState_ = -1;
            update();
        } else if (dragState_ != 0) {
            dragState_ = 0;
        } else {
            apex_ = point;
            update();
        }
    }
    CDRNView::OnLButtonDown(point, modifiers);
}

void CDRNCrossSectionView::OnMouseMove(QPoint point, Qt::MouseButtons buttons) {
    CDRNView::OnMouseMove(point, buttons);
    const int mode = MouseMode();
    if (mode == kModePanArmed || mode == kModePanning) return;
    if (mode == kModeZoomSelect) {
        if (const std::optional<QPoint> anchor = DragAnchor()) {
            // Normalised, so a drag to the left or upwards also gives a band with a positive size.
            SetRubberBand(QRect(*anchor, point).normalized());
            update();
        }
        return;
    }
    CMeasureTool& measure = MeasureTool();
    if (mode == kModeMeasure && measure.IsActive()) {
        if (buttons & Qt::LeftButton) {
            if (point != measure.GetLastPoint()) measure.Update(*this, point, true);
        } else {
            // The button is up although the tool is still active, so the release was not seen here
            // and the measurement ends now.
            measure.SetActive(0);
        }
        return;
    }
    if (!calibrating_) return;
    if (buttons & Qt::LeftButton) {
        if (dragState_ != 0) {
            const int b = std::abs(point.x() - shape_.apex.x());
            // Right above or below the apex the curve would have no width, so such points leave
            // velocity and extent alone.
            if (b >= 1) {
                hyperbola_.FitVelocity(dragVelocity_, shape_.apex, point, HyperbolaPlot(), 0.0005);
                // The pointer's distance becomes the new half width on both sides: 60 columns give
                // a width of 121, of which DrawHyperbola takes half, 60 again.
                shape_.extent.setLeft(shape_.apex.x() - b);
                shape_.extent.setRight(shape_.apex.x() + b);
            }
        } else {
            apex_ = point;
        }
        update();
    } else {
        const bool overHandle = shape_.startHandle.contains(point) || shape_.endHandle.contains(point);
        if (overHandle) setCursor(Qt::SizeAllCursor);
        // The mode remembers whether the pointer is over a handle, because the next press decides
        // by it alone.
        SetMouseMode(overHandle ? kModeKeepCursor : kModeNone);
    }
    ShowHyperbolaStatus();
}

void CDRNCrossSectionView::OnLButtonUp(QPoint point) {
    if (MouseMode() == kModeMeasure) {
        MeasureTool().SetActive(0);
        return;
    }
    if (calibrating_ || !Cursor()) {
        // Only a drag that has been painted has a velocity to hand over; a handle pressed and
        // released before that changes nothing.
        if (dragState_ == 1) {
            dragState_ = 0;
            ReleaseVelocityDrag(dragVelocity_);
        }
        dragState_ = 0;
    } else if (Cursor()) {
        // Runs ahead of the base class, while the mode the button was pressed in still stands. The
        // cursor ignores the click in any mode but 0, so the end of a pan or zoom picks no slice.
        Cursor()->SelectNewSlice(point);
    }
    CDRNView::OnLButtonUp(point);
    update();
}

}  // namespace Orlo::Kordel
