/*
 * Supplies the map's MDI child window, which reaches its map view through the split window it
 * holds. Close, focus and filtered events go straight to the QMdiSubWindow base, while the slider
 * and title handlers do nothing.
 */
#include "apps/project_manager/views/map_frame.h"

#include <QCloseEvent>
#include <QToolBar>

#include "apps/project_manager/views/map_split_window.h"
#include "apps/project_manager/views/map_view.h"

namespace Orlo::ProjectManager {

// Stub bodies: filled by the map frame's owner.
CToolbarLabel::CToolbarLabel(const QString& text, QObject* parent) : QWidgetAction(parent) {
    setText(text);
}
// With null returned, a QToolBar shows the action as an ordinary button.
QWidget* CToolbarLabel::createWidget(QWidget*) {
    return nullptr;
}

CChildFrame::CChildFrame(CVADRO_ProjectDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), document_(document) {}
CChildFrame::~CChildFrame() = default;
// Always null, so callers must check the result.
CChildFrame* CChildFrame::Current() {
    return nullptr;
}
CMapView* CChildFrame::MapView() const {
    // Null until the split window exists.
    return split_ ? split_->MapView() : nullptr;
}
void CChildFrame::UpdateSlider(Project&) {}
void CChildFrame::OnUpdateFrameTitle() {}
void CChildFrame::OnSliceSlider(int) {}
bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    return QMdiSubWindow::eventFilter(watched, event);
}
void CChildFrame::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event);
}
void CChildFrame::focusInEvent(QFocusEvent* event) {
    QMdiSubWindow::focusInEvent(event);
}

}  // namespace Orlo::ProjectManager
