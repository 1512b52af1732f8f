// Starting the line and slice viewers, and the line preview of the current line.
//
// A viewer is a program of its own, started with one argument per option (never one command line to
// split), and the project manager waits for its end with its window hidden: the viewer works on the same
// work folder and database.

#include <QMessageBox>
#include <QToolBar>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "apps/project_manager/views/map_frame.h"
#include "apps/project_manager/views/preview_frames.h"
#include "database/core/record.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/run/win_launch_manager.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kLineViewer = "VQ_Trevan";
constexpr const char* kSliceViewer = "VQ_Kordel";
constexpr const char* kSource = "doc_viewers";
constexpr int kGridNotPreparedText = 126;
/// The status bits of a line the line preview cannot show.
constexpr int32_t kUnshownStatus = 0xF;

/// Shows the main window again when it goes, whatever ended the wait.
class CHiddenWhileRunning {
public:
    explicit CHiddenWhileRunning(CMainFrame* main) : main_(main) {
        if (main_) main_->hide();
    }
    ~CHiddenWhileRunning() {
        if (main_) main_->show();
    }
    CHiddenWhileRunning(const CHiddenWhileRunning&) = delete;
    CHiddenWhileRunning& operator=(const CHiddenWhileRunning&) = delete;

private:
    CMainFrame* main_;
};

/// Why a viewer did not start or the preview did not open, in a box over the main window.
void ShowFailure(CVADRO_ProjectApp& app, const std::string& text) {
    app.AppMessageBox(QString::fromStdString(text), QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace

std::vector<std::string> CVADRO_ProjectDoc::ViewerCommonArguments() const {
    Project& project = ProjectPtr();
    const bool metres = project.DisplayUnits().Value() == UNIT_TYPE::METER;
    return {std::string("-units=") + (metres ? "m" : "ft"), "-project=" + project.ProjectPath().string(),
            "-workdir=" + project.WorkDir().string()};
}

std::vector<std::string> CVADRO_ProjectDoc::TrevanArguments(bool currentLine) const {
    std::vector<std::string> arguments = ViewerCommonArguments();
    if (currentLine && currentLine_ && currentCollection_) {
        // The line's header as the database names it, below the work folder.
        const std::string stored =
            currentCollection_->Folder().string() + "/" + currentLine_->FileName().string();
        if (!CheckedJoin(ProjectPtr().WorkDir(), stored))
            throw CError(-1600, "The line " + stored + " does not lie in the project's work folder.", 5,
                         kSource);
        arguments.push_back(StoredToNative(stored).string());
        return arguments;
    }
    const std::vector<std::string> lines = LineArguments(false, false, true, false);
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    return arguments;
}

std::vector<std::string> CVADRO_ProjectDoc::KordelArguments() const {
    if (!currentCollection_) throw CError(-1600, "No grid is selected.", 5, kSource);
    std::vector<std::string> arguments = ViewerCommonArguments();
    const std::string stored = currentCollection_->Filename().string();
    const std::optional<fs::path> grid = CheckedJoin(ProjectPtr().WorkDir(), stored);
    if (!grid)
        throw CError(-1600, "The grid file " + stored + " does not lie in the project's work folder.", 5,
                     kSource);
    arguments.push_back(grid->string());
    return arguments;
}

std::vector<std::string> CVADRO_ProjectDoc::LineArguments(bool refusePartlyCheckedGrids,
                                                          bool skipCorruptedLines, bool fallBackOnSelection,
                                                          bool processedOnly) const {
    // The one place where a selection becomes text: the viewers take their lines on the command line.
    const CProjectTreeView* explorer = ProjectExplorer();
    if (!explorer) return {};
    return explorer->ArgumentsOf(
        Selection({refusePartlyCheckedGrids, skipCorruptedLines, fallBackOnSelection, processedOnly}));
}

bool CVADRO_ProjectDoc::LaunchViewer(const std::vector<std::string>& arguments, const std::string& program) {
    const Ui::CWaitCursor wait;
    bool launched = false;
    std::string failure;
    try {
        // The viewer reads the project's database from disk.
        RefreshCaches();
        const std::string folder = app_.AppDir();
        const std::string path = folder.empty() ? program : (fs::path(folder) / program).string();
        const CHiddenWhileRunning hidden(app_.MainFrame());
        launched = launchManager_->SwitchToApp(path, ILaunchManager::JoinArguments(arguments), true);
        if (!launched) failure = "Could not start " + path + ".";
    } catch (const CError& e) {
        failure = e.what();
    }
    if (launched) {
        // The viewer may have changed the project's files and database.
        SetModifiedFlag(true);
        NotifyAppLaunched();
    } else {
        ShowFailure(app_, failure);
    }
    RefreshAllCollections();
    return launched;
}

void CVADRO_ProjectDoc::OnTrevan() {
    LaunchViewer(TrevanArguments(false), kLineViewer);
}

void CVADRO_ProjectDoc::OnOpenTrevan() {
    LaunchViewer(TrevanArguments(currentLine_ != nullptr), kLineViewer);
}

void CVADRO_ProjectDoc::OnKordel() {
    Project& project = ProjectPtr();
    const std::shared_ptr<DB::CDBCollection> grid = currentCollection_;
    // The viewer reads the grid's lines and their settings from the grid file.
    if (!grid || !grid->IsGrid() || !project.UpdateCollectionJQL(grid)) {
        app_.AppMessageBoxRes(kGridNotPreparedText, QMessageBox::Ok);
        return;
    }
    const std::vector<std::string> arguments = KordelArguments();
    project.ClearSliceInfo(grid->Id());
    LaunchViewer(arguments, kSliceViewer);
    // The slices and settings the viewer wrote beside the grid file, even when it did not start.
    project.LoadGridSettings(grid);
    if (CChildFrame* map = CChildFrame::Current()) map->SliceToolBar()->show();
    if (ISlicePreviewFrame* preview = SlicePreviewOf(app_.previewFrame3D)) preview->ShowSlider();
    UpdateAllViews(kHintSlices);
}

void CVADRO_ProjectDoc::OpenLinePreview() {
    try {
        Project& project = ProjectPtr();
        if (project.LineCount() == 0) {
            app_.CloseLinePreview();
            return;
        }
        // Without a line preview window in the program there is nothing to show, and the selection the
        // user sees stays as it is.
        if (!app_.HasLinePreviewFactory()) return;
        if (!currentLine_) {
            project.FillCollectionCache();
            for (auto it = project.collection_begin(); it != project.collection_end(); ++it) {
                const std::shared_ptr<DB::CDBCollection>& collection = it->second;
                if (!collection || collection->LineCount() <= 0 || !project.DB()) continue;
                // The first line in the collection's own order (its header paths' natural order).
                DB::record_iter<const DB::CDBGprLine> first(*project.DB(), collection->Id()),
                    end(*project.DB(), 0);
                if (first == end) continue;
                const std::shared_ptr<DB::CDBGprLine> line = collection->Line(first->Id());
                if (!line) continue;
                currentLine_ = line;
                currentCollection_ = collection;
                currentIsGrid_ = collection->IsGrid();
                if (CProjectTreeView* explorer = ProjectExplorer()) explorer->SelectItemByData(line->Id());
                RefreshPanes(false);
                break;
            }
        }
        if (!currentLine_ || (currentLine_->Status() & kUnshownStatus) != 0) return;
        app_.ShowLinePreview(this, currentLine_);
    } catch (const CError& e) {
        ShowFailure(app_, e.what());
    }
}

}  // namespace Orlo::ProjectManager
