// The line and slice viewers (the main window hidden while one runs) and the line preview.

#include <QMessageBox>
#include <QToolBar>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "platform/ui/wait_cursor.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kLineViewer = "VQ_Trevan";
constexpr const char* kSliceViewer = "VQ_Kordel";
constexpr int kGridNotPreparedText = 126;

/// Shows the main window again when it goes, whatever ended the wait.
class CHiddenWhileRunning {
public:
    // A null main window is accepted: hiding and showing are then both skipped.
    explicit CHiddenWhileRunning(CMainFrame* main) : main_(main) {
        if (main_) main_->hide();
    }
    ~CHiddenWhileRunning() {
        if (main_) main_->show();
    }
    // A copy would show the window when it went, while the viewer might still be running.
    CHiddenWhileRunning(const CHiddenWhileRunning&) = delete;
    CHiddenWhileRunning& operator=(const CHiddenWhileRunning&) = delete;

private:
    CMainFrame* main_;
};

}  // namespace

// Gives no arguments without a main window or a project explorer. The four flags reach Selection
// in this order, and as all are bool, a swapped pair would still compile.
std::vector<std::string> CViewerCommands::LineArguments(bool refusePartlyCheckedGrids,
                                                        bool skipCorruptedLines, bool fallBackOnSelection,
                                                        bool processedOnly) const {
    // The one place where a selection becomes text: the viewers take their lines on the command line.
    const CMainFrame* main = App().MainFrame();
    const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
    if (!explorer) return {};
    return explorer->ArgumentsOf(
        Selection({refusePartlyCheckedGrids, skipCorruptedLines, fallBackOnSelection, processedOnly}));
}

// The inner braces matter: at their end the main window is shown and the wait cursor goes, so the
// failure box comes up after both. The same happens when RunViewer throws, since the destructors
// run on the way to the catch in OnCommand.
bool CViewerCommands::LaunchViewer(const std::vector<std::string>& arguments, const std::string& program) {
    std::string failure;
    bool launched = false;
    {
        const Ui::CWaitCursor wait;
        const CHiddenWhileRunning hidden(App().MainFrame());
        launched = doc_.RunViewer(arguments, program, failure);
    }
    // Why the viewer did not start, in a box over the main window.
    if (!launched)
        AppMessageBox(App(), QString::fromStdString(failure), QMessageBox::Ok, QMessageBox::Warning);
    return launched;
}

// Differs from OnOpenTrevan only in the first argument, which is false here even when the document
// has a current line.
void CViewerCommands::OnTrevan() {
    LaunchViewer(doc_.TrevanArguments(false, LineArguments(false, false, true, false)), kLineViewer);
}

void CViewerCommands::OnOpenTrevan() {
    LaunchViewer(
        doc_.TrevanArguments(doc_.CurrentLine() != nullptr, LineArguments(false, false, true, false)),
        kLineViewer);
}

// Preparation fills the arguments; when it fails, no viewer starts and nothing is refreshed. After
// LaunchViewer the grid settings are reloaded before the views are updated. These steps also run
// when the launch returned false, but not when it threw.
void CViewerCommands::OnKordel() {
    std::vector<std::string> arguments;
    if (!doc_.PrepareSliceViewer(arguments)) {
        AppMessageBoxRes(App(), kGridNotPreparedText, QMessageBox::Ok);
        return;
    }
    LaunchViewer(arguments, kSliceViewer);
    doc_.ReloadGridSettings();
    if (CChildFrame* map = App().MainFrame() ? App().MainFrame()->MapFrame() : nullptr)
        map->SliceToolBar()->show();
    if (ISlicePreviewFrame* preview = SlicePreviewOf(App().previewFrame3D)) preview->ShowSlider();
    doc_.UpdateAllViews(kHintSlices);
}

// True means that the id belongs here, even when Open() is false and nothing was run.
bool CViewerCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    try {
        switch (id) {
            case kTrevan:
                OnTrevan();
                break;
            case kOpenTrevan:
                OnOpenTrevan();
                break;
            case kKordel:
                OnKordel();
                break;
            // Runs lets four ids through and three are handled above, so this is kOpenLinePreview.
            // An id added to Runs alone would end up here too.
            default:
                doc_.OnOpenLinePreview();
                break;
        }
    } catch (const CError& e) {
        // A viewer refused before it started (a path leaving the work folder, say).
        AppMessageBox(App(), QString::fromStdString(e.what()), QMessageBox::Ok, QMessageBox::Warning);
    }
    return true;
}

bool CViewerCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const bool open = Open();
    switch (id) {
        case kTrevan:
            // A current line is enough by itself; the selection is worked out only without one.
            state.enabled =
                open && (doc_.CurrentLine() || !Selection({.refusePartlyCheckedGrids = true}).Empty());
            return true;
        case kOpenTrevan:
            state.enabled = open && doc_.CurrentLine() != nullptr;
            return true;
        case kKordel:
            state.enabled = open && doc_.CurrentCollection() && !doc_.CurrentLine() && doc_.CurrentIsGrid();
            return true;
        case kOpenLinePreview:
            // Nothing to open while the program has no line preview window.
            state.enabled = open && doc_.App().HasLinePreviewFactory();
            return true;
        default:
            return false;
    }
}

// OnCommand turns away an id missing here, although OnUpdateCommand has its own list and could
// still enable it.
bool CViewerCommands::Runs(int id) {
    return id == kTrevan || id == kOpenTrevan || id == kKordel || id == kOpenLinePreview;
}

}  // namespace Orlo::ProjectManager
