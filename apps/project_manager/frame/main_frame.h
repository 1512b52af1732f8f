#pragma once
// The project manager's main window: menus, two toolbars, the status bar with its two read-outs, a
// caption bar, the five docking panes and the child windows of the map, the line preview and the 3D
// preview in an MDI area. It keeps the active project document for the panes and the report button's
// last-used report.

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/document/commands/commands.h"
#include "platform/ui/command_router.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace Orlo::Ui {
class CCommandRouter;
}

namespace Orlo::ProjectManager {

class CAppSettings;
class CChildFrame;
class CPositioningWnd;
class CProjectTreeView;
class CVADRO_ProjectApp;
class CVADRO_ProjectDoc;
class CVADRO_ProjectView;

/// The frame is a command target of its own (toolbar text, tiling, the report button): the router asks it
/// after the document and before the application.
class CMainFrame : public QMainWindow, public Ui::ICommandTarget {
    Q_OBJECT
public:
    /// The panes, in the order the View menu lists them.
    enum EPane { kProjectExplorer, kLayerView, kAcquisition, kProcessing, kAttachments, kPaneCount };

    explicit CMainFrame(CVADRO_ProjectApp& app);
    ~CMainFrame() override;

    /// Forgets the saved toolbar and pane layout and the window's placement (a first start, or one after
    /// Restore Factory Defaults, begins with the program's own layout).
    static void CleanState(CAppSettings& settings);
    /// Keeps the toolbar and pane layout and the window's placement in the settings; LoadFrame puts them
    /// back.
    void SaveWorkspaceState();
    /// The positioning pane (never shown) and its switch.
    CPositioningWnd& Positioning() { return *positioning_; }

    /// Builds menus, toolbars, status bar, caption bar and panes; false when that failed.
    bool LoadFrame();

    void SetCursorPositionText(const std::string& text);
    void SetCursorGpsText(const std::string& text);
    /// Pane 0 is the message pane; panes 1 and 2 the read-outs, sized to their text (empty: no width).
    void SetStatusPaneText(int pane, const std::string& text);
    const std::string& CursorPositionText() const { return cursorPositionText_; }
    const std::string& CursorGpsText() const { return cursorGpsText_; }

    /// The document the panes show; refills the project explorer.
    void SetActiveProjectDoc(CVADRO_ProjectDoc* document);
    CVADRO_ProjectDoc* ActiveProjectDoc() const { return activeProjectDoc_; }

    void ShowToolbarText(bool show);
    bool ToolbarTextShown() const { return showToolbarText_; }
    void TileChildren();
    bool TileHorizontally() const { return tileHorizontally_; }
    /// The report the report button runs: `command` when it differs or `force`.
    void SetReportButton(int command, bool force);
    int ReportButtonCommand() const { return reportCommand_; }

    QMdiArea* MdiArea() const { return mdiArea_; }
    /// The MDI area's current window, also while the program itself is not the active application; none
    /// without one.
    QMdiSubWindow* CurrentChild() const;
    /// The project view of the current window (the window itself, or the active view of a window with
    /// panes); none when that window shows no project view.
    CVADRO_ProjectView* ActiveProjectView() const;
    /// The project's map window among the MDI area's windows; none while it is not open.
    CChildFrame* MapFrame() const;
    QDockWidget* Pane(EPane pane) const { return panes_[pane]; }
    /// The project explorer pane's contents.
    CProjectTreeView* ProjectExplorer() const;
    /// The refresh of the acquisition, processing and attachments panes (flag as the document passes it).
    void RefreshPanes(bool flag);
    /// Empties the acquisition, processing and attachments panes.
    void ClearPanes();
    /// The items checked in the project explorer (item ids: a line's id, a collection's negated id);
    /// `wholeGridsOnly`: a grid checked with only some of its lines yields nothing. Empty until the
    /// explorer holds a project.
    std::vector<int> CheckedItems(bool wholeGridsOnly) const;

    // Ui::ICommandTarget: the frame's commands.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreatePanes();
    void CreateCaptionBar();
    /// Puts the frame among the router's targets (before the application) when it is not there.
    void JoinCommandTargets();
    /// The File menu's recent projects as the list now stands: an entry each, the rest hidden.
    void UpdateRecentFiles();
    /// Whether files dragged to `position` (frame coordinates) may be dropped there.
    bool TakesDrop(const QStringList& paths, const QPointF& position);
    /// Prints the active project view: through the print dialog, or (`direct`) on the default printer.
    void PrintActiveView(bool direct);
    /// The report button's rule: back to the GPR summary report when the chosen report cannot run.
    void OnUpdateReportButton();
    /// Closing a pane asks first (message 116).
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The window's title: the active document's title, marked while it holds unsaved changes, then the
    /// program's name.
    void UpdateTitle();
    /// Whether every visible child is where the last tiling put it.
    bool StillTiled() const;

    CVADRO_ProjectApp& app_;
    std::string cursorPositionText_;
    std::string cursorGpsText_;
    bool tileHorizontally_ = false;
    /// The children as the last tiling placed them.
    std::vector<std::pair<QPointer<QMdiSubWindow>, QRect>> tiled_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* standardToolBar_ = nullptr;
    QToolBar* viewToolBar_ = nullptr;
    QToolButton* reportButton_ = nullptr;
    QMenu* reportMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QLabel* statusPanes_[3] = {};
    QWidget* captionBar_ = nullptr;
    QDockWidget* panes_[kPaneCount] = {};
    std::unique_ptr<CPositioningWnd> positioning_;
    /// The floating panes and toolbars the frame hid with itself, shown again with it.
    QList<QPointer<QWidget>> hiddenWithFrame_;
    CVADRO_ProjectDoc* activeProjectDoc_ = nullptr;
    /// The active document's title and modified flag, followed by the window's title.
    QMetaObject::Connection titleConnection_;
    QMetaObject::Connection modifiedConnection_;
    bool showToolbarText_ = true;
    bool docksSized_ = false;
    /// The layout was kept when the frame closed.
    bool workspaceSaved_ = false;
    int reportCommand_ = kGprSummaryReport;
};

}  // namespace Orlo::ProjectManager
