/*
 * Gives the map view its constructor, a few setters and neutral answers for the rest of its
 * interface. AttachRulers and SetExtent only store what they are given; neither starts a repaint
 * nor passes the value on. The rectangle helpers return the rectangle they receive, the lookups
 * answer false, and the zoom, drawing and update methods leave the view as it is.
 */
#include "apps/project_manager/views/map_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>

#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/coordinate_system.h"
#include "database/records/gpr_line.h"
#include "drawing/gdc/gdc.h"

namespace Orlo::ProjectManager {

// Stub bodies: filled by the map view's owner.
CMapView::CoordSystem::CoordSystem(DB::ICoordinateSystem&, Enum<UNIT_TYPE> u) : unit(u) {}
CMapView::CMapView(CVADRO_ProjectDoc& document, QWidget* parent) : CVADRO_ProjectView(document, parent) {}
CMapView::~CMapView() = default;
// The order is vertical ruler, horizontal ruler, status pane. The pointers are kept as they come,
// without a null check and without taking ownership.
void CMapView::AttachRulers(CScaleView* v, CScaleView* h, CStatusView* s) {
    verticalRuler_ = v;
    horizontalRuler_ = h;
    statusPane_ = s;
}
bool CMapView::SetCoordSystem(int, int) {
    return false;
}
// The extent is stored as given, with no check for an empty or inverted rectangle and no call to
// UpdateRulers.
void CMapView::SetExtent(const SDRect& extent) {
    mapExtent_ = extent;
}
SDRect CMapView::FitExtentToClient(const SDRect& extent) const {
    return extent;
}
SDRect CMapView::ScaleExtent(const SDRect& extent, double) {
    return extent;
}
DragRect CMapView::AdjustToClientAspect(const DragRect& rect) const {
    return rect;
}
void CMapView::ApplyRelationship(const Transform::SCoordinateRelationship&) {}
void CMapView::SetAxisTitles(const std::string&, const std::string&, const std::string&, bool) {}
// A false result leaves the caller's pointer untouched, so it may be read only after a true one.
// The extent lookups below follow the same rule.
bool CMapView::FindCoordinateSystem(int, int, std::shared_ptr<DB::ICoordinateSystem>&) const {
    return false;
}
void CMapView::ZoomToSelection() {}
bool CMapView::TwoPointExtent(DB::CDBGprLine&, SDRect&) const {
    return false;
}
void CMapView::CollectionToProjectExtent(SDRect&) const {}
bool CMapView::GpsExtent(DB::CDBGprLine&, SDRect&) const {
    return false;
}
bool CMapView::ObservationExtent(DB::CDBGprLine&, bool, SDRect&) const {
    return false;
}
void CMapView::ZoomIn() {}
void CMapView::ZoomOut() {}
void CMapView::ZoomToFit() {}
void CMapView::ZoomToRect(const DragRect&) {}
void CMapView::PointToPosition(int, int, Position<double>&) const {}
void CMapView::OnCursorMove(int, int) {}
void CMapView::ShowReadout(int, int) {}
void CMapView::PanByDrag(const DragRect&) {}
void CMapView::DrawZoomRect(const DragRect&) {}
QString CMapView::GetExportName() const {
    return {};
}
void CMapView::ShowCursorPosition(int, int) {}
void CMapView::ShowGlobalPosition(int, int) {}
void CMapView::ShowMeasurement() {}
void CMapView::ToggleScaleLines() {}
void CMapView::Print(QPrinter&) {}
void CMapView::OnUpdate(int, const QVariant&) {}
void CMapView::OnActivateView(bool) {}
double CMapView::X(double) const {
    return 0;
}
double CMapView::Y(double) const {
    return 0;
}
void CMapView::paintEvent(QPaintEvent*) {}
void CMapView::Draw(QPaintDevice&) {}
void CMapView::UpdateRulers(const SDRect&) {}
void CMapView::DrawScaleLines(QPainter&) {}

void UniteExtent(SDRect&, const SDRect&) {}

}  // namespace Orlo::ProjectManager
