/*
 * Base behaviour shared by the slice viewer's document views: slice and line stepping, mouse
 * modes, display switches, read-outs, and image, print and clipboard output. Keys, wheel and
 * commands change the view's state; slice and line steps are also passed on to the document. The
 * picture is composed off screen into frame_ by Redraw, while painting only shows the last frame
 * and puts the cursor, measuring line and rubber band over it. Mouse drags leave a rectangle
 * behind and queue a command that acts on it later. The mouse mode is kept in the application
 * object when there is one, so views share it.
 */
#include "apps/slice_viewer/views/drn_view.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/frame/window_helpers.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"

namespace Orlo::Kordel {

namespace {

/// The cursors of the zoom-select, pan-armed, panning and measuring modes, drawn at 32 x 32.
QCursor ModeCursor(int mode) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Each shape is stroked twice, a 4-pixel white line under a 2-pixel black one, so the cursor
    // keeps a light rim and stays visible on dark and bright slices alike.
    const auto outlined = [&p](const std::function<void()>& draw) {
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        draw();
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        draw();
    };
    QPoint hotSpot(16, 16);
    switch (mode) {
        case kModeZoomSelect:
            // A magnifier with a plus, its glass the hot spot.
            outlined([&p] {
                p.drawEllipse(QPoint(12, 12), 8, 8);
                p.drawLine(18, 18, 28, 28);
                p.drawLine(8, 12, 16, 12);
                p.drawLine(12, 8, 12, 16);
            });
            hotSpot = QPoint(12, 12);
            break;
        case kModePanArmed:
        case kModePanning:
            // Four arrows; filled while dragging.
            outlined([&p] {
                p.drawLine(16, 3, 16, 29);
                p.drawLine(3, 16, 29, 16);
                for (const auto& [a, b, c] : {std::tuple{QPoint(12, 7), QPoint(16, 3), QPoint(20, 7)},
                                              std::tuple{QPoint(12, 25), QPoint(16, 29), QPoint(20, 25)},
                                              std::tuple{QPoint(7, 12), QPoint(3, 16), QPoint(7, 20)},
                                              std::tuple{QPoint(25, 12), QPoint(29, 16), QPoint(25, 20)}}) {
                    p.drawLine(a, b);
                    p.drawLine(b, c);
                }
            });
            if (mode == kModePanning) {
                p.setBrush(Qt::black);
                p.drawEllipse(QPoint(16, 16), 4, 4);
            }
            break;
        default:
            // A fine cross with end bars: the measuring point.
            outlined([&p] {
                p.drawLine(16, 4, 16, 28);
                p.drawLine(4, 16, 28, 16);
                p.drawLine(12, 4, 20, 4);
                p.drawLine(12, 28, 20, 28);
            });
            break;
    }
    p.end();
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

// Null when there is no document or no processed-line manager. Callers treat that like a document
// without slices.
const std::vector<CProcessedGridLine::SSliceInfo>* SlicesOf(const CDRNDoc* document) {
    const CProcessedLineMng* mng = document ? document->GetProcessedLineMng() : nullptr;
    return mng ? &mng->Slices() : nullptr;
}

}  // namespace

// Switches start from the INI values, or from the given fallbacks without an application object.
// Document updates arrive with a null sender, so OnUpdate cannot take them for this view's own;
// with the view as context object, the connection ends when the view is destroyed.
CDRNView::CDRNView(CDRNDoc* document, CDRNApp* app, EViewKind kind, QWidget* parent)
    : QWidget(parent), document_(document), app_(app), kind_(kind) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    showScale_ = ReadIniSwitch("Scale", true);
    showLegend_ = ReadIniSwitch("Legend", true);
    showScaleGrid_ = ReadIniSwitch("ScaleGrid", false);
    // The array is indexed by mode - 1, here and in SetModeCursor, so the constants from
    // kModeZoomSelect to kModeMeasure must stay consecutive and match the array's size.
    for (int mode = kModeZoomSelect; mode <= kModeMeasure; ++mode) modeCursors_[mode - 1] = ModeCursor(mode);
    if (document_)
        connect(document_, &Ui::CDocument::updated, this,
                [this](int hint, const QVariant& value) { OnUpdate(nullptr, hint, value.toInt()); });
}

CDRNView::~CDRNView() = default;

bool CDRNView::ReadIniSwitch(const char* key, bool fallback) const {
    return app_ ? app_->Ini().ReadLogical("View", key, fallback ? 1 : 0) : fallback;
}

void CDRNView::WriteIniSwitch(const char* key, bool value) const {
    if (app_) app_->Ini().WriteLogical("View", key, value);
}

// ---- slices ----

int CDRNView::GetLastSliceIndex() const {
    const auto* slices = SlicesOf(document_);
    // -1 stands for no slices, which also makes the comparisons in the stepping methods work
    // without a separate check.
    return slices ? int(slices->size()) - 1 : -1;
}

// Not a plain getter: when the slice list has become shorter than the stored index, the index is
// pulled back to the last slice. With no slices at all, SetSliceIndex ignores the -1 and the
// stored index stays.
int CDRNView::GetCurrentSlice() {
    const int last = GetLastSliceIndex();
    if (currentSlice_ > last) SetSliceIndex(last);
    return currentSlice_;
}

// GetCurrentSlice is called for its side effect: pulling an index back to the last slice also
// refreshes the stored range.
S2DMeasure CDRNView::GetCurrentSliceRange() {
    GetCurrentSlice();
    return currentSliceRange_;
}

// Negative indices are ignored, and so is 0 when slice 0 is already current. Setting any other
// index again still refreshes the range, which matters after the slices were recomputed.
void CDRNView::SetSliceIndex(int index) {
    if (index < 0 || (index == currentSlice_ && index == 0)) return;
    currentSlice_ = index;
    // An index past the end is stored as given but takes the last slice's range: with 10 slices,
    // index 12 reads entry 9. GetCurrentSlice later corrects the index itself.
    const int k = std::min(index, GetLastSliceIndex());
    if (k >= 0) currentSliceRange_ = (*SlicesOf(document_))[size_t(k)].time;
}

void CDRNView::NextSlice() {
    const int current = currentSlice_;
    // With no current slice (-1) the step goes to slice 0; at the last slice it stays where it is,
    // without wrapping.
    const int next = current < 0 ? 0 : current < GetLastSliceIndex() ? current + 1 : current;
    SetSliceIndex(next);
    if (document_) document_->SetCurrentSlice(next);
    update();
    // The slice has changed under a pointer that may not have moved, so the read-out is computed
    // afresh.
    RefreshReadout();
}

void CDRNView::PreviousSlice() {
    const int previous = currentSlice_ > 0 ? currentSlice_ - 1 : currentSlice_;
    SetSliceIndex(previous);
    if (document_) document_->SetCurrentSlice(previous);
    update();
    RefreshReadout();
}

void CDRNView::LastSlice() {
    if (currentSlice_ < 0) return;
    SetSliceIndex(GetLastSliceIndex());
    if (document_) document_->SetCurrentSlice(currentSlice_);
    RefreshReadout();
    update();
}

void CDRNView::FirstSlice() {
    if (currentSlice_ < 0) return;
    currentSlice_ = 0;
    SetSliceIndex(0);
    // SetSliceIndex leaves the range alone when the index is already 0, so the first slice's range
    // is taken here directly.
    if (const auto* slices = SlicesOf(document_); slices && !slices->empty())
        currentSliceRange_ = slices->front().time;
    if (document_) document_->SetCurrentSlice(0);
    RefreshReadout();
    update();
}

// ---- lines ----

int CDRNView::GetLineNumber(int index, int lineSet, int type) const {
    // Turns a position among the lines of one type into the line's number within its line set. If
    // the set holds types 2, 3, 2, then index 1 of type 2 is line number 2. Returns -1 without a
    // data block, for a negative index or when there are too few such lines.
    const CJqlDataBlockInterface_V110* block = document_ ? document_->DataFiles().Block() : nullptr;
    if (!block || index < 0) return -1;
    int count = 0;
    CJqlDataBlockInterface::SLineInfo info;
    // The scan ends at the first number for which GetLineInfo does not return 1, so the lines of a
    // set have to be numbered without gaps.
    for (int number = 0; block->GetLineInfo(info, number, -1, lineSet, 2) == 1; ++number)
        if (info.type == type && count++ == index) return number;
    return -1;
}

// The reverse of GetLineNumber: stores a line as its position among the lines of its type. An
// unknown line, or one of a type other than 2 or 3, leaves the navigation state unchanged.
void CDRNView::SetCurrentLine(int lineNumber, int lineSet) {
    const CJqlDataBlockInterface_V110* block = document_ ? document_->DataFiles().Block() : nullptr;
    CJqlDataBlockInterface::SLineInfo info;
    if (!block || block->GetLineInfo(info, lineNumber, -1, lineSet, 2) != 1) return;
    const int type = info.type;
    if (type != 2 && type != 3) return;
    int before = 0;
    CJqlDataBlockInterface::SLineInfo other;
    // Counts the earlier lines of the same type. With types 2, 3, 2, line number 2 has one type 2
    // line before it and gets index 1.
    for (int number = 0; number < lineNumber; ++number)
        if (block->GetLineInfo(other, number, -1, lineSet, 2) == 1 && other.type == type) ++before;
    navigation_.lineType = type;
    // Types 2 and 3 each keep their own index and line set in slots 0 and 1, so stepping one type
    // does not lose the place in the other.
    navigation_.lineIndex[type - 2] = before;
    navigation_.lineSet[type - 2] = lineSet;
}

void CDRNView::SyncCurrentLine() {
    if (!document_) return;
    SetCurrentLine(document_->Current().currentLine, document_->Current().lineSet);
}

// Up and down step through type 2 lines, left and right through type 3. A command is allowed only
// if the processing settings admit that type and at least one such line exists; StepLine relies on
// that count for its wrap-around.
bool CDRNView::LineStepAllowed(int command) const {
    const CProcessedLineMng* mng = document_ ? document_->GetProcessedLineMng() : nullptr;
    if (!mng) return false;
    const bool xLines = command == kIdLineUp || command == kIdLineDown;
    // A choice of 1 rules out type 2 lines and 0 rules out type 3; any other value admits both.
    const int choice = document_->GetSettings().process.xySlice;
    if (xLines ? choice == 1 : choice == 0) return false;
    return mng->GetLineCount(ELineType(xLines ? 2 : 3)) > 0;
}

void CDRNView::StepLine(int command) {
    if (!LineStepAllowed(command)) return;
    const bool xLines = command == kIdLineUp || command == kIdLineDown;
    const int type = xLines ? 2 : 3;
    const int count = document_->GetProcessedLineMng()->GetLineCount(ELineType(type));
    navigation_.lineType = type;
    int& index = navigation_.lineIndex[type - 2];
    // Up and right go forward, down and left go back, and both wrap: with 4 lines, forward from 3
    // gives 0 and back from 0 gives 3.
    if (command == kIdLineUp || command == kIdLineRight)
        index = index + 1 > count - 1 ? 0 : index + 1;
    else
        index = index - 1 < 0 ? count - 1 : index - 1;
    const int lineSet = navigation_.lineSet[type - 2];
    const int number = GetLineNumber(index, lineSet, type);
    // If the data block has no line at this position, the document keeps its current line,
    // although the stored index has moved and OnLineChanged still runs.
    if (number >= 0) document_->SetCurrentLine(number, lineSet);
    OnLineChanged();
}

// ---- mouse modes ----

int CDRNView::MouseMode() const {
    // ownMode_ counts only for a view without an application object; otherwise reading and writing
    // both go to the shared mode.
    return app_ ? app_->GetMeasureMode() : ownMode_;
}

void CDRNView::SetMouseMode(int mode) {
    if (app_)
        app_->SetMouseMode(mode);
    else
        ownMode_ = mode;
}

void CDRNView::SetModeCursor() {
    const int mode = MouseMode();
    if (mode >= kModeZoomSelect && mode <= kModeMeasure)
        setCursor(modeCursors_[mode - 1]);
    else if (mode != kModeKeepCursor)
        setCursor(Qt::ArrowCursor);
}

// Distance to the next multiple of the step: 1 with Ctrl, 10 with Shift, otherwise 5, Ctrl winning
// over Shift. From 13 with step 5, forward gives 2 (to 15) and back gives 3 (to 10); from 15
// either way gives the full 5.
int CDRNView::GetKeyStep(int position, bool forward, Qt::KeyboardModifiers modifiers) {
    const int step = modifiers & Qt::ControlModifier ? 1 : modifiers & Qt::ShiftModifier ? 10 : 5;
    if (step == 1) return 1;
    // The second modulo keeps the remainder non-negative for negative positions: -3 with step 5
    // gives 2, so forward moves 3 to 0 and back moves 2 to -5.
    const int rest = ((position % step) + step) % step;
    if (forward) return rest != 0 ? step - rest : step;
    return rest != 0 ? rest : step;
}

void CDRNView::OnZoomSelect() {
    SetMouseMode(kModeZoomSelect);
    SetModeCursor();
    // Clears the rectangle of an earlier drag so that it cannot show when the next one starts.
    rubberBand_ = QRect();
}

void CDRNView::OnZoomZoomin() {
    SetMouseMode(kModeNone);
    zoomed_ = true;
    Redraw();
}

void CDRNView::OnZoomZoomout() {
    SetMouseMode(kModeNone);
    zoomed_ = true;
    Redraw();
}

void CDRNView::OnZoomGrid() {
    zoomFactor_ = 1.0;
    SetMouseMode(kModeNone);
    zoomed_ = false;
    Redraw();
}

void CDRNView::OnViewPan() {
    // Works as a toggle: choosing pan while it is armed switches it off, and from any other mode
    // it arms.
    SetMouseMode(MouseMode() != kModePanArmed ? kModePanArmed : kModeNone);
    SetModeCursor();
}

void CDRNView::OnMeasure() {
    if (MouseMode() == kModeMeasure) {
        SetMouseMode(kModeNone);
        // Passing this view as sender makes the others drop their lines while it keeps its own,
        // which DrawOverlays no longer shows once the mode is off.
        UpdateAllViews(this, kHintMeasureOff);
        SetStatusText(0, "");
    } else {
        SetMouseMode(kModeMeasure);
    }
    SetModeCursor();
    update();
}

void CDRNView::OnViewSettings(bool flag) {
    // Does nothing until a handler has been installed.
    if (settingsSeam_) settingsSeam_(*this, flag);
}

// ---- switches ----

void CDRNView::OnViewShowscalegrid() {
    showScaleGrid_ = !showScaleGrid_;
    Redraw();
    WriteIniSwitch("ScaleGrid", showScaleGrid_);
}

void CDRNView::OnViewShowlegend() {
    showLegend_ = !showLegend_;
    Redraw();
    WriteIniSwitch("Legend", showLegend_);
}

void CDRNView::OnViewShowscale() {
    showScale_ = !showScale_;
    // The grid follows the scale: off with it, and back as the settings file has it (a missing key
    // meaning on) when the scale returns.
    showScaleGrid_ = showScale_ ? ReadIniSwitch("ScaleGrid", true) : false;
    Redraw();
    WriteIniSwitch("Scale", showScale_);
}

void CDRNView::ToggleFid() {
    if (!app_) return;
    app_->FidsVisible(!app_->FidsVisible());
    WriteIniSwitch("FidsVisible", app_->FidsVisible());
    // The fiducial switches belong to the application, so all windows of this document are told to
    // redraw, this one included.
    UpdateAllViews(nullptr, kHintFiducials);
}

void CDRNView::OnDisplayFiducialTxt() {
    if (!app_) return;
    app_->FidTextVisible(!app_->FidTextVisible());
    WriteIniSwitch("FidTextVisible", app_->FidTextVisible());
    UpdateAllViews(nullptr, kHintFiducials);
}

void CDRNView::ToggleSkipTraces() {
    if (!app_) return;
    // Unlike the two fiducial switches, this one is not written to the INI file here.
    app_->SkipTracesVisible(!app_->SkipTracesVisible());
    UpdateAllViews(nullptr, kHintFiducials);
}

// ---- updates ----

void CDRNView::UpdateAllViews(CDRNView* sender, int hint, int value) {
    CMainFrame* frame = app_ ? app_->MainFrame() : nullptr;
    // Without a main frame or document there are no windows to go through, so the view updates
    // only itself. Otherwise it is reached through its own child frame like the rest.
    if (!frame || !document_) {
        OnUpdate(sender, hint, value);
        return;
    }
    for (CChildFrame* window : frame->ChildFrames(document_)) window->View()->OnUpdate(sender, hint, value);
}

void CDRNView::OnUpdate(CDRNView* sender, int hint, int /*value*/) {
    if (hint == kHintMeasureOff && sender != this && measure_.HasLine()) {
        measure_.SetActive(0);
        measure_.ResetLastPoint();
        update();
    } else if (hint == kHintFiducials) {
        Redraw();
    }
}

// ---- cursor and read-outs ----

CCursor& CDRNView::EnsureCursor() {
    // Created on first use. Until then OnMouseMove stops after resetting the status panes and the
    // mouse cursor.
    if (!cursor_) {
        cursor_ = std::make_unique<CCursor>();
        cursor_->Init(this);
    }
    return *cursor_;
}

std::string CDRNView::GetGpsText(const S2DMeasure& /*position*/) {
    return {};
}

void CDRNView::SetStatusText(int pane, const std::string& text) {
    CMainFrame* frame = app_ ? app_->MainFrame() : nullptr;
    if (!frame) return;
    if (pane == 1)
        frame->SetPositionPaneText(text);
    else if (pane == 2)
        frame->SetDataPaneText(text);
    else
        frame->SetStatusBarText(pane, text);
}

// Replays a mouse move at the pointer's present position, so that the read-outs follow a change of
// slice. Skipped when the pointer is outside the view, where there is nothing to read.
void CDRNView::RefreshReadout() {
    const QPoint point = mapFromGlobal(QCursor::pos());
    if (rect().contains(point)) OnMouseMove(point, Qt::NoButton);
}

QRect CDRNView::TrackRect() const {
    return MouseMode() == kModeZoomSelect && anchor_ ? rubberBand_ : QRect();
}

// Drawn over the finished frame on each paint, so moving the pointer or dragging needs no new
// picture. The save and restore keep the XOR mode away from later painting.
void CDRNView::DrawOverlays(QPainter& painter) {
    painter.save();
    if (cursor_) cursor_->Draw(painter, false);
    if (MouseMode() == kModeMeasure && measure_.HasLine()) measure_.Draw(painter);
    const QRect track = TrackRect();
    // The zero-sized rectangle set on a button press is not valid, so a click without a drag shows
    // no band.
    if (anchor_ && track.isValid()) {
        // XOR with white inverts the pixels below, which keeps the dotted line visible on any
        // colour.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so it is shrunk to stay inside the track.
        painter.drawRect(track.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// ---- events ----

void CDRNView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F8:
            CopyReadoutToClipboard(event->modifiers() & Qt::ShiftModifier);
            return;
        case Qt::Key_PageUp:
            PreviousSlice();
            return;
        case Qt::Key_PageDown:
            NextSlice();
            return;
        case Qt::Key_End:
            LastSlice();
            return;
        case Qt::Key_Home:
            FirstSlice();
            return;
        case Qt::Key_Up:
            StepLine(kIdLineUp);
            return;
        case Qt::Key_Down:
            StepLine(kIdLineDown);
            return;
        case Qt::Key_Left:
            StepLine(kIdLineLeft);
            return;
        case Qt::Key_Right:
            StepLine(kIdLineRight);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CDRNView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    else
        QWidget::mousePressEvent(event);
}

void CDRNView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    else
        QWidget::mouseReleaseEvent(event);
}

void CDRNView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint(), event->buttons());
}

void CDRNView::wheelEvent(QWheelEvent* event) {
    // Only the vertical angle counts and one event moves one slice, however large its delta.
    // Rolling up goes to the previous slice, and a purely horizontal roll changes nothing.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        PreviousSlice();
    else if (delta < 0)
        NextSlice();
    event->accept();
}

void CDRNView::leaveEvent(QEvent* event) {
    OnMouseLeave();
    QWidget::leaveEvent(event);
}

void CDRNView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rectangles and anchors of an unfinished drag refer to the old layout, so the mode is reset
    // before the picture is made for the new size.
    SetMouseMode(kModeNone);
    Redraw();
}

// Synchronous refresh: the view's state is prepared first, then drawn into a new frame, then
// shown. Code that may run during painting must use SchedulePrepare instead.
void CDRNView::Redraw() {
    Prepare();
    ComposeFrame();
    update();
}

void CDRNView::ComposeFrame() {
    ++prepares_;
    // Cleared before drawing, so a SchedulePrepare called from within DrawPicture marks the frame
    // dirty again and is not lost.
    frameDirty_ = false;
    const qreal ratio = devicePixelRatioF();
    // Rounded up so that fractional ratios leave no uncovered edge: a width of 101 at ratio 1.5
    // needs 151.5 pixels and gets 152.
    QImage frame(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // A view of zero size or a failed allocation gives a null image. The frame then stays out of
    // date, and PaintFrame fills with white.
    if (frame.isNull()) {
        frame_ = QImage();
        return;
    }
    // Set before the painter is opened, so that DrawPicture works in the widget's logical
    // coordinates whatever the pixel ratio.
    frame.setDevicePixelRatio(ratio);
    // The picture measures its text as the widget's paint would: at the widget's resolution.
    frame.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    frame.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    frame.fill(Qt::white);
    {
        // The inner block ends the painter before the image is moved into frame_; an image must
        // not be moved away under an active painter.
        QPainter painter(&frame);
        painter.setFont(font());
        DrawPicture(painter);
    }
    frame_ = std::move(frame);
}

// The size formula has to match the one in ComposeFrame. If they differed, each new frame would at
// once count as outdated and prepares would repeat without end.
bool CDRNView::FrameOutOfDate() const {
    const qreal ratio = devicePixelRatioF();
    return frameDirty_ || frame_.isNull() || frame_.devicePixelRatio() != ratio ||
           frame_.size() != QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

// Marks the frame dirty and queues at most one redraw, so several requests within one event are
// served together. A view destroyed in the meantime drops the queued call, since it is the call's
// context object.
void CDRNView::SchedulePrepare() {
    frameDirty_ = true;
    if (prepareQueued_) return;
    prepareQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the redraw so that a request made during it can queue another. If a
            // direct Redraw has already brought the frame up to date, nothing is done.
            prepareQueued_ = false;
            if (FrameOutOfDate()) Redraw();
        },
        Qt::QueuedConnection);
}

void CDRNView::PaintFrame(QPainter& painter) {
    // The picture reads the document, so it is made outside paint; a paint that finds it out of date
    // (the window was shown, resized or moved to a screen of another pixel ratio) asks for a new one and
    // shows the last meanwhile.
    if (FrameOutOfDate()) {
        if (!prepareQueued_) SchedulePrepare();
    }
    if (frame_.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(QPoint(0, 0), frame_);
}

void CDRNView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (app_ && app_->MainFrame()) app_->MainFrame()->Commands().UpdateAll();
}

void CDRNView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
    const int mode = MouseMode();
    if (mode == kModePanArmed) {
        SetMouseMode(kModePanning);
        SetModeCursor();
        anchor_ = point;
    } else if (mode == kModeZoomSelect) {
        anchor_ = point;
        // The band starts without size at the press point; the anchor is what marks a drag as
        // running.
        rubberBand_ = QRect(point, QSize(0, 0));
        update();
    }
    mouseLeft_ = false;
}

// Finishes a drag: stores its rectangle, queues the command that uses it and sets the next mode.
// Zoom-select works once and ends in no mode, whereas panning goes back to armed, ready for
// another drag.
void CDRNView::OnLButtonUp(QPoint point) {
    const int mode = MouseMode();
    if (mode == kModeZoomSelect || mode == kModePanning) {
        if (mode == kModeZoomSelect) {
            if (anchor_) {
                // Normalized, so the drag may run in any direction and still give a proper
                // rectangle.
                rubberBand_ = QRect(*anchor_, point).normalized();
                // Queued, so the command runs after this handler has reset the mode, anchor and
                // cursor.
                QMetaObject::invokeMethod(
                    this, [this] { OnCommand(kIdZoomToRubberBand); }, Qt::QueuedConnection);
            }
            SetMouseMode(kModeNone);
        } else {
            if (anchor_) {
                // Deliberately left unnormalized, because the order of the corners carries the
                // direction: a drag from x = 100 to x = 60 keeps left at 100 and right at 60.
                panRect_ = QRect(*anchor_, point);
                QMetaObject::invokeMethod(
                    this, [this] { OnCommand(kIdPanByDrag); }, Qt::QueuedConnection);
            }
            SetMouseMode(kModePanArmed);
        }
        anchor_.reset();
        SetModeCursor();
        update();
        return;
    }
    // Reached when the mode changed between press and release, for example by a resize: the drag
    // is dropped without a command.
    if (anchor_) {
        anchor_.reset();
        update();
    }
}

void CDRNView::OnMouseMove(QPoint point, Qt::MouseButtons /*buttons*/) {
    // Both panes are emptied first, so no earlier reading remains when the new position has none.
    SetStatusText(1, "");
    SetStatusText(2, "");
    SetModeCursor();
    if (!cursor_) return;
    mouseLeft_ = false;
    const bool had = cursor_->HasCrosshair();
    cursor_->MoveCrosshair(point);
    cursor_->ShowPosition(point);
    // Also repaints when the crosshair has just vanished, to remove it from the screen.
    if (had || cursor_->HasCrosshair()) update();
}

void CDRNView::OnMouseLeave() {
    // Without its anchor a pending drag is abandoned, and a later release queues neither zoom nor
    // pan.
    anchor_.reset();
    SetModeCursor();
    if (cursor_) {
        // (-1, -1) lies outside the client area and stands for no position.
        cursor_->ShowPosition(QPoint(-1, -1));
        cursor_->ClearCrosshair();
    }
    mouseLeft_ = true;
    update();
}

// ---- output ----

QImage CDRNView::Capture() {
    // The crosshair follows the pointer, not the picture.
    if (cursor_) cursor_->ClearCrosshair();
    // The picture taken is the present one, not one a queued prepare is still to make.
    if (FrameOutOfDate()) {
        Prepare();
        ComposeFrame();
    }
    // grab paints the widget anew, so overlays such as a visible measuring line are part of the
    // image.
    return grab().toImage();
}

bool CDRNView::SaveArea(const std::filesystem::path& file, int format, int /*extra*/) {
    // The format is an index into ImageFormats(), clamped to 0 to 4 so that an unknown value still
    // selects an entry.
    const SImageFormat& f = ImageFormats()[size_t(std::clamp(format, 0, 4))];
    if (WriteImage(Capture(), file, f.writer)) return true;
    if (app_) app_->ShowBox("Error Saving File", Orlo::Ui::EBoxIcon::kNone);
    return false;
}

// Draws one page in device pixels: the capture inside a 30 mm margin, then the page decoration. A
// null capture, or paper too small for the frame, leaves just the decoration.
void CDRNView::DrawPrintedPage(QPainter& painter, QPrinter& printer, const QImage& capture, int pageCount,
                               int page) {
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    // Millimetres to device pixels, truncated: 30 mm at 600 dpi is 708. The axes are converted
    // separately because a printer's resolutions may differ.
    const auto mmX = [dpiX](double mm) { return int(mm * dpiX / 25.4); };
    const auto mmY = [dpiY](double mm) { return int(mm * dpiY / 25.4); };
    const int w = paper.width(), h = paper.height();
    const QRect frame(mmX(30), mmY(30), w - 2 * mmX(30), h - 2 * mmY(30));
    if (!capture.isNull() && frame.width() > 0 && frame.height() > 0) {
        // The capture keeps its proportions, centred in the frame.
        QSize fitted = capture.size();
        fitted.scale(frame.size(), Qt::KeepAspectRatio);
        const QRect target(frame.left() + (frame.width() - fitted.width()) / 2,
                           frame.top() + (frame.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        painter.drawImage(target, capture);
    }
    const QRect decoration(QPoint(mmX(10), mmY(15)), QPoint(w - 2 * mmX(10), frame.bottom() + 1 + 15));
    const std::string documentTitle = document_ ? document_->GetTitle() : std::string();
    PrintPageDecoration(painter, decoration, pageCount, page,
                        QString::fromStdString(documentTitle + " " + GetViewTitle()),
                        QDateTime::currentDateTime());
}

bool CDRNView::PrintArea(QPrinter& printer) {
    // Full-page mode puts the painter's origin at the paper's corner, which the margins in
    // DrawPrintedPage are measured from. It is set, like the orientation, before the painter
    // begins.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QImage capture = Capture();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    DrawPrintedPage(painter, printer, capture, 1, 1);
    return painter.end();
}

void CDRNView::ExportImage(int extra) {
    if (!document_) return;
    const std::filesystem::path grid(document_->GetPathName());
    QStringList filters;
    // The dialog lists the formats in the order kept by filterOrder_, while each entry remains an
    // index into ImageFormats().
    for (const int index : filterOrder_.Order()) {
        const SImageFormat& f = ImageFormats()[size_t(index)];
        std::string label = f.filter;
        // Keeps the text before " |" as the label; without that separator, substr returns the
        // whole string.
        label = label.substr(0, label.find(" |"));
        filters << QString::fromStdString(label + " (*." + f.extension + ")");
    }
    const QString chosen = Orlo::AskSaveFileName(
        this, QStringLiteral("Save File.  Slice Information will be appended to File name."),
        QString::fromStdString(grid.parent_path().string()), filters.join(QStringLiteral(";;")),
        QStringLiteral("jpg"), QString::fromStdString(grid.stem().string()), QStringLiteral("Save As"));
    if (chosen.isEmpty()) return;
    const std::filesystem::path file(chosen.toStdString());
    // The format follows from the chosen file name, not from the filter selected in the dialog.
    const int index = ImageFormatIndex(file);
    SaveArea(file, index, extra);
    filterOrder_.Use(index);
}

void CDRNView::OnPrintImage() {
    // Without a default printer there is nothing to print on: the user is told so, and no dialog shows.
    if (!HasDefaultPrinter(this, app_ ? app_->Services().hasDefaultPrinter : nullptr)) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString::fromStdString(GetViewTitle()));
    QPrintDialog dialog(&printer, this);
    const int last = GetLastSliceIndex();
    if (kind_ == EViewKind::Plan && last >= 0) {
        // Pages count from 1 and slices from 0, so page n stands for slice n - 1 and the last page
        // is last + 1.
        dialog.setMinMax(1, last + 1);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    } else {
        // Other views, and a plan without slices, print a single page, so a page range has no
        // meaning.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    }
    if (RunModal(dialog) != kDialogOk) return;
    if (!PrintArea(printer) && app_)
        app_->ShowBox("Unable to Open Printer " + printer.printerName().toStdString(),
                      Orlo::Ui::EBoxIcon::kNone);
}

void CDRNView::OnSaveView() {
    if (!document_) return;
    std::string title;
    // Walks up to the nearest enclosing child frame, whose window title supplies the suggested
    // name. Without one the title stays empty.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CChildFrame*>(w)) {
            title = frame->windowTitle().toStdString();
            break;
        }
    const QString name = Orlo::ShowInputDlg(QString::fromStdString(SaveViewDefaultName(title)), {}, {});
    // An empty name, as from a cancelled dialog, saves nothing.
    if (name.isEmpty()) return;
    const SSaveViewResult result =
        SaveViewToProject(Capture(), name.toStdString(), document_->GetPathName(), DefaultsDatabasePath());
    // Success is silent, as is a result without a message. Only a renamed view gets the "Warning"
    // caption; other failures show their message without a title.
    if (result.status == SSaveViewResult::Saved || result.message.empty()) return;
    Orlo::ShowMessageBox(this, QMessageBox::Warning,
                         result.status == SSaveViewResult::Renamed ? QStringLiteral("Warning") : QString(),
                         QString::fromStdString(result.message));
}

// Copies what the status panes show at the moment instead of computing the values again. Returns
// the copied text, or an empty string when there is no main frame or the read-out is blocked.
std::string CDRNView::CopyReadoutToClipboard(bool header) {
    CMainFrame* frame = app_ ? app_->MainFrame() : nullptr;
    if (!frame || ReadoutBlocked()) return {};
    const std::string text = ReadoutClipboardText(frame->StatusPane(1)->text().toStdString(),
                                                  frame->StatusPane(2)->text().toStdString(), header);
    // With no text, the clipboard keeps its previous contents.
    if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return text;
}

}  // namespace Orlo::Kordel
