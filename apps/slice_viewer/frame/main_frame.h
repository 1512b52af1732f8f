#pragma once
// The slice viewer's main window: the MDI area with the cross-section and plan windows of the open grid,
// the toolbar with its gain selector, the status bar's three panes, and the window commands. Whether the
// toolbar and the status bar show is kept in the program's settings file.

#include <QMainWindow>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_frame.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "platform/ui/command_router.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QToolBar;

namespace Orlo::Kordel {

class CChildFrame;
class CDRNApp;
class CDRNCrossSectionView;
class CDRNPlanView;

/// Command ids of the frame.
enum EFrameCommand : int {
    kIdNewLineWindow = 32793,
    kIdNewSliceWindow = 32847,
    kIdNewSliceWindowTiled = 2306,
    kIdContactInformation = 32848,
    kIdExitWhenEmpty = 32911,
    kIdGainSelector = 160,
    kIdGainDecrease = 32912,
    kIdGainIncrease = 32913,
    kIdGeneralPane = 32857,
    kIdGpsPane = 32860,
    kIdViewToolbar = 59392,
    kIdViewStatusBar = 59393,
    kIdWindowTileHorz = 57651,
    kIdWindowTileVert = 57652,
    kIdAppExit = 57665,
};

class CMainFrame : public QMainWindow, public Orlo::Ui::ICommandTarget, public IAppFrame {
    Q_OBJECT
public:
    /// The gain selector's items: "Auto", "1" to "12", "User".
    static constexpr int kGainItems = 14;
    static constexpr int kUserGain = 13;
    /// The text of a failed command.
    static constexpr const char* kCommandFailedText = "Command failed.";

    /// Builds the window; the toolbar and the status bar show as the settings file says.
    explicit CMainFrame(CDRNApp& app);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    Orlo::Ui::CCommandRouter& Commands() override { return router_; }
    /// The targets asked after the active window's view, in order (this frame alone until set); the
    /// frame owns none of them.
    void SetTargetsAfterView(std::vector<Orlo::Ui::ICommandTarget*> targets);
    QMdiArea* MdiArea() const { return mdiArea_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QComboBox* GainSelector() const { return gainSelector_; }
    QLabel* StatusPane(int pane) const { return panes_[pane]; }

    /// Opens a window of `kind` on the document and activates it.
    CChildFrame* OpenWindow(CDRNDoc& document, EViewKind kind);
    /// The open windows, in the MDI area's order (those of one document when given).
    std::vector<CChildFrame*> ChildFrames(const CDRNDoc* document = nullptr) const;
    /// The document of the active window; none without one.
    CDRNDoc* GetActiveDocument() const override;
    void CloseWindowsOf(CDRNDoc& document) override;
    void ShowAboutBox() override;
    std::optional<QFont> ChooseFont(const QFont& current) override;
    std::string AskOpenFile(const std::string& filter) override;
    /// The view of each kind the document's cursor follows: the one of that kind activated last; none
    /// while no window of that kind was.
    CDRNPlanView* LinkedPlanView(const CDRNDoc* document) const;
    CDRNCrossSectionView* LinkedCrossSectionView(const CDRNDoc* document) const;

    /// Pane 0 takes the text as it is; panes 1 and 2 are as wide as their text, without a border while
    /// it is empty.
    void SetStatusBarText(int pane, const std::string& text);
    void SetPositionPaneText(const std::string& text);
    void SetDataPaneText(const std::string& text);
    /// Sets the gain selector from the active window's document; 0 when there is no active window.
    int RefreshActiveView();
    /// Selects gain item `index` and hands it to the active document.
    void SelectGain(int index);
    void SetGainEnabled(bool enabled);
    int GainIndex() const { return gainIndex_; }
    bool Closing() const { return closing_; }
    /// The kind of the active window; a plan without one.
    EViewKind ActiveKind() const;

    // Orlo::Ui::ICommandTarget
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Tiles the shown grid windows side by side (Tile Vertically) or one above the other (Tile
    /// Horizontally).
    void TileWindows(bool sideBySide);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Keeps the windows of a grid tiled while the area changes size, until the user arranges them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolBar();
    void CreateStatusBar();
    /// Shows or hides the bar and keeps the state under `key` of [View].
    void ToggleBar(QWidget* bar, const char* key);
    /// Numbers the document's windows (none while it has one) and updates their titles.
    void UpdateFrameCounts(const CDRNDoc& document);
    void OnSubWindowActivated(CChildFrame* frame);
    void OnFrameGone(CDRNDoc* document);
    void ShowFailure(const char* text);
    /// Routes the commands to the view of `active` (none: no view) and then to the later targets.
    void RouteCommands(CChildFrame* active);

    struct SLinkedViews {
        CDRNPlanView* plan = nullptr;
        CDRNCrossSectionView* crossSection = nullptr;
    };
    std::map<const CDRNDoc*, SLinkedViews> linked_;

    CDRNApp& app_;
    Orlo::Ui::CCommandRouter router_;
    std::vector<Orlo::Ui::ICommandTarget*> afterView_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QComboBox* gainSelector_ = nullptr;
    QLabel* panes_[3] = {};
    std::string positionText_;
    std::string gpsText_;
    bool closing_ = false;
    /// The windows were tiled for the user (a grid's windows on opening), not arranged by the user.
    bool autoTile_ = false;
    bool gainEnabled_ = false;
    int gainIndex_ = 0;
    CChildFrame* active_ = nullptr;
};

}  // namespace Orlo::Kordel
