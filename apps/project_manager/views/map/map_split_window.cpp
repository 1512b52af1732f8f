/*
 * Arranges the map, its two rulers and the corner pane in a grid and keeps the ruler row and
 * column at the sizes the rulers ask for. The base class fills the grid through CreatePane, and
 * only after that does CreatePanes wire the map to its neighbours. From then on a resize, or a
 * ruler reporting a new strip size, leads to LayOutRulers, which does nothing once the sizes fit.
 * The corner pane reduces a data and a view rectangle to one of three states, and that state picks
 * both its icon and its hover text.
 */
#include "apps/project_manager/views/map/map_split_window.h"

#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/scale_view.h"

namespace Orlo::ProjectManager {

namespace {

constexpr int kIconSize = 32;

/// The x (or y) ranges of two rectangles, each taken from its smaller to its larger end.
struct SSpan {
    // Both tests below rely on lo <= hi, which XSpan and YSpan establish.
    double lo, hi;
};
SSpan XSpan(const SDRect& r) {
    return {std::min(r.x1, r.x2), std::max(r.x1, r.x2)};
}
// Map rectangles carry the larger y first. Ends of 100 and 0 become 0 to 100 here; unordered, a lo
// of 100 would fail to meet a span of 20 to 80.
SSpan YSpan(const SDRect& r) {
    return {std::min(r.y1, r.y2), std::max(r.y1, r.y2)};
}
// Touching ends count as meeting: 0 to 10 and 10 to 20 intersect.
bool Intersect(SSpan a, SSpan b) {
    return a.lo <= b.hi && b.lo <= a.hi;
}
// Equal ends count as inside, so data that exactly fills the view gets no icon.
bool Within(SSpan inner, SSpan outer) {
    return inner.lo >= outer.lo && inner.hi <= outer.hi;
}

}  // namespace

CStatusView::CStatusView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole pane in both of its
    // branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
}
CStatusView::~CStatusView() = default;

CStatusView* CStatusView::MakeFor(CVADRO_ProjectDoc& document, QWidget* parent) {
    auto* pane = new CStatusView(parent);
    CVADRO_ProjectApp& app = AppOf(document);
    // The main frame is looked up for each text, since there may be none. The application is held
    // by reference and must outlive the pane; the connection ends with the pane.
    connect(pane, &CStatusView::statusText, pane, [&app](const QString& text) {
        if (CMainFrame* frame = app.MainFrame()) frame->SetStatusPaneText(0, text.toStdString());
    });
    return pane;
}

int CStatusView::SetState(int state) {
    const int previous = state_;
    state_ = state;
    update();
    return previous;
}

// Missing the view on one axis is enough for "all outside", so that test comes first. Data 0 to 10
// on both axes against a view of x 5 to 20 and y 20 to 0 meets on both but is not contained in x,
// which leaves kSomeOutside.
void CStatusView::ShowExtentState(const SDRect& data, const SDRect& view) {
    int state = kSomeOutside;
    if (!Intersect(XSpan(data), XSpan(view)) || !Intersect(YSpan(data), YSpan(view)))
        state = kAllOutside;
    else if (Within(XSpan(data), XSpan(view)) && Within(YSpan(data), YSpan(view)))
        state = kNoIcon;
    emit statusText(QStringLiteral("Ready"));
    SetState(state);
}

void CStatusView::SetValid(bool valid) {
    // The map calls this after every drawing; an unchanged value must not cost a repaint.
    if (valid_ == valid) return;
    valid_ = valid;
    update();
}

QString CStatusView::HoverText() const {
    switch (state_) {
        case kSomeOutside:
            return QStringLiteral("Some data is outside view bounds.");
        case kAllOutside:
            return QStringLiteral("*NO DATA TO SHOW* All data is outside view bounds.");
        default:
            return QStringLiteral("Ready");
    }
}

void CStatusView::paintEvent(QPaintEvent*) {
    if (!valid_) {
        CScaleView::PaintDisabled(*this);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (state_ != kSomeOutside && state_ != kAllOutside) return;
    // Some data outside: the warning sign; none inside: the stop sign.
    const QIcon icon = style()->standardIcon(state_ == kSomeOutside ? QStyle::SP_MessageBoxWarning
                                                                    : QStyle::SP_MessageBoxCritical);
    // Centred: a pane 100 wide puts the icon at 50 - 16 = 34. In a pane narrower than the icon the
    // offset turns negative and both sides are cut alike.
    const QRect place(width() / 2 - kIconSize / 2, height() / 2 - kIconSize / 2, kIconSize, kIconSize);
    icon.paint(&painter, place);
}

void CStatusView::enterEvent(QEnterEvent* event) {
    emit statusText(HoverText());
    QWidget::enterEvent(event);
}

// Repeats the hover text at each move, because a drawing in between may have set the message back
// to "Ready".
void CStatusView::mouseMoveEvent(QMouseEvent* event) {
    emit statusText(HoverText());
    QWidget::mouseMoveEvent(event);
}

CMapViewSpltWnd::CMapViewSpltWnd(CVADRO_ProjectDoc& document, QWidget* parent)
    : CThinSplitterWnd(parent), document_(document) {}
CMapViewSpltWnd::~CMapViewSpltWnd() = default;

bool CMapViewSpltWnd::CreatePanes() {
    if (!CThinSplitterWnd::CreatePanes(2, 2)) return false;
    // A window lower than the ruler's strip gives the map row nothing.
    setCollapsible(0, true);
    mapView_->AttachRulers(verticalRuler_, horizontalRuler_, statusPane_);
    // Clicking a ruler or the status pane leaves the keyboard with the map.
    for (QWidget* pane : {static_cast<QWidget*>(verticalRuler_), static_cast<QWidget*>(horizontalRuler_),
                          static_cast<QWidget*>(statusPane_)}) {
        pane->setFocusPolicy(Qt::ClickFocus);
        pane->setFocusProxy(mapView_);
    }
    for (CScaleView* ruler : {verticalRuler_, horizontalRuler_}) {
        connect(ruler, &CTxtView::focusTaken, mapView_, [this] { mapView_->setFocus(); });
        // A ruler learns its strip size while it paints: the panes are laid out again after that paint.
        connect(ruler, &CScaleView::stripSizeChanged, this, &CMapViewSpltWnd::LayOutRulers,
                Qt::QueuedConnection);
    }
    LayOutRulers();
    return true;
}

// Stores each pane in its member as well as returning it, because CreatePanes uses those members
// as soon as the base class is done. A cell outside the grid gives null.
QWidget* CMapViewSpltWnd::CreatePane(int row, int column, QWidget* parent) {
    if (row == 0 && column == 0) {
        verticalRuler_ = new CScaleView(parent);
        verticalRuler_->SetPlacement(CScaleView::kLeft);
        return verticalRuler_;
    }
    if (row == 0 && column == 1) {
        mapView_ = new CMapView(document_, parent);
        return mapView_;
    }
    if (row == 1 && column == 0) {
        statusPane_ = CStatusView::MakeFor(document_, parent);
        return statusPane_;
    }
    if (row == 1 && column == 1) {
        horizontalRuler_ = new CScaleView(parent);
        horizontalRuler_->SetPlacement(CScaleView::kBelow);
        return horizontalRuler_;
    }
    return nullptr;
}

void CMapViewSpltWnd::LayOutRulers() {
    // A resize can arrive before the panes exist.
    if (!horizontalRuler_ || !verticalRuler_ || RowCount() != 2) return;
    const QList<int> rows = sizes();
    auto* top = qobject_cast<QSplitter*>(Pane(0, 0)->parentWidget());
    auto* bottom = qobject_cast<QSplitter*>(Pane(1, 0)->parentWidget());
    if (rows.size() != 2 || !top || !bottom) return;
    int t = rows[0];
    const int u = rows[1];
    const int w = top->sizes().value(0);
    const int insideHeight = contentsRect().height();
    const int insideWidth = contentsRect().width();
    int b = horizontalRuler_->Tics().StripSize();
    int a = verticalRuler_->Tics().StripSize();
    // A window smaller than a ruler's strip gives the ruler all it has.
    if (b >= insideHeight) {
        t = 0;
        b = std::max(0, insideHeight - handleWidth());
    }
    if (a >= insideWidth) a = std::max(0, insideWidth - top->handleWidth());
    // Ends the cycle of layout, ruler paint and stripSizeChanged. The bottom line is tested too,
    // since each row is a splitter of its own and its column could differ.
    if (u == b && w == a && bottom->sizes().value(0) == a) return;
    // The two rows keep their total: 300 and 40 with a strip of 30 become 310 and 30.
    setSizes({std::max(0, t + u - b), b});
    const int columnsTotal = std::max(0, insideWidth - top->handleWidth());
    // Both lines get the same widths, so the columns stay aligned across the rows.
    for (QSplitter* line : {top, bottom}) line->setSizes({a, std::max(0, columnsTotal - a)});
}

void CMapViewSpltWnd::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that LayOutRulers reads the sizes of the resized window.
    CThinSplitterWnd::resizeEvent(event);
    LayOutRulers();
}

}  // namespace Orlo::ProjectManager
