#pragma once
// The line preview: one GPR line as a colour cross-section (position across, two-way time down). The line
// is run through a short display recipe (dewow, an optional background removal, one gain) made from the
// settings file the line viewer keeps beside the line, and the processed samples are coloured through a
// colour map file. The section image is made when the line, its settings or the project's content change,
// never while painting; a paint only shows the prepared picture (legend, PCD bar, section,
// interpretations) with the tool overlay. The view zooms, pans and scrolls along the line, and writes the
// position and depth under the mouse, and the measured distance, to the status bar.

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/views/previews/colour_map.h"
#include "apps/project_manager/views/project_view.h"
#include "utils/core/geometry/sd_rect.h"
#include "utils/core/units/measure.h"

class QFileSystemWatcher;
class QScrollBar;

namespace Orlo {
class CIniFile;
class GprParam;
class IGprLineData;
class Project;
}  // namespace Orlo

namespace Orlo::DB {
class CDBGprLine;
}

namespace Orlo::Processing {
class IRecipe;
}

namespace Orlo::ProjectManager {

/// The velocity the line viewer keeps for the line whose header file is `linePath` (its ".ini"), in
/// metres per nanosecond; 0.1 without a file or value.
double ReadLineVelocity(const std::filesystem::path& linePath);

class CTrevan : public CVADRO_ProjectView {
    Q_OBJECT
public:
    /// Gain types of the display recipe.
    enum EGain { kNoGain = 0, kSec2 = 1, kAgc = 2, kKtqgn = 3, kConstantGain = 4 };
    /// A line of more traces than this is resampled across to exactly this many columns.
    static constexpr int kDefaultMaxBitmapSize = 16384;
    int MaxBitmapSize() const { return maxBitmapSize_; }
    /// The cap of this view's pictures from their next making (tests and benchmarks lower it); 0 or less
    /// puts the default back.
    void SetMaxBitmapSize(int columns) { maxBitmapSize_ = columns > 0 ? columns : kDefaultMaxBitmapSize; }

    /// A part of the section: x along the line (display unit), y in nanoseconds.
    struct SWindow {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        SDRect Rect() const { return SDRect{x0, y0, x1, y1}; }
    };

    explicit CTrevan(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CTrevan() override;

    /// Shows `line` (none: nothing); the image is made again when its files differ from the last ones.
    void SetLine(std::shared_ptr<DB::CDBGprLine> line);
    std::shared_ptr<DB::CDBGprLine> Line() const { return line_; }
    /// The line's header file in the work folder; empty without a line or for a stored path that leaves it.
    const std::filesystem::path& LinePath() const { return linePath_; }
    /// The document's updates: hint 1 makes the image again, hint 3 changes the display unit.
    void OnUpdate(int hint, const QVariant& hintObject);

    /// Reads the settings and makes the section image again when they, the line or the content changed;
    /// true when a new image was made. A failure keeps the old image and is reported once.
    bool RefreshImage();
    /// Reads the line's settings file; true when anything that shows changed.
    bool ReadViewSettings();
    /// Reads the slice viewer's settings that `project` keeps for the line's grid (the defaults when it
    /// keeps none); true when anything that shows changed.
    bool ReadGridSettings(Project& project);
    /// In grid mode the display settings are the grid's, not the line's own settings file.
    void SetGridMode(bool on);
    bool GridMode() const { return gridMode_; }
    void BuildDisplayRecipe();
    /// Runs the display recipe over the line at `path` into `output`; false, with the reason in `why`
    /// and the unprocessed line in `output`, when the recipe failed or gave nothing.
    bool RunDisplayRecipe(std::shared_ptr<IGprLineData>& output, const std::filesystem::path& path,
                          std::string& why);
    void SetExtents(const IGprLineData& data, const GprParam& header, Enum<UNIT_TYPE> unit);
    void ConvertUnits(Enum<UNIT_TYPE> unit);
    void FillLegendRows(Project& project, const DB::CDBGprLine& line, Enum<UNIT_TYPE> unit);

    // Navigation (the frame forwards the document's zoom commands here).
    void ZoomIn() override;
    void ZoomOut() override;
    void ZoomToFit() override;
    void ZoomToRect(const DragRect& rect) override;
    bool CanZoomIn() const override;
    bool CanZoomOut() const override;
    bool CanZoomToFit() const override;
    bool CanZoomWindow() const override;
    bool CanPan() const override { return IsZoomed(0) || IsZoomed(1); }
    void PanByDrag(const DragRect& rect) override;
    void DrawZoomRect(const DragRect& rect) override;
    void OnCursorMove(int x, int y) override;
    void ShowReadout(int x, int y) override;
    QString GetExportName() const override;
    /// Axis 0 horizontal, 1 vertical.
    bool IsZoomed(int axis) const;
    /// The window moved along the line by `fraction` of its width (negative: back), held within the line.
    void StepAlong(double fraction);
    /// The window moved down the time axis by `fraction` of its height (negative: up), held within t0..t1.
    void StepDown(double fraction);
    void UpdateHorzScrollBar();
    void UpdateVertScrollBar();
    void SetZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }

    // A pane of another window (the 3D preview's line panes): no colour legend, a requested range along
    // the line, the section turned on its side, and the owner's rulers reached through hooks.
    void SetShowLegend(bool show);
    /// While x0 and x1 differ the pane shows exactly that range along the line (display unit).
    void SetRequestedRange(double x0, double x1);
    /// Transposed: position runs from the bottom of the pane to its top, time from left to right.
    void SetTransposed(bool transposed);
    bool Transposed() const { return transposed_; }
    /// The line's PCD read-out ("PCD: 12"); empty without PCD values.
    const QString& PcdLegend() const { return pcdLegend_; }
    struct SHooks {
        /// After every composition: the owner brings its depth ruler up to the pane.
        std::function<void(CTrevan&)> composed;
        /// The pointer moved to a client point.
        std::function<void(CTrevan&, int, int)> cursorMoved;
        /// Position and depth at a client point.
        std::function<QPointF(CTrevan&, int, int)> toWorld;
    };
    void SetHooks(SHooks hooks) { hooks_ = std::move(hooks); }

    // What the view holds, for its frame and the tests.
    const SWindow& Window() const { return window_; }
    void SetWindow(const SWindow& window);
    const SWindow& FullExtent() const { return full_; }
    const SWindow& DataRect() const { return dataRect_; }
    double TraceStep() const { return traceStep_; }
    double SampleInterval() const { return sampleInterval_; }
    double Velocity() const { return velocity_; }
    double FilterWidth() const { return filterWidth_; }
    int GainType() const { return gainType_; }
    int GainLevel() const { return gainLevel_; }
    const std::string& GainParameter(int i) const { return gainParameters_.at(i); }
    const std::string& ColourMapName() const { return colourMapName_; }
    Enum<UNIT_TYPE> DisplayUnit() const { return displayUnit_; }
    const std::shared_ptr<Processing::IRecipe>& DisplayRecipe() const { return recipe_; }
    const CColourMap& ColourMap() const { return colourMap_; }
    const std::vector<std::pair<QString, QString>>& LegendRows() const { return legendRows_; }
    /// The section: one column per trace (up to the cap), one row per sample.
    const QImage& SectionImage() const { return section_; }
    /// The picture the paints show: decorations, section and interpretations.
    const QImage& Frame() const { return frame_; }
    /// The part of the client the section fills (the rest: decorations and scroll bars).
    const QRect& DrawingRect() const { return drawRect_; }
    /// How many section images were made.
    int ImageBuilds() const { return imageBuilds_; }
    /// The picture made again from the prepared section and shown.
    void Invalidate();
    /// Whether the picture the paints show is of another size or pixel ratio than the view's.
    bool FrameOutOfDate() const;
    /// Composes the picture at once when it is out of date.
    void RenderPending() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Composes the picture the paints show.
    void Compose();
    /// The picture of a client of `client` size, section upright.
    void ComposeUpright(QSize client, qreal ratio);
    /// The section image from the processed line; throws std::bad_alloc when the pixels cannot be had.
    void MakeImage(const IGprLineData& output);
    /// Watches the line's folder and its settings file when they exist.
    void WatchSettings();
    /// Reports a failed refresh once for a run of the same failure.
    void ReportFailure(const QString& text);
    /// Shows the scroll bar's value as the window's start.
    void OnScrollValue(Qt::Orientation orientation, int value);
    /// Reads the gain parameters of `entry` at `level` from the settings into the view; change bits.
    int ReadGainLevel(const CIniFile& ini, int changes);
    /// The window shifted back inside the line (x) or t0..t1 (y), keeping its size.
    void HoldWithinLine();
    void HoldWithinTime();

    std::shared_ptr<DB::CDBGprLine> line_;
    std::filesystem::path linePath_;
    bool lineChanged_ = true;
    bool regenerate_ = true;
    CColourMap colourMap_;
    std::shared_ptr<Processing::IRecipe> recipe_;
    double filterWidth_ = 0;
    double traceStep_ = 0;
    double sampleInterval_ = 0;
    int gainType_ = kSec2;
    int gainLevel_ = -1;
    std::string processEntry_;
    std::vector<std::string> gainParameters_ = {{}, {}, {}};
    std::string colourMapName_;
    std::vector<std::pair<QString, QString>> legendRows_;
    bool showLegend_ = true;
    double velocity_ = 0.1;
    QRect drawRect_;
    Enum<UNIT_TYPE> displayUnit_{UNIT_TYPE::METER};
    SWindow window_;
    SWindow full_;
    SWindow dataRect_;
    long long firstSample_ = 0;
    long long lastSample_ = 0;
    std::vector<double> pcdValues_;
    bool showPcd_ = true;
    QString pcdLegend_;
    bool zoomEnabled_ = false;
    QImage section_;
    QImage frame_;
    int imageBuilds_ = 0;
    int maxBitmapSize_ = kDefaultMaxBitmapSize;
    QString lastFailure_;
    /// Watches the line's folder and settings file: the line viewer may change the settings any time.
    QFileSystemWatcher* watcher_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    bool syncingBars_ = false;
    bool transposed_ = false;
    bool gridMode_ = false;
    double requestedX0_ = 0;
    double requestedX1_ = 0;
    SHooks hooks_;
};

}  // namespace Orlo::ProjectManager
