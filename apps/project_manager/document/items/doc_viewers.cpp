// Starting the line and slice viewers, and the line preview of the current line.
//
// A viewer is a program of its own, started with one argument per option (never one command line to
// split), and the project manager waits for its end with its window hidden: the viewer works on the same
// work folder and database.

#include <filesystem>
#include <optional>
#include <string>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/run/win_launch_manager.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kSource = "doc_viewers";
/// The status bits of a line the line preview cannot show.
constexpr int32_t kUnshownStatus = 0xF;

}  // namespace

std::vector<std::string> CDocViewers::ViewerCommonArguments() const {
    Project& project = doc_.ProjectPtr();
    const bool metres = project.DisplayUnits().Value() == UNIT_TYPE::METER;
    return {std::string("-units=") + (metres ? "m" : "ft"), "-project=" + project.ProjectPath().string(),
            "-workdir=" + project.WorkDir().string()};
}

std::vector<std::string> CDocViewers::TrevanArguments(bool currentLine,
                                                      const std::vector<std::string>& lines) const {
    std::vector<std::string> arguments = ViewerCommonArguments();
    if (currentLine && doc_.CurrentLine() && doc_.CurrentCollection()) {
        // The line's header as the database names it, below the work folder.
        const std::string stored =
            doc_.CurrentCollection()->Folder().string() + "/" + doc_.CurrentLine()->FileName().string();
        if (!CheckedJoin(doc_.ProjectPtr().WorkDir(), stored))
            throw CError(-1600, "The line " + stored + " does not lie in the project's work folder.", 5,
                         kSource);
        arguments.push_back(StoredToNative(stored).string());
        return arguments;
    }
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    return arguments;
}

std::vector<std::string> CDocViewers::KordelArguments() const {
    if (!doc_.CurrentCollection()) throw CError(-1600, "No grid is selected.", 5, kSource);
    std::vector<std::string> arguments = ViewerCommonArguments();
    const std::string stored = doc_.CurrentCollection()->Filename().string();
    const std::optional<fs::path> grid = CheckedJoin(doc_.ProjectPtr().WorkDir(), stored);
    if (!grid)
        throw CError(-1600, "The grid file " + stored + " does not lie in the project's work folder.", 5,
                     kSource);
    arguments.push_back(grid->string());
    return arguments;
}

bool CDocViewers::RunViewer(const std::vector<std::string>& arguments, const std::string& program,
                            std::string& failure) {
    bool launched = false;
    try {
        // The viewer reads the project's database from disk.
        doc_.RefreshCaches();
        const std::string folder = doc_.Host().ProgramFolder();
        const std::string path = folder.empty() ? program : (fs::path(folder) / program).string();
        launched = doc_.launchManager_->SwitchToApp(path, ILaunchManager::JoinArguments(arguments), true);
        if (!launched) failure = "Could not start " + path + ".";
    } catch (const CError& e) {
        failure = e.what();
    }
    if (launched) {
        // The viewer may have changed the project's files and database.
        doc_.SetModifiedFlag(true);
        doc_.NotifyAppLaunched();
        // It wrote the database on a connection of its own: what this program keeps of it (the
        // interpretations with their observations) is read again before anything draws or saves, or a
        // save would write the interpretations as they were over what the viewer added.
        try {
            doc_.RefreshCaches();
        } catch (const CError& e) {
            doc_.host_.ShowMessage(e.what(), Ui::EBoxIcon::kWarning);
        }
    }
    // The lines' marks in the tree, and the views (the line preview draws the line's interpretations),
    // from the database as the viewer left it.
    doc_.RefreshAllCollections();
    if (launched) doc_.UpdateAllViews(kHintRedraw);
    return launched;
}

bool CDocViewers::PrepareSliceViewer(std::vector<std::string>& arguments, std::string& why) {
    Project& project = doc_.ProjectPtr();
    const std::shared_ptr<DB::CDBCollection> grid = doc_.CurrentCollection();
    // The viewer reads the grid's lines and their settings from the grid file.
    if (!project.UpdateCollectionJQL(grid && grid->IsGrid() ? grid : nullptr, &why)) return false;
    arguments = KordelArguments();
    project.ClearSliceInfo(grid->Id());
    return true;
}

void CDocViewers::ReloadGridSettings() {
    // The slices and settings the viewer wrote beside the grid file, even when it did not start.
    if (doc_.CurrentCollection()) doc_.ProjectPtr().LoadGridSettings(doc_.CurrentCollection());
}

void CVADRO_ProjectDoc::OpenLinePreview() {
    try {
        Project& project = ProjectPtr();
        if (project.LineCount() == 0) {
            host_.CloseLinePreview();
            return;
        }
        // Without a line preview window in the program there is nothing to show, and the selection the
        // user sees stays as it is.
        if (!host_.CanShowLinePreview()) return;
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
                host_.SelectExplorerItem(line->Id());
                RefreshPanes(false);
                break;
            }
        }
        if (!currentLine_ || (currentLine_->Status() & kUnshownStatus) != 0) return;
        host_.ShowLinePreview(*this, currentLine_);
    } catch (const CError& e) {
        // Why the preview did not open.
        host_.ShowMessage(e.what(), Ui::EBoxIcon::kWarning);
    }
}

}  // namespace Orlo::ProjectManager
