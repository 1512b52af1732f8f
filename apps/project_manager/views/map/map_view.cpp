/*
 * Draws the project's map into an off-screen image and looks after the visible extent, the zoom
 * and pan tools, the rulers and the cursor read-outs. A change only marks the image stale;
 * RenderPending later, or RenderNow at once, redraws it through RenderFrame and Draw, and a paint
 * just copies it. Draw sets the pixel-to-map mapping that the tools and read-outs use until the
 * next drawing. It also measures what was drawn, which ZoomToFit needs, so a fit can stay pending
 * until a drawing has found data.
 */
#include "apps/project_manager/views/map/map_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/scale_view.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_log.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::ProjectManager {

namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

// The innermost live seam of this thread, or null. Draw calls its function after clearing the
// surface and before the project draws.
thread_local CMapView::CScopedDrawSeam* t_draw_seam = nullptr;

// The read-outs separate their numbers with commas, so the numbers keep a point whatever the locale.
std::string Fixed(double value, int decimals) {
    return NumberText::Fixed(value, decimals);
}

// Compares bits, not values: a NaN equals the same NaN, so an extent holding one does not look
// changed at each call, while 0.0 and -0.0 differ.
bool SameBytes(const SDRect& a, const SDRect& b) {
    return std::memcmp(&a.x1, &b.x1, sizeof(double)) == 0 && std::memcmp(&a.y1, &b.y1, sizeof(double)) == 0 &&
           std::memcmp(&a.x2, &b.x2, sizeof(double)) == 0 && std::memcmp(&a.y2, &b.y2, sizeof(double)) == 0;
}

}  // namespace

// A project without layers, or without a layer of this type, counts as not hidden; callers then
// treat the content as visible.
bool LayerHidden(Project& project, int contentType) {
    const auto& layers = project.Layers();
    if (!layers) return false;
    const DB::LayerPtr layer = layers->GetLayer(0, static_cast<DB::ELayerContentType>(contentType));
    return layer && layer->LayerStyle().hidden;
}

CMapView::CoordSystem::CoordSystem(DB::ICoordinateSystem& system, Enum<UNIT_TYPE> u) : unit(u) {
    name = system.Name();
    xAxisName = system.XAxisName(true, u);
    yAxisName = system.YAxisName(true, u);
    // A GPS system's points are geographic: they are taken as stored.
    const DB::SCoordinateSystem stored = system.Type() == DB::TRANSFORM_GPS
                                             ? system.GetTransformation(Enum<UNIT_TYPE>(0))
                                             : system.GetTransformation(u);
    // Keeps only the relationship part of the stored system, which is what ApplyRelationship
    // compares and converts with.
    relationship = static_cast<const Transform::SCoordinateRelationship&>(stored);
    // Collection and project systems keep the default globalId; an id is taken only from a system
    // that really is a global one of the database.
    if (system.Type() != DB::TRANSFORM_COLLECTION && system.Type() != DB::TRANSFORM_PROJECT) {
        if (auto* global = dynamic_cast<DB::CDBGlobalCoordinateSystem*>(&system)) globalId = global->Id();
    }
}

CMapView::CMapView(CVADRO_ProjectDoc& document, QWidget* parent) : CVADRO_ProjectView(document, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    coordSystem_.unit = kMetres;
    projectSystem_ = std::make_shared<DB::CProjectCoordinateSystem>();
    // Without Direct2D both contexts stay null: Draw then returns at once, and X and Y hand the
    // pixel back unchanged.
    if (CVADRO_ProjectApp* app = &AppOf(GetDocument()); app->Direct2D()) {
        gdc_ = app->Direct2D()->CreateGdc();
        overlayGdc_ = app->Direct2D()->CreateGdc();
    }
    // The compass is a file beside the program; without it the map has none.
    const QString compass =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Compass.png"));
    compassImage_.load(compass);
    connect(&document, &Ui::CDocument::updated, this, &CMapView::OnUpdate);
}

CMapView::~CMapView() = default;

// Seams nest: each remembers the one it replaces and the destructor puts that one back, so they
// must end in reverse order on the thread that made them.
CMapView::CScopedDrawSeam::CScopedDrawSeam(std::function<void()> seam)
    : seam_(std::move(seam)), outer_(t_draw_seam) {
    t_draw_seam = this;
}

CMapView::CScopedDrawSeam::~CScopedDrawSeam() {
    t_draw_seam = outer_;
}

// Any argument may be null. The tick pointers point into the rulers, so the rulers must live as
// long as the view uses them. The titles are forced because the names themselves have not changed
// and SetAxisTitles would otherwise skip them.
void CMapView::AttachRulers(CScaleView* verticalRuler, CScaleView* horizontalRuler, CStatusView* statusPane) {
    verticalRuler_ = verticalRuler;
    horizontalRuler_ = horizontalRuler;
    xTics_ = horizontalRuler ? &horizontalRuler->Tics() : nullptr;
    yTics_ = verticalRuler ? &verticalRuler->Tics() : nullptr;
    SetAxisTitles(coordSystem_.name, coordSystem_.xAxisName, coordSystem_.yAxisName, true);
    statusPane_ = statusPane;
}

// At most one id may be set: a local id asks the project, a global id needs an open database, and
// 0, 0 means the project's own system, which is found without a lookup. On false the caller must
// not use `system`.
bool CMapView::FindCoordinateSystem(int globalId, int localId,
                                    std::shared_ptr<DB::ICoordinateSystem>& system) const {
    if (globalId != 0 && localId != 0) return false;
    Project& project = GetDocument().ProjectPtr();
    if (localId != 0) {
        system = project.GetLocalCoordinateSystem(localId);
        return system != nullptr;
    }
    if (globalId != 0) {
        if (!project.DB()) return false;
        system = std::make_shared<DB::CDBGlobalCoordinateSystem>(*project.DB(), globalId);
        return true;
    }
    // One project system for the view's life, so that the data extent stored in it stays.
    system = projectSystem_;
    return true;
}

// Switches the view to a system, or refreshes the present one when called with its own ids. If it
// cannot be found the view falls back to the project's system and the result is still false; the
// nested call has ids 0, 0, so it goes no deeper.
bool CMapView::SetCoordSystem(int globalId, int localId) {
    std::shared_ptr<DB::ICoordinateSystem> system;
    if (!FindCoordinateSystem(globalId, localId, system)) {
        if (globalId != 0 || localId != 0) SetCoordSystem(0, 0);
        return false;
    }
    Project& project = GetDocument().ProjectPtr();
    const Enum<UNIT_TYPE> units = project.DisplayUnits();
    CoordSystem made(*system, units);
    // A local system clears the global id, so at most one of the two is set and the later tests on
    // globalId stay unambiguous.
    made.globalId = localId != 0 ? 0 : made.globalId;
    made.localId = localId;
    // Metres per display unit, 0.3048 for feet. It stays 1 for a global system, whose values are
    // shown as they are, and when no usable conversion exists, because the rulers divide by it.
    double factor = 1.0;
    if (!CMeasure::GetConversionFactor(units, kMetres, factor) || factor == 0 || made.globalId > 0)
        factor = 1.0;
    unitFactor_ = factor;
    // Both calls compare with the old coordSystem_, so it may be replaced only after them;
    // earlier, the titles would not change and the view centre would not be converted.
    SetAxisTitles(made.name, made.xAxisName, made.yAxisName, false);
    ApplyRelationship(made.relationship);
    coordSystem_ = made;
    system_ = system;
    return true;
}

void CMapView::SetAxisTitles(const std::string& name, const std::string& xAxisName,
                             const std::string& yAxisName, bool force) {
    if (verticalRuler_ && (force || yAxisName != coordSystem_.yAxisName)) {
        verticalRuler_->SetText(QString::fromStdString(yAxisName));
        verticalRuler_->update();
    }
    // This ruler shows the system's name as well, so a change of name alone renews its text.
    if (horizontalRuler_ && (force || xAxisName != coordSystem_.xAxisName || name != coordSystem_.name)) {
        horizontalRuler_->SetText(QString::fromStdString(name + ": " + xAxisName));
        horizontalRuler_->update();
    }
}

// Changes the relationship without moving the map under the user: the view centre goes to ground
// coordinates through the old relationship and back through the new one, and the extent is rebuilt
// around it with its old width and height.
void CMapView::ApplyRelationship(const Transform::SCoordinateRelationship& relationship) {
    if (relationship == coordSystem_.relationship) return;
    // The ground point in the middle of the view stays there.
    double cx = (mapExtent_.x1 + mapExtent_.x2) / 2;
    double cy = (mapExtent_.y1 + mapExtent_.y2) / 2;
    Transform::CTransformMatrix2D current;
    current.SetTransform(Transform::CCoordinateRelationship(coordSystem_.relationship));
    current.Transform(cx, cy);
    Transform::CTransformMatrix2D next;
    next.SetTransform(Transform::CCoordinateRelationship(relationship));
    next.ReverseTransform(cx, cy);
    coordSystem_.relationship = relationship;
    // The half height is negative, as y1 is the upper edge; the sign carries through, so y1 stays
    // above y2.
    const double hw = (mapExtent_.x2 - mapExtent_.x1) / 2;
    const double hh = (mapExtent_.y2 - mapExtent_.y1) / 2;
    // A centre that cannot be converted leaves the extent where it was.
    if (std::isfinite(cx) && std::isfinite(cy)) SetExtent(SDRect{cx - hw, cy - hh, cx + hw, cy + hh});
}

// Widens or heightens the extent about its centre to the window's shape and never cuts any of it
// off. At equal resolution a window of 800 by 400 gives r = 2: an extent of 100 by 100 becomes 200
// by 100, one of 300 by 100 becomes 300 by 150. The direction of each axis is kept, and a window
// without size returns the extent unchanged.
SDRect CMapView::FitExtentToClient(const SDRect& e) const {
    if (width() <= 0 || height() <= 0) return e;
    // The physical aspect ratio of the window.
    const double r =
        (width() / static_cast<double>(logicalDpiX())) / (height() / static_cast<double>(logicalDpiY()));
    // The tiny floor keeps the division below defined for an extent without height.
    const double a = std::max(std::fabs(e.y2 - e.y1), 4.440892098500626e-16);
    const double c = std::fabs(e.x2 - e.x1);
    SDRect out = e;
    if (std::fabs(c / a) < r) {
        const double w = a * r;
        const double m = (e.x1 + e.x2) / 2;
        out.x1 = e.x1 < e.x2 ? m - w / 2 : m + w / 2;
        out.x2 = e.x1 < e.x2 ? m + w / 2 : m - w / 2;
    } else {
        const double h = c / r;
        const double m = (e.y1 + e.y2) / 2;
        out.y1 = e.y1 < e.y2 ? m - h / 2 : m + h / 2;
        out.y2 = e.y1 < e.y2 ? m + h / 2 : m - h / 2;
    }
    return out;
}

// Expects x1 < x2 and y1 > y2, the upper edge first; an axis given the other way round collapses
// to the minimum size. An identical extent returns early and causes no drawing.
void CMapView::SetExtent(const SDRect& extent) {
    if (SameBytes(extent, mapExtent_)) return;
    mapExtent_ = extent;
    // Never narrower or lower than a centimetre: a zoom stops there.
    if (mapExtent_.x2 - mapExtent_.x1 < 0.01) {
        // Widened about its centre: 5 to 5.004 becomes 4.997 to 5.007.
        mapExtent_.x1 = (mapExtent_.x1 + mapExtent_.x2 - 0.01) / 2;
        mapExtent_.x2 = mapExtent_.x1 + 0.01;
    }
    if (mapExtent_.y2 - mapExtent_.y1 > -0.01) {
        mapExtent_.y1 = (mapExtent_.y1 + mapExtent_.y2 + 0.01) / 2;
        mapExtent_.y2 = mapExtent_.y1 - 0.01;
    }
    Invalidate();
}

// Scales about the centre and keeps each axis's direction: 100 to 200 with factor 0.5 has centre
// 150 and half width 25, giving 125 to 175.
SDRect CMapView::ScaleExtent(const SDRect& extent, double factor) {
    const double cx = (extent.x1 + extent.x2) / 2;
    const double cy = (extent.y1 + extent.y2) / 2;
    const double hw = (extent.x2 - extent.x1) * factor / 2;
    const double hh = (extent.y2 - extent.y1) * factor / 2;
    return SDRect{cx - hw, cy - hh, cx + hw, cy + hh};
}

// Stretches the shorter side of a drag to the client's proportions, with the starting corner
// fixed. In a client of 400 by 200, a drag from 0, 0 to 100, 20 covers 0.25 and 0.1 of the sides,
// so the width decides and y2 becomes 50. Dragged to 100, -20 instead, fx turns to -0.25 and y2
// becomes -50, still upwards.
DragRect CMapView::AdjustToClientAspect(const DragRect& rect) const {
    DragRect out = rect;
    const double w = width(), h = height();
    if (w <= 0 || h <= 0) return out;
    double fx = (rect.x2 - rect.x1) / w;
    double fy = (rect.y2 - rect.y1) / h;
    // Against the drag direction on one axis: both fractions turn, so that the result keeps the direction.
    if (static_cast<double>(rect.x2 - rect.x1) * (rect.y2 - rect.y1) < 0) {
        fx = -fx;
        fy = -fy;
    }
    if (std::fabs(fy) > std::fabs(fx))
        out.x2 = out.x1 + static_cast<int>(std::floor(w * fy + 0.5));
    else
        out.y2 = out.y1 + static_cast<int>(std::floor(h * fx + 0.5));
    return out;
}

void CMapView::ZoomIn() {
    SetExtent(ScaleExtent(mapExtent_, 0.5));
}

void CMapView::ZoomOut() {
    SetExtent(ScaleExtent(mapExtent_, 2.0));
}

void CMapView::ZoomToFit() {
    // Draw calls back here while a fit is pending, so the flag prevents a second forced drawing.
    // It stays set if that drawing finds no data; further calls then do not render until some
    // drawing does.
    if (!fitRedrawRequested_) {
        std::shared_ptr<DB::ICoordinateSystem> system;
        SDRect stored;
        if (FindCoordinateSystem(coordSystem_.globalId, coordSystem_.localId, system) &&
            (!dataExtentValid_ || !system->GetBoundingRect(stored))) {
            // The data extent is not known yet: a drawing at once finds it, and with a fit pending fits.
            fitRedrawRequested_ = true;
            fitPending_ = true;
            RenderNow();
        }
    }
    // Leaves fitPending_ set, so the first drawing that finds data performs the fit.
    if (!dataExtentValid_) return;
    // A margin of 5 percent on each side. The y margin is negative, as y1 is the upper edge: 100
    // to 0 gives -5, and the extent grows to 105 and -5.
    const double mx = 0.05 * (dataExtent_.x2 - dataExtent_.x1);
    const double my = 0.05 * (dataExtent_.y2 - dataExtent_.y1);
    SetExtent(SDRect{dataExtent_.x1 - mx, dataExtent_.y1 - my, dataExtent_.x2 + mx, dataExtent_.y2 + my});
    Invalidate();
    fitPending_ = false;
}

namespace {
// QRect includes both corner points, so 10 to 20 is 11 pixels wide.
QRect Normalised(const DragRect& r) {
    return QRect(QPoint(std::min(r.x1, r.x2), std::min(r.y1, r.y2)),
                 QPoint(std::max(r.x1, r.x2), std::max(r.y1, r.y2)));
}
}  // namespace

void CMapView::ZoomToRect(const DragRect& rect) {
    const DragRect adjusted = AdjustToClientAspect(rect);
    const int left = std::min(adjusted.x1, adjusted.x2), right = std::max(adjusted.x1, adjusted.x2);
    const int top = std::min(adjusted.y1, adjusted.y2), bottom = std::max(adjusted.y1, adjusted.y2);
    // A drag that comes to no width or height, such as a plain click, does not zoom.
    if (left == right || top == bottom) return;
    // Pixel rows grow downwards and map y upwards, so the top row supplies y1, the larger value,
    // as SetExtent expects.
    SetExtent(SDRect{X(left), Y(top), X(right), Y(bottom)});
}

void CMapView::PanByDrag(const DragRect& rect) {
    if (rect.x1 == rect.x2 && rect.y1 == rect.y2) return;
    // The client rectangle moved against the drag: the map follows the pointer.
    const double dx = rect.x1 - rect.x2, dy = rect.y1 - rect.y2;
    const double left = std::min(dx, dx + width()), right = std::max(dx, dx + width());
    const double top = std::min(dy, dy + height()), bottom = std::max(dy, dy + height());
    SetExtent(SDRect{X(left), Y(top), X(right), Y(bottom)});
}

// Uses the same adjustment as ZoomToRect, so the outline shows the area the zoom will take.
void CMapView::DrawZoomRect(const DragRect& rect) {
    SetOverlayRect(Normalised(AdjustToClientAspect(rect)));
}

double CMapView::X(double pixel) const {
    // The mapping of the last drawing, which the rulers show.
    if (!gdc_) return pixel;
    // The other coordinate can be 0, here and in Y: the mapping joins two upright rectangles, so
    // neither axis depends on the other.
    return gdc_->GetMatrix(Gdc::IGdc::DeviceToView).X(pixel, 0);
}

double CMapView::Y(double pixel) const {
    if (!gdc_) return pixel;
    return gdc_->GetMatrix(Gdc::IGdc::DeviceToView).Y(0, pixel);
}

void CMapView::PointToPosition(int x, int y, Position<double>& position) const {
    position = Position<double>(X(x), Y(y), 0.0, kMetres);
}

void CMapView::OnCursorMove(int x, int y) {
    if (horizontalRuler_) horizontalRuler_->ShowCursorMark(x, y);
    if (verticalRuler_) verticalRuler_->ShowCursorMark(x, y);
}

void CMapView::ShowReadout(int x, int y) {
    ShowCursorPosition(x, y);
    ShowGlobalPosition(x, y);
    ShowMeasurement();
}

// Empty when the last drawing showed nothing. View values are metres and are converted to the
// display unit, 10 becoming 32.808 in feet; those of a global system are shown unconverted.
std::string CMapView::CursorPositionText(int x, int y) const {
    if (nothingToShow_ || !gdc_) return {};
    const auto& m = gdc_->GetMatrix(Gdc::IGdc::DeviceToView);
    const double factor =
        coordSystem_.globalId > 0 ? 1.0 : CMeasure::ConvertTo(1.0, kMetres, coordSystem_.unit);
    return "X: " + Fixed(m.X(x, y) * factor, 3) + ", Y: " + Fixed(m.Y(x, y) * factor, 3);
}

void CMapView::ShowCursorPosition(int x, int y) {
    if (CMainFrame* frame = AppOf(GetDocument()).MainFrame())
        frame->SetCursorPositionText(CursorPositionText(x, y));
}

// Takes the pixel through the chain of systems: view to project if a local system is shown,
// project to GPS by the reverse of the GPS relationship, then UTM to latitude and longitude. With
// global system 1 shown, both conversions are skipped, as the view is already in it.
std::string CMapView::GlobalPositionText(int x, int y) const {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (!project || !gdc_) return {};
    const auto& m = gdc_->GetMatrix(Gdc::IGdc::DeviceToView);
    double mx = m.X(x, y), my = m.Y(x, y);
    std::string text;
    const auto gps = project->GetGlobalCoordinateSystem(1);
    if (gps && gps->TransformDefined() && !nothingToShow_) {
        if (coordSystem_.localId > 0) {
            if (const auto local = project->GetLocalCoordinateSystem(coordSystem_.localId)) {
                Transform::CTransformMatrix2D toProject;
                // Must come before the GPS step, whose relationship starts from project
                // coordinates, not local ones.
                toProject.SetTransform(
                    Transform::CCoordinateRelationship(local->GetTransformation(project->DisplayUnits())));
                toProject.Transform(mx, my);
            }
        }
        if (coordSystem_.globalId == 0) {
            Transform::CTransformMatrix2D toGps;
            toGps.SetTransform(Transform::CCoordinateRelationship(gps->GetTransformation(kMetres)));
            toGps.ReverseTransform(mx, my);
        }
        if (coordSystem_.globalId <= 1) {
            const auto zone = project->UTMZone();
            if (!zone || zone->first == -1) {
                text = "GPS relationship not defined.";
            } else {
                if (coordSystem_.globalId == 1 && coordSystem_.name == "GPS") {
                    mx = m.X(x, y);
                    my = m.Y(x, y);
                }
                // The y value goes in before x.
                SUTM utm{my, mx, ELLIPSOID_WGS84, zone->first, zone->second};
                SLatLong ll{};
                GPS_UTMtoLL(&utm, &ll);
                const std::string tokens = AppOf(GetDocument()).GpsTokens();
                char out[512] = {};
                GPS_FormatCoordinateString(out, static_cast<int>(sizeof out), tokens.c_str(), &ll, &utm);
                text = out;
            }
        }
    } else if (gps && !gps->TransformDefined()) {
        text = "GPS relationship not defined.";
    }
    // Any other global system replaces the text made so far with its own axis names and the
    // unconverted view values, to six decimals.
    if (coordSystem_.globalId > 1) {
        if (!project->DB()) return text;
        const DB::CDBGlobalCoordinateSystem global(*project->DB(), coordSystem_.globalId);
        text = global.XAxisName(true, Enum<UNIT_TYPE>(0)) + ": " + Fixed(m.X(x, y), 6) + ", " +
               global.YAxisName(true, Enum<UNIT_TYPE>(0)) + ": " + Fixed(m.Y(x, y), 6);
    }
    return text;
}

void CMapView::ShowGlobalPosition(int x, int y) {
    if (CMainFrame* frame = AppOf(GetDocument()).MainFrame())
        frame->SetCursorGpsText(GlobalPositionText(x, y));
}

std::string CMapView::MeasurementText() const {
    if (ToolMode() != kMeasureTool) return {};
    const DragRect& line = MeasureLine();
    // Ruler values: display units, without the unit factor.
    const double dx = std::fabs(X(line.x2) - X(line.x1)) / unitFactor_;
    const double dy = std::fabs(Y(line.y2) - Y(line.y1)) / unitFactor_;
    return "Distance(" + CMeasure::UnitToString(coordSystem_.unit) +
           "): " + Fixed(std::sqrt(dx * dx + dy * dy), 3) + " (X: " + Fixed(dx, 3) + ",Y: " + Fixed(dy, 3) +
           ")";
}

void CMapView::ShowMeasurement() {
    if (CMainFrame* frame = AppOf(GetDocument()).MainFrame()) frame->SetStatusPaneText(0, MeasurementText());
}

QString CMapView::GetExportName() const {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (!project) return CVADRO_ProjectView::GetExportName();
    QString name = QStringLiteral("MapView");
    int count = 0;
    project->GetSliceIdx(count);
    // Any slice carries its depth, the first one too.
    if (count > 0) {
        // The PCD layer is asked first: when it is visible the name gets no depth, even if the
        // slice layer is visible too. With both hidden the plain name remains.
        if (!LayerHidden(*project, DB::LAYER_CONTENT_PCD_SLICE))
            name += QStringLiteral(" [PCD]");
        else if (!LayerHidden(*project, DB::LAYER_CONTENT_SLICES))
            name = QStringLiteral("MapView [%1]").arg(SliceDepthText());
    }
    return name;
}

void CMapView::ToggleScaleLines() {
    showScaleLines_ = !showScaleLines_;
    Invalidate();
}

void CMapView::OnUpdate(int hint, const QVariant& hintObject) {
    switch (hint) {
        case kHintContents:
        case kHintGeometry:
            dataExtentValid_ = false;
            // An update that carries an object keeps the user's view; one without asks for a fit
            // to the new contents.
            fitPending_ = !hintObject.isValid();
            Invalidate();
            break;
        case 2:
            // Nothing sends it today: a point (local id, global id) selects that coordinate system.
            if (hintObject.canConvert<QPoint>() && GetDocument().GetProject()) {
                const QPoint ids = hintObject.toPoint();
                SetCoordSystem(ids.y(), ids.x());
            }
            return;
        case kHintUnits:
            // The same ids again: this rereads the axis names and the unit factor for the new
            // display units.
            if (GetDocument().GetProject()) SetCoordSystem(coordSystem_.globalId, coordSystem_.localId);
            Invalidate();
            break;
        case kHintZoomTo:
            ZoomToSelection();
            return;
        default:
            Invalidate();
            break;
    }
    // Reached by the other redrawing hints as well, so a fit that found no data earlier gets
    // another chance.
    if (fitPending_ && GetDocument().GetProject()) ZoomToFit();
}

void CMapView::OnActivateView(bool) {
    // SetCoordSystem takes the project by reference, so one has to be open.
    if (GetDocument().GetProject()) SetCoordSystem(0, 0);
}

void CMapView::Invalidate() {
    dirty_ = true;
    SchedulePending();
}

void CMapView::RenderNow() {
    RenderFrame();
    update();
}

void CMapView::RenderFrame() {
    CountPrepare();
    const qreal ratio = PixelRatio();
    // Rounded up so that the image covers a fractional size: 101 pixels at a ratio of 1.25 need
    // 127.
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    if (frameImage_.size() != pixels) frameImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frameImage_.setDevicePixelRatio(ratio);
    // Device-independent pixels are the widget's pixels: 96 per inch on the image.
    frameImage_.setDotsPerMeterX(3780);
    frameImage_.setDotsPerMeterY(3780);
    frameImage_.fill(palette().color(QPalette::Window));
    // Cleared before Draw, not after: Draw can change the extent, and the request for another
    // drawing that this makes must survive.
    dirty_ = false;
    if (!frameImage_.isNull()) Draw(frameImage_);
}

void CMapView::paintEvent(QPaintEvent*) {
    BeginPaint();
    // A paint shows the last drawing and nothing else: the drawing reads the project, so it is made
    // outside paint (see Invalidate). A frame of another size (the window was shown, resized or moved to
    // another screen) asks for a new drawing and is shown as it is meanwhile.
    if (FrameOutOfDate()) SchedulePending();
    QPainter painter(this);
    if (frameImage_.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        painter.drawImage(QPoint(0, 0), frameImage_);
    PaintToolOverlay(painter);
}

void CMapView::resizeEvent(QResizeEvent* event) {
    CVADRO_ProjectView::resizeEvent(event);
    Invalidate();
}

// The size must be computed exactly as in RenderFrame; with another rounding the frame would never
// match and each paint would ask for a new drawing.
bool CMapView::FrameOutOfDate() const {
    const qreal ratio = PixelRatio();
    return dirty_ || frameImage_.isNull() || frameImage_.devicePixelRatio() != ratio ||
           frameImage_.size() != QSize(static_cast<int>(std::ceil(width() * ratio)),
                                       static_cast<int>(std::ceil(height() * ratio)));
}

void CMapView::RenderPending() {
    // Several requests before this call end in one drawing; later ones find the frame current.
    if (!FrameOutOfDate()) return;
    RenderFrame();
    update();
}

// Makes one complete drawing: mapping, project contents, rulers, measured data extent, then scale
// lines and compass on top. If the project draws nothing or throws, the surface turns grey and the
// rulers and status pane are marked invalid. Without a project or Direct2D it leaves the device
// untouched.
void CMapView::Draw(QPaintDevice& device) {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CVADRO_ProjectApp* app = &AppOf(GetDocument());
    if (!project || !gdc_ || !app->Direct2D()) return;
    Gdc::WinDirect2D::D2DResource& d2d = *app->Direct2D();
    Ui::CWaitCursor wait;
    const QRect client(0, 0, width(), height());
    SDRect viewRect = mapExtent_;
    bool ok = false;
    try {
        // The coordinate system is read again before every drawing.
        SetCoordSystem(coordSystem_.globalId, coordSystem_.localId);
        viewRect = FitExtentToClient(mapExtent_);
        gdc_->ViewToDeviceRelationship(
            viewRect, SDRect{double(client.left()), double(client.top()),
                             double(client.left() + client.width()), double(client.top() + client.height())});
        gdc_->ViewToProjectRelationship(Transform::CCoordinateRelationship(coordSystem_.relationship));
        d2d.BindDC(&device, client);
        d2d.BeginDraw();
        d2d.Clear(1.0f, 1.0f, 1.0f, 1.0f);
        // The extent of this drawing alone: whatever the resource drew before does not count.
        d2d.DrawExtent().Reset();
        if (const CScopedDrawSeam* seam = t_draw_seam; seam && seam->seam_) seam->seam_();
        const auto collection = GetDocument().CurrentCollection();
        const auto line = GetDocument().CurrentLine();
        ok = project->Draw(gdc_, collection ? collection->Id() : 0, line ? line->Id() : 0, false, true, true);
        // A drawing that did not throw arms the log again for the next failure.
        drawFailureLogged_ = false;
    } catch (const std::exception& e) {
        // Logged once for a run of failing paints; the map then shows grey like a map with nothing drawn.
        if (!drawFailureLogged_)
            DebugOutput(std::string("Orlo::ProjectManager::CMapView: drawing failed: ") + e.what() + '\n');
        drawFailureLogged_ = true;
        ok = false;
        // The exception may have come before or after the first binding, so the surface is bound
        // and begun again for the grey fill.
        d2d.BindDC(&device, client);
        d2d.BeginDraw();
    }
    // The nearest map frame above this view gets its slider updated, also after a failed drawing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CChildFrame*>(w)) {
            frame->UpdateSlider(*project);
            break;
        }
    }
    if (!ok) {
        // Empties the position read-outs, since there is no map under the cursor.
        nothingToShow_ = true;
        for (CScaleView* ruler : {horizontalRuler_, verticalRuler_})
            if (ruler) ruler->SetValid(false);
        if (statusPane_) statusPane_->SetValid(false);
        d2d.Clear(0.5f, 0.5f, 0.5f, 1.0f);
        d2d.EndDraw();
        d2d.BindDC(nullptr, QRect());
        return;
    }
    nothingToShow_ = false;
    for (CScaleView* ruler : {horizontalRuler_, verticalRuler_})
        if (ruler) ruler->SetValid(true);
    if (statusPane_) statusPane_->SetValid(true);
    UpdateRulers(viewRect);
    bool fit = false;
    if (const Gdc::SGdcExtent& drawn = d2d.DrawExtent(); drawn.Valid()) {
        const auto& m = gdc_->GetMatrix(Gdc::IGdc::DeviceToView);
        // The extent was collected in pixels. The smallest pixel row is the top of the map, so it
        // gives y1, the larger y.
        dataExtent_ =
            SDRect{m.X(drawn.min.x, 0), m.Y(0, drawn.min.y), m.X(drawn.max.x, 0), m.Y(0, drawn.max.y)};
        dataExtentValid_ = true;
        // Kept with the coordinate system for the next fit; only a change is stored, and never written to
        // the project: a paint leaves the project as it found it.
        std::shared_ptr<DB::ICoordinateSystem> system;
        SDRect stored;
        try {
            if (FindCoordinateSystem(coordSystem_.globalId, coordSystem_.localId, system) &&
                (!system->GetBoundingRect(stored) || !SameBytes(stored, dataExtent_)))
                system->SetBoundingRect(dataExtent_);
        } catch (const std::exception&) {
        }
        fitRedrawRequested_ = false;
        fit = fitPending_;
    } else {
        dataExtentValid_ = false;
    }
    d2d.EndDraw();
    d2d.BindDC(nullptr, QRect());

    // Opened only after Direct2D has let go of the device, so the lines and the compass lie above
    // the map.
    QPainter painter(&device);
    if (showScaleLines_) DrawScaleLines(painter);
    if (GetDocument().ShowCompass() && !compassImage_.isNull()) {
        if (const std::shared_ptr<double> north = project->GetNorthRotation_rad()) {
            const double angle = *north * 180 / 3.141592653589793 +
                                 coordSystem_.relationship.destination_orientation_angle_deg();
            // right() is the last column, hence the + 1: a client 400 wide puts the square at 336
            // to 400.
            const QRectF square(client.right() + 1 - 64, client.top(), 64, 64);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Turns the picture about its own centre instead of the window's origin. QPainter
            // turns clockwise for positive angles, so the minus sign makes it counter-clockwise.
            painter.translate(square.center());
            painter.rotate(-angle);
            painter.translate(-square.center());
            painter.drawImage(square, compassImage_);
            painter.restore();
        }
    }
    painter.end();
    if (statusPane_) {
        if (dataExtentValid_)
            statusPane_->ShowExtentState(dataExtent_, viewRect);
        else
            statusPane_->SetState(CStatusView::kNoIcon);
    }
    // Last, because ZoomToFit may render into the same image again; the surface and the painter
    // have to be finished by then.
    if (fit) ZoomToFit();
}

void CMapView::UpdateRulers(const SDRect& viewRect) {
    // The rulers' values are display units over the map's pixels; they choose their ticks when they paint.
    const auto feed = [this](CScaleTics* tics, double from, double to, int pixels) {
        if (!tics) return;
        ScaleRange range = tics->GetRange();
        // min is the value at the first pixel, not the smaller one: for the vertical ruler it is
        // the upper edge and exceeds max. With a factor of 0.3048, 0 to 30.48 metres over 500
        // pixels becomes 0 to 100 over pixels 0 to 499.
        range.min = from / unitFactor_;
        range.max = to / unitFactor_;
        range.pixelStart = 0;
        range.pixelEnd = pixels - 1;
        tics->SetRangeNoTicks(range);
    };
    feed(xTics_, viewRect.x1, viewRect.x2, width());
    feed(yTics_, viewRect.y1, viewRect.y2, height());
}

void CMapView::DrawScaleLines(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(gridLineColour_, 1, Qt::DotLine));
    if (xTics_)
        for (const int x : xTics_->MajorTicks()) painter.drawLine(x, 0, x, height());
    if (yTics_)
        for (const int y : yTics_->MajorTicks()) painter.drawLine(0, y, width(), y);
    painter.restore();
}

// Grows r to take in s, with y1 as the upper edge: 0, 10, 5, 0 and 3, 20, 8, 5 give 0, 20, 8, 0.
// An r without width and height counts as empty and is replaced, so a zeroed rectangle can start a
// union without pulling the origin into it.
void UniteExtent(SDRect& r, const SDRect& s) {
    if (std::fabs(r.y2 - r.y1) == 0 && std::fabs(r.x2 - r.x1) == 0) {
        r = s;
        return;
    }
    r.x1 = std::min(r.x1, s.x1);
    r.x2 = std::max(r.x2, s.x2);
    r.y1 = std::max(r.y1, s.y1);
    r.y2 = std::min(r.y2, s.y2);
}

}  // namespace Orlo::ProjectManager
