/*
 * Holds the little state kept by the status view and gives its painting, hover and layout hooks
 * empty bodies. SetState stores the new state and hands back the one it replaced, so a caller can
 * restore the old value later. CreatePanes answers false and CreatePane null, so their callers
 * must be ready for both.
 */
#include "apps/project_manager/views/map_split_window.h"

#include <QPaintEvent>
#include <QPainter>

#include "apps/project_manager/views/map_view.h"
#include "apps/project_manager/views/scale_view.h"

namespace Orlo::ProjectManager {

// Stub bodies: filled by the split window's owner.
CStatusView::CStatusView(QWidget* parent) : QWidget(parent) {}
CStatusView::~CStatusView() = default;
int CStatusView::SetState(int state) {
    const int previous = state_;
    state_ = state;
    return previous;
}
void CStatusView::ShowExtentState(const SDRect&, const SDRect&) {}
void CStatusView::SetValid(bool valid) {
    valid_ = valid;
}
QString CStatusView::HoverText() const {
    return {};
}
void CStatusView::paintEvent(QPaintEvent*) {}
void CStatusView::enterEvent(QEnterEvent*) {}
void CStatusView::mouseMoveEvent(QMouseEvent*) {}

CMapViewSpltWnd::CMapViewSpltWnd(CVADRO_ProjectDoc& document, QWidget* parent)
    : CThinSplitterWnd(parent), document_(document) {}
CMapViewSpltWnd::~CMapViewSpltWnd() = default;
bool CMapViewSpltWnd::CreatePanes() {
    return false;
}
void CMapViewSpltWnd::LayOutRulers() {}
QWidget* CMapViewSpltWnd::CreatePane(int, int, QWidget*) {
    return nullptr;
}

}  // namespace Orlo::ProjectManager
