#include "apps/project_manager/views/project_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

// Stub bodies: filled by the view base's owner.
CVADRO_ProjectView::CVADRO_ProjectView(CVADRO_ProjectDoc& document, QWidget* parent)
    : QWidget(parent), document_(document) {}
CVADRO_ProjectView::~CVADRO_ProjectView() = default;
CVADRO_ProjectView* CVADRO_ProjectView::ActiveProjectView() {
    return nullptr;
}
void CVADRO_ProjectView::StartZoomWindow() {}
int CVADRO_ProjectView::SetToolMode(int mode) {
    return toolMode_ = toolMode_ == mode ? kNoTool : mode;
}
void CVADRO_ProjectView::EraseMeasureLine() {}
void CVADRO_ProjectView::NotifyMouse(int, int, int) {}
void CVADRO_ProjectView::DrawImageInExtent(const SDRect&, const std::shared_ptr<Gdc::IGdcBitmap>&, bool,
                                           const SDRect&, const QRect&) {}
QString CVADRO_ProjectView::SliceDepthText() const {
    return {};
}
void CVADRO_ProjectView::OnMeasure() {}
void CVADRO_ProjectView::OnPan() {}
void CVADRO_ProjectView::BeginPaint() {}
void CVADRO_ProjectView::PaintToolOverlay(QPainter&) {}
void CVADRO_ProjectView::SetOverlayLine(const DragRect&) {}
void CVADRO_ProjectView::SetOverlayRect(const QRect&) {}
void CVADRO_ProjectView::ClearOverlay() {}
void CVADRO_ProjectView::mousePressEvent(QMouseEvent*) {}
void CVADRO_ProjectView::mouseReleaseEvent(QMouseEvent*) {}
void CVADRO_ProjectView::mouseMoveEvent(QMouseEvent*) {}
void CVADRO_ProjectView::contextMenuEvent(QContextMenuEvent*) {}
void CVADRO_ProjectView::UpdateToolCursor() {}

}  // namespace Orlo::ProjectManager
