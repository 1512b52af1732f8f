/*
 * Builds the main window around an MDI area and ties it to the application's command router. The
 * constructor sets up little; LoadFrame creates the menus, toolbars, status bar and panes in that
 * order, because later steps look up actions and menus made by earlier ones. Commands then arrive
 * through OnCommand and OnUpdateCommand, while SetActiveProjectDoc points the title, panes and
 * trees at another document. The show, hide and close events share the lists of tiled children and
 * hidden floating windows with the tiling and layout code, so the layout has to be saved before
 * the frame hides.
 */
#include "apps/project_manager/frame/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "apps/project_manager/app/app_settings.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/startup_windows.h"
#include "apps/project_manager/panes/acquisition_wnd.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "apps/project_manager/panes/layer_tree_view.h"
#include "apps/project_manager/panes/positioning_wnd.h"
#include "apps/project_manager/panes/process_wnd.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/project_view.h"
#include "apps/viewer_common/paint/drawn_icon.h"
#include "dialogs/modal_run.h"
#include "platform/ui/themed_icons.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

// Read and written without a section, so CleanState, which empties the workspace section's two
// values, leaves this choice alone.
constexpr const char* kShowToolbarTextKey = "show_toolbar_text";
/// The section of the settings that keeps the toolbar and pane layout and the window's placement.
constexpr const char* kWorkspaceSection = "Workspace";
// Both workspace values hold Qt's binary state as base64 text, since the settings store strings.
// An empty value counts as nothing saved.
constexpr const char* kWorkspaceStateKey = "State";
constexpr const char* kWorkspacePlacementKey = "Placement";
/// The layout's version: a layout saved by another version of the bars and panes is not restored.
constexpr int kWorkspaceVersion = 1;
/// The widths the two sides of panes start with.
constexpr int kLeftPaneWidth = 260;
constexpr int kRightPaneWidth = 280;

/// One entry of a menu: a command with its menu text ("text\tshortcut" or "prompt\ntip"), or a
/// separator (id 0).
struct SItem {
    // Zero is the default so that an empty {} in an item list reads as a separator.
    int id = 0;
    const char* text = "";
    QKeySequence::StandardKey key = QKeySequence::UnknownKey;
    bool checkable = false;
};

/// The reports whose last use the report button remembers.
constexpr int kReportCommands[] = {kDxfExport,        kKmzExport,      kProjectReportCsv,
                                   kBridgeDeckReport, kPavementReport, kGprSummaryReport};

// Filters the router's executed signal in LoadFrame, so that only a report takes over the report
// button. A command missing from the list still runs, but the button does not remember it.
bool IsReportCommand(int id) {
    return std::find(std::begin(kReportCommands), std::end(kReportCommands), id) != std::end(kReportCommands);
}

/// The pane a dock holds, when it is of that class (a dock still holding its placeholder holds none).
template <class Pane>
Pane* PaneWidget(QDockWidget* dock) {
    // The cast also accepts classes derived from Pane, which is how ItemPanes reaches the
    // different item panes through CPropertiesWnd. A null dock or contents of another class both
    // give null.
    return dock ? qobject_cast<Pane*>(dock->widget()) : nullptr;
}

}  // namespace

// Makes no bars or panes, so members such as mdiArea_ stay null until LoadFrame has run, and the
// methods that can be called earlier test for that.
CMainFrame::CMainFrame(CVADRO_ProjectApp& app)
    : app_(app), positioning_(std::make_unique<CPositioningWnd>(app.Settings())) {
    showToolbarText_ = app_.Settings().GetInt(kShowToolbarTextKey, 1) == 1;
    setWindowTitle(QString::fromLatin1(CVADRO_ProjectApp::kAppName));
    setAcceptDrops(true);
}

// Writes what closeEvent did not and takes the frame off the router's list. The application and
// its settings must still exist at this point.
CMainFrame::~CMainFrame() {
    app_.Settings().WriteInt(kShowToolbarTextKey, showToolbarText_ ? 1 : 0);
    // After a normal close the layout is already stored. Saving again here would replace it with
    // one taken after hideEvent put the floating panes away, and they would be missing at the next
    // start.
    if (!workspaceSaved_) SaveWorkspaceState();
    // The router outlives the frame: it must not ask a frame that is gone.
    auto& router = app_.Commands();
    auto targets = router.Targets();
    // The cast gives the pointer the type the list holds, since the frame's address as a command
    // target may differ from its address as a window.
    const auto self = std::remove(targets.begin(), targets.end(), static_cast<Ui::ICommandTarget*>(this));
    // When the frame never joined, remove returns the end and the router's list is left as it was.
    if (self != targets.end()) {
        targets.erase(self, targets.end());
        router.SetTargets(std::move(targets));
    }
}

// May be called again: once the MDI area exists it returns true without building anything twice.
// The saved layout is restored only after all bars and panes exist, because Qt matches them by
// object name.
bool CMainFrame::LoadFrame() {
    if (mdiArea_) return true;
    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must run before the next line, which puts the captionBar_ it sets into the layout.
    CreateCaptionBar();
    layout->addWidget(captionBar_);
    layout->addWidget(mdiArea_, 1);
    setCentralWidget(centre);
    // Sends the viewport's resize events to eventFilter, which tiles the children again.
    mdiArea_->viewport()->installEventFilter(this);

    auto& router = app_.Commands();
    JoinCommandTargets();
    // Listens to the router and not to the button, so a report started from the Tools menu also
    // becomes the button's report.
    connect(&router, &Ui::CCommandRouter::executed, this, [this](int id) {
        if (IsReportCommand(id)) SetReportButton(id, false);
    });
    // Commands that act on the current window (the drill locator) follow it.
    connect(mdiArea_, &QMdiArea::subWindowActivated, &router, &Ui::CCommandRouter::UpdateAll);

    // The order matters. CreateToolBars finds actions and the report menu made by CreateMenus, and
    // both CreateToolBars and CreatePanes add entries to its toolbars submenu. ShowToolbarText
    // comes last because it sets the style of the bars and panes made before it.
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    CreatePanes();
    ShowToolbarText(showToolbarText_);
    // The layout and placement the user left, when the frame's bars and panes are still those saved.
    const auto saved = [this](const char* key) {
        // A missing key gives an empty string, which decodes to an empty array, so the callers
        // need to test only for empty.
        return QByteArray::fromBase64(
            QByteArray::fromStdString(app_.Settings().GetString(key, {}, kWorkspaceSection)));
    };
    // The placement goes first, so that the saved sizes of the bars and panes are laid out in a
    // window that already has its saved size.
    if (const QByteArray placement = saved(kWorkspacePlacementKey); !placement.isEmpty())
        restoreGeometry(placement);
    // restoreState fails for a state saved under another version. docksSized_ then stays false and
    // the first showEvent applies the starting widths instead.
    if (const QByteArray state = saved(kWorkspaceStateKey);
        !state.isEmpty() && restoreState(state, kWorkspaceVersion))
        docksSized_ = true;  // the sides keep the widths the user gave them
    // Forced, because the command equals reportCommand_ and SetReportButton would otherwise return
    // before giving the button its icon and text.
    SetReportButton(reportCommand_, true);
    router.UpdateAll();
    UpdateRecentFiles();
    CSplashWnd::HideSplashScreen();
    return true;
}

// Empties the values instead of removing them; LoadFrame skips empty ones and starts with the
// built-in layout. A loaded frame that closes afterwards writes its current layout again, so the
// reset lasts only if no such frame is still open.
void CMainFrame::CleanState(CAppSettings& settings) {
    settings.WriteString(kWorkspaceStateKey, {}, kWorkspaceSection);
    settings.WriteString(kWorkspacePlacementKey, {}, kWorkspaceSection);
}

void CMainFrame::SaveWorkspaceState() {
    if (!mdiArea_) return;  // never loaded: nothing of the user's to keep
    auto& settings = app_.Settings();
    // saveState identifies each bar and dock by its object name. Renaming one in CreateToolBars or
    // CreatePanes makes Qt lose its place in layouts saved earlier.
    settings.WriteString(kWorkspaceStateKey, saveState(kWorkspaceVersion).toBase64().toStdString(),
                         kWorkspaceSection);
    settings.WriteString(kWorkspacePlacementKey, saveGeometry().toBase64().toStdString(), kWorkspaceSection);
}

// The text is kept in the member even when the status bar has no label for it yet, in which case
// SetStatusPaneText does nothing.
void CMainFrame::SetCursorPositionText(const std::string& text) {
    cursorPositionText_ = text;
    SetStatusPaneText(1, text);
}

void CMainFrame::SetCursorGpsText(const std::string& text) {
    cursorGpsText_ = text;
    SetStatusPaneText(2, text);
}

// Pane 0 is the status bar's message area, while 1 and 2 are the labels made by CreateStatusBar.
// Other numbers, and labels not made yet, are ignored.
void CMainFrame::SetStatusPaneText(int pane, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (pane == 0) {
        statusBar()->showMessage(shown);
        return;
    }
    if (pane < 0 || pane > 2 || !statusPanes_[pane]) return;
    // The width is the text's advance, the margin on both sides and 2 pixels to spare: a text 80
    // pixels wide in a label with margin 3 gets 80 + 6 + 2 = 88.
    QLabel* label = statusPanes_[pane];
    // The read-out is as wide as its text in the frame's font; an empty one takes no room at all.
    const int width =
        shown.isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(shown) + 2 * label->margin() + 2;
    label->setText(shown);
    label->setFixedWidth(width);
    label->setVisible(width > 0);
}

void CMainFrame::JoinCommandTargets() {
    // The frame answers its own commands after the document and before the application.
    auto& router = app_.Commands();
    auto targets = router.Targets();
    // Keeps the frame from being asked twice, so this method can be called whenever the target
    // list may have changed.
    if (std::find(targets.begin(), targets.end(), static_cast<Ui::ICommandTarget*>(this)) != targets.end())
        return;
    // Inserting at the application's place puts the frame just before it: document, application
    // becomes document, frame, application. If the application is not listed, find returns the end
    // and the frame is appended.
    const auto app = std::find(targets.begin(), targets.end(), static_cast<Ui::ICommandTarget*>(&app_));
    targets.insert(app, this);
    router.SetTargets(std::move(targets));
}

// Accepts null for no document. The connections and item panes change only when the document does,
// but the title and both trees are refreshed on every call, so passing the same document again
// serves to update them.
void CMainFrame::SetActiveProjectDoc(CVADRO_ProjectDoc* document) {
    // Before LoadFrame the frame has no menus or panes to answer for, so it stays off the list.
    // Afterwards this puts it back if the list was set anew without it.
    if (mdiArea_) JoinCommandTargets();
    if (document != activeProjectDoc_) {
        // The old document may be gone already: its connections are let go by handle, never through it.
        QObject::disconnect(titleConnection_);
        QObject::disconnect(modifiedConnection_);
        activeProjectDoc_ = document;
        if (document) {
            titleConnection_ =
                connect(document, &Ui::CDocument::titleChanged, this, [this] { UpdateTitle(); });
            modifiedConnection_ =
                connect(document, &Ui::CDocument::modifiedChanged, this, [this] { UpdateTitle(); });
        }
        // Comes after activeProjectDoc_ is set, so that code asking the frame for its document
        // while the panes fill gets the new one.
        RefreshPanes(false);
    }
    UpdateTitle();
    if (auto* explorer = ProjectExplorer()) explorer->FillTree();
    if (auto* layers =
            panes_[kLayerView] ? qobject_cast<CLayerTreeView*>(panes_[kLayerView]->widget()) : nullptr)
        layers->FillTree();
}

// Runs on each title or modified signal of the active document. Without a document, or with an
// untitled one, only the program's name is shown.
void CMainFrame::UpdateTitle() {
    const auto program = QString::fromLatin1(CVADRO_ProjectApp::kAppName);
    if (!activeProjectDoc_ || activeProjectDoc_->Title().isEmpty()) {
        setWindowTitle(program);
        setWindowModified(false);
        return;
    }
    // Qt replaces [*] with an asterisk while the window is modified and with nothing otherwise, so
    // a document titled Site shows as Site* or Site before the program's name. The title is set
    // first because setWindowModified needs the placeholder to be there.
    setWindowTitle(activeProjectDoc_->Title() + QStringLiteral("[*] - ") + program);
    setWindowModified(activeProjectDoc_->IsModified());
}

// Applies the choice to whatever exists at the time; null bars and docks without a properties pane
// are passed over. The new value is kept in showToolbarText_, which the destructor writes to the
// settings.
void CMainFrame::ShowToolbarText(bool show) {
    const auto style = show ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    for (QToolBar* bar : {standardToolBar_, viewToolBar_})
        if (bar) bar->setToolButtonStyle(style);
    if (reportButton_) reportButton_->setToolButtonStyle(style);
    for (QDockWidget* dock : panes_)
        if (auto* pane = PaneWidget<CPropertiesWnd>(dock)) pane->EnableTextLabels(show);
    if (auto* explorer = ProjectExplorer()) explorer->EnableTextLabels(show);
    showToolbarText_ = show;
}

// Shares the area among the visible, unminimized children in the direction of tileHorizontally_,
// and records each one's geometry in tiled_ for StillTiled to compare later.
void CMainFrame::TileChildren() {
    if (!mdiArea_) return;
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : mdiArea_->subWindowList())
        if (child->isVisible() && !child->isMinimized()) children.push_back(child);
    if (children.isEmpty()) return;
    // Horizontal tiling stacks the children one above another, each as wide as the area; vertical
    // tiling sets them side by side, each as tall as the area.
    const QRect area = mdiArea_->viewport()->rect();
    const int count = static_cast<int>(children.size());
    tiled_.clear();
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        // A maximized child is brought back to normal first, so that it can take a share of the
        // area like the others.
        if (child->isMaximized()) child->showNormal();
        if (tileHorizontally_) {
            // Each edge is computed from the full height, so rounding leaves no gap: a height of
            // 100 for three children gives edges 0, 33, 66 and 100, hence heights of 33, 33 and
            // 34.
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            child->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            child->setGeometry(left, 0, right - left, area.height());
        }
        // Stores the geometry the child really has, not the one requested. A child held larger by
        // its minimum size would otherwise count as moved by the user at once.
        tiled_.emplace_back(child, child->geometry());
    }
}

// True while the visible, unminimized children are exactly those last tiled and each still has its
// recorded geometry. Moving, resizing, opening, closing or minimizing one makes it false, which
// stops the automatic tiling until TileChildren runs again.
bool CMainFrame::StillTiled() const {
    if (tiled_.empty()) return false;
    std::size_t visible = 0;
    for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
        if (!child->isVisible() || child->isMinimized()) continue;
        ++visible;
        const auto at = std::find_if(tiled_.begin(), tiled_.end(),
                                     [child](const auto& entry) { return entry.first == child; });
        if (at == tiled_.end() || at->second != child->geometry()) return false;
    }
    // Catches a child that has gone: with three recorded and two still showing, both may match and
    // yet 2 differs from 3.
    return visible == tiled_.size();
}

// Makes a command the one the report button runs and copies its look to the button's action. Pass
// force to copy the look again when the command is unchanged, as LoadFrame and showEvent do.
void CMainFrame::SetReportButton(int command, bool force) {
    if (command == reportCommand_ && !force) return;
    // Remembered before the actions are looked up, so the choice holds even when one of them does
    // not exist yet; a later forced call then fills in the look.
    reportCommand_ = command;
    auto& router = app_.Commands();
    QAction* button = router.Find(kReportButton);
    QAction* report = router.Find(command);
    if (!button || !report) return;
    button->setIcon(report->icon());
    button->setIconText(report->iconText());
    button->setToolTip(report->iconText());
    if (reportButton_) reportButton_->update();
}

namespace {

/// The acquisition, processing and attachments panes whose contents have been made.
std::vector<CPropertiesWnd*> ItemPanes(const CMainFrame& frame) {
    // Docks that are missing or hold something else are left out, so RefreshPanes and ClearPanes
    // can use each entry without a test.
    std::vector<CPropertiesWnd*> made;
    for (CMainFrame::EPane pane :
         {CMainFrame::kAcquisition, CMainFrame::kProcessing, CMainFrame::kAttachments}) {
        if (auto* properties = PaneWidget<CPropertiesWnd>(frame.Pane(pane))) made.push_back(properties);
    }
    return made;
}

}  // namespace

void CMainFrame::RefreshPanes(bool flag) {
    for (CPropertiesWnd* pane : ItemPanes(*this)) pane->Populate(flag ? 1 : 0);
}

void CMainFrame::ClearPanes() {
    for (CPropertiesWnd* pane : ItemPanes(*this)) pane->ClearProperties();
}

// Null until CreatePanes has put the explorer in its dock, so callers must test the result.
CProjectTreeView* CMainFrame::ProjectExplorer() const {
    QDockWidget* dock = panes_[kProjectExplorer];
    return dock ? qobject_cast<CProjectTreeView*>(dock->widget()) : nullptr;
}

// Without an explorer the result is empty, which a caller cannot tell from an explorer with
// nothing checked.
std::vector<int> CMainFrame::CheckedItems(bool wholeGridsOnly) const {
    const auto* explorer = ProjectExplorer();
    return explorer ? explorer->CheckedItems(wholeGridsOnly) : std::vector<int>();
}

// Qt reports no active subwindow while a widget outside the MDI area is the active window, such as
// a floating pane. The current subwindow then stands in, so commands given from there still find
// their child.
QMdiSubWindow* CMainFrame::CurrentChild() const {
    if (!mdiArea_) return nullptr;
    return mdiArea_->activeSubWindow() ? mdiArea_->activeSubWindow() : mdiArea_->currentSubWindow();
}

// The child's widget may be the project view itself or a frame around it. Null when there is no
// child or it holds no such view, and that null is what disables the print commands.
CVADRO_ProjectView* CMainFrame::ActiveProjectView() const {
    QMdiSubWindow* child = CurrentChild();
    if (!child || !child->widget()) return nullptr;
    if (auto* view = qobject_cast<CVADRO_ProjectView*>(child->widget())) return view;
    // A frame with panes: its project view is its active view.
    return child->widget()->findChild<CVADRO_ProjectView*>();
}

// Tests the subwindow itself, not the widget inside it as ActiveProjectView does, and returns the
// first match, whether visible or not.
CChildFrame* CMainFrame::MapFrame() const {
    if (!mdiArea_) return nullptr;
    for (QMdiSubWindow* child : mdiArea_->subWindowList())
        if (auto* map = qobject_cast<CChildFrame*>(child)) return map;
    return nullptr;
}

// Returns true for ids the frame answers, even when nothing could be done, such as a drill locator
// command with no 3D preview current. False leaves the id to the router's other targets.
bool CMainFrame::OnCommand(int id) {
    switch (id) {
        case kToolbarText:
            ShowToolbarText(!showToolbarText_);
            return true;
        case kTileHorizontally:
        case kTileVertically:
            // The direction is remembered, so the automatic tiling in eventFilter and showEvent
            // keeps to the last one chosen.
            tileHorizontally_ = id == kTileHorizontally;
            TileChildren();
            return true;
        case kReportButton:
            // Runs the remembered report through the router like any other command. The executed
            // signal that follows names the same report, so SetReportButton returns early.
            app_.Commands().Execute(reportCommand_);
            return true;
        case kApplyChangeTooltip:
            positioning_->SetApplyChangeTooltip(!positioning_->ApplyChangeTooltip());
            return true;
        case kFilePrint:
        case kFilePrintDirect:
            PrintActiveView(id == kFilePrintDirect);
            return true;
        case kDrillLocator:
            // The 3D preview's own toggle, from the main window's menu and toolbar.
            if (CKordelFrame* slices = qobject_cast<CKordelFrame*>(CurrentChild())) slices->OnDrillLocator();
            return true;
        default:
            return false;
    }
}

// Fills in the state for the ids that OnCommand handles; the two switches need to be kept in step.
bool CMainFrame::OnUpdateCommand(int id, Ui::SCommandState& state) {
    switch (id) {
        case kToolbarText:
            state.checked = showToolbarText_;
            return true;
        case kTileHorizontally:
        case kTileVertically:
            state.enabled = mdiArea_ && !mdiArea_->subWindowList().isEmpty();
            return true;
        case kFilePrint:
        case kFilePrintDirect:
            state.enabled = ActiveProjectView() != nullptr;
            return true;
        case kApplyChangeTooltip:
            state.checked = positioning_->ApplyChangeTooltip();
            return true;
        case kReportButton:
            // Must come before the state is read, since it may replace reportCommand_ with a
            // report that can run; the button then shows the state of the replacement.
            OnUpdateReportButton();
            state.enabled = app_.Commands().State(reportCommand_).enabled;
            return true;
        case kDrillLocator:
            // The cast gives null both when no child is current and when the current one is of
            // another class, and either disables the command.
            if (const CKordelFrame* slices = qobject_cast<CKordelFrame*>(CurrentChild()))
                slices->OnUpdateDrillLocator(state);
            else
                state.enabled = false;
            return true;
        default:
            return false;
    }
}

// Called by LoadFrame and whenever the File menu opens, so the entries follow the list without a
// signal from the settings.
void CMainFrame::UpdateRecentFiles() {
    auto& router = app_.Commands();
    bool any = false;
    for (int i = 0; i < CAppSettings::kRecentFiles; ++i) {
        // Relies on the ids from kFileMru1 upwards being consecutive, one for each of the
        // kRecentFiles entries.
        QAction* recent = router.Action(kFileMru1 + i);
        const QString text = app_.RecentFileText(i);
        if (!text.isEmpty()) recent->setText(text);
        recent->setEnabled(!text.isEmpty());
        recent->setVisible(!text.isEmpty());
        any = any || !text.isEmpty();
    }
    // With no recent project at all the separator goes too, so the menu does not show two in a
    // row.
    if (recentSeparator_) recentSeparator_->setVisible(any);
}

// Direct printing skips the dialog and uses the printer as QPrinter sets it up by default. Leaving
// the dialog with anything but OK prints nothing and shows no message.
void CMainFrame::PrintActiveView(bool direct) {
    CVADRO_ProjectView* view = ActiveProjectView();
    if (!view) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(view->PrintHeading());
    if (!direct) {
        QPrintDialog dialog(&printer, this);
        // Takes the page range choice out of the dialog, leaving the user the printer and its
        // other settings.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (RunModal(dialog) != kDialogOk) return;
    }
    if (!view->Print(printer))
        Orlo::ShowMessageBox(this, QMessageBox::Warning, QString::fromLatin1(CVADRO_ProjectApp::kAppName),
                             tr("Could not start print job."));
}

// Moves the button to the summary report when the remembered one cannot run for the current
// project. Only the KMZ and DXF exports are checked here; other reports stay on the button and are
// merely disabled by their own state.
void CMainFrame::OnUpdateReportButton() {
    // Without a document the choice is left alone, so closing a project does not lose the user's
    // last report.
    if (!activeProjectDoc_) return;
    bool runnable = true;
    if (reportCommand_ == kKmzExport) {
        const auto project = activeProjectDoc_->GetProject();
        // The KMZ export counts as runnable only for a project with GPS data; no project at all
        // also rules it out.
        runnable = project && project->HasGps();
    } else if (reportCommand_ == kDxfExport) {
        runnable = app_.Commands().State(kDxfExport).enabled;
    }
    if (!runnable) SetReportButton(kGprSummaryReport, false);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The program's close: the open project's save question first; Cancel keeps the program open.
    if (app_.ActiveDocument() && app_.CloseActiveDocument()) {
        // Reached when CloseActiveDocument returns true, which here stands for a close that was
        // called off, not for one that succeeded.
        event->ignore();
        return;
    }
    // Kept while the frame still shows its floating panes: the hide that follows puts them away.
    SaveWorkspaceState();
    // Tells the destructor that the layout is stored, so it does not overwrite it with one taken
    // after the floating panes were hidden.
    workspaceSaved_ = true;
    QMainWindow::closeEvent(event);
}

// Undoes hideEvent, then does what had to wait for a visible window: the first tiling and the
// starting widths of the panes.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The list is emptied before any window is shown, so each is brought back once and the next
    // hide starts afresh. The QPointer entries turn null for windows destroyed in the meantime.
    for (const QPointer<QWidget>& window : std::exchange(hiddenWithFrame_, {}))
        if (window) window->show();
    SetReportButton(reportCommand_, true);
    // A child window opened while the frame was hidden has not been tiled yet.
    if (tiled_.empty()) TileChildren();
    if (!docksSized_) {
        // The sides start at their panes' widths once the window has its own; what their contents would
        // like (a toolbar with its texts) would leave the map little room.
        docksSized_ = true;
        // One dock for each side is enough, because CreatePanes puts the others on that side into
        // tabs that share its space.
        resizeDocks({panes_[kProjectExplorer], panes_[kAcquisition]}, {kLeftPaneWidth, kRightPaneWidth},
                    Qt::Horizontal);
    }
}

void CMainFrame::hideEvent(QHideEvent* event) {
    // Docked panes and toolbars go with the frame; floating ones are windows of their own, hidden here
    // (while a viewer runs, say) and brought back when the frame shows again.
    for (QWidget* window : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isWindow tells a floating pane or bar from a docked one. Only visible ones are taken, so
        // a pane the user had closed does not reappear when the frame is shown again.
        const bool floating = (qobject_cast<QDockWidget*>(window) || qobject_cast<QToolBar*>(window)) &&
                              window->isWindow() && window->isVisible();
        if (floating) {
            hiddenWithFrame_.push_back(window);
            window->hide();
        }
    }
    QMainWindow::hideEvent(event);
}

namespace {

// Keeps only local files, in the order given; other links are dropped. Missing data or data
// without URLs gives an empty list, which TakesDrop refuses.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    return paths;
}

}  // namespace

// Needs an open project and a visible explorer. The test has an effect: it makes the item under
// the pointer current, which is why dropEvent calls it again at the point of release.
bool CMainFrame::TakesDrop(const QStringList& paths, const QPointF& position) {
    // Files are taken over an item of the project explorer that takes their kind (the item becomes
    // current); the first file that such an item takes decides. Anywhere else the drop is refused.
    CProjectTreeView* explorer = ProjectExplorer();
    if (!activeProjectDoc_ || !activeProjectDoc_->GetProject() || !explorer || !explorer->isVisible())
        return false;
    // The event's position is relative to this window, while the explorer expects a screen
    // position.
    const QPoint global = mapToGlobal(position.toPoint());
    // Each file is judged alone, so a mixed selection is taken as soon as one file suits the item.
    // Kind 0 means the file is of no kind that can be dropped.
    for (const QString& path : paths)
        if (const int kind = DropKind({path}); kind != 0 && explorer->DragOverItem(global, kind)) return true;
    return false;
}

// Entering is judged like any later move, so the pointer shows at once whether the drop is
// possible.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrop(DroppedFiles(event->mimeData()), event->position())) {
        // Reported as a copy even when the source proposes a move, so that the source does not
        // remove its files afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedFiles(event->mimeData());
    // Tested again because the current item must be the one under the release point. A true result
    // also guarantees that activeProjectDoc_, used below, is not null.
    if (!TakesDrop(paths, event->position())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Gets the whole list, not only the file that decided the test.
    CAddCommands(*activeProjectDoc_).ImportDroppedFiles(paths);
}

// Makes the actions and puts them into the menus. An action belongs to the router and is shared by
// the places that show it, so enabling or checking it once changes them all.
void CMainFrame::CreateMenus() {
    auto& router = app_.Commands();
    // The action of a command as this frame's menus show it. Whoever made the action first may have given
    // no text: the menu's text is then filled in.
    const auto action = [&router](const SItem& item) {
        QAction* made = router.Action(
            item.id, QString::fromUtf8(item.text),
            item.key == QKeySequence::UnknownKey ? QKeySequence() : QKeySequence(item.key), item.checkable);
        if (made->text().isEmpty()) {
            QString text = QString::fromUtf8(item.text);
            // Keeps the part after the line break, then cuts at the tab: a prompt followed by a
            // line break and Measure gives Measure, and &New with its shortcut after a tab gives
            // &New. With no tab, indexOf is -1 and left returns the whole text.
            if (const auto tip = text.indexOf('\n'); tip >= 0) text = text.mid(tip + 1);
            made->setText(text.left(text.indexOf('\t')));
        }
        // Covers an action made earlier without the flag. It is only ever switched on, so an
        // action that is already checkable stays so.
        if (item.checkable) made->setCheckable(true);
        return made;
    };
    const auto fill = [&action](QMenu* menu, std::initializer_list<SItem> items) {
        for (const SItem& item : items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(action(item));
        }
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    fill(file, {{kFileNew, "&New\tCtrl+N", QKeySequence::New},
                {kFileOpen, "&Open...\tCtrl+O", QKeySequence::Open},
                {kFileSave, "&Save\tCtrl+S", QKeySequence::Save},
                {kFileSaveAs, "Save &As...", QKeySequence::SaveAs},
                {},
                {kFilePrint, "&Print...\tCtrl+P", QKeySequence::Print},
                {kFilePrintDirect, "Print &Direct"},
                {},
                {kImportQrb, "Import QRB..."},
                {},
                {kRestoreFactoryDefaults, "Restore Factory &Defaults"},
                {}});
    // The recent projects, shown as far as the list goes whenever the menu opens.
    recentSeparator_ = nullptr;
    for (int i = 0; i < CAppSettings::kRecentFiles; ++i) {
        QAction* recent = router.Action(kFileMru1 + i);
        // Names count from 1, so the action with id kFileMru1 is recentFile1. Its text and
        // visibility come from UpdateRecentFiles.
        recent->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        file->addAction(recent);
    }
    recentSeparator_ = file->addSeparator();
    fill(file, {{kAppExit, "E&xit", QKeySequence::Quit}});
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateRecentFiles);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    fill(edit, {{kEditCut, "Cu&t", QKeySequence::Cut},
                {kEditCopy, "&Copy", QKeySequence::Copy},
                {kEditPaste, "&Paste", QKeySequence::Paste},
                {kDelete, "&Delete", QKeySequence::Delete},
                {},
                {kRename, "&Rename"},
                {},
                {kAddGrid, "Add &Grid..."},
                {kAddLineset, "Add L&ineset..."},
                {kNewLineset, "&New Lineset"},
                {kAddLines, "Add &Line(s) to Lineset..."},
                {kAttachFile, "&Attach File..."},
                {},
                {kEditFlags, "Edit Flags/Fiducials..."},
                {kMergeLines, "Merge Lines"}});
    fill(edit->addMenu(tr("R&emove")), {{kRemoveObservations, "&Interpretation Observations"}});

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // Stays empty for now; CreateToolBars and CreatePanes find it later by the object name set at
    // the end of this method.
    QMenu* bars = view->addMenu(tr("&Toolbars and Docking Windows"));
    fill(view, {{},
                {kRefresh, "Refresh project contents\nRefresh"},
                {kOpenMapView, "Open MapView"},
                {kOpenLinePreview, "Open Line Preview"},
                {kPreview3D, "Open 3D Preview"},
                {},
                {kShowCompass, "Show or hide the Compass", {}, true},
                {kShowLines, "Show or hide lines", {}, true},
                {kShowFlags, "Show or hide flags/fiducials", {}, true},
                {kShowInterpretations, "Show or hide interpretations", {}, true},
                {kShowRawGps, "Show or hide raw GPS", {}, true}});
    fill(view->addMenu(tr("&Units")), {{kUnitsMetres, "&m", {}, true}, {kUnitsFeet, "&ft", {}, true}});
    fill(view->addMenu(tr("&Zoom")), {{kZoomFit, "&Fit to Window"},
                                      {kZoomWindow, "&Zoom Window", {}, true},
                                      {kZoomOut, "&Out", QKeySequence::ZoomOut},
                                      {kZoomIn, "&In", QKeySequence::ZoomIn}});
    fill(view, {{kPan, "P&an", {}, true},
                {kMeasure, "Measure distance in the active window\nMeasure", {}, true},
                {kScaleLines, "Show or hide scale lines\nScale Lines", {}, true}});
    fill(view, {{kZoomTo, "&Zoom To"},
                {},
                {kAtaPlot, "Average Trace &Amplitude Plot (ATA)..."},
                {kAfsPlot, "Average Frequency &Spectrum Plot (AFS)..."},
                {kTracePlot, "Trace &Plot..."},
                {},
                {kGpsFormat, "GPS &Format"},
                {kUseGettingStarted, "Use &Getting Started dialog", {}, true}});

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    fill(tools, {{kTrevan, "&Trevan..."},
                 {kKordel, "Kor&del..."},
                 {},
                 {kProcess, "&Process..."},
                 {kUndoProcess, "&Undo Process"},
                 {}});
    fill(tools->addMenu(tr("E&xport")), {{kExportLineData, "&Line Data..."},
                                         {kExportCsv, "&CSV..."},
                                         {kExportText, "&Text..."},
                                         {kExportTraceHeaders, "Trace Headers..."},
                                         {kExportSegy, "SEG-Y..."},
                                         {kSliceExport, "&Slices..."},
                                         {},
                                         {kAtaReportCsv, "Average &Trace Amplitude (ATA)..."},
                                         {kAfsReportCsv, "Average &Frequency Spectrum (AFS)..."}});
    // Kept in a member because the report button on the standard toolbar opens this same menu.
    reportMenu_ = tools->addMenu(tr("&Report"));
    fill(reportMenu_, {{kGprSummaryReport, "&GPR Summary Report (PDF)..."},
                       {kBridgeDeckReport, "&Bridge Deck Condition Report (PDF)..."},
                       {kPavementReport, "Pa&vement Structure Report (PDF)..."},
                       {},
                       {kProjectReportCsv, "&Project Report (CSV)..."},
                       {},
                       {kKmzExport, "Google &Earth (KMZ)..."},
                       {kDxfExport, "&CAD (DXF)..."}});
    fill(tools->addMenu(tr("P&osition Relationship")), {{kProjectRelationshipWizard, "&Wizard..."},
                                                        {kProjectRelationshipAuto, "&Auto (GPS Based)"},
                                                        {kProjectRelationshipUndefine, "&Undefine"},
                                                        {kResetToNorth, "Reset to North"},
                                                        {},
                                                        {kApplyChangeTooltip,
                                                         "Show Apply Change Tooltip when Coordinate "
                                                         "Relationship changed",
                                                         {},
                                                         true}});
    fill(tools->addMenu(tr("&GPS Corrections")), {{kGpsLatency, "&Latency..."}, {kGpsOffset, "&Offset..."}});

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    fill(window, {{kTileHorizontally, "Tile Horizontally"}, {kTileVertically, "Tile Vertically"}});

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    fill(help->addMenu(tr("&User's Guides")), {{kUserGuide, "&VADRO_Project..."},
                                               {kTrevanGuide, "&Trevan and Interpretation Modules..."},
                                               {kProcessingGuide, "&Processing Module..."}});
    fill(help, {{kContactUs, "&Contact us..."}, {}, {kAppAbout, "&About VADRO_Project..."}});

    // The project explorer's context menu and the toolbars' own commands: their actions exist with their
    // texts so that every menu that shows them reads the same.
    for (const SItem& item :
         std::initializer_list<SItem>{{kOpenTrevan, "Tre&van...          [Enter]"},
                                      {kTreeCut, "Cu&t"},
                                      {kTreeCopy, "&Copy"},
                                      {kTreeDelete, "&Delete"},
                                      {kItemRelationshipWizard, "&Wizard..."},
                                      {kItemRelationshipAuto, "&Auto (GPS Based)"},
                                      {kGridRelationshipWizard, "Grid Relationship &Wizard..."},
                                      {kGridRelationshipAuto, "Grid Relationship &Auto (GPS Based)"},
                                      {kExportLine, "&Export Line..."},
                                      {kProcessTree, "P&rocess..."},
                                      {kUndoProcessTree, "&Undo Process"},
                                      {kAtaPlotTree, "Average Trace &Amplitude (ATA) Plot..."},
                                      {kAfsPlotTree, "Average Frequency &Spectrum (AFS) Plot.."},
                                      {kTracePlotTree, "&Trace Plot..."},
                                      {kSwapXYLines, "Swap X/Y Lines"},
                                      {kEditDrillSize, "Edit Size..."},
                                      {kDrillLocator, "Drill Locator", {}, true},
                                      {kExportView, "Export the active View to an image file\nExport View"},
                                      {kCopyView, "Copy active View to Clipboard\nCopy View"},
                                      {kSaveView, "Saves current window view to Project file\nSave View"},
                                      {kToolbarText, "&Toolbar Text", {}, true},
                                      {kReportButton, "Report"}})
        action(item);

    // The View menu's bars and panes are filled once they exist (CreateToolBars, CreatePanes).
    bars->setObjectName(QStringLiteral("toolbarsMenu"));
}

// Gives the commands their images and short texts, then places them on the two bars. Needs
// CreateMenus to have run, since the actions are looked up by id and the report button takes its
// menu from there.
void CMainFrame::CreateToolBars() {
    auto& router = app_.Commands();
    QStyle* style = QApplication::style();
    // The desktop theme's image where the command has a standard one (Ui::kProjectManagerIcons); the
    // suite's drawn picture (apps/viewer_common/paint/toolbar_pictures/) otherwise.
    const auto icon = [&router](int id, const QIcon& image, const char* iconText = nullptr) {
        QAction* made = router.Action(id);
        Ui::SetToolbarImage(*made, id, Ui::kProjectManagerIcons, image);
        // The icon text is the short label under a button and leaves the menu text alone: Open
        // MapView in the menu reads Map on the bar.
        if (iconText) made->setIconText(QString::fromUtf8(iconText));
        return made;
    };
    icon(kFileNew, style->standardIcon(QStyle::SP_FileIcon), "New");
    icon(kFileOpen, style->standardIcon(QStyle::SP_DialogOpenButton), "Open");
    icon(kFileSave, style->standardIcon(QStyle::SP_DialogSaveButton), "Save");
    // Passes no picture of its own, leaving the image to the kProjectManagerIcons table.
    icon(kEditCut, QIcon(), "Cut");
    icon(kEditCopy, QIcon(), "Copy");
    icon(kEditPaste, QIcon(), "Paste");
    icon(kRefresh, style->standardIcon(QStyle::SP_BrowserReload), "Refresh");
    icon(kTrevan, Orlo::DrawnIcon("line-viewer"), "Trevan");
    icon(kKordel, Orlo::DrawnIcon("slice-viewer"), "Kordel");
    icon(kProcess, Orlo::DrawnIcon("process-lines"), "Process");
    icon(kAppAbout, style->standardIcon(QStyle::SP_MessageBoxInformation), "About");
    // The reports are not placed on a bar themselves. Their image and short text are needed
    // because SetReportButton copies them to the report button.
    icon(kGprSummaryReport, Orlo::DrawnIcon("report-summary"), "GPR Summary");
    icon(kBridgeDeckReport, Orlo::DrawnIcon("report-bridge-deck"), "Bridge Deck");
    icon(kPavementReport, Orlo::DrawnIcon("report-pavement"), "Pavement");
    icon(kProjectReportCsv, Orlo::DrawnIcon("report-csv"), "Project CSV");
    icon(kKmzExport, Orlo::DrawnIcon("export-kmz"), "KMZ");
    icon(kDxfExport, Orlo::DrawnIcon("export-dxf"), "DXF");

    icon(kOpenMapView, Orlo::DrawnIcon("map-view"), "Map");
    icon(kOpenLinePreview, Orlo::DrawnIcon("line-preview"), "Line");
    icon(kPreview3D, Orlo::DrawnIcon("preview-3d"), "3D");
    icon(kZoomFit, QIcon(), "Fit");
    icon(kZoomWindow, Orlo::DrawnIcon("zoom-area"), "Window");
    icon(kZoomIn, QIcon(), "In");
    icon(kZoomOut, QIcon(), "Out");
    icon(kShowCompass, Orlo::DrawnIcon("compass"), "Compass");
    icon(kShowLines, Orlo::DrawnIcon("survey-lines"), "Lines");
    icon(kShowFlags, Orlo::DrawnIcon("fiducials"), "Flags");
    icon(kShowInterpretations, Orlo::DrawnIcon("interpretations"), "Interp.");
    icon(kShowRawGps, Orlo::DrawnIcon("gps-fixes"), "Raw GPS");
    icon(kDrillLocator, Orlo::DrawnIcon("drill-locator"), "Drill");
    icon(kExportView, QIcon(), "Export");
    icon(kCopyView, QIcon(), "Copy");
    icon(kSaveView, QIcon(), "Save");

    // A toolbar's buttons in order; 0 is a separator.
    const auto place = [&router](QToolBar* bar, std::initializer_list<int> ids) {
        for (const int id : ids) {
            if (id == 0)
                bar->addSeparator();
            else
                bar->addAction(router.Find(id));
        }
    };
    standardToolBar_ = addToolBar(tr("Standard"));
    standardToolBar_->setObjectName(QStringLiteral("standardToolBar"));
    // The closing 0 puts a separator before the report button, which is added by hand below
    // because it carries a menu.
    place(standardToolBar_, {kFileNew, kFileOpen, kFileSave, 0, kEditCut, kEditCopy, kEditPaste, 0, kRefresh,
                             kTrevan, kKordel, kProcess, 0});
    // The report button runs the report last chosen from its menu.
    reportButton_ = new QToolButton(standardToolBar_);
    reportButton_->setObjectName(QStringLiteral("reportButton"));
    // The button shows this action's icon and text, so SetReportButton changes the action and the
    // button follows.
    reportButton_->setDefaultAction(router.Find(kReportButton));
    reportButton_->setMenu(reportMenu_);
    // Splits the button: its main part runs the default action and its arrow opens the menu.
    reportButton_->setPopupMode(QToolButton::MenuButtonPopup);
    standardToolBar_->addWidget(reportButton_);
    standardToolBar_->addSeparator();
    standardToolBar_->addAction(router.Find(kAppAbout));

    viewToolBar_ = addToolBar(tr("View Control"));
    viewToolBar_->setObjectName(QStringLiteral("viewToolBar"));
    place(viewToolBar_,
          {kOpenMapView, kOpenLinePreview, kPreview3D, 0, kZoomFit, kZoomWindow, kZoomIn, kZoomOut, 0,
           kShowCompass, kShowLines, kShowFlags, kShowInterpretations, kShowRawGps, 0});
    // The drill locator's button carries the drill size in its menu.
    auto* drill = new QToolButton(viewToolBar_);
    drill->setObjectName(QStringLiteral("drillButton"));
    drill->setDefaultAction(router.Find(kDrillLocator));
    auto* drillMenu = new QMenu(drill);
    drillMenu->addAction(router.Find(kEditDrillSize));
    drill->setMenu(drillMenu);
    drill->setPopupMode(QToolButton::MenuButtonPopup);
    viewToolBar_->addWidget(drill);
    // A tool button added as a widget does not follow the bar's style by itself, so the signal
    // passes on each change; otherwise ShowToolbarText would leave this button without its text.
    connect(viewToolBar_, &QToolBar::toolButtonStyleChanged, drill, &QToolButton::setToolButtonStyle);
    place(viewToolBar_, {0, kExportView, kCopyView, kSaveView});
    connect(standardToolBar_, &QToolBar::toolButtonStyleChanged, reportButton_,
            &QToolButton::setToolButtonStyle);

    // Found by name because CreateMenus keeps no pointer to it. CreatePanes adds the entries of
    // the panes after the last separator here.
    if (auto* bars = menuBar()->findChild<QMenu*>(QStringLiteral("toolbarsMenu"))) {
        bars->addAction(standardToolBar_->toggleViewAction());
        bars->addAction(viewToolBar_->toggleViewAction());
        bars->addSeparator();
        bars->addAction(router.Find(kToolbarText));
        bars->addSeparator();
    }
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    for (int pane = 1; pane <= 2; ++pane) {
        auto* label = new QLabel(bar);
        label->setObjectName(pane == 1 ? QStringLiteral("generalStatusPane")
                                       : QStringLiteral("gpsStatusPane"));
        // Stored before SetStatusPaneText is called, since that method skips a pane whose label is
        // null.
        statusPanes_[pane] = label;
        // Permanent widgets sit at the right end, where the temporary messages shown for pane 0 do
        // not cover them.
        bar->addPermanentWidget(label);
        // An empty text gives the label zero width and hides it until there is something to show.
        SetStatusPaneText(pane, {});
    }
}

// Makes each dock with its contents, enters it in panes_ and in the toolbars menu, then stacks
// each side's docks as tabs. The object names must stay unique and unchanged, since saved layouts
// refer to them.
void CMainFrame::CreatePanes() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    struct SPane {
        EPane pane;
        const char* title;
        const char* name;
        Qt::DockWidgetArea side;
        int width;
    };
    // The explorer and the layer view share the left side, the three item panes the right.
    const SPane panes[] = {
        {kProjectExplorer, "Project Explorer", "projectExplorer", Qt::LeftDockWidgetArea, kLeftPaneWidth},
        {kLayerView, "Layer View", "layerView", Qt::LeftDockWidgetArea, kLeftPaneWidth},
        {kAcquisition, "Acquisition", "acquisition", Qt::RightDockWidgetArea, kRightPaneWidth},
        {kProcessing, "Processing", "processing", Qt::RightDockWidgetArea, kRightPaneWidth},
        {kAttachments, "Attachments", "attachments", Qt::RightDockWidgetArea, kRightPaneWidth}};
    QMenu* bars = menuBar()->findChild<QMenu*>(QStringLiteral("toolbarsMenu"));
    for (const SPane& spec : panes) {
        auto* dock = new QDockWidget(tr(spec.title), this);
        dock->setObjectName(QString::fromLatin1(spec.name));
        QWidget* contents = nullptr;
        if (spec.pane == kProjectExplorer) {
            auto* explorer = new CProjectTreeView(app_, dock);
            // A label edit ends in the shown document's rename.
            explorer->SetRenameHandler([this](const std::string& name) {
                // Looks at the active document when the edit ends, not when the handler is set, so
                // it keeps working as documents change. Without a document it returns false.
                return activeProjectDoc_ != nullptr && activeProjectDoc_->RenameItem(name);
            });
            contents = explorer;
        } else if (spec.pane == kLayerView) {
            contents = new CLayerTreeView(app_, dock);
        } else if (spec.pane == kAcquisition) {
            auto* acquisition = new CAcquisitionPropertiesWnd(dock);
            acquisition->Create();
            contents = acquisition;
        } else if (spec.pane == kProcessing) {
            auto* processing = new CProcessPropertiesWnd(app_.Hub(), dock);
            processing->Create();
            contents = processing;
        } else {
            auto* attachments = new CAttachmentWnd(dock);
            attachments->Create();
            contents = attachments;
        }
        // The minimum is two thirds of the starting width, multiplied before dividing to keep
        // whole numbers: 260 gives 173 and 280 gives 186. The user can thus make a side narrower
        // than it starts.
        contents->setMinimumSize(spec.width * 2 / 3, 120);
        dock->setWidget(contents);
        // Lets eventFilter ask for confirmation before a pane closes.
        dock->installEventFilter(this);
        addDockWidget(spec.side, dock);
        panes_[spec.pane] = dock;
        if (bars) bars->addAction(dock->toggleViewAction());
    }
    // Both docks of each call must already be in the window, so the tabs are made only after the
    // loop.
    tabifyDockWidget(panes_[kProjectExplorer], panes_[kLayerView]);
    tabifyDockWidget(panes_[kAcquisition], panes_[kProcessing]);
    tabifyDockWidget(panes_[kProcessing], panes_[kAttachments]);
    // tabifyDockWidget leaves the dock added last in front, so the first pane of each side is
    // raised to be the one seen.
    panes_[kProjectExplorer]->raise();
    panes_[kAcquisition]->raise();
}

void CMainFrame::CreateCaptionBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("captionBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    auto* define = new QPushButton(tr("Define..."), bar);
    // The caption bar's button does nothing, as it always has.
    define->setToolTip(tr("Click here to define Global->Project Relationship"));
    auto* image = new QLabel(bar);
    image->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    image->setToolTip(
        QStringLiteral("%1\n%2").arg(QString::fromUtf8(AppString(234)), QString::fromUtf8(AppString(235))));
    layout->addWidget(define);
    layout->addWidget(image);
    layout->addWidget(new QLabel(QString::fromUtf8(AppString(233)), bar), 1);
    // Hidden explicitly, so showing the main window does not show the bar with it, and it takes no
    // room above the MDI area.
    bar->hide();
    captionBar_ = bar;
}

// Watches the MDI viewport for resizes and the docks for closes. When the resize arrives, the
// viewport already has its new size but the children still have their old geometry, so StillTiled
// can tell whether the user had moved any of them.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Tiled children follow the area as the window is laid out or resized (the first tiling happens
    // before the window has its size), until the user moves or resizes one of them.
    if (event->type() == QEvent::Resize && mdiArea_ && watched == mdiArea_->viewport() && StillTiled())
        TileChildren();
    if (event->type() == QEvent::Close && qobject_cast<QDockWidget*>(watched)) {
        const auto answer = Orlo::ShowMessageBox(
            this, QMessageBox::Question, QString::fromLatin1(CVADRO_ProjectApp::kAppName),
            QString::fromUtf8(AppString(116)), QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes, including dismissing the question, keeps the pane. Returning true
        // stops the event before the dock handles it; after Yes it goes on to the base class and
        // the pane closes as usual.
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace Orlo::ProjectManager
