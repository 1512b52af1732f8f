#include "apps/project_manager/views/project_view.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <algorithm>
#include <array>
#include <cstdint>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "drawing/gdc/gdc_drawable.h"
#include "project/project.h"
#include "utils/core/units/numeric.h"

namespace Orlo::ProjectManager {

namespace {

/// The small cross-hair with its hot spot at (5, 5) that both tool cursors share, with a tool picture
/// below and to the right of it: a magnifying glass over a dashed rectangle, or a ruler.
QCursor ToolCursor(bool ruler) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const auto outlined = [&painter](const auto& draw) {
        // A white halo under the black figure, so that the cursor shows on dark and light maps.
        painter.setPen(QPen(Qt::white, 3));
        draw();
        painter.setPen(QPen(Qt::black, 1));
        draw();
    };
    outlined([&painter] {
        painter.drawLine(5, 0, 5, 10);
        painter.drawLine(0, 5, 10, 5);
    });
    if (ruler) {
        outlined([&painter] {
            painter.drawRect(10, 20, 20, 7);
            for (int x = 13; x < 30; x += 3) painter.drawLine(x, 20, x, x % 2 ? 23 : 24);
        });
    } else {
        painter.setBrush(Qt::NoBrush);
        outlined([&painter] {
            painter.drawEllipse(14, 12, 10, 10);
            painter.drawLine(23, 21, 29, 27);
        });
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(11, 9, 16, 16);
    }
    painter.end();
    return QCursor(pixmap, 5, 5);
}

}  // namespace

CVADRO_ProjectView::CVADRO_ProjectView(CVADRO_ProjectDoc& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    // Moves without a button reach the notifiers and the read-outs.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    LoadToolCursors();
}

CVADRO_ProjectView::~CVADRO_ProjectView() = default;

void CVADRO_ProjectView::LoadToolCursors() {
    toolMode_ = kNoTool;
    // Each view holds its own copy: a table shared by the program would outlive the application whose
    // pixmaps it holds.
    cursors_ = {QCursor(Qt::ArrowCursor), ToolCursor(false), QCursor(Qt::SizeAllCursor), ToolCursor(true)};
    UpdateToolCursor();
}

QString CVADRO_ProjectView::PrintHeading() const {
    QString title;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* child = qobject_cast<const QMdiSubWindow*>(w)) {
            title = child->windowTitle();
            break;
        }
    }
    const QString name = GetExportName();
    if (title.isEmpty() || name.isEmpty() || title == name) return title.isEmpty() ? name : title;
    return title + QStringLiteral("  -  ") + name;
}

bool CVADRO_ProjectView::Print(QPrinter& printer) {
    // The view's window as the screen shows it: the child window's contents with rulers and read-outs,
    // or the whole window when the view is not in a child window.
    QWidget* source = window();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* child = qobject_cast<QMdiSubWindow*>(w)) {
            source = child->widget() ? child->widget() : child;
            break;
        }
    }
    RenderPendingViews(*source);
    const QPixmap copy = source->grab();
    const QSizeF size = copy.deviceIndependentSize();
    if (size.isEmpty()) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The printable part of the page, in the printer's pixels; the heading is text, so a reader of the
    // printed file finds the names in it.
    const QRect page = painter.viewport();
    int top = page.top();
    if (const QString heading = PrintHeading(); !heading.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(11);
        painter.setFont(font);
        const QRect text =
            painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading);
        top = text.bottom() + 1 + painter.fontMetrics().height() / 2;
    }
    const QRect area(page.left(), top, page.width(), page.bottom() + 1 - top);
    if (area.height() <= 0) return false;
    const QSizeF fitted = size.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(QPointF(area.topLeft()), fitted), copy, QRectF(copy.rect()));
    return painter.end();
}

void CVADRO_ProjectView::StartZoomWindow() {
    EraseMeasureLine();
    SetToolMode(kZoomWindowTool);
}

int CVADRO_ProjectView::SetToolMode(int mode) {
    toolMode_ = toolMode_ == mode ? kNoTool : mode;
    // A rubber band or pan frame of the tool left behind goes with it.
    if (overlay_ == EOverlay::kRect) {
        ClearOverlay();
        feedbackDrawn_ = false;
    }
    UpdateToolCursor();
    return toolMode_;
}

void CVADRO_ProjectView::EraseMeasureLine() {
    if (feedbackDrawn_ && toolMode_ == kMeasureTool) {
        ClearOverlay();
        feedbackDrawn_ = false;
    }
}

void CVADRO_ProjectView::DrawImageInExtent(const SDRect& viewExtent,
                                           const std::shared_ptr<Gdc::IGdcBitmap>& bitmap, bool transposed,
                                           const SDRect& imageExtent, const QRect& client) {
    if (!bitmap) return;
    ImageInExtent placed = PlaceImageInExtent(viewExtent, transposed, imageExtent, client);
    // Source fractions and destination rectangle; flag -1 draws upright, 0 transposed.
    bitmap->DrawBitmap(placed.source.data(), placed.destination.data(), transposed ? 0 : -1);
}

ImageInExtent PlaceImageInExtent(const SDRect& p, bool transposed, const SDRect& q, const QRect& c) {
    const double L = c.left(), T = c.top(), R = c.left() + c.width(), B = c.top() + c.height();
    const double kx = (transposed ? B - T : R - L) / (p.x2 - p.x1);
    const double ky = (transposed ? R - L : B - T) / (p.y2 - p.y1);
    const double w = q.x2 - q.x1;
    const double h = q.y2 - q.y1;
    constexpr double kTolerance = 2.220446049250313e-16;
    const auto near = [](double a, double b) { return ApproximatelyEqual(a, b, kTolerance); };
    ImageInExtent out;
    // Each edge gives a fraction of the bitmap and the pixel where it lands: where the image reaches past
    // the view, the view's edge cuts it.
    double dx0, dy0, dx1, dy1;
    double e = q.x1 - p.x1;
    if (DefinitelyLessThan(e, 0.0) && !near(q.x1, p.x1)) {
        out.source[0] = -e / w;
        dx0 = transposed ? B : L;
    } else {
        out.source[0] = 0;
        dx0 = transposed ? B - e * kx : L + e * kx;
    }
    e = q.y1 - p.y1;
    if (e < 0 && !near(q.y1, p.y1)) {
        out.source[1] = -e / h;
        dy0 = transposed ? L : T;
    } else {
        out.source[1] = 0;
        dy0 = transposed ? L + e * ky : T + e * ky;
    }
    e = q.x2 - p.x2;
    if (e > 0 && !near(q.x2, p.x2)) {
        out.source[2] = 1 - e / w;
        dx1 = transposed ? T : R;
    } else {
        out.source[2] = 1;
        dx1 = transposed ? T - e * kx : R + e * kx;
    }
    e = q.y2 - p.y2;
    if (e > 0 && !near(q.y2, p.y2)) {
        out.source[3] = 1 - e / h;
        dy1 = transposed ? R : B;
    } else {
        out.source[3] = 1;
        dy1 = transposed ? R + e * ky : B + e * ky;
    }
    // Upright, x runs along the width and y down the height; transposed, x runs up and y to the right.
    if (transposed)
        out.destination = {dy0, dx1, dy1, dx0};
    else
        out.destination = {dx0, dy0, dx1, dy1};
    return out;
}

QString CVADRO_ProjectView::SliceDepthText() const {
    const std::shared_ptr<Project> project = document_.GetProject();
    return project ? QString::fromStdString(project->GetSliceDepthStr()) : QString();
}

void CVADRO_ProjectView::OnMeasure() {
    EraseMeasureLine();
    SetToolMode(kMeasureTool);
}

void CVADRO_ProjectView::OnPan() {
    EraseMeasureLine();
    SetToolMode(kPanTool);
}

void CVADRO_ProjectView::BeginPaint() {
    // An overlay asked for since the last paint is what this paint shows; any other paint wipes it, as a
    // redraw of the window always did.
    if (overlayRequested_) {
        overlayRequested_ = false;
        return;
    }
    feedbackDrawn_ = false;
    overlay_ = EOverlay::kNone;
}

void CVADRO_ProjectView::PaintToolOverlay(QPainter& painter) {
    if (overlay_ == EOverlay::kNone) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Black dashes over a white line: visible on any map, as an inverting pen was.
    for (const auto& [colour, style] :
         {std::pair{QColor(Qt::white), Qt::SolidLine}, {QColor(Qt::black), Qt::DotLine}}) {
        painter.setPen(QPen(colour, 1, style));
        if (overlay_ == EOverlay::kLine)
            painter.drawLine(overlayLine_.x1, overlayLine_.y1, overlayLine_.x2, overlayLine_.y2);
        else
            painter.drawRect(overlayRect_.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void CVADRO_ProjectView::SetOverlayLine(const DragRect& line) {
    overlay_ = EOverlay::kLine;
    overlayLine_ = line;
    overlayRequested_ = true;
    update();
}

void CVADRO_ProjectView::SetOverlayRect(const QRect& rect) {
    overlay_ = EOverlay::kRect;
    overlayRect_ = rect;
    overlayRequested_ = true;
    update();
}

void CVADRO_ProjectView::ClearOverlay() {
    if (overlay_ == EOverlay::kNone) return;
    overlay_ = EOverlay::kNone;
    overlayRequested_ = true;
    update();
}

void CVADRO_ProjectView::DrawDragFrame(const DragRect& rect) {
    // The window's outline moved as far as the pointer was dragged.
    SetOverlayRect(this->rect().translated(rect.x2 - rect.x1, rect.y2 - rect.y1).normalized());
}

void CVADRO_ProjectView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    if (toolMode_ != kNoTool) {
        // The widget holds the mouse from here to the release (Qt's implicit grab).
        drag_ = {p.x(), p.y(), p.x(), p.y()};
        EraseMeasureLine();
        measure_ = drag_;
    }
}

void CVADRO_ProjectView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    drag_.x2 = p.x();
    drag_.y2 = p.y();
    switch (toolMode_) {
        case kZoomWindowTool:
            ClearOverlay();
            feedbackDrawn_ = false;
            ZoomToRect(drag_);
            break;
        case kPanTool:
            ClearOverlay();
            feedbackDrawn_ = false;
            PanByDrag(drag_);
            break;
        case kMeasureTool:
            measure_ = {drag_.x1, drag_.y1, p.x(), p.y()};
            break;
        default:
            break;
    }
    QWidget::mouseReleaseEvent(event);
}

void CVADRO_ProjectView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    const bool held = event->buttons() & Qt::LeftButton;
    OnCursorMove(p.x(), p.y());
    drag_.x2 = p.x();
    drag_.y2 = p.y();
    switch (toolMode_) {
        case kZoomWindowTool:
        case kPanTool:
            if (feedbackDrawn_) {
                ClearOverlay();
                feedbackDrawn_ = false;
            }
            if (held) {
                if (toolMode_ == kZoomWindowTool)
                    DrawZoomRect(drag_);
                else
                    DrawDragFrame(drag_);
                feedbackDrawn_ = true;
            }
            break;
        case kMeasureTool:
            if (held) {
                measure_ = drag_;
                SetOverlayLine(measure_);
                feedbackDrawn_ = true;
            }
            break;
        default:
            // Whatever a tool left on the screen goes with the next paint.
            if (feedbackDrawn_) {
                overlay_ = EOverlay::kNone;
                update();
            }
            break;
    }
    ShowReadout(p.x(), p.y());
}

void CVADRO_ProjectView::contextMenuEvent(QContextMenuEvent* event) {
    // The views have no popup menu of their own: a right click shows nothing.
    event->accept();
}

void CVADRO_ProjectView::UpdateToolCursor() {
    setCursor(cursors_[static_cast<std::size_t>(std::clamp(toolMode_, 0, 3))]);
}

namespace {

thread_local CVADRO_ProjectView::CScopedPixelRatio* t_pixel_ratio = nullptr;

}  // namespace

CVADRO_ProjectView::CScopedPixelRatio::CScopedPixelRatio(qreal ratio) : ratio_(ratio), outer_(t_pixel_ratio) {
    t_pixel_ratio = this;
}

CVADRO_ProjectView::CScopedPixelRatio::~CScopedPixelRatio() {
    t_pixel_ratio = outer_;
}

qreal CVADRO_ProjectView::PixelRatio() const {
    return t_pixel_ratio ? t_pixel_ratio->ratio_ : devicePixelRatioF();
}

void CVADRO_ProjectView::SchedulePending() {
    if (pendingQueued_) return;
    pendingQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pendingQueued_ = false;
            RenderPending();
        },
        Qt::QueuedConnection);
}

void RenderPendingViews(QWidget& window) {
    if (auto* view = qobject_cast<CVADRO_ProjectView*>(&window)) view->RenderPending();
    for (CVADRO_ProjectView* view : window.findChildren<CVADRO_ProjectView*>()) view->RenderPending();
}

}  // namespace Orlo::ProjectManager
