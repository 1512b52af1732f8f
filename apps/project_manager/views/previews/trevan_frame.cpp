/*
 * Surrounds a line preview with its rulers and puts both in an MDI child window. The splitter
 * holds a status pane in the corner, a position ruler above, a depth ruler at the left and the
 * section view in the remaining pane. Sizes flow from the rulers' strips into the layout, while
 * the view's window, unit and drawing rectangle flow into the rulers' ranges. Pointer positions
 * are then turned into position and depth by reading those rulers, so the ranges must be brought
 * up to the view first. The panes have to be created before a line is set.
 */
#include "apps/project_manager/views/previews/trevan_frame.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/scale_view.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

CTrevanSplitWnd::CTrevanSplitWnd(CVADRO_ProjectDoc& document, QWidget* parent)
    : CThinSplitterWnd(parent), document_(document) {}
CTrevanSplitWnd::~CTrevanSplitWnd() = default;

// The base call comes first because it has CreatePane fill the view and ruler pointers that the
// rest uses.
bool CTrevanSplitWnd::CreatePanes() {
    if (!CThinSplitterWnd::CreatePanes(2, 2)) return false;
    // A view starts with zooming switched off.
    view_->SetZoomEnabled(true);
    for (CScaleView* ruler : {positionRuler_, depthRuler_}) {
        ruler->setFocusPolicy(Qt::ClickFocus);
        // Keyboard focus given to a ruler goes on to the view, so keys keep working on the section
        // after a click beside it.
        ruler->setFocusProxy(view_);
        connect(ruler, &CTxtView::focusTaken, view_, [this] { view_->setFocus(); });
        // The rulers find their strip size as they paint: the panes are laid out again in a step of their
        // own, which also composes the view's picture at its new size, so that the step leaves nothing
        // out of date behind it.
        connect(
            ruler, &CScaleView::stripSizeChanged, this,
            [this] {
                // Relayout returns false once the sizes already fit, which ends the round of
                // paint, size signal and layout.
                if (Relayout()) view_->RenderPending();
            },
            Qt::QueuedConnection);
    }
    statusPane_->setFocusProxy(view_);
    Relayout();
    return true;
}

QWidget* CTrevanSplitWnd::CreatePane(int row, int column, QWidget* parent) {
    // Row and column form one key: row 1, column 0 gives 100, and row 1, column 1 gives 101.
    switch (row * 100 + column) {
        case 0:
            statusPane_ = CStatusView::MakeFor(document_, parent);
            return statusPane_;
        case 1:
            positionRuler_ = new CScaleView(parent);
            positionRuler_->SetPlacement(CScaleView::kAbove);
            return positionRuler_;
        case 100:
            depthRuler_ = new CScaleView(parent);
            depthRuler_->SetPlacement(CScaleView::kLeft);
            // These tics must be in place before the cast below; UpdateDepthScale relies on the
            // same type.
            depthRuler_->SetTics(std::make_unique<CDepthScaleTics>(depthRuler_));
            static_cast<CDepthScaleTics&>(depthRuler_->Tics())
                .SetDepthParameters(Enum<UNIT_TYPE>{UNIT_TYPE::METER}, 0, 0, 0, 0);
            return depthRuler_;
        case 101:
            view_ = new CTrevan(document_, parent);
            return view_;
        default:
            return nullptr;
    }
}

// Each row is a splitter of its own inside the vertical one, so both get the same widths to keep
// the columns aligned. With 640 by 420 inside, handles of 2 and strips 50 wide and 30 high, the
// view gets 588 by 388. Returns true only when sizes were set.
bool CTrevanSplitWnd::Relayout() {
    if (!positionRuler_ || !depthRuler_ || RowCount() != 2) return false;
    auto* top = qobject_cast<QSplitter*>(Pane(0, 0)->parentWidget());
    auto* bottom = qobject_cast<QSplitter*>(Pane(1, 0)->parentWidget());
    if (!top || !bottom) return false;
    const int insideHeight = contentsRect().height(), insideWidth = contentsRect().width();
    int height = positionRuler_->Tics().StripSize();
    int width = depthRuler_->Tics().StripSize();
    // A strip as large as the space or larger is cut to leave room for the handle: 30 wanted in 20
    // with a handle of 2 becomes 18, and the other pane gets 0.
    if (height >= insideHeight) height = std::max(0, insideHeight - handleWidth());
    if (width >= insideWidth) width = std::max(0, insideWidth - top->handleWidth());
    if (sizes().value(0) == height && top->sizes().value(0) == width && bottom->sizes().value(0) == width)
        return false;
    setSizes({height, std::max(0, insideHeight - handleWidth() - height)});
    const int rest = std::max(0, insideWidth - top->handleWidth() - width);
    for (QSplitter* line : {top, bottom}) line->setSizes({width, rest});
    return true;
}

void CTrevanSplitWnd::resizeEvent(QResizeEvent* event) {
    // The splitter shares out the new size first; Relayout then puts the strips back to the size
    // the rulers need.
    CThinSplitterWnd::resizeEvent(event);
    Relayout();
}

// Returns true when a ruler's text, depth parameters or range changed. Without a line header only
// the unit texts are brought up to date.
bool CTrevanSplitWnd::UpdateDepthScale(CTrevan& view) {
    const std::shared_ptr<Project> project = document_.GetProject();
    if (!project || !positionRuler_ || !depthRuler_) return false;
    bool changed = false;
    const Enum<UNIT_TYPE> unit = view.DisplayUnit();
    if (unit != unitShown_) {
        const QString text = QString::fromStdString(CMeasure::UnitToString(unit));
        positionRuler_->SetText(QStringLiteral("Position (") + text + ')');
        depthRuler_->SetText(QStringLiteral("Depth (") + text + ')');
        unitShown_ = unit;
        changed = true;
    }
    const std::shared_ptr<DB::CDBGprLine> line = view.Line();
    const std::shared_ptr<GprParam> header = line ? line->GetGprParam() : nullptr;
    if (!header) return changed;
    // The same reading of the line's velocity as the view's legend.
    rulerVelocity_ = ReadLineVelocity(view.LinePath());
    const double separation = header->GetGprParam()->AntennaSeparation.Convert(UNIT_TYPE::METER, -1).Value();
    // Time in nanoseconds of the direct wave through air between the antennas, at the speed of
    // light in metres per nanosecond: 0.15 m gives about 0.5 ns.
    const double airTime = separation / 0.299792458;
    const CTrevan::SWindow& window = view.Window();
    auto& depthTics = static_cast<CDepthScaleTics&>(depthRuler_->Tics());
    // The |= makes this call even when the unit has already changed; a short-circuiting || would
    // skip it.
    changed |= depthTics.SetDepthParameters(unit, rulerVelocity_, separation, window.y0, window.y1);
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    // The air time is added to turn the window's time into flight time. Depth is computed in
    // metres and converted last, and the top is held at 0 or below the surface.
    const double depthTop = std::max(
        0.0,
        Convert(GPRDeSaTi::FlightTime2Depth(window.y0 + airTime, rulerVelocity_, separation), metres, unit));
    const double depthBottom =
        Convert(GPRDeSaTi::FlightTime2Depth(window.y1 + airTime, rulerVelocity_, separation), metres, unit);
    const QRect& drawing = view.DrawingRect();
    ScaleRange position = positionRuler_->Tics().GetRange();
    ScaleRange depth = depthTics.GetRange();
    // Positions are copied from the window and compare exactly, while computed depths need a
    // tolerance. The pixel ends must be the same expressions as those stored below, or an
    // unchanged view would count as changed on each call.
    if (position.min == window.x0 && position.max == window.x1 && DEquals(depth.min, depthTop, 3) &&
        DEquals(depth.max, depthBottom, 3) && position.pixelEnd == drawing.right() &&
        depth.pixelEnd == drawing.height())
        return changed;
    position.min = window.x0;
    position.max = window.x1;
    position.pixelStart = 0;
    position.pixelEnd = drawing.right();
    positionRuler_->Tics().SetRangeNoTicks(position);
    depth.min = depthTop;
    depth.max = depthBottom;
    depth.pixelStart = 0;
    depth.pixelEnd = drawing.height();
    depthTics.SetRangeNoTicks(depth);
    return true;
}

void CTrevanSplitWnd::ShowCursorMarks(CTrevan&, int x, int y) {
    if (positionRuler_) positionRuler_->ShowCursorMark(x, y);
    if (depthRuler_) depthRuler_->ShowCursorMark(x, y);
}

// Reads the values off the rulers, so the result agrees with their scales; (0, 0) before they
// exist.
QPointF CTrevanSplitWnd::PaneToWorld(CTrevan&, int x, int y) const {
    if (!positionRuler_ || !depthRuler_) return {};
    return {positionRuler_->Tics().ValueAt(x), depthRuler_->Tics().ValueAt(y)};
}

CTrevanFrame::CTrevanFrame(CVADRO_ProjectDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), document_(document) {
    setObjectName(QStringLiteral("linePreviewFrame"));
    // An accepted close destroys the frame together with its panes, so pointers to them must not
    // be kept past it.
    setAttribute(Qt::WA_DeleteOnClose);
    split_ = new CTrevanSplitWnd(document_, this);
    split_->CreatePanes();
    setWidget(split_);
    resize(640, 420);
}

CTrevanFrame::~CTrevanFrame() = default;

CTrevan* CTrevanFrame::View() const {
    return split_ ? split_->View() : nullptr;
}

void CTrevanFrame::SetLine(std::shared_ptr<DB::CDBGprLine> line) {
    if (CTrevan* view = View()) view->SetLine(std::move(line));
    // The title is read back from the view's line, so the line has to be set first.
    UpdateTitle();
}

std::shared_ptr<DB::CDBGprLine> CTrevanFrame::Line() const {
    return View() ? View()->Line() : nullptr;
}

fs::path CTrevanFrame::LineLocation() const {
    const std::shared_ptr<DB::CDBGprLine> line = Line();
    return line ? line->GprFileLocation() : fs::path();
}

// A location of "a/b/c.x" gives the title "a/b"; an empty one, as without a line, leaves both
// titles unchanged.
void CTrevanFrame::UpdateTitle() {
    const fs::path location = LineLocation();
    if (location.empty()) return;
    // The line's folder names the window, and the main window while the line is shown.
    const QString folder = QString::fromStdString(location.parent_path().generic_string());
    setWindowTitle(folder);
    CVADRO_ProjectApp* app = &AppOf(document_);
    if (CMainFrame* main = app ? app->MainFrame() : nullptr) {
        main->setWindowTitle(folder);
        main->update();
    }
}

// Closing the preview asks about closing the project; a refusal ignores the event, so the window
// stays and is not deleted.
void CTrevanFrame::closeEvent(QCloseEvent* event) {
    CVADRO_ProjectApp* app = &AppOf(document_);
    if (app && !app->ConfirmCloseProject()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

}  // namespace Orlo::ProjectManager
