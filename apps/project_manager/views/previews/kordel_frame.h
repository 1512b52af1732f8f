#pragma once
// The 3D preview window: an MDI child of the main window showing one grid of the open project. Its
// client is a four-by-four split window with the plan view of the current slice in the middle, its X
// and Y rulers, the grid line along X below the plan and the grid line along Y (turned on its side)
// right of it, each with its depth ruler, and the legend in the remaining corner. The plan pane keeps the
// slice's proportions. The frame carries the depth-slice slider it shares with the map window, the
// measure and drill-locator toggles, and shows a message in place of the panes while the grid has no
// slices.

#include <QMdiSubWindow>
#include <QPointF>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/project_manager/frame/small_windows.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "platform/ui/command_router.h"
#include "utils/core/units/measure.h"

class QAction;
class QMainWindow;
class QStackedWidget;
class QToolBar;

namespace Orlo {
class Project;
}

namespace Orlo::ProjectManager {

class CAppSettings;
class CVADRO_ProjectDoc;
class CKordel;
class CKordelFrame;
class CTrevan;
class CScaleView;
class CStatusView;
class CGridLegendView;
class CSliderButton;
class CToolbarLabel;

/// Row heights and column widths of the split window's four rows and columns.
struct SKordelLayout {
    std::array<int, 4> rows{};
    std::array<int, 4> columns{};
};
/// The layout for an available height and width (after the ruler row and column) and the plan's
/// width-to-height ratio; none when either size is 100 pixels or less (the old layout stays).
std::optional<SKordelLayout> KordelLayout(int availableHeight, int availableWidth, double ratio);

class CKordelSplitWnd : public CThinSplitterWnd {
    Q_OBJECT
public:
    static constexpr int kRulerRow = 40;
    static constexpr int kRulerColumn = 55;

    CKordelSplitWnd(CVADRO_ProjectDoc& document, CKordelFrame& frame, QWidget* parent = nullptr);
    ~CKordelSplitWnd() override;

    /// Makes the sixteen panes; false when one could not be made.
    bool CreatePanes();
    CKordel* PlanView() const { return plan_; }
    CTrevan* XLinePane() const { return xLine_; }
    CTrevan* YLinePane() const { return yLine_; }
    CGridLegendView* Legend() const { return legend_; }
    CScaleView* XRuler() const { return xRuler_; }
    CScaleView* YRuler() const { return yRuler_; }
    CScaleView* XDepthRuler() const { return xDepthRuler_; }
    CScaleView* YDepthRuler() const { return yDepthRuler_; }
    double AspectRatio() const { return ratio_; }

    /// Lays the panes out for the plan's proportions; false when nothing changed or the window is too
    /// small.
    bool Relayout();
    /// The X and Y rulers to the plan's extent (metres) in `unit`.
    void UpdateRulers(Enum<UNIT_TYPE> unit, double x0, double y0, double x1, double y1);
    /// The depth ruler of a line pane to the pane's time window; true when it changed.
    bool UpdateDepthScale(CTrevan& pane);
    /// The rulers' cursor marks for a point of `pane`; (-100, -100) hides them.
    void ShowCursorMarks(const QWidget* pane, int x, int y);
    /// World values at a pixel of a pane, display unit: (X, Y) on the plan, (position, depth) on a line
    /// pane.
    QPointF PaneToWorld(const QWidget* pane, int x, int y) const;
    QPointF SliceToWorld(int x, int y) const;

    /// Selects the lines nearest to a plan pixel, or to a point in display units.
    void SelectAt(int x, int y);
    void SelectLinesNear(double x, double y);
    /// Shows the line in the pane of its direction.
    void SelectLine(std::shared_ptr<DB::CDBGprLine> line);
    /// Qt::Key_Left/Right step the Y-line pane, Qt::Key_Up/Down the X-line pane, to the neighbour.
    void MoveToNeighbour(int key);
    /// After the frame got a grid: the slice, the lines nearest to (0, 0), the panes' ranges, velocity.
    void Refresh();
    void SetPcdMax(int value);
    void UpdateLineNames();
    void UpdateDrillReadout();
    void UpdateVelocity();
    void SetLinePaneRanges();
    /// Toggles the measuring tool of the plan and both line panes.
    void SetMeasureTool();

protected:
    QWidget* CreatePane(int row, int column, QWidget* parent) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<DB::CDBCollection> Grid() const;
    Enum<UNIT_TYPE> Unit() const;
    /// Shows `line` in `pane` unless it shows that line already (its image is kept).
    static void Show(CTrevan& pane, const std::shared_ptr<DB::CDBGprLine>& line);

    CVADRO_ProjectDoc& document_;
    CKordelFrame& frame_;
    CStatusView* corner_ = nullptr;
    CKordel* plan_ = nullptr;
    CScaleView* yRuler_ = nullptr;
    CScaleView* xRuler_ = nullptr;
    CScaleView* xDepthRuler_ = nullptr;
    CScaleView* yDepthRuler_ = nullptr;
    CTrevan* xLine_ = nullptr;
    CTrevan* yLine_ = nullptr;
    CGridLegendView* legend_ = nullptr;
    double ratio_ = 1.0;
};

class CKordelFrame : public QMdiSubWindow, public ISlicePreviewFrame {
    Q_OBJECT
public:
    explicit CKordelFrame(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CKordelFrame() override;

    /// The frame a pane lies in, or none.
    static CKordelFrame* Of(const QWidget& pane);

    CVADRO_ProjectDoc& GetDocument() const { return document_; }
    CKordelSplitWnd* SplitWindow() const { return split_; }
    QToolBar* SliceToolBar() const { return toolBar_; }
    CSliderButton* Slider() const { return slider_; }
    QAction* MeasureAction() const { return measure_; }
    QAction* DrillAction() const { return drill_; }
    std::shared_ptr<DB::CDBCollection> Collection() const { return grid_; }
    bool DrillLocatorOn() const { return drillOn_; }
    /// Whether the panes show (the grid has slices); otherwise the message does.
    bool ShowsPanes() const;
    /// The message shown in place of the panes.
    QString MessageText() const;

    // ISlicePreviewFrame
    void SetCollection(std::shared_ptr<DB::CDBCollection> grid) override;
    std::filesystem::path GridName() const override;
    void SelectLine(std::shared_ptr<DB::CDBGprLine> line) override;
    void ShowSlider() override;
    void UpdateTitle() override;
    QMdiSubWindow* SubWindow() override { return this; }

    /// The slider's range, position and tip follow the project's slices; the toolbar hides without a
    /// current slice; then the title. `slices`: whether the grid has slices, when just looked up.
    void UpdateSlider(Project& project, std::optional<bool> slices = std::nullopt);
    /// Legend row "PCD Max": the largest PCD value of the grid's lines.
    void LoadPcdMaxima();
    /// The slider moved to `position` (1-based): the project's slice follows, hint 10.
    void OnSliceSlider(int position);
    void OnMeasure();
    /// The measure command's state while this preview is the current window: checked while measuring.
    void OnUpdateMeasure(Ui::SCommandState& state) const;
    bool MeasureOn() const { return measureOn_; }
    void OnDrillLocator();
    /// The drill locator's command state: enabled, checked while the locator shows.
    void OnUpdateDrillLocator(Ui::SCommandState& state) const;
    /// Panes or message, after the grid's slices may have changed; true for the panes.
    bool UpdateState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// The grid has slices the plan can show.
    bool HasSlices() const;
    /// The title, `slices` telling whether the grid has slices when that was just looked up.
    void UpdateTitle(std::optional<bool> slices);

    CVADRO_ProjectDoc& document_;
    QToolBar* toolBar_ = nullptr;
    CSliderButton* slider_ = nullptr;
    QMainWindow* inner_ = nullptr;
    CAppSettings* settings_ = nullptr;
    CToolbarLabel* label_ = nullptr;
    QAction* measure_ = nullptr;
    QAction* drill_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* message_ = nullptr;
    CKordelSplitWnd* split_ = nullptr;
    std::shared_ptr<DB::CDBCollection> grid_;
    bool measureOn_ = false;
    bool drillOn_ = false;
    /// The document tells the views of a step of this frame's slider.
    bool stepping_ = false;
};

}  // namespace Orlo::ProjectManager
