#pragma once
// The cross-section view of one line: the colour image of the processed samples (traces across, two-way
// time down) framed by the axes, the legend and the trace marks. The image is rendered for a range of
// traces around the window and kept, one per processing state, so that scrolling, panning and repainting
// inside that range render nothing; it is stretched and cut to the time limits once per render, never per
// paint. Painting goes to an off-screen picture first, copied to the screen in one piece.
//
// The view shows its document: the line's settings, processing and gain are the document's, which tells
// every window on the line of a change through `updated`. Views of other lines reach this one through
// hints (a number and the sending view); the main window hands each to the open documents, which pass it
// on to their windows.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/line_viewer/document/commands/line_commands.h"
#include "apps/line_viewer/frame/line_view.h"
#include "apps/line_viewer/settings/colour_map_rep.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/line_viewer/views/output/picture_out.h"
#include "apps/line_viewer/views/output/view_clipboard.h"
#include "apps/line_viewer/views/output/view_readouts.h"
#include "apps/line_viewer/views/tools/cursor.h"
#include "apps/line_viewer/views/tools/view_calibration.h"
#include "apps/line_viewer/views/tools/view_measure.h"
#include "apps/line_viewer/views/tools/view_picking.h"
#include "apps/line_viewer/views/view_setup.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/decorations/graph_axis.h"
#include "apps/viewer_common/decorations/trace_marks.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "platform/ui/command_router.h"
#include "utils/core/units/measure.h"

namespace Trevan {

class CChildFrame;
class CInterpViewLink;
class CSplashDlg;
class CVadro_ViewDoc;

/// The hints views of different lines send each other.
enum EViewHint : int {
    HINT_MEASURE_STARTED = 100,
    HINT_PREVIEW_SETTINGS = 110,
    HINT_APPLY_SETTINGS = 111,
    HINT_WITHDRAW_PREVIEW = 112,
    HINT_SYNC_LINKED_RANGE = 113,
    HINT_INVALIDATE = 114,
    HINT_MARK_SAVED = 115,
    HINT_RESET_TRACKING = 117,
    HINT_UNSELECT_INTERPRETATIONS = 118,
    HINT_REFRESH_INTERPRETATIONS = 119,
    HINT_SETTINGS_OF_SURVEY = 121,
};

class CGprTrevan : public CLineView, public Orlo::Ui::ICommandTarget {
    Q_OBJECT
public:
    using ViewWindow = SViewWindow;

    /// The scroll bar actions, as the frame's bars and the keys ask for them.
    enum EScroll : int {
        SCROLL_LINE_BACK,
        SCROLL_LINE_FORWARD,
        SCROLL_PAGE_BACK,
        SCROLL_PAGE_FORWARD,
        SCROLL_THUMB_POSITION,
        SCROLL_THUMB_TRACK,
        SCROLL_TO_START,
        SCROLL_TO_END,
        SCROLL_END,
    };

    /// Registers itself with `frame` as the frame's view; the line is the frame's document. Colour maps
    /// and settings defaults are found through `context`. The line's settings file, processing section
    /// and colour map are read here, as the line opens: the first paint draws what is ready.
    CGprTrevan(CChildFrame& frame, CVadro_ViewDoc& document, SViewFileContext context);
    ~CGprTrevan() override;

    const std::string& GetViewParamFile() const override { return viewFile_; }
    void OnFrameMoved() override;

    /// Lays the view out for a client area; the first call builds the image. True when the data area is
    /// empty.
    bool PrepareLayout(QPainter& painter, const QRect& client);

    /// Renders (or reuses) the image for the current window, then stretches and cuts it. `rebuild`
    /// re-derives the vertical window from the settings, `resetWindow` (with it) shows the whole line,
    /// `force` renders even when the rendered range would serve.
    bool CreateCrossSection(bool rebuild, bool resetWindow, bool force);
    /// The rendered image stretched and cut to the time limits.
    void ChopImage();
    /// The window's top, bottom and elevations from the settings' time limits.
    void SetToUserLimit();
    /// Renders anew when the window reaches beyond the rendered range where the line goes on.
    bool CheckRenderedRange();

    /// A hint from the view `sender` of another line (or this one).
    void OnUpdate(CGprTrevan* sender, int hint, const CViewParam* settings);

    ViewWindow GetViewWindow() const { return window_; }
    ViewWindow HomeWindow() const { return home_; }
    void SetViewWindow(const ViewWindow& window) { window_ = window; }
    CViewParam& Settings() { return viewParam_; }
    const CViewParam& Settings() const { return viewParam_; }
    const CViewParam& SavedSettings() const;
    const CViewConversions& Conversions() const { return conversions_; }
    SDisplayProcessing& Display() { return display_; }
    const SDisplayProcessing& Display() const { return display_; }
    CVadro_ViewDoc& Document() const { return document_; }

    /// How many images were rendered: repaints and reused ranges leave it alone.
    int RenderCount() const { return renders_; }
    /// How many times the picture was composed: a repaint over an unchanged view composes none.
    int ComposeCount() const { return composes_; }
    int FirstTrace() const { return firstTrace_; }
    int LastTrace() const { return lastTrace_; }
    int LastSample() const { return lastSample_; }
    Orlo::S2DMeasure RenderedRange() const { return rendered_; }
    int Stretch() const { return stretch_; }
    /// The rendered image (null without one) and what is painted of it.
    const QImage* RenderedImage() const { return image_ ? image_->GetBitmap() : nullptr; }
    const QImage& ViewImage() const { return viewImage_; }
    /// The data area inside the axes.
    QRect ImageRect() const { return rcImage_; }
    bool Zoomed() const { return zoomed_; }
    /// The window no longer shows the whole line (Zoom Fit brings it back).
    void SetZoomed(bool zoomed) { zoomed_ = zoomed; }
    const CCursor& Cursor() const { return cursor_; }
    CCursor& Cursor() { return cursor_; }
    /// The last composed picture holds the data area (its layout succeeded).
    bool PictureDrawn() const { return pictureDrawn_; }
    /// Where the line's settings files, colour maps and boxes are found.
    const SViewFileContext& FileContext() const { return context_; }
    /// The fractional trace index at a position of the display unit.
    double TraceIndexAt(double position) const;
    /// The two-way time of a depth (or a time) of the window.
    double WindowTime(const Orlo::SMeasure& depthOrTime) const;
    /// A status pane's text (0 message, 1 read-out, 2 GPS).
    void SetPane(int pane, const std::string& text);
    /// Writes the settings (not the processing) to the line's file, through the document.
    void SaveSettings();
    /// The notice the line shows as it is first displayed (topographically shifted or already gained
    /// data); null without one.
    CSplashDlg* Notice() const { return notice_.get(); }

    /// Zooms to `m_rcDrag`-like rectangle `drag` of the data area (any corner order).
    void OnZoomArea(const QRect& drag);
    /// Moves the window by the drag from `from` to `to`, as if the picture had been dragged along.
    void OnPanArea(const QPoint& from, const QPoint& to);
    /// The horizontal bar counts thousandths of the display unit, the vertical one thousandths of a ns;
    /// `track` is the thumb's place for the thumb actions.
    void OnHScroll(int action, std::int64_t track = 0);
    void OnVScroll(int action, std::int64_t track = 0);
    /// The frame's bars set from the window and the whole line.
    void UpdateScrollBars();
    /// The mouse cursor for the current tool.
    void UpdateCursor();
    /// The tool cursor chosen last (0 arrow, 2 open hand, 3 closed hand, 4 measure, 5 select area, 6 to 22
    /// the interpretation edit modes; see tool_cursors.h).
    int ToolCursor() const { return toolCursor_; }
    /// The record of the tool and linked range shared with the other views (the view's own without one).
    void SetShared(SViewShared* shared) { shared_ = shared ? shared : &ownShared_; }
    SViewShared& Shared() const { return *shared_; }
    int ViewMode() const { return shared_->viewMode; }
    void SetViewMode(int mode);

    /// With `apply` takes the linked range over when it differs from the window (to 6 decimals), else
    /// publishes the window as the linked range and tells the other views; true when they differed.
    bool SyncLinkedRange(bool apply);

    /// The display unit: feet (5) or metres (1); the settings are re-expressed, not written.
    void OnUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit);

    // ICommandTarget: the interpretations' commands while an edit mode is on, then the line's command
    // table.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
    /// The line's command targets, one per domain.
    CLineCommands& Commands() const { return *commands_; }

    /// The view as it is painted, without the cursor; null while the view has no area.
    QImage RenderArea();
    /// That picture to a file, the clipboard, a printer or the project's saved views.
    CPictureOut& Picture() { return picture_; }
    /// The picture is composed again at the next paint. Painting recomposes it by itself when the window,
    /// the settings, the rendered image or the size changed; whatever else draws into the picture (the
    /// interpretations) calls this when what it draws changed.
    void InvalidatePicture();
    /// The read-outs of the place under the cursor, and the placemark of its last place.
    CViewReadouts& Readouts() { return readouts_; }
    /// The texts the view puts on the clipboard.
    CViewClipboard& Clipboard() { return clipboard_; }
    /// Interpretation editing: the link paints the line's interpretations and takes the mouse while an
    /// edit mode is on (null: none).
    void SetInterpLink(std::unique_ptr<CInterpViewLink> link);
    CInterpViewLink* InterpLink() const { return interpLink_.get(); }
    /// Whether the settings (the display unit aside) or this line's interpretations differ from what was
    /// last saved.
    bool HasUnsavedChanges() override;
    /// The window closes: every setting is written to the line's file, which keeps its own processing
    /// section (what the view changed of it for the screen alone is not written).
    void SaveSettingsOnClose() override;
    /// What is shown now counts as saved, this line's interpretations too.
    void MarkViewSaved();

    /// Velocity calibration: its state, its curve and its share of the mouse.
    CViewCalibration& Calibration() { return calibration_; }
    const CViewCalibration& Calibration() const { return calibration_; }

    /// The legend's text as the last layout built it.
    const QString& LegendText() const { return legend_; }

    /// Assisted picking: the data processed for it and the smart-point tool.
    CViewPicking& Picking() { return picking_; }
    const CViewPicking& Picking() const { return picking_; }

    /// The modeless settings dialog and the settings other lines' dialogs offer this line.
    CViewSetup& Setup() { return setup_; }
    const CViewSetup& Setup() const { return setup_; }

    /// The measuring tool and its line.
    CViewMeasure& Measuring() { return measuring_; }
    const CViewMeasure& Measuring() const { return measuring_; }

signals:
    /// Sent to the open lines, whose documents pass it on to their windows; the settings hints carry
    /// the settings the sender's document offers (OfferedSettings).
    void Hint(Trevan::CGprTrevan* sender, int hint);
    /// The gain list was marked for refilling or its dialog came or went.
    void gainListChanged();
    /// The settings dialog came or went: the commands it rests are to be asked again.
    void commandStatesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Reads the line's settings, processing section and colour map; false without a line header.
    bool LoadSettings();
    void ConnectScrollBars();
    void MatchWindowDirection();
    void FillAxisParams(Orlo::CGraphAxis::SParam& param, const QRect& client) const;
    void Draw(QPainter& painter);
    /// Composes the picture of a view of `size` when what it shows changed since it was composed.
    void ComposePicture(const QSize& size);
    /// The layout, the image and the picture are prepared once the events queued now are through
    /// (several changes among them prepare once).
    void QueuePrepare();
    void PreparePicture();
    /// The last composed picture is the one of the view as it is now, at `size` and the pixel ratio.
    bool PictureCurrent(const QSize& size) const;
    /// The interpretations over the picture within `region` (and the data area).
    void PaintInterpretations(QPainter& painter, const QRegion& region);
    /// The line's extent in the display unit: a line of one trace spans half a step.
    Orlo::S2DMeasure LineExtent() const;
    double PositionOfTrace(int trace) const;
    /// Times of the first and last sample row of the rendered image.
    double FirstSampleTime() const;
    double LastSampleTime() const;
    void ReloadColourMap();
    void ClearCache(bool assisted);
    /// The point moved onto the nearest pixel of the data area.
    QPoint ClampToImage(QPoint point) const;
    /// The window's bottom set from a two-way time, in the bottom's own unit.
    void SetBottomTime(double time);
    /// The window's elevations interpolated from the home window's at the window's top and bottom.
    void ReinterpolateElevation();
    void AfterVerticalMove(bool dragging, const char* pane0);
    /// The position stored with a trace, of the kind the line header names.
    bool TraceGps(Orlo::GPSPos& position, int trace) const;
    /// What the picture of that size is composed from, as bytes: equal keys, equal pictures.
    std::string PictureKey(const QSize& size) const;

    /// A change the document tells its windows of.
    void OnDocumentUpdate(int hint, const QVariant& hintObject);

    CChildFrame& frame_;
    CVadro_ViewDoc& document_;
    SViewFileContext context_;
    // The line's settings, processing and conversions are the document's: every window on the line
    // shows the same.
    SDisplayProcessing& display_;
    CViewParam& viewParam_;
    const CViewConversions& conversions_;
    const std::string& viewFile_;
    std::unique_ptr<CColourMapRep> colourMapRep_;
    Orlo::ORLOCBitmap* image_ = nullptr;
    std::unique_ptr<Orlo::ORLOCBitmap> imageNormal_;
    std::unique_ptr<Orlo::ORLOCBitmap> imageAssisted_;
    std::unique_ptr<Orlo::ORLOCBitmap> emptyImage_;
    QImage viewImage_;
    QImage buffer_;
    std::string dataFile_;
    ViewWindow window_;
    ViewWindow home_;
    Orlo::S2DMeasure rendered_{0.0, 0.0, Orlo::UNIT_TYPE::METER};
    int firstTrace_ = 0;
    int lastTrace_ = 0;
    int firstSample_ = 0;
    int lastSample_ = 0;
    int stretch_ = 1;
    int renders_ = 0;
    int composes_ = 0;
    bool zoomed_ = false;
    /// The line's settings were read as it opened.
    bool loaded_ = false;
    std::unique_ptr<CSplashDlg> notice_;
    bool noticeStarted_ = false;
    bool buildRequested_ = false;
    bool noDecorations_ = false;
    QRect rcClient_;
    QRect rcImage_;
    Orlo::CPrgFont font_;
    QString legend_;
    Orlo::CGraphAxis axis_;
    /// The axes read the line's PCD values at the first layout.
    bool pcdRead_ = false;
    Orlo::CTraceMarks traceMarks_;
    CCursor cursor_;
    std::string pictureKey_;
    bool preparePending_ = false;
    /// The document went (the line closed) before the window: nothing of it is shown or read again.
    bool documentGone_ = false;
    int pictureGeneration_ = 0;
    /// The mouse left the view since it last moved over it.
    bool rearmLeave_ = true;
    SViewShared ownShared_;
    SViewShared* shared_ = &ownShared_;
    int toolCursor_ = 0;
    std::optional<QPoint> dragOrigin_;
    QRect rcDrag_;
    std::unique_ptr<CInterpViewLink> interpLink_;
    /// The last composed picture holds the data area (its layout succeeded).
    bool pictureDrawn_ = false;
    // The domains the view draws and forwards input for, each with its own state.
    CViewCalibration calibration_{*this};
    CViewMeasure measuring_{*this};
    CViewReadouts readouts_{*this, context_.dataFolder};
    CViewClipboard clipboard_{*this};
    CViewPicking picking_{*this};
    CViewSetup setup_{*this};
    CPictureOut picture_{*this};
    /// What the command targets ask of the view, and the targets (which go first).
    class CPort;
    std::unique_ptr<CPort> port_;
    std::unique_ptr<CLineCommands> commands_;
};

}  // namespace Trevan
