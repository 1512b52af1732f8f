#pragma once
// The line viewer's main window: the MDI area with one window per open line, the four toolbars with
// their three lists, the three status panes, the menus with and without a line (and the interpretation
// menus that come and go with the project), dropped lines and projects, and the project manager's
// requests over the checked channel: quit, save, and a new command line.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/dialogs/toolbar_combo_box.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "platform/ui/command_router.h"

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace Orlo::Ipc {
class CChannelConnection;
class CChannelReceiver;
struct ChannelMessage;
}  // namespace Orlo::Ipc

namespace Trevan {

class CAppCommands;
class CGprTrevan;
class CHDFileList;
class CModToolBar;
class CVadro_ViewApp;
class CVadro_ViewDoc;

/// Command ids of the frame and of the menus it builds.
enum EFrameCommand : int {
    kIdComboGain = 104,
    kIdComboInterpretation = 105,
    kIdComboProjectLine = 107,
    kIdGpsPane = 101,
    kIdCursorPane = 32857,
    kIdLineProperties = 32833,
    kIdRecoverProjects = 32815,
    kIdAppAbout = 57664,
    kIdViewToolbar = 59392,
    kIdViewStatusBar = 59393,
    kIdVelocityToolbar = 33079,
    kIdInterpretationToolbar = 33078,
    kIdProjectToolbar = 33082,
    kIdCloseAllLines = 32844,
    kIdLinkPositions = 32847,
    kIdLinkPositionsAndTimes = 32848,
    kIdWindowNew = 57648,
    kIdWindowArrange = 57649,
    kIdWindowTileHorz = 57651,
    kIdWindowTileVert = 57652,
    kIdWindowCascade = 57650,
    kIdWindowCloseCurrent = 57602,
    kIdAppExit = 57665,
};

class CMainFrame : public QMainWindow, public Orlo::Ui::ICommandTarget, public IChildFrameHost {
    Q_OBJECT
public:
    /// The toolbars, in the order they are made.
    enum EToolBar { kViewBar, kVelocityBar, kInterpretationBar, kProjectBar, kToolBarCount };

    /// Builds the window over `app`; a line window is made for each line the application opens. With a
    /// `channelName` the window answers the project manager's requests on that program's channel.
    /// Throws `Orlo::CError` when the channel cannot listen.
    explicit CMainFrame(CVadro_ViewApp& app, const std::string& channelName = {});
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    Orlo::Ui::CCommandRouter& Commands() { return router_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    QToolBar* ToolBar(EToolBar bar) const { return toolBars_[bar]; }
    CModToolBar* ProjectToolBar() const;
    /// The list of control `id` (104, 105 or 107); none for another id.
    CToolbarComboBox* Combo(int id) const;
    /// The top-level menus shown without a line (`withLine` false) or with one.
    const std::vector<QMenu*>& Menus(bool withLine) const { return withLine ? linesMenus_ : noLineMenus_; }
    /// The channel the window listens on; empty without one.
    std::string ChannelPath() const;

    // The status bar: pane 0 messages, pane 1 the cursor read-out, pane 2 the GPS read-out.
    void SetStatusText(const std::string& text) override;
    void SetStatusPaneText(int pane, const std::string& text) override;
    const std::string& StatusPaneText(int pane) const { return paneTexts_[pane]; }
    QLabel* StatusPane(int pane) const { return panes_[pane]; }

    /// The open line windows, in the MDI area's order.
    std::vector<CChildFrame*> ChildFrames() const;
    /// The view of the active line window; none without one.
    CGprTrevan* ActiveLineView() const;
    /// The first window on the line; none when it has none.
    CChildFrame* ChildFrameOf(const CVadro_ViewDoc* document) const;
    /// Every window on the line, in the MDI area's order.
    std::vector<CChildFrame*> ChildFramesOf(const CVadro_ViewDoc* document) const;
    /// Window > New: one more window on the active line, with its own zoom and scroll, showing the same
    /// document; none without an active line.
    CChildFrame* NewLineWindow();
    /// Closes the line: every window on it (the document goes with the last).
    void CloseLine(CVadro_ViewDoc* document);

    /// Adds or removes the interpretation menus as the project is open or not.
    void UpdateInterpretationMenus();
    /// Opens dropped files: a project file alone when there is one, else each line (a header makes its
    /// line show its properties once).
    void OnDropFiles(const QStringList& paths);
    /// A command line handed over by the project manager (the program name first): opens its line when
    /// it is one of the open project's lines. 1 when taken, 0 when not.
    int OnCommandLine(const std::vector<std::string>& argv);

    /// The quit request: writes the project's database and closes every line. 1 (done) or 0 (refused:
    /// the write failed; the windows and the changed marks stay).
    int OnParentQuitting();
    /// The save request: writes the project's database whatever the windows' marks say; 1 when it was
    /// written (or no project is open), 0 when the write failed.
    int OnParentSaving();
    /// Saves the places of the main and the line windows, writes the database and closes the window.
    void CloseAllLines();
    bool Closing() const { return closing_; }

    /// Shows a line's properties (by default its header window, one per line, brought back while it is
    /// open; none: the command does nothing).
    void SetLinePropertiesOpener(std::function<void(CVadro_ViewDoc&)> opener) {
        linePropertiesOpener_ = std::move(opener);
    }

    // Orlo::Ui::ICommandTarget
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
    // IChildFrameHost
    void LineWindowClosed(CVadro_ViewDoc* document) override;
    void MarkProjectChanged() override;

    /// Shows the window where the program's settings file keeps it (moved onto the nearest screen when
    /// it would lie off every screen), maximised when it was; as it is when the file keeps no place.
    void RestorePlacement();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    /// The window of a line the application opened.
    void AddLineWindow(CVadro_ViewDoc& document);
    /// A window on the line, its view set up and connected to the main window.
    CChildFrame* MakeLineWindow(CVadro_ViewDoc& document);
    /// Shows the menus of a line window when one is open, else those without.
    void ShowMenus();
    void OnChannelMessage(const Orlo::Ipc::ChannelMessage& message,
                          Orlo::Ipc::CChannelConnection& connection);
    /// Whether `path` lies in the open project's work folder (both resolved).
    bool InsideWorkFolder(const std::string& path) const;
    void ToggleBar(QWidget* bar);
    CVadro_ViewDoc* ActiveDocument() const;
    /// A dropped header's line shows its properties once, after its window is up.
    void ShowLinePropertiesOnce(CVadro_ViewDoc* document);
    void ShowAbout();
    /// The line's header window, made or brought back.
    void ShowHeaderWindow(CVadro_ViewDoc& document);
    /// The gain list as the active line's view has it; empty and unusable without a line.
    void UpdateGainCombo();
    /// The line windows side by side (`columns`) or one above the other, each as tall or as wide as the
    /// area; minimised windows stay where they are.
    void TileLineWindows(bool columns);
    /// The minimised line windows in a row along the bottom of the area.
    void ArrangeIcons();
    /// The Window menu's list of open lines, after its commands: one item per line window, the active
    /// one checked.
    void FillWindowList(QMenu& menu);

    CVadro_ViewApp& app_;
    Orlo::Ui::CCommandRouter router_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBars_[kToolBarCount] = {};
    CToolbarComboBox* gainCombo_ = nullptr;
    CToolbarComboBox* interpretationCombo_ = nullptr;
    CToolbarComboBox* lineCombo_ = nullptr;
    std::vector<QMenu*> noLineMenus_;
    std::vector<QMenu*> linesMenus_;
    /// The items the Window menu shows for the open lines.
    std::vector<QAction*> windowListItems_;
    /// The View menu's toolbar entry while no project is open: the same command under its own text.
    std::vector<QAction*> interpretationToolbarItems_;
    QLabel* panes_[3] = {};
    std::string statusText_;
    std::string paneTexts_[3];
    bool statusBarShown_ = true;
    bool viewToolbarShown_ = true;
    bool closing_ = false;
    std::function<void(CVadro_ViewDoc&)> linePropertiesOpener_;
    /// The header windows of the lines, while they are open.
    std::map<const CVadro_ViewDoc*, QPointer<CHDFileList>> headerWindows_;
    std::unique_ptr<Orlo::Ipc::CChannelReceiver> receiver_;
    /// The application's commands, asked after the frame and the active line's view.
    std::unique_ptr<CAppCommands> appCommands_;
};

}  // namespace Trevan
