/*
 * Carries out the commands that concern the whole program and answers whether each is enabled.
 * OnCommand passes an id to its handler, and OnUpdateCommand sets the state; both return false for
 * an id they do not handle. The handlers keep no state of their own: they work on the
 * application's project, documents and database and on the frame's windows. Applying changes
 * writes first and clears the changed marks only after the write succeeded. The two functions at
 * the end need no window and copy one line's view settings to its neighbours.
 */
#include "apps/line_viewer/app/app_commands.h"

#include <QMdiArea>
#include <system_error>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/dialogs/browse_for_folder.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/core/interp_database.h"
#include "dialogs/dialogs/contact_dlg.h"
#include "dialogs/dialogs/help_err_dlg.h"
#include "dialogs/modal_run.h"
#include "utils/core/orlo_error.h"
#include "utils/files/i_launch_manager.h"

namespace Trevan {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManual = "Trevan Manual.pdf";

/// The line views of the open documents, in the order the documents opened.
std::vector<CGprTrevan*> LineViews(const CVadro_ViewApp& app, const CMainFrame& frame) {
    // A document without a child window, or whose view is of another type, is left out, so the
    // result can be shorter than the document list.
    std::vector<CGprTrevan*> views;
    for (CVadro_ViewDoc* document : app.GetAllDocuments())
        if (CChildFrame* child = frame.ChildFrameOf(document))
            if (auto* view = qobject_cast<CGprTrevan*>(child->View())) views.push_back(view);
    return views;
}

}  // namespace

bool CAppCommands::OnCommand(int id) {
    switch (id) {
        case kIdApplyProjectChanges:
            OnApplyProjectChanges();
            return true;
        case kIdOpenAllLines:
            OnOpenAllLines();
            return true;
        case kIdCloseAllLines:
            OnCloseAllLines();
            return true;
        case kIdExportAllLines:
            OnExportAllLines();
            return true;
        case kIdHelpTopics:
            OnHelpHelptopics();
            return true;
        case kIdContactInformation:
            Orlo::ShowContactDlg(1);
            return true;
        default:
            return false;
    }
}

// True says only that the id is handled here, not that the command is enabled. Closing, help and
// contact leave `state` as the caller passed it.
bool CAppCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdApplyProjectChanges:
            state.enabled = ProjectChangesPending();
            return true;
        case kIdOpenAllLines:
        case kIdExportAllLines: {
            const std::shared_ptr<CPrj> project = app_.GetProject();
            state.enabled = project && !project->lines.empty();
            return true;
        }
        case kIdCloseAllLines:
        case kIdHelpTopics:
        case kIdContactInformation:
            return true;
        default:
            return false;
    }
}

bool CAppCommands::OnApplyProjectChanges() {
    try {
        app_.WriteInterpDatabase();
    } catch (const Orlo::CError& e) {
        // Nothing was saved: the marks stay, so the command stays on and a later try writes it all.
        app_.ShowBox({e.what(), "Error", EBoxIcon::kWarning});
        return false;
    }
    MarkProjectSaved();
    app_.UpdateMainWindowTitle();
    // The write leaves nothing on the screen to show it happened: the status bar says so.
    frame_.SetStatusPaneText(0, "Project changes saved");
    return true;
}

// The list and database marks are cleared even when no line view is active; only the views are
// skipped then.
void CAppCommands::MarkProjectSaved() {
    app_.ProjectList().modified = false;
    if (Orlo::DB::CInterpDatabase* db = app_.GetInterpDatabase()) db->CleanAll();
    if (!frame_.ActiveLineView()) return;
    const std::vector<CGprTrevan*> views = LineViews(app_, frame_);
    // Two full passes, each from the last opened view to the first: with views A and B the calls
    // are B, A with HINT_INVALIDATE, then B, A with HINT_MARK_SAVED. No view gets the second hint
    // before all have had the first.
    for (const int hint : {HINT_INVALIDATE, HINT_MARK_SAVED})
        for (auto view = views.rbegin(); view != views.rend(); ++view)
            (*view)->OnUpdate(nullptr, hint, nullptr);
}

// More than a query: one view with unsaved changes sets the list's `modified` flag, which stays
// set until MarkProjectSaved clears it. OnUpdateCommand calls this, so refreshing the command's
// state can set the flag too.
bool CAppCommands::ProjectChangesPending() {
    if (!app_.GetProject()) return false;
    CPrjList& list = app_.ProjectList();
    const std::vector<CGprTrevan*> views = LineViews(app_, frame_);
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        if ((*view)->HasUnsavedChanges()) {
            list.modified = true;
            break;
        }
    return list.modified;
}

void CAppCommands::OnOpenAllLines() {
    const std::shared_ptr<CPrj> project = app_.GetProject();
    if (!project) return;
    QMdiArea* area = frame_.MdiArea();
    if (!project->lines.empty()) {
        for (std::size_t i = 0; i < project->lines.size(); ++i) {
            // Null means either already open or failed to open; both are passed over, and the loop
            // goes on with the next line.
            if (CVadro_ViewDoc* document = app_.OpenLineIfClosed(app_.LinePath(i)))
                if (CChildFrame* child = frame_.ChildFrameOf(document); child && child->View())
                    child->View()->viewport()->update();
            area->cascadeSubWindows();
        }
        // Selected after the loop, because a line that fails to open refills the list and can move
        // the selection. OnLineSelChange reads this selection and opens the line if it has no
        // document, so a first line that failed above is tried once more.
        app_.LineModel().Select(0);
        app_.OnLineSelChange();
        if (CChildFrame* first = frame_.ChildFrameOf(app_.FindDocument(app_.LinePath(0))))
            area->setActiveSubWindow(first);
    }
    area->cascadeSubWindows();
}

void CAppCommands::OnCloseAllLines() {
    // A copy of the document pointers, so the application's own list may shrink during the loop
    // without upsetting the iteration.
    const std::vector<CVadro_ViewDoc*> documents = app_.GetAllDocuments();
    for (auto document = documents.rbegin(); document != documents.rend(); ++document)
        frame_.CloseLine(*document);
}

void CAppCommands::OnExportAllLines() {
    const std::shared_ptr<CPrj> project = app_.GetProject();
    if (!project || project->lines.empty()) return;
    std::string folder;
    if (!BrowseForFolder(&frame_, folder)) return;
    const int count = static_cast<int>(project->lines.size());
    for (int i = 0; i < count; ++i) {
        // The first line found in the folder is enough to ask: the loop ends after one question,
        // and any answer but Yes leaves before a file is copied.
        if (!PrjLineFilesExist(i, false, folder, *project)) continue;
        const SBox overwrite{"GPR lines with the same name already exist in the folder:\n" + folder +
                                 ".\n\nOverwrite existing lines?",
                             "", EBoxIcon::kWarning, kBoxYes | kBoxNo, kBoxNo};
        if (app_.ShowBox(overwrite) != kBoxYes) return;
        break;
    }
    // Asked once above: the copies replace what is there without asking again.
    int prompt = 0;
    const BoxShower boxes = [this](const SBox& box) { return app_.ShowBox(box); };
    for (int i = 0; i < count; ++i)
        // The user chose to stop after a copy failed: the lines after it are not copied either.
        if (!PrjExportLineFiles(prompt, false, i, folder, *project, boxes)) return;
    // One further call after all the lines, with the flag true, for what belongs to the project
    // and not to a single line. It is reached only if no copy above returned false.
    PrjExportLineFiles(prompt, true, 0, folder, *project, boxes);
}

void CAppCommands::OnHelpHelptopics() {
    const fs::path manual =
        app_.Services().manual.empty() ? app_.GetDataFolder() / "MANUAL" / kManual : app_.Services().manual;
    std::string reason;
    const char* explanation = nullptr;
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as a missing
    // manual.
    if (!fs::is_regular_file(manual, ec)) {
        reason = std::make_error_code(std::errc::no_such_file_or_directory).message();
        explanation = "The user's guide was not installed with the program.";
    } else {
        const std::shared_ptr<Orlo::ILaunchManager> launcher =
            app_.Services().launcher ? app_.Services().launcher
                                     : std::make_shared<Orlo::CAssociationLauncher>();
        try {
            // Success is the only way out without the error box. A false result and an exception
            // each supply their own reason, and `explanation` stays null for both.
            if (launcher->LaunchAssociatedApp(manual.string())) return;
            reason = "No program is associated with PDF files.";
        } catch (const Orlo::CError& e) {
            reason = e.what();
        }
    }
    const std::string text = reason + "\nHelp File is " + manual.string();
    Orlo::CHelpErrDlg box(&frame_, nullptr, text.c_str(), explanation, nullptr);
    Orlo::RunModal(box);
}

// For /prj/North/L1/L1.ini, `a` is "North" and `b` is "L1". The label "North\L2" then gives
// /prj/North/L2/L2.ini, while "North\L1" (the line itself) and "South\L2" (another collection) are
// passed over. Names are compared with case.
std::vector<fs::path> LinesetSettingsFiles(const fs::path& viewFile, const std::vector<std::string>& labels) {
    const fs::path lineFolder = viewFile.parent_path();
    const fs::path collection = lineFolder.parent_path();
    const std::string a = collection.filename().string();
    const std::string b = lineFolder.filename().string();
    std::vector<fs::path> files;
    // Happens when the path has too few folders: "L1/L1.ini" has no collection above L1.
    if (a.empty()) return files;
    for (const std::string& label : labels) {
        // Cut at the last separator, so "A\B\L2" has the folder "A\B", which does not match a
        // collection named "B".
        const std::size_t cut = label.find_last_of("\\/");
        if (cut == std::string::npos) continue;
        const std::string folder = label.substr(0, cut);
        const std::string last = label.substr(cut + 1);
        if (folder != a || last == b || last.empty()) continue;
        files.push_back(collection / last / (last + ".ini"));
    }
    return files;
}

void SaveViewSettingsForLines(const fs::path& viewFile, const CViewParam& params,
                              const std::vector<std::string>& labels, const SViewFileContext& context) {
    for (const fs::path& target : LinesetSettingsFiles(viewFile, labels)) {
        // A new copy for each target, so that one line's processing settings are not carried into
        // the next. The order matters: Assign brings the shared settings, LoadProcessing then puts
        // back the target's own processing section, and Save writes the two together.
        CViewParam copy;
        CViewParam::Assign(copy, params, true);
        copy.LoadProcessing(context, target.string(), nullptr);
        copy.Save(context, target.string());
    }
}

}  // namespace Trevan
