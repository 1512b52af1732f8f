#pragma once
// The base of the project manager's document views (map, line preview, slice preview): the zoom-window,
// pan and measure tools with their cursors and rubber bands, the hand-over of plain mouse events to the
// document's notifiers, and the operations through which the document's zoom commands, the status-bar
// read-outs and "Export View" reach whichever project view is active. It draws nothing of its own.

#include <QCursor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "utils/core/geometry/position.h"
#include "utils/core/geometry/sd_rect.h"

class QPrinter;

namespace Orlo::Gdc {
class IGdcBitmap;
}

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The drag rectangle of the tools: anchor where the left button went down, current corner following the
/// pointer. Also the measuring line (x1, y1)-(x2, y2).
struct DragRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const DragRect&, const DragRect&) = default;
};

/// Where a bitmap showing one extent lands in a view showing another: the fractions of the bitmap's width
/// and height to draw (left, top, right, bottom) and the client pixels they go to (left, top, right,
/// bottom).
struct ImageInExtent {
    std::array<double, 4> source{};
    std::array<double, 4> destination{};
};
/// The part of an image of extent `imageExtent` that a view of extent `viewExtent` over `client` shows;
/// transposed: x runs from bottom to top and y from left to right.
ImageInExtent PlaceImageInExtent(const SDRect& viewExtent, bool transposed, const SDRect& imageExtent,
                                 const QRect& client);

class CVADRO_ProjectView : public QWidget {
    Q_OBJECT
public:
    enum EToolMode { kNoTool = 0, kZoomWindowTool = 1, kPanTool = 2, kMeasureTool = 3 };

    CVADRO_ProjectView(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CVADRO_ProjectView() override;

    CVADRO_ProjectDoc& GetDocument() const { return document_; }

    // The operations the document's commands and the status bar reach (base: nothing, false).
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ZoomToFit() {}
    virtual void ZoomToRect(const DragRect& /*rect*/) {}
    /// Erases the measuring line, then toggles the zoom-window tool.
    virtual void StartZoomWindow();
    virtual bool CanZoomIn() const { return false; }
    virtual bool CanZoomOut() const { return false; }
    virtual bool CanZoomToFit() const { return false; }
    virtual bool CanZoomWindow() const { return false; }
    /// Map position of a client point; the base leaves `position` unchanged.
    virtual void PointToPosition(int /*x*/, int /*y*/, Position<double>& /*position*/) const {}
    virtual void OnCursorMove(int /*x*/, int /*y*/) {}
    virtual void ShowReadout(int /*x*/, int /*y*/) {}
    virtual void PanByDrag(const DragRect& /*rect*/) {}
    virtual void DrawZoomRect(const DragRect& /*rect*/) {}
    /// The default file name of "Export View"; empty in the base.
    virtual QString GetExportName() const { return {}; }
    virtual bool CanMeasure() const { return true; }
    virtual bool CanPan() const { return true; }
    /// A view that draws outside paint makes its drawing now if one is due, so that a picture taken at
    /// once (grab, print) shows the current state. Views that draw as they paint have nothing to do.
    virtual void RenderPending() {}
    /// The pixel ratio the view prepares its pictures at: the screen's (devicePixelRatioF), unless a
    /// CScopedPixelRatio lives on this thread.
    qreal PixelRatio() const;
    /// How many pictures the view prepared (drawings, compositions, scalings of an image to its size).
    int Prepares() const { return prepares_; }
    /// Test seam: while it lives, every project view of this thread prepares at `ratio`, as after a move
    /// to a screen of that pixel ratio; gone with the block that made it.
    class CScopedPixelRatio {
    public:
        explicit CScopedPixelRatio(qreal ratio);
        ~CScopedPixelRatio();
        CScopedPixelRatio(const CScopedPixelRatio&) = delete;
        CScopedPixelRatio& operator=(const CScopedPixelRatio&) = delete;

    private:
        friend class CVADRO_ProjectView;

        qreal ratio_;
        CScopedPixelRatio* outer_;
    };
    /// Prints the view's window as the screen shows it (rulers and read-outs included) on one page, under
    /// a heading that names what it shows: the window's title and the view's export name. False when the
    /// printer could not be started.
    virtual bool Print(QPrinter& printer);
    /// The heading of the printed page.
    QString PrintHeading() const;

    /// The tool becomes `mode`, or none when it is `mode` already; returns the new mode.
    int SetToolMode(int mode);
    int ToolMode() const { return toolMode_; }
    /// Removes the measuring line from the screen when it is shown in the measure tool.
    void EraseMeasureLine();
    /// Draws the visible part of `bitmap`, which shows `imageExtent`, into `client`, the view showing
    /// `viewExtent`; transposed: x runs from bottom to top and y from left to right.
    void DrawImageInExtent(const SDRect& viewExtent, const std::shared_ptr<Gdc::IGdcBitmap>& bitmap,
                           bool transposed, const SDRect& imageExtent, const QRect& client);
    /// The open project's slice depth text; empty without a project.
    QString SliceDepthText() const;
    /// The tool commands: Measure (32854) and Pan (32841), each a toggle.
    void OnMeasure();
    void OnPan();
    /// Tool mode none and the program's tool cursors made again (run by the constructor).
    void LoadToolCursors();

    const DragRect& DragRectangle() const { return drag_; }
    const DragRect& MeasureLine() const { return measure_; }
    bool FeedbackDrawn() const { return feedbackDrawn_; }

protected:
    /// Queues one RenderPending for the event loop, unless one is queued already: a paint that finds its
    /// picture out of date (another size or pixel ratio) asks for it and shows the last one meanwhile.
    void SchedulePending();
    /// A derived view counts each picture it prepares.
    void CountPrepare() { ++prepares_; }
    /// Derived views call this first in their paintEvent: a paint clears the overlay.
    void BeginPaint();
    /// Paints the overlay of the current tool (rubber band, pan frame, measuring line) over the view's
    /// own drawing; derived views call it last in their paintEvent.
    void PaintToolOverlay(QPainter& painter);
    /// The overlay asked for by the mouse handlers: a line or a rectangle, drawn at the next paint.
    void SetOverlayLine(const DragRect& line);
    void SetOverlayRect(const QRect& rect);
    void ClearOverlay();
    /// The pan tool's feedback: the client rectangle moved by the drag.
    void DrawDragFrame(const DragRect& rect);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// The cursor of the current tool mode.
    void UpdateToolCursor();

    CVADRO_ProjectDoc& document_;
    int toolMode_ = kNoTool;
    DragRect drag_;
    bool feedbackDrawn_ = false;
    DragRect measure_;
    enum class EOverlay { kNone, kLine, kRect } overlay_ = EOverlay::kNone;
    DragRect overlayLine_;
    QRect overlayRect_;
    /// The overlay changed since the last paint: that paint shows it instead of wiping it.
    bool overlayRequested_ = false;
    /// The cursors of the four tool modes.
    std::array<QCursor, 4> cursors_;
    int prepares_ = 0;
    bool pendingQueued_ = false;
};

/// RenderPending of every project view in `window` (the window itself included).
void RenderPendingViews(QWidget& window);

}  // namespace Orlo::ProjectManager
