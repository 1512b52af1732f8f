#pragma once
// What the slice viewer's two views share: the display switches kept in the program's settings file
// (scale, scale grid, legend), the application-wide mouse modes (zoom select, pan, measure) with their
// cursors and the rubber band, the steps between the grid's lines and between its slices by key, wheel
// and command, the fiducial switches, the slice cursor and the measuring line. The derived views draw
// their data and answer what a position means. The crosshair, the measuring line and the rubber band are
// overlay state painted last in the paint, so erasing one is painting without it.

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "apps/slice_viewer/document/commands/view_commands.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/views/cursor.h"
#include "apps/slice_viewer/views/measure_tool.h"
#include "apps/slice_viewer/views/view_output.h"
#include "platform/ui/command_router.h"

class QPainter;
class QPrinter;

namespace Orlo::Kordel {

class CDRNApp;

/// Update hints the views send one another.
enum EViewHint : int {
    kHintFiducials = 104,
    kHintMeasureOff = 105,
};

class CDRNView : public QWidget, public Orlo::Ui::ICommandTarget {
    Q_OBJECT
public:
    /// Which lines of the grid the view steps through: the type (2 X lines, 3 Y lines), and per type the
    /// index of the current line within the type and its line set.
    struct SNavigation {
        int lineType = 2;
        int lineIndex[2] = {0, 0};
        int lineSet[2] = {0, 0};
    };
    /// The settings command's seam: the view, and whether it was asked from the data processing.
    using SettingsSeam = std::function<void(CDRNView& view, bool flag)>;

    /// A view of the document (none: it draws nothing); without an application the switches take their
    /// defaults and nothing is kept.
    CDRNView(CDRNDoc* document, CDRNApp* app, EViewKind kind, QWidget* parent = nullptr);
    ~CDRNView() override;

    EViewKind Kind() const { return kind_; }
    /// What the view shows, for its window's title; empty while it shows nothing.
    virtual std::string Shown() const { return {}; }
    CDRNDoc* GetDocument() const { return document_; }
    CDRNApp* App() const { return app_; }

    // ---- slices ----
    /// The current slice index, first clamped to the last slice.
    int GetCurrentSlice();
    /// The current slice index as it stands (-1 none).
    int ShownSlice() const { return currentSlice_; }
    S2DMeasure GetCurrentSliceRange();
    void SetSliceIndex(int index);
    int GetLastSliceIndex() const;
    void NextSlice();
    void PreviousSlice();
    void FirstSlice();
    void LastSlice();

    // ---- lines ----
    const SNavigation& Navigation() const { return navigation_; }
    void SetCurrentLine(int lineNumber, int lineSet);
    void SyncCurrentLine();
    /// The grid line number of the `index`-th line of `type`; -1 when there is none.
    int GetLineNumber(int index, int lineSet, int type) const;
    /// Up and Down step through the X lines, Left and Right through the Y lines, wrapping round.
    void StepLine(int command);
    bool LineStepAllowed(int command) const;
    virtual void OnLineChanged() {}
    virtual void SetDisplayedLine(int /*index*/, int /*lineSet*/, int /*type*/) {}

    // ---- mouse modes ----
    int MouseMode() const;
    void SetMouseMode(int mode);
    void SetModeCursor();
    /// The step of a keyboard change of `position`: 1 with Ctrl, else 10 with Shift, else 5; steps of 10
    /// and 5 snap to their multiples.
    static int GetKeyStep(int position, bool forward, Qt::KeyboardModifiers modifiers);
    bool Zoomed() const { return zoomed_; }
    double ZoomFactor() const { return zoomFactor_; }
    const QRect& RubberBand() const { return rubberBand_; }
    std::optional<QPoint> DragAnchor() const { return anchor_; }

    // ---- switches ----
    bool ShowScale() const { return showScale_; }
    bool ShowScaleGrid() const { return showScaleGrid_; }
    bool ShowLegend() const { return showLegend_; }
    void OnViewShowscale();
    void OnViewShowscalegrid();
    void OnViewShowlegend();
    void ToggleFid();
    void OnDisplayFiducialTxt();
    void ToggleSkipTraces();
    void OnMeasure();

    virtual void OnZoomSelect();
    virtual void OnZoomZoomin();
    virtual void OnZoomZoomout();
    virtual void OnZoomGrid();
    virtual void OnViewPan();
    /// The settings dialog through its seam until it exists.
    void OnViewSettings(bool flag);
    void SetSettingsSeam(SettingsSeam seam) { settingsSeam_ = std::move(seam); }

    /// Every view of the document (this one when it has no window) gets the hint.
    void UpdateAllViews(CDRNView* sender, int hint, int value = 0);
    virtual void OnUpdate(CDRNView* sender, int hint, int value);

    // ---- cursor, measuring, read-outs ----
    CCursor* Cursor() const { return cursor_.get(); }
    CMeasureTool& MeasureTool() { return measure_; }
    /// The world position of a client pixel.
    virtual S2DMeasure PixelToWorld(QPoint point) const = 0;
    /// The position read-out at a point of the data area and the grid point the GPS read-out is for;
    /// false when the view has none.
    virtual bool PositionText(QPoint point, std::string& text, S2DMeasure& gridPoint) = 0;
    /// The GPS read-out of a grid position; empty without GPS.
    virtual std::string GetGpsText(const S2DMeasure& position);
    void SetStatusText(int pane, const std::string& text);
    /// Makes the pointer's position be read out again (after a slice change without a mouse move).
    void RefreshReadout();

    // ---- output ----
    /// What the view shows, without the crosshair, as an image of the widget's size.
    QImage Capture();
    /// How often the picture the paints show was made, and the picture.
    int Prepares() const { return prepares_; }
    const QImage& Picture() const { return frame_; }
    /// Writes what the view shows into `file` in the format of index `format` (ImageFormats()): `extra` 0
    /// the current slice, 1 every slice (each with its slice in the name), -1 exactly under `file`. A
    /// view without slices writes the one image. False when a file could not be written (the user is told).
    virtual bool SaveArea(const std::filesystem::path& file, int format, int extra);
    /// Prints the view, one landscape page; a plan view prints a page per slice of the printer's range.
    virtual bool PrintArea(QPrinter& printer);
    /// The second part of a printed page's title (after the grid's title).
    virtual std::string GetViewTitle() const { return {}; }
    /// The file dialog for "Save as File..." (0) or "Save all Slices..." (1), then SaveArea.
    void ExportImage(int extra);
    /// The print dialog, then PrintArea.
    void OnPrintImage();
    /// Save View: a name asked for, the view attached to the project as a PNG.
    void OnSaveView();
    /// F8 (Shift+F8 with `header`): the status bar's read-out as tab-separated text on the clipboard; the
    /// text copied, empty when nothing was.
    std::string CopyReadoutToClipboard(bool header);
    /// True while the read-out may not be copied (a cross-section calibrating the velocity).
    virtual bool ReadoutBlocked() const { return false; }
    const CExportFilterOrder& FilterOrder() const { return filterOrder_; }
    /// Draws a printed page: `capture` fitted inside 30 mm margins and the page decoration above and below.
    void DrawPrintedPage(QPainter& painter, QPrinter& printer, const QImage& capture, int pageCount,
                         int page);

    // ICommandTarget: the view's command table (commands/view_commands.h); a view without one knows none.
    bool OnCommand(int id) override { return commands_ && commands_->OnCommand(id); }
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override {
        return commands_ && commands_->OnUpdateCommand(id, state);
    }

protected:
    /// The view's port and the command table that acts through it.
    template <class Port>
    void MakeCommands(std::unique_ptr<Port> port) {
        commands_ = std::make_unique<CViewCommands>(*port);
        port_ = std::move(port);
    }
    /// Makes ready what the paint shows (the layout, the picture) from the view's present size and
    /// settings; the paint itself then opens no file, runs no statement and works out no level.
    virtual void Prepare() {}
    /// Prepares and makes the picture, then repaints: what a change of size, settings, document or line
    /// calls.
    void Redraw();
    /// Draws the view's picture, all but the overlays, from what Prepare made ready; `painter` is on a
    /// white image of the view's size and pixel ratio, in the view's font.
    virtual void DrawPicture(QPainter& /*painter*/) {}
    /// Makes the picture the paints show (DrawPicture on a new image).
    void ComposeFrame();
    /// The picture is missing, marked stale, or of another size or pixel ratio than the view's.
    bool FrameOutOfDate() const;
    /// Marks the picture stale and has it prepared once control is back in the event loop, however many
    /// changes ask for it; the paints show the last picture meanwhile.
    void SchedulePrepare();
    /// All a paint draws beneath the overlays: the last picture (white while there is none). One out of
    /// date asks for a new one.
    void PaintFrame(QPainter& painter);
    /// Paints the overlays (slice cursor, measuring line, rubber band) over the finished picture.
    void DrawOverlays(QPainter& painter);
    /// The track outline of a drag; the base draws the rubber band of a zoom select.
    virtual QRect TrackRect() const;
    /// The pan drag's rectangle (anchor to release point), for the derived view's pan.
    const QRect& PanRect() const { return panRect_; }
    void SetZoomed(bool zoomed) { zoomed_ = zoomed; }
    void SetZoomFactor(double factor) { zoomFactor_ = factor; }
    void ResetAnchor() { anchor_.reset(); }
    void SetAnchor(QPoint point) { anchor_ = point; }
    void SetRubberBand(const QRect& rect) { rubberBand_ = rect; }
    /// The cursor made on the first layout.
    CCursor& EnsureCursor();
    bool ReadIniSwitch(const char* key, bool fallback) const;
    void WriteIniSwitch(const char* key, bool value) const;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    /// Derived handlers; the base's come first or last as each says.
    virtual void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    virtual void OnLButtonUp(QPoint point);
    virtual void OnMouseMove(QPoint point, Qt::MouseButtons buttons);
    virtual void OnMouseLeave();

private:
    QImage frame_;
    bool frameDirty_ = true;
    bool prepareQueued_ = false;
    int prepares_ = 0;
    CDRNDoc* document_;
    CDRNApp* app_;
    EViewKind kind_;
    double zoomFactor_ = 1.0;
    std::unique_ptr<CCursor> cursor_;
    bool showScale_ = true;
    bool showLegend_ = true;
    bool showScaleGrid_ = false;
    SNavigation navigation_;
    int currentSlice_ = -1;
    S2DMeasure currentSliceRange_{0.0, 0.0, UNIT_TYPE::METER};
    bool zoomed_ = false;
    bool mouseLeft_ = false;
    /// The mouse mode of a view without an application.
    int ownMode_ = kModeNone;
    CMeasureTool measure_;
    std::optional<QPoint> anchor_;
    QRect rubberBand_;
    QRect panRect_;
    SettingsSeam settingsSeam_;
    CExportFilterOrder filterOrder_;
    QCursor modeCursors_[4];
    // The table acts through the port: it goes first.
    std::unique_ptr<ISliceViewPort> port_;
    std::unique_ptr<CViewCommands> commands_;
};

}  // namespace Orlo::Kordel
