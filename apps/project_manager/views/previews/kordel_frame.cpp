/*
 * Builds the slice preview window: a four-by-four splitter with the plan of a grid, the section of
 * one chosen line in each direction, their rulers and a legend, or a message page while the grid
 * has no slices. Giving the frame a grid loads the plan first, then picks the nearest lines, sets
 * their ranges and computes pane sizes from the plan's proportions. The slider and the tool
 * buttons change the project or the frame's own flags and then broadcast a document hint, to which
 * the panes and the title react. The grid and the tool states live in the frame, and the split
 * window asks it for the grid. Coordinates stay in metres until they reach rulers, legend or
 * selection, which use the display unit.
 */
#include "apps/project_manager/views/previews/kordel_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QList>
#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/app_settings.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/previews/grid_legend_view.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/scale_view.h"
#include "apps/project_manager/views/slider_button.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/bars/pcd_bar.h"
#include "project/project.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"
#include "utils/core/units/numeric.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

// Stored positions and slice bounds are read in this unit; the project's display unit is applied
// only afterwards, through Convert.
const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};
/// The settings key of the preview's depth-slice toolbar, in the section of the workspace.
constexpr const char* kPreviewSliceBarKey = "PreviewSliceBar";

/// What the frame shows in place of the panes while its grid has no slices.
class CMessagePane : public QWidget {
public:
    explicit CMessagePane(CKordelFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setObjectName(QStringLiteral("noSlicesMessage"));
    }

protected:
    // The text is asked of the frame at each paint and not kept here, so a changed grid state
    // needs only an update() of this widget.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect area = rect();
        painter.fillRect(area, Qt::white);
        area.adjust(5, 0, -5, 0);
        // The text gets roughly the middle third. Integer steps make it uneven: for rows 0 to 299
        // the top becomes 99, then the bottom 299 - 200 / 3 = 233, because the second division
        // already uses the moved top.
        area.setTop(area.top() + (area.bottom() - area.top()) / 3);
        area.setBottom(area.bottom() - (area.bottom() - area.top()) / 3);
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, frame_.MessageText());
    }

private:
    CKordelFrame& frame_;
};

/// The first two "Straight" positions of a line (metres); zeros where it has fewer.
std::pair<S2DPoint, S2DPoint> FirstTwoPositions(const DB::CDBGprLine& line) {
    // Value-initialised, so a position that is not found reads as (0, 0) and callers need no
    // count.
    std::pair<S2DPoint, S2DPoint> ends{};
    int found = 0;
    for (auto it = line.PositionBegin("Straight"), end = line.PositionEnd(); it != end && found < 2;
         ++it, ++found)
        (found == 0 ? ends.first : ends.second) = S2DPoint(it->X(kMetres), it->Y(kMetres));
    return ends;
}

// Compares the Y of the first two positions only. A line without positions has two zero points and
// so counts as running along X; one with a single position is compared against Y = 0.
bool RunsAlongX(const DB::CDBGprLine& line) {
    const auto [first, second] = FirstTwoPositions(line);
    return ApproximatelyEqual(first.y, second.y, 2.220446049250313e-16);
}

}  // namespace

// Splits a height c and a width d, rulers and handles already taken off, for a plan whose width is
// r times its height. The plan is w wide and h = w / r high, both section panes are t thick, and f
// and g are what remains for the last row and column. Returns nothing at 100 pixels or less either
// way, and callers then keep the sizes they have.
std::optional<SKordelLayout> KordelLayout(int c, int d, double r) {
    if (c <= 100 || d <= 100) return std::nullopt;
    int w = 0, t = 0, h = 0;
    // The negated test also catches NaN. A ratio close to 1 must not reach the general branch,
    // where 1 - 1 / r would be zero or nearly so. With c = 600 and d = 800 this gives w = h = t =
    // 300.
    if (!(r > 0) || DEquals(r, 1.0, 3)) {
        r = 1.0;
        if (d < c) {
            w = d / 2;
            t = d - d / 2;
        } else {
            w = c / 2;
            t = c - c / 2;
        }
        h = w;
    } else {
        // Solves w + t = d and w / r + t = c together, so that plan and sections would fill both
        // directions. For c = 600, d = 800, r = 2 that is 200 / 0.5 = 400, leaving t = 400.
        w = static_cast<int>((d - c) / (1 - 1 / r));
        t = d - w;
        // No exact fill exists, as with c = 800, d = 600, r = 2, where w would be -400. The
        // shorter side is halved between plan and section instead, here w = 300 and t = 300, and
        // the longer side keeps a remainder.
        if (w < 0 || t < 0) {
            if (d < c) {
                w = d / 2;
                t = d - d / 2;
            } else {
                w = static_cast<int>(c * r * 0.5);
                t = c / 2;
            }
        } else if (w < t) {
            // The exact fill would make the plan narrower than the sections are thick. The plan
            // then gets half of the shorter side: c = 500, d = 600, r = 2 solves to w = 200, t =
            // 400 and becomes w = 300, t = 300.
            if (c <= d) {
                w = d / 2;
                t = d - d / 2;
            } else {
                t = c / 2;
                w = static_cast<int>((c - c / 2) * r);
            }
        } else {
            w = d / 2;
            t = d < c ? d - d / 2 : static_cast<int>(c - w / r);
        }
        h = static_cast<int>(w / r);
    }
    // Only t gives way when a sum reaches the available size, so the plan keeps its proportions.
    if (w + t >= d) t = d - w;
    if (h + t >= c) t = c - h;
    int f = c - h - t;
    int g = d - w - t;
    // The last row and column keep at least one pixel, taken from t. For c = 600, d = 800, r = 2
    // both remainders are 0, so t drops from 400 to 398 while f and g become 1.
    if (f < 1) {
        f = 1;
        --t;
    }
    if (g < 1) {
        g = 1;
        --t;
    }
    // Nothing is ever negative, even for a plan far wider or taller than the window.
    const auto size = [](int v) { return std::max(0, v); };
    SKordelLayout layout;
    layout.rows = {CKordelSplitWnd::kRulerRow, size(static_cast<int>(w / r)), size(t), f};
    layout.columns = {CKordelSplitWnd::kRulerColumn, size(w), size(t), g};
    return layout;
}

// --- split window ---

CKordelSplitWnd::CKordelSplitWnd(CVADRO_ProjectDoc& document, CKordelFrame& frame, QWidget* parent)
    : CThinSplitterWnd(parent), document_(document), frame_(frame) {
    setObjectName(QStringLiteral("sliceSplit"));
}

CKordelSplitWnd::~CKordelSplitWnd() = default;

// The base class has to build the panes first: everything below uses the pointers that CreatePane
// stored. Returns false, with nothing wired up, when that fails.
bool CKordelSplitWnd::CreatePanes() {
    if (!CThinSplitterWnd::CreatePanes(4, 4)) return false;
    for (int row = 0; row < RowCount(); ++row) {
        if (auto* line = qobject_cast<QSplitter*>(Pane(row, 0)->parentWidget()))
            line->setChildrenCollapsible(true);
        // Without a minimum of zero, a pane's own size hint could stop the splitters from taking
        // the sizes that KordelLayout computes.
        for (int column = 0; column < ColumnCount(); ++column) Pane(row, column)->setMinimumSize(0, 0);
    }
    setChildrenCollapsible(true);
    // Rulers hand the focus on to the plan, so the keyboard keeps working after a click on one of
    // them.
    for (CScaleView* ruler : {xRuler_, yRuler_, xDepthRuler_, yDepthRuler_}) {
        ruler->setFocusPolicy(Qt::ClickFocus);
        ruler->setFocusProxy(plan_);
        connect(ruler, &CTxtView::focusTaken, plan_, [this] { plan_->setFocus(); });
    }
    // The section panes do not know their rulers. They report a new picture or a cursor move
    // through these hooks and get their world coordinates back from the split window.
    CTrevan::SHooks hooks;
    hooks.composed = [this](CTrevan& pane) { UpdateDepthScale(pane); };
    hooks.cursorMoved = [this](CTrevan& pane, int x, int y) { ShowCursorMarks(&pane, x, y); };
    hooks.toWorld = [this](CTrevan& pane, int x, int y) { return PaneToWorld(&pane, x, y); };
    for (CTrevan* pane : {xLine_, yLine_}) {
        pane->SetShowLegend(false);
        pane->SetGridMode(true);
        pane->SetHooks(hooks);
    }
    // In this pane depth runs across and position runs down, which is why UpdateDepthScale
    // measures its width and PaneToWorld swaps x and y for it.
    yLine_->SetTransposed(true);
    return true;
}

// Chooses the widget for a cell and remembers it in the matching member. The last row and the last
// column hold plain fillers that take up the space the layout leaves over.
QWidget* CKordelSplitWnd::CreatePane(int row, int column, QWidget* parent) {
    const auto ruler = [parent](int placement, bool depth) {
        auto* made = new CScaleView(parent);
        made->SetPlacement(placement);
        if (depth) {
            made->SetTics(std::make_unique<CDepthScaleTics>(made));
            // Depth rulers must carry CDepthScaleTics, because UpdateDepthScale casts their tics
            // to that type unchecked. The zeros stand until a line is shown.
            static_cast<CDepthScaleTics&>(made->Tics()).SetDepthParameters(kMetres, 0, 0, 0, 0);
        }
        return made;
    };
    // Row and column are packed into one number, so 102 is row 1, column 2.
    switch (row * 100 + column) {
        case 0:
            corner_ = CStatusView::MakeFor(document_, parent);
            return corner_;
        case 1:
            xRuler_ = ruler(CScaleView::kAbove, false);
            return xRuler_;
        case 2:
            yDepthRuler_ = ruler(CScaleView::kAbove, true);
            return yDepthRuler_;
        case 100:
            yRuler_ = ruler(CScaleView::kLeft, false);
            return yRuler_;
        case 101:
            plan_ = new CKordel(document_, parent);
            return plan_;
        case 102:
            yLine_ = new CTrevan(document_, parent);
            yLine_->setObjectName(QStringLiteral("yLinePane"));
            return yLine_;
        case 200:
            xDepthRuler_ = ruler(CScaleView::kLeft, true);
            return xDepthRuler_;
        case 201:
            xLine_ = new CTrevan(document_, parent);
            xLine_->setObjectName(QStringLiteral("xLinePane"));
            return xLine_;
        case 202:
            legend_ = new CGridLegendView(document_, parent);
            return legend_;
        default:
            return new CStatusView(parent);
    }
}

void CKordelSplitWnd::resizeEvent(QResizeEvent* event) {
    CThinSplitterWnd::resizeEvent(event);
    Relayout();
}

// Fits the panes to the window and the plan's proportions. Returns true only when some splitter
// size really changed; false also covers panes not built yet and a window too small for a layout.
bool CKordelSplitWnd::Relayout() {
    if (!plan_ || RowCount() != 4) return false;
    const CKordel::SExtent& e = plan_->Extent();
    const double across = std::fabs(e.x1 - e.x0), down = std::fabs(e.y1 - e.y0);
    // An empty extent has no proportions, so the plan is laid out as a square.
    ratio_ = across > 0 && down > 0 ? across / down : 1.0;
    const QRect inside = contentsRect();
    // Four panes have three handles between them in each direction; these and the fixed ruler
    // strip are not available for sharing out.
    const std::optional<SKordelLayout> layout =
        KordelLayout(inside.height() - 3 * handleWidth() - kRulerRow,
                     inside.width() - 3 * handleWidth() - kRulerColumn, ratio_);
    if (!layout) return false;
    bool changed = false;
    const QList<int> rows(layout->rows.begin(), layout->rows.end());
    const QList<int> columns(layout->columns.begin(), layout->columns.end());
    if (sizes() != rows) {
        setSizes(rows);
        changed = true;
    }
    // Each row is a splitter of its own, so all of them need the same column sizes or the rulers
    // would no longer line up with the panes.
    for (int row = 0; row < RowCount(); ++row) {
        auto* line = qobject_cast<QSplitter*>(Pane(row, 0)->parentWidget());
        if (line && line->sizes() != columns) {
            line->setSizes(columns);
            changed = true;
        }
    }
    return changed;
}

std::shared_ptr<DB::CDBCollection> CKordelSplitWnd::Grid() const {
    return frame_.Collection();
}

Enum<UNIT_TYPE> CKordelSplitWnd::Unit() const {
    const std::shared_ptr<Project> project = document_.GetProject();
    return project ? ProjectDisplayUnit(*project) : kMetres;
}

// Takes the plan's extent in metres and puts it on the two position rulers in the given unit. The
// plan calls this after loading, on a resize and on a unit change; its selected point is drawn
// through these ranges, so both must be in the same unit.
void CKordelSplitWnd::UpdateRulers(Enum<UNIT_TYPE> unit, double x0, double y0, double x1, double y1) {
    if (!xRuler_ || !yRuler_ || !plan_) return;
    // A flat extent cannot be divided into a ratio; the rulers keep the ranges they had.
    if (x1 - x0 == 0 || y1 - y0 == 0) {
        ratio_ = 1.0;
        return;
    }
    ratio_ = std::fabs(x1 - x0) / std::fabs(y1 - y0);
    x0 = Convert(x0, kMetres, unit);
    x1 = Convert(x1, kMetres, unit);
    y0 = Convert(y0, kMetres, unit);
    y1 = Convert(y1, kMetres, unit);
    const QString text =
        QStringLiteral("Position (") + QString::fromStdString(CMeasure::UnitToString(unit)) + ')';
    xRuler_->SetText(QStringLiteral("X ") + text);
    yRuler_->SetText(QStringLiteral("Y ") + text);
    xRuler_->update();
    yRuler_->update();
    ScaleRange x = xRuler_->Tics().GetRange();
    ScaleRange y = yRuler_->Tics().GetRange();
    const int w = plan_->width(), h = plan_->height();
    // Nothing is written while both ranges and pixel lengths already match. The captions above are
    // set regardless.
    if (DEquals(x.min, x0, 3) && DEquals(x.max, x1, 3) && DEquals(y.min, y0, 3) && DEquals(y.max, y1, 3) &&
        x.pixelEnd == w && y.pixelEnd == h)
        return;
    // min is the value at the left or top edge, not necessarily the smaller one, so an axis may
    // run in either direction.
    x.min = x0;
    x.max = x1;
    x.pixelStart = 0;
    x.pixelEnd = w;
    y.min = y0;
    y.max = y1;
    y.pixelStart = 0;
    y.pixelEnd = h;
    xRuler_->Tics().SetRangeNoTicks(x);
    yRuler_->Tics().SetRangeNoTicks(y);
}

// Sets the depth ruler beside a section pane from the time window that pane shows. Returns true
// only when the ruler's range changed; a pane without a line or header leaves the ruler untouched.
bool CKordelSplitWnd::UpdateDepthScale(CTrevan& pane) {
    const std::shared_ptr<Project> project = document_.GetProject();
    const bool transposed = &pane == yLine_;
    CScaleView* ruler = transposed ? yDepthRuler_ : xDepthRuler_;
    const std::shared_ptr<DB::CDBGprLine> line = pane.Line();
    const std::shared_ptr<GprParam> header = line ? line->GetGprParam() : nullptr;
    if (!project || !ruler || !header) return false;
    const int length = transposed ? pane.width() : pane.height();
    const Enum<UNIT_TYPE> unit = Unit();
    ruler->SetText(QStringLiteral("Depth (") + QString::fromStdString(CMeasure::UnitToString(unit)) + ')');
    ruler->update();
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    const Project::SGridSettings* settings = grid ? project->GetGridSettings(grid->Id()) : nullptr;
    const double v = settings ? settings->velocity_m_per_ns : 0.1;
    const double s = header->GetGprParam()->AntennaSeparation.Convert(UNIT_TYPE::METER, -1).Value();
    // Nanoseconds the signal needs through air from one antenna to the other, at 0.299792458 m per
    // ns: a separation of 0.06 m gives about 0.2 ns. It is added to the window's times before they
    // are turned into depths.
    const double airTime = s / 0.299792458;
    const CTrevan::SWindow& window = pane.Window();
    auto& tics = static_cast<CDepthScaleTics&>(ruler->Tics());
    ScaleRange range = tics.GetRange();
    // A window starting before the surface would give a negative depth, so the top is held at 0.
    const double top =
        std::max(0.0, Convert(GPRDeSaTi::FlightTime2Depth(airTime + window.y0, v, s), kMetres, unit));
    const double bottom = Convert(GPRDeSaTi::FlightTime2Depth(window.y1 + airTime, v, s), kMetres, unit);
    // Set before the early return: velocity, separation or window may have changed although both
    // end depths still compare equal.
    tics.SetDepthParameters(unit, v, s, window.y0, window.y1);
    if (DEquals(range.min, top, 3) && DEquals(range.max, bottom, 3) && range.pixelEnd == length) return false;
    range.min = top;
    range.max = bottom;
    range.pixelStart = 0;
    range.pixelEnd = length;
    tics.SetRangeNoTicks(range);
    return true;
}

// Shows the cursor on the two rulers that belong to the pane and moves the marks of the other two
// off screen with -100. The last branch serves the X line pane.
void CKordelSplitWnd::ShowCursorMarks(const QWidget* pane, int x, int y) {
    const auto mark = [](CScaleView* ruler, int px, int py) {
        if (ruler) ruler->ShowCursorMark(px, py);
    };
    if (pane == yLine_) {
        mark(xDepthRuler_, -100, -100);
        mark(xRuler_, -100, -100);
        mark(yRuler_, x, y);
        mark(yDepthRuler_, x, y);
    } else if (pane == plan_) {
        mark(xDepthRuler_, -100, -100);
        mark(yDepthRuler_, -100, -100);
        mark(yRuler_, x, y);
        mark(xRuler_, x, y);
    } else {
        mark(yRuler_, -100, -100);
        mark(yDepthRuler_, -100, -100);
        mark(xRuler_, x, y);
        mark(xDepthRuler_, x, y);
    }
}

// Reads a pane's pixel off its two rulers, so the result is in the units they show. The plan gives
// (X, Y); a section pane gives (position along the line, depth), with the pixel axes swapped for
// the transposed one.
QPointF CKordelSplitWnd::PaneToWorld(const QWidget* pane, int x, int y) const {
    if (!xRuler_) return {};
    if (pane == yLine_) return {yRuler_->Tics().ValueAt(y), yDepthRuler_->Tics().ValueAt(x)};
    if (pane == xLine_) return {xRuler_->Tics().ValueAt(x), xDepthRuler_->Tics().ValueAt(y)};
    return {xRuler_->Tics().ValueAt(x), yRuler_->Tics().ValueAt(y)};
}

QPointF CKordelSplitWnd::SliceToWorld(int x, int y) const {
    return PaneToWorld(plan_, x, y);
}

void CKordelSplitWnd::Show(CTrevan& pane, const std::shared_ptr<DB::CDBGprLine>& line) {
    // The same line again keeps its processed image.
    const std::shared_ptr<DB::CDBGprLine> shown = pane.Line();
    if (shown && line && shown->Id() == line->Id()) return;
    // A null line over a shown one passes this test and goes on to SetLine, so the pane is not
    // left with its earlier line.
    if (!shown && !line) return;
    pane.SetLine(line);
}

void CKordelSplitWnd::SelectAt(int x, int y) {
    const QPointF at = SliceToWorld(x, y);
    SelectLinesNear(at.x(), at.y());
}

// Takes a point in the display unit, shows the nearest line of each direction in its pane and
// moves the plan's red cross to the point. Searching is done in metres, so the point is converted
// there and back.
void CKordelSplitWnd::SelectLinesNear(double x, double y) {
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    if (!grid || !plan_) return;
    const Enum<UNIT_TYPE> unit = Unit();
    x = Convert(x, unit, kMetres);
    y = Convert(y, unit, kMetres);
    std::vector<std::shared_ptr<DB::CDBGprLine>> lines;
    grid->FindNearestXY(x, y, lines);
    // The search may yield fewer than two lines; padding with null pointers makes both indexes
    // below valid.
    lines.resize(2);
    Show(*xLine_, lines[0]);
    Show(*yLine_, lines[1]);
    plan_->ConvertSelection(kMetres, unit, x, y, -1);
    plan_->update();
    UpdateLineNames();
}

// Shows one line in the pane for its direction and moves only the matching arm of the red cross: Y
// for a line along X, X otherwise. The other pane and coordinate stay as they are.
void CKordelSplitWnd::SelectLine(std::shared_ptr<DB::CDBGprLine> line) {
    if (!line || !plan_) return;
    const auto [first, second] = FirstTwoPositions(*line);
    const Enum<UNIT_TYPE> unit = Unit();
    if (RunsAlongX(*line)) {
        Show(*xLine_, line);
        plan_->ConvertSelection(kMetres, unit, 0, second.y, 1);
    } else {
        Show(*yLine_, line);
        plan_->ConvertSelection(kMetres, unit, second.x, 0, 0);
    }
    plan_->update();
    UpdateLineNames();
}

// Left and Right step the Y line, Up and Down the X line. Nothing happens for other keys, for an
// empty pane, or when no further line lies in that direction.
void CKordelSplitWnd::MoveToNeighbour(int key) {
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    if (!grid || !plan_) return;
    CTrevan* pane = nullptr;
    DB::CDBCollection::ELineDirection direction = DB::CDBCollection::LINE_LEFT;
    switch (key) {
        case Qt::Key_Left:
            pane = yLine_;
            direction = DB::CDBCollection::LINE_LEFT;
            break;
        case Qt::Key_Right:
            pane = yLine_;
            direction = DB::CDBCollection::LINE_RIGHT;
            break;
        case Qt::Key_Up:
            pane = xLine_;
            direction = DB::CDBCollection::LINE_UP;
            break;
        case Qt::Key_Down:
            pane = xLine_;
            direction = DB::CDBCollection::LINE_DOWN;
            break;
        default:
            return;
    }
    const std::shared_ptr<DB::CDBGprLine> line = pane->Line();
    if (!line) return;
    double position = 0.0;
    const std::shared_ptr<DB::CDBGprLine> neighbour = grid->FindNeighborLine(line, direction, position);
    if (!neighbour) return;
    // The database wraps round past the outermost line; the arrow keys stop there instead.
    const auto [first, second] = FirstTwoPositions(*line);
    const double here = pane == xLine_ ? first.y : first.x;
    const bool forward =
        direction == DB::CDBCollection::LINE_RIGHT || direction == DB::CDBCollection::LINE_UP;
    // With lines at X = 0, 0.5 and 1, Right from 1 wraps to 0; since 0 <= 1 the step is dropped.
    // Equal positions stop too, so a single line never counts as its own neighbour.
    if (forward ? position <= here : position >= here) return;
    Show(*pane, neighbour);
    // The position is passed for both coordinates, but the last argument lets just one of them be
    // stored.
    plan_->ConvertSelection(kMetres, Unit(), position, position, pane == xLine_ ? 1 : 0);
    update();
    plan_->update();
    UpdateLineNames();
}

// LoadSlice comes first because it sets the extent, which Relayout reads at the end to shape the
// panes. The initial selection is the pair of lines nearest to the grid's origin.
void CKordelSplitWnd::Refresh() {
    if (!plan_) return;
    plan_->LoadSlice(Grid());
    SelectLinesNear(0.0, 0.0);
    SetLinePaneRanges();
    UpdateVelocity();
    Relayout();
}

// Zero and negative values blank the entry; the frame passes -1 when no line has data.
void CKordelSplitWnd::SetPcdMax(int value) {
    if (legend_)
        legend_->SetEntryValue(CGridLegendView::kPcdMax, value > 0 ? QString::number(value) : QString());
}

void CKordelSplitWnd::UpdateLineNames() {
    if (!legend_) return;
    const auto name = [](const CTrevan& pane) {
        const std::shared_ptr<DB::CDBGprLine> line = pane.Line();
        if (!line) return QString();
        QString text = QString::fromStdString(line->Name().string());
        if (!pane.PcdLegend().isEmpty()) text += QStringLiteral(" (") + pane.PcdLegend() + ')';
        return text;
    };
    legend_->SetEntryValue(CGridLegendView::kXLine, name(*xLine_));
    legend_->SetEntryValue(CGridLegendView::kYLine, name(*yLine_));
}

// Reads the stored position in metres and shows it in inches or millimetres: X = 0.25 m becomes
// 250.0 mm or 9.8 inch. The Z component holds the radius, so it is doubled for the diameter.
void CKordelSplitWnd::UpdateDrillReadout() {
    const std::shared_ptr<Project> project = document_.GetProject();
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    if (!legend_ || !project || !grid) return;
    Position<double> drill;
    project->GetDrillPos(grid->Id(), drill);
    const bool feet = Unit().Value() == UNIT_TYPE::FOOT;
    const double factor = feet ? 39.3701 : 1000;
    const char* unit = feet ? "inch" : "mm";
    legend_->SetEntryValue(
        CGridLegendView::kDrillLocation,
        QString::asprintf("(%.1f, %.1f) %s", drill.X(kMetres) * factor, drill.Y(kMetres) * factor, unit));
    legend_->SetEntryValue(CGridLegendView::kDrillDiameter,
                           QString::asprintf("%.1f %s", 2 * drill.Z(kMetres) * factor, unit));
}

void CKordelSplitWnd::UpdateVelocity() {
    const std::shared_ptr<Project> project = document_.GetProject();
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    if (!legend_ || !project || !grid || !grid->IsGrid()) return;
    const Project::SGridSettings* settings = project->GetGridSettings(grid->Id());
    const double v = settings ? settings->velocity_m_per_ns : 0.1;
    const Enum<UNIT_TYPE> unit = Unit();
    // Only the length part is converted, the time stays in ns: 0.1 m/ns is shown as 0.328 ft/ns.
    legend_->SetEntryValue(CGridLegendView::kSliceVelocity,
                           unit == kMetres ? QString::asprintf("%.3f m/ns", v)
                                           : QString::asprintf("%.3f ft/ns", Convert(v, kMetres, unit)));
}

// Gives both section panes the span of the plan, so that they line up with it. The bounds come
// from the slices or, without any, from the lines themselves, the same choice that
// CKordel::LoadSlice makes.
void CKordelSplitWnd::SetLinePaneRanges() {
    const std::shared_ptr<Project> project = document_.GetProject();
    const std::shared_ptr<DB::CDBCollection> grid = Grid();
    if (!project || !grid || !xLine_) return;
    Project::_SLICE_INFO info;
    fs::path path;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (project->GetSliceInfo(grid, info, path, false) && info.count > 0) {
        x0 = info.left;
        x1 = info.right;
        y0 = info.top;
        y1 = info.bottom;
    } else if (SRectMeasure rect; grid->BoundRect(rect, kMetres, "Straight")) {
        x0 = rect.left;
        x1 = rect.right;
        y0 = rect.top;
        y1 = rect.bottom;
    }
    const Enum<UNIT_TYPE> unit = Unit();
    x0 = Convert(x0, kMetres, unit);
    x1 = Convert(x1, kMetres, unit);
    y0 = Convert(y0, kMetres, unit);
    y1 = Convert(y1, kMetres, unit);
    // Bounds may run from high to low, as Y from top to bottom can, while a range is passed as
    // lowest and highest.
    xLine_->SetRequestedRange(std::min(x0, x1), std::max(x0, x1));
    yLine_->SetRequestedRange(std::min(y0, y1), std::max(y0, y1));
}

void CKordelSplitWnd::SetMeasureTool() {
    for (CVADRO_ProjectView* view : std::initializer_list<CVADRO_ProjectView*>{plan_, xLine_, yLine_})
        if (view) view->SetToolMode(CVADRO_ProjectView::kMeasureTool);
}

// --- frame ---

CKordelFrame::CKordelFrame(CVADRO_ProjectDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), document_(document) {
    setObjectName(QStringLiteral("slicePreviewFrame"));
    // Qt deletes the frame once a close is accepted; closeEvent can still refuse it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* inner = new QMainWindow(this);
    // A QMainWindow is a top-level window by default. As a plain widget it sits inside the
    // sub-window and still offers its toolbar areas.
    inner->setWindowFlags(Qt::Widget);
    inner_ = inner;
    toolBar_ = MakeSliceToolBar(*inner, QStringLiteral("3D Preview"), this,
                                AppOf(document_).Services().sliderButtons, slider_, label_);
    // The settings outlive the document, which may go before this frame does.
    settings_ = &AppOf(document_).Settings();
    // Reads back what the destructor stored under the same key.
    LoadSliceToolBarState(*settings_, kPreviewSliceBarKey, *inner, *slider_);
    toolBar_->addSeparator();
    // The program's own commands, one action each: the router runs them on the current window and keeps
    // their checks, so this toolbar and the main window's show the same state.
    Ui::CCommandRouter& router = AppOf(document_).Commands();
    measure_ =
        router.Action(kMeasure, QStringLiteral("Measure distance in the active window\nMeasure"), {}, true);
    drill_ = router.Action(kDrillLocator, QStringLiteral("Drill Locator"), {}, true);
    toolBar_->addAction(measure_);
    toolBar_->addAction(drill_);
    measure_->setCheckable(true);
    drill_->setCheckable(true);
    // The shared actions carry the main window's icons; the preview's own toolbar names its two tools in
    // words, as its buttons always did.
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(slider_, &CSliderButton::notified, this, [this] { OnSliceSlider(slider_->GetPos()); });

    stack_ = new QStackedWidget(inner);
    split_ = new CKordelSplitWnd(document_, *this, stack_);
    // Must come before the event filters and the update connection below, which use the panes. The
    // plan also connects to the document while being built, so it handles a hint before the frame
    // does.
    split_->CreatePanes();
    message_ = new CMessagePane(*this, stack_);
    stack_->addWidget(split_);
    stack_->addWidget(message_);
    inner->setCentralWidget(stack_);
    setWidget(inner);
    // Key and wheel events go to the pane with the focus or under the mouse; filtering every pane
    // lets the frame handle them wherever they arrive.
    for (int row = 0; row < split_->RowCount(); ++row)
        for (int column = 0; column < split_->ColumnCount(); ++column)
            if (QWidget* pane = split_->Pane(row, column)) pane->installEventFilter(this);
    connect(&document_, &Ui::CDocument::updated, this, [this](int hint) {
        // One look at the grid's slices serves both the panes and the title; a step of this frame's own
        // slider moves to another slice of the same set, which changes neither.
        std::optional<bool> slices;
        if (stepping_ && hint == kHintSlices)
            slices = ShowsPanes();
        else if (hint == kHintSlices || hint == kHintContents)
            slices = UpdateState();
        // The legend holds finished text with units in it, so it has to be written again; the
        // rulers are redone by the plan's own handler.
        if (hint == kHintUnits && split_) {
            split_->UpdateVelocity();
            split_->UpdateDrillReadout();
        }
        // For this hint one of the branches above has filled slices, so the title does not query
        // the grid state again.
        if (Project* project = document_.GetProject().get(); project && hint == kHintSlices)
            UpdateSlider(*project, slices);
    });
    resize(800, 600);
}

// The toolbar and slider can still be read here, as Qt deletes child widgets only in the base
// destructors that follow.
CKordelFrame::~CKordelFrame() {
    StoreSliceToolBarState(*settings_, kPreviewSliceBarKey, *inner_, *slider_);
}

// Climbs from the pane's parent to the enclosing frame; null for a pane that is not inside one,
// which callers have to check.
CKordelFrame* CKordelFrame::Of(const QWidget& pane) {
    for (QWidget* w = pane.parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CKordelFrame*>(w)) return frame;
    return nullptr;
}

bool CKordelFrame::ShowsPanes() const {
    return stack_->currentWidget() == split_;
}

QString CKordelFrame::MessageText() const {
    const std::shared_ptr<Project> project = document_.GetProject();
    const QString name = grid_ ? QString::fromStdString(grid_->Name().string()) : QString();
    const Project::EGridState state = project ? project->GetGridState(grid_) : Project::GRID_WITHOUT_SLICES;
    if (state == Project::GRID_WITHOUT_SLICES) return QStringLiteral("%1 is not supported").arg(name);
    return QStringLiteral("Depth slices have not\nbeen generated for %1").arg(name);
}

bool CKordelFrame::HasSlices() const {
    const std::shared_ptr<Project> project = document_.GetProject();
    return project && grid_ && project->GetGridState(grid_) == Project::GRID_HAS_SLICES;
}

// Chooses the page by the grid's current state and returns that state for reuse. The message is
// repainted even if its page stays up, because its wording depends on the state as well.
bool CKordelFrame::UpdateState() {
    const bool slices = HasSlices();
    stack_->setCurrentWidget(slices ? static_cast<QWidget*>(split_) : message_);
    message_->update();
    return slices;
}

// The grid is stored first because everything after it reads it: the maxima, the split window's
// refresh, the page choice and the title.
void CKordelFrame::SetCollection(std::shared_ptr<DB::CDBCollection> grid) {
    grid_ = std::move(grid);
    LoadPcdMaxima();
    split_->Refresh();
    const bool slices = UpdateState();
    if (Project* project = document_.GetProject().get()) UpdateSlider(*project, slices);
}

fs::path CKordelFrame::GridName() const {
    return grid_ ? grid_->Name() : fs::path();
}

void CKordelFrame::SelectLine(std::shared_ptr<DB::CDBGprLine> line) {
    split_->SelectLine(std::move(line));
}

void CKordelFrame::ShowSlider() {
    toolBar_->show();
    UpdateState();
}

void CKordelFrame::UpdateSlider(Project& project, std::optional<bool> slices) {
    FollowProjectSlices(project, *slider_, *toolBar_);
    UpdateTitle(slices);
}

void CKordelFrame::UpdateTitle() {
    UpdateTitle(std::nullopt);
}

// The depth is added in brackets only while the slice toolbar is shown and the grid has slices. An
// empty optional means the caller does not know the state, and the project is asked.
void CKordelFrame::UpdateTitle(std::optional<bool> slices) {
    QString title = grid_ ? QString::fromStdString(grid_->Name().string()) : QString();
    const std::shared_ptr<Project> project = document_.GetProject();
    const std::string depth = project ? project->GetSliceDepthStr() : std::string();
    // isHidden() reports an explicit hide only, so the depth appears even before the frame itself
    // is on screen.
    if (!toolBar_->isHidden() && !depth.empty() && project && (slices ? *slices : HasSlices()))
        title += QStringLiteral(" [") + QString::fromStdString(depth) + QLatin1Char(']');
    setWindowTitle(title);
}

// Finds the highest PCD value over all lines of the grid, cut to a whole number, so 12.9 counts as
// 12. Lines with a rejected path or without data are skipped, and -1 remains if none has any.
void CKordelFrame::LoadPcdMaxima() {
    const std::shared_ptr<Project> project = document_.GetProject();
    int maximum = -1;
    if (project && grid_) {
        for (auto it = grid_->line_cbegin(), end = grid_->line_cend(); it != end; ++it) {
            // The line's location comes from the project's database: it must stay inside the work folder.
            std::optional<fs::path> base =
                CheckedJoin(project->WorkDir(), it->second->GprFileLocation().string());
            if (!base) continue;
            std::vector<double> values;
            // The loader is given the line's path with its extension removed.
            CPCDBar::LoadData(base->replace_extension().string(), values);
            if (!values.empty())
                maximum =
                    std::max(maximum, static_cast<int>(*std::max_element(values.begin(), values.end())));
        }
    }
    split_->SetPcdMax(maximum);
}

void CKordelFrame::OnSliceSlider(int position) {
    const std::shared_ptr<Project> project = document_.GetProject();
    if (!project) return;
    // The slider counts from 1, the project's slices from 0.
    project->SetSliceIdx(position - 1, false);
    // Tells the frame's own update handler that this step stays within the same slice set, so it
    // can skip the state query. The flag covers only updates delivered before UpdateAllViews
    // returns.
    stepping_ = true;
    document_.UpdateAllViews(kHintSlices);
    stepping_ = false;
}

void CKordelFrame::OnMeasure() {
    measureOn_ = !measureOn_;
    measure_->setChecked(measureOn_);
    split_->SetMeasureTool();
    AppOf(document_).Commands().UpdateAll();
}

// The flag is flipped before the hint goes out, since the plan places and draws the marker only
// while the locator is on.
void CKordelFrame::OnDrillLocator() {
    drillOn_ = !drillOn_;
    drill_->setChecked(drillOn_);
    if (CGridLegendView* legend = split_->Legend()) legend->SetDrillShown(drillOn_);
    document_.UpdateAllViews(kHintDrill);
    // The main window's button shows the same state.
    AppOf(document_).Commands().UpdateAll();
}

// Lets the command router fetch the state for its buttons; UpdateAll in the toggle handlers makes
// it ask again.
void CKordelFrame::OnUpdateMeasure(Ui::SCommandState& state) const {
    state.enabled = true;
    state.checked = measureOn_;
}

void CKordelFrame::OnUpdateDrillLocator(Ui::SCommandState& state) const {
    state.enabled = true;
    state.checked = drillOn_;
}

// Wheel and page keys go to the slice slider, arrow keys step to neighbouring lines. Returning
// true keeps the pane from seeing the event, which for arrow keys holds even when there was no
// line to move to.
bool CKordelFrame::eventFilter(QObject* watched, QEvent* event) {
    // The wheel, Page Up/Down and the arrow keys act while the program's window is the active one.
    if ((event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress) && window()->isActiveWindow()) {
        // A wheel event is not a QKeyEvent, so the cast is made for key presses only and 0 stands
        // for no key.
        const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
        if (event->type() == QEvent::Wheel || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // With the toolbar hidden, or if the slider does not take the event, it falls through
            // to normal handling.
            if (!toolBar_->isHidden() && slider_->ForwardToSlider(*event)) return true;
        } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            split_->MoveToNeighbour(key);
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// Closing the preview asks for the project's close confirmation first; ignoring the event keeps
// the frame open and undeleted.
void CKordelFrame::closeEvent(QCloseEvent* event) {
    CVADRO_ProjectApp* app = &AppOf(document_);
    if (app && !app->ConfirmCloseProject()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

}  // namespace Orlo::ProjectManager
