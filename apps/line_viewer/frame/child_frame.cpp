/*
 * Holds one line's view in a subwindow of the program's MDI area and looks after its caption,
 * scroll bars, placement and closing. Moves and resizes keep the last ordinary rectangle up to
 * date; closing writes it to the line's settings file, and `RestorePlacement` reads it back.
 * `SetView` has to come first, because without a view there is no settings file to read or write.
 * On closing, the state is saved before Qt handles the event, and the host gets the document back
 * only once the close is accepted.
 */
#include "apps/line_viewer/frame/child_frame.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <algorithm>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/line_view.h"
#include "apps/line_viewer/frame/scroll_info.h"
#include "apps/line_viewer/frame/window_position.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/widgets/message_box.h"

namespace Trevan {

namespace {

/// The caption buffer of a line window: a longer caption is cut to fit.
constexpr std::size_t kCaptionBytes = 516;

}  // namespace

CChildFrame::CChildFrame(CVadro_ViewDoc& document, IChildFrameHost& host, QWidget* parent)
    : QMdiSubWindow(parent), document_(&document), host_(host) {
    // Qt deletes the frame after an accepted close, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    OnUpdateFrameTitle();
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetView(CLineView* view) {
    view_ = view;
    setWidget(view);
    // Bars that are always present keep the viewport the same size whatever range the two Modify
    // methods set.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CChildFrame::ModifyHorizontalScrollBar(Orlo::S2DMeasure displayed, Orlo::S2DMeasure total) {
    if (view_) ApplyScrollInfo(*view_->horizontalScrollBar(), HorizontalScrollInfo(displayed, total));
}

void CChildFrame::ModifyVerticalScrollBar(Orlo::SRectMeasure displayed, Orlo::SRectMeasure total) {
    if (view_) ApplyScrollInfo(*view_->verticalScrollBar(), VerticalScrollInfo(displayed, total));
}

void CChildFrame::SaveViewState(bool saveSettings) {
    if (!view_) return;
    const std::string& file = view_->GetViewParamFile();
    if (file.empty()) return;
    // An access object of its own: the program's stays on the program's settings file.
    Orlo::INIAccess ini;
    Orlo::ShowIniFailures(ini);
    // Until an ordinary rectangle has been noted, the current geometry is written instead.
    SaveWindowPosition(file, ini, normal_.isValid() ? normal_ : geometry(), maximised_, isMinimized());
    host_.SetStatusText(std::string());
    if (saveSettings) view_->SaveSettingsOnClose();
}

// Returns false and leaves the frame where it is when there is no view, no settings file or no
// stored position.
bool CChildFrame::RestorePlacement(const QRect& area) {
    if (!view_ || view_->GetViewParamFile().empty()) return false;
    Orlo::INIAccess ini;
    Orlo::ShowIniFailures(ini);
    const std::optional<SWindowPlacement> placement = ReadWindowPosition(view_->GetViewParamFile(), ini);
    if (!placement) return false;
    // An area not laid out yet takes the place as it is.
    setGeometry(area.isEmpty() ? placement->normal : PlaceOnScreens(placement->normal, {area}));
    // Qt holds back move and resize events while a widget is hidden, so the rectangle is noted
    // here, before `showMaximized` replaces it.
    normal_ = geometry();
    if (placement->maximised) showMaximized();
    return true;
}

void CChildFrame::OnUpdateFrameTitle() {
    std::string caption = document_ ? document_->GetCaption() : windowTitle().toStdString();
    // A caption of 515 bytes stays whole; one of 516 or more is cut to 515.
    if (caption.size() >= kCaptionBytes) caption.resize(kCaptionBytes - 1);
    setWindowTitle(maximised_ ? QString() : QString::fromStdString(caption));
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // What the window leaves unsaved (its interpretation edits among them) is the project's to save.
    if (view_ && !view_->GetViewParamFile().empty() && view_->HasUnsavedChanges()) host_.MarkProjectChanged();
    SaveViewState(true);
    QMdiSubWindow::closeEvent(event);
    // A refused close leaves the frame with its document, though its state has already been saved.
    if (!event->isAccepted()) return;
    CVadro_ViewDoc* document = document_;
    // Cleared before the host is told, so a later title update falls back to the window's own
    // title and does not touch a document already handed over.
    document_ = nullptr;
    host_.LineWindowClosed(document);
}

void CChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Kept as a member because `OnUpdateFrameTitle` and `SaveViewState` read it; the title is set
    // again as a maximised frame has an empty one.
    maximised_ = isMaximized();
    OnUpdateFrameTitle();
}

void CChildFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    KeepNormalRect();
    if (view_) view_->OnFrameMoved();
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    KeepNormalRect();
}

void CChildFrame::KeepNormalRect() {
    // Maximised and minimised geometry is passed over, so `normal_` still holds the rectangle to
    // return to.
    if (!isMaximized() && !isMinimized()) normal_ = geometry();
}

}  // namespace Trevan
