/*
 * Carries one project through its life as the document behind the program's views: making or
 * opening it, saving it, closing it and answering commands on it. Creating and opening both
 * release the old project, note the current folder, get a project from the app's buffer and then
 * make its work folder current. Saving runs from DoFileSave or DoSaveAs through DoSave and
 * OnSaveDocument to SaveProjectAs. Closing takes down the windows first, then the folder guard,
 * then the project. OnCommand carries out commands and OnUpdateCommand sets their enabled and
 * checked state; both pass ids outside their own cases to further handlers.
 */
#include "apps/project_manager/vadro_project_doc.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <algorithm>
#include <system_error>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/dialog_folders.h"
#include "apps/project_manager/doc_progress_p.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/message_hub.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/views/map_frame.h"
#include "apps/project_manager/views/map_view.h"
#include "apps/project_manager/views/mouse_event_notifier.h"
#include "apps/project_manager/views/project_view.h"
#include "database/core/interp_database.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "database/records/layer.h"
#include "dialogs/modal_run.h"
#include "dialogs/run/win_launch_manager.h"
#include "dialogs/save_file_dialog.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

/// The global defaults new and opened projects take their templates from.
constexpr const char* kGlobalDefaults = "project_defaults_v3.sqlite";
// Shown by OnSaveDocument for a failed save whatever the cause; a CError that reached it has
// already been shown in its own words by then.
constexpr const char* kNotSaved =
    "The project was not saved.\nThe operation was cancelled by the user or an attachment is currently open.";
constexpr const char* kProjectFilter = "Project files (*.qrb)";

/// A file the user may write in place: a regular file with its owner's write bit (root ignores the
/// access check, so the bit is read too) in a folder that lets its entries be replaced.
bool IsWritableFile(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::path file = path.toStdString();
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file counts as one. A missing file ends in
    // false here, which sends DoFileSave to Save As.
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    // Both tests are needed. Mode 0444 is refused here even for root, whom access() would let
    // through; mode 0644 on another user's file passes here and is refused by access() for an
    // ordinary user.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
    return ::access(file.c_str(), W_OK) == 0;
}

/// Whether `path` lies inside `folder` (both resolved as far as they exist).
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, as with a file about to be
    // saved for the first time.
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    // An empty folder has no components, so the comparison below would find it at the start of any
    // path and answer true.
    if (ec || f.empty()) return false;
    // Compares whole path components, not characters: with the folder /tmp/work, /tmp/work/a.qrb
    // uses up all the folder's parts and is inside, while /tmp/workshop/a.qrb differs at the
    // second name and is not.
    const auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end();
}

}  // namespace

// The document keeps a reference to the app, which must therefore outlive it. The launch manager
// and the three notifiers are made here because their accessors dereference them unchecked; the
// project stays null until OnNewDocument or OnOpenDocument sets it.
CVADRO_ProjectDoc::CVADRO_ProjectDoc(CVADRO_ProjectApp& app)
    : app_(app),
      launchManager_(std::make_unique<CWinLaunchManager>()),
      defaultFolder_(cfile::document_save_dir()),
      lastImportFolder_(cfile::document_save_dir()),
      mouseDown_(std::make_unique<CMouseEventNotifier>("Orlo::CMouseEventNotifier::UWM_MOUSE_LBUTTONDOWN")),
      mouseUp_(std::make_unique<CMouseEventNotifier>("Orlo::CMouseEventNotifier::UWM_MOUSE_LBUTTONUP")),
      mouseMove_(std::make_unique<CMouseEventNotifier>("Orlo::CMouseEventNotifier::UWM__MOUSE_MOVE")) {}

// The windows go first because they work on this document and its project. The main frame is told
// last, so that it does not keep a pointer to a destroyed document.
CVADRO_ProjectDoc::~CVADRO_ProjectDoc() {
    CloseMapView();
    app_.ClosePreviewsOf(*this);
    // Viewers are asked to quit first; the current folder goes back before the project (and with its
    // last owner the work folder) goes.
    launchManager_.reset();
    workFolderGuard_.reset();
    if (app_.MainFrame() && app_.MainFrame()->ActiveProjectDoc() == this)
        app_.MainFrame()->SetActiveProjectDoc(nullptr);
}

// ------------------------------------------------------------------------------------------ life cycle

bool CVADRO_ProjectDoc::OnNewDocument() {
    // Makes the project, enters its work folder and only then announces the document and shows the
    // map. A failure at either of the first two steps ends in the same branch, which closes the
    // main window.
    CProgress progress(app_.Messenger(), "Creating new document.");
    DeleteContents();
    SetPathName({});
    SetModifiedFlag(false);
    // Lets go of the previous project's guard before the current folder is read; otherwise the new
    // guard would note the old work folder as the place to return to.
    workFolderGuard_.reset();
    std::shared_ptr<change_directory> guard = HoldCurrentFolder();
    bool made = CreateNewProject();
    if (made) {
        try {
            EnterWorkFolder();
            // Moved into the member only once the work folder is current. If EnterWorkFolder
            // throws, the guard is still in the local variable and the failure branch below
            // releases it.
            workFolderGuard_ = std::move(guard);
        } catch (const CError& e) {
            // Relative names of the project would resolve elsewhere: no project without its work folder.
            if (auto messenger = app_.Messenger())
                messenger->ErrorMessage(std::string(e.what()) + ", press Ok to exit");
            DeleteContents();
            made = false;
        }
    }
    if (!made) {
        guard.reset();
        // The progress display is ended before the message box waits for the user.
        progress.Stop();
        app_.AppMessageBoxRes(113, QMessageBox::Ok, QMessageBox::Critical);
        app_.CloseMainWindow();
        return false;
    }
    progress.SetLine(2, "Cleaning up...");
    if (app_.MainFrame()) app_.MainFrame()->SetActiveProjectDoc(this);
    ShowMapView();
    return true;
}

// Takes a name from DetermineFilename and has the buffer create a project under it. A CError is
// shown and turned into false, with any half-set state released, so OnNewDocument has just one
// result to test.
bool CVADRO_ProjectDoc::CreateNewProject() {
    try {
        ProjectBuffer& buffer = app_.Buffer();
        const fs::path name = Project::DetermineFilename("", buffer);
        project_ = buffer.CreateProject(app_, name.string(), app_.Messenger(),
                                        CVADRO_ProjectApp::kProgramVersion, false, kGlobalDefaults, nullptr);
        SetPathName(QString::fromStdString(name.string()));
        project_->Name(name.string());
        // The project has a path from the start, but the user did not choose it. With the flag
        // false, the first DoFileSave asks for a file instead of writing to that path.
        savedToFile_ = false;
        return true;
    } catch (const CError& e) {
        if (auto messenger = app_.Messenger())
            messenger->ErrorMessage(std::string(e.what()) + ", press Ok to exit");
        DeleteContents();
        return false;
    }
}

// The old project is released before the new one is tried, so a failed open leaves the document
// empty rather than back on the earlier project.
bool CVADRO_ProjectDoc::OnOpenDocument(const QString& path) {
    DeleteContents();
    try {
        OpenProject(path);
    } catch (const CError& e) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(e.what());
        return false;
    }
    // OpenProject shows a CError from the opening itself and does not pass it on, so the outcome
    // is read from project_ here.
    if (!project_) return false;
    SetModifiedFlag(false);
    if (app_.MainFrame()) app_.MainFrame()->SetActiveProjectDoc(this);
    ShowMapView();
    OpenLinePreview();
    return true;
}

// Gets the project from the buffer and completes the change of folder before it sets the path and
// the views. The caller must have released the previous project, as OnOpenDocument does.
bool CVADRO_ProjectDoc::OpenProject(const QString& path) {
    Ui::CWaitCursor wait;
    CProgress progress(app_.Messenger(), "Opening project");
    // The old guard gives the folder back first, so the new one returns to where the user was.
    workFolderGuard_.reset();
    std::shared_ptr<change_directory> guard = HoldCurrentFolder();
    try {
        // The buffer watches the project under this name and the save renames that watch, so it is
        // given absolute, as the container reports its own path.
        std::error_code ec;
        fs::path file = fs::absolute(fs::path(path.toStdString()), ec);
        if (ec) file = path.toStdString();
        auto project =
            app_.Buffer().OpenProject(app_, file.string(), app_.Messenger(),
                                      CVADRO_ProjectApp::kProgramVersion, false, kGlobalDefaults, nullptr);
        if (project) {
            try {
                // Set before EnterWorkFolder, which reaches the project through ProjectPtr and
                // would throw if the member were still null.
                project_ = std::move(project);
                EnterWorkFolder();
            } catch (...) {
                // A project whose work folder cannot be entered is given up at once. The exception
                // then goes on, and the handler below shows it if it is a CError.
                DeleteContents();
                throw;
            }
            // Until this line the guard is local, so a failure or a null project lets it go when
            // the method ends. From here it lasts as long as the project is open.
            workFolderGuard_ = std::move(guard);
            savedToFile_ = true;
            // The path kept is the absolute one given to the buffer, not the text passed in, so it
            // stays valid after the change to the work folder.
            SetPathName(QString::fromStdString(file.string()));
            RefreshAllCollections();
            UpdateAllViews(kHintContents);
        }
    } catch (const CError& e) {
        if (auto messenger = app_.Messenger())
            messenger->ErrorMessage(std::string(e.what()) + ", press Ok to continue.");
    }
    return project_ != nullptr;
}

// Saves open attachments, then the caches, then the container. It does not change the document's
// path: DoSave does that after success, so a failed save leaves the old path in place.
bool CVADRO_ProjectDoc::OnSaveDocument(const QString& path) {
    // Viewers come first so that their changes are in the work folder before the project is
    // written. A refusal ends the save here, before the project is touched and without the box
    // below.
    if (!launchManager_->SaveAll()) return false;
    CProgress progress(app_.Messenger(), "Saving project...");
    bool saved = false;
    try {
        // Throws when there is no project; the handler below turns that into a message and a
        // failed save.
        RefreshCaches();
        saved = SaveProjectAs(path);
    } catch (const CError& e) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(e.what());
        saved = false;
    }
    if (saved) {
        RefreshAllCollections();
        SetModifiedFlag(false);
        progress.Stop();
    } else {
        progress.Stop();
        app_.AppMessageBox(kNotSaved, QMessageBox::Ok);
    }
    return saved;
}

// Saves in place when the target equals the project's current path, else renames first and saves
// under the new name. With a.qrb open and b.qrb as target, the buffer's entry and the project both
// change to b.qrb, then Save runs; if Save fails, both are set back to a.qrb.
bool CVADRO_ProjectDoc::SaveProjectAs(const QString& path) {
    Project& project = ProjectPtr();
    ProjectBuffer& buffer = app_.Buffer();
    const std::string current = project.ProjectPath().string();
    const std::string target = path.toStdString();
    // A plain text comparison, so the two paths must be spelled alike to count as the same file.
    // This is why callers pass absolute paths.
    const bool renamed = target != current;
    bool result = false;
    // Turns a CError from Save into false. Let through, it would leave this method before the
    // rollback below and the project would keep a name it was not saved under.
    auto save = [&project] {
        try {
            return project.Save();
        } catch (const CError&) {
            return false;
        }
    };
    if (renamed) {
        // The watch moves with the file, so the project stays known under its new name.
        if (buffer.RenameObject(app_, target, current.c_str(), nullptr, nullptr) &&
            project.ProjectName(target)) {
            savedToFile_ = true;
            result = save();
        }
    } else {
        result = save();
    }
    if (!result) {
        // Undoes the rename with the two names swapped, the buffer's entry first and then the
        // project's own name, in the same order as the change.
        if (renamed) {
            buffer.RenameObject(app_, current, target.c_str(), nullptr, nullptr);
            project.ProjectName(current);
        }
        // After a failed save, in place or renamed, the file is no longer taken as a good target:
        // the next DoFileSave goes to Save As.
        savedToFile_ = false;
    }
    return result;
}

bool CVADRO_ProjectDoc::DoFileSave() {
    // Only a file this document was opened from or saved to is written in place: a new project's
    // name may match somebody else's file.
    if (savedToFile_ && IsWritableFile(PathName())) return DoSave(PathName());
    return DoSaveAs();
}

// Asks until it has a usable file or the user cancels. A target inside the work folder or a
// refused overwrite brings the dialog back instead of ending the command.
bool CVADRO_ProjectDoc::DoSaveAs() {
    if (!project_) return false;
    const QString name = QString::fromStdString(project_->Name());
    QString folder = DialogStartFolder();
    // These two live outside the loop and are updated with each choice, so a repeated dialog
    // starts at the file and folder the user picked last. A project named site first offers
    // site.qrb.
    QString selected = name.isEmpty() ? QString() : name + ".qrb";
    for (;;) {
        QFileDialog dialog(app_.MainFrame(), QObject::tr("Save As"), folder, kProjectFilter);
        // Qt's own overwrite question would run outside RunModal: the question is asked below.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix("qrb");
        if (!selected.isEmpty()) dialog.selectFile(selected);
        if (RunModal(dialog) != kDialogOk) return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.front().isEmpty()) return false;
        // Made absolute because the current folder is the project's work folder while it is open
        // and changes when it closes.
        const QString path = QFileInfo(files.front()).absoluteFilePath();
        selected = path;
        folder = QFileInfo(path).absolutePath();
        if (IsInside(path.toStdString(), project_->WorkDir())) {
            // The work folder goes when the project closes, and the container with it.
            ShowMessageBox(app_.MainFrame(), QMessageBox::Warning, QObject::tr("Save As"),
                           QObject::tr("%1\nis inside the project's work folder, which is deleted when the "
                                       "project closes.\nPlease choose another folder.")
                               .arg(path));
            continue;
        }
        if (!ConfirmReplace(app_.MainFrame(), QObject::tr("Save As"), path)) continue;
        return DoSave(path);
    }
}

// The meeting point of Save and Save As. An empty path goes to DoSaveAs, which comes back with a
// chosen, non-empty one, so the two do not call each other endlessly.
bool CVADRO_ProjectDoc::DoSave(const QString& path) {
    if (path.isEmpty()) return DoSaveAs();
    if (!OnSaveDocument(path)) return false;
    SetPathName(path);
    return true;
}

// True means the caller may go on and drop the project. Choosing Yes and then cancelling the Save
// As dialog gives false, so the changes are kept.
bool CVADRO_ProjectDoc::SaveModified() {
    if (!IsModified()) return true;
    const QString name = Title().isEmpty() ? QStringLiteral("Untitled") : Title();
    const auto answer = ShowMessageBox(app_.MainFrame(), QMessageBox::Warning, CVADRO_ProjectApp::kAppName,
                                       QObject::tr("Save changes to %1?").arg(name),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return DoFileSave();
    return answer == QMessageBox::No;
}

// Does not ask about unsaved changes: SaveModified has to be called before this. A viewer that
// refuses to close stops everything while the project is still whole.
bool CVADRO_ProjectDoc::OnCloseDocument() {
    if (!launchManager_->CloseAll()) return false;
    // Every window of the project goes before its database: the previews hold its records.
    CloseMapView();
    app_.ClosePreviewsOf(*this);
    // The guard gives back the user's folder before the project goes, so the process is not left
    // standing in a work folder that is deleted with it.
    workFolderGuard_.reset();
    if (app_.MainFrame() && app_.MainFrame()->ActiveProjectDoc() == this)
        app_.MainFrame()->SetActiveProjectDoc(nullptr);
    try {
        // An error while releasing is shown but does not stop the close: the windows are already
        // gone, so there is no state to return to.
        DeleteContents();
    } catch (const CError& e) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(e.what());
    }
    RefreshTree(0);
    RefreshPanes(true);
    return true;
}

std::shared_ptr<change_directory> CVADRO_ProjectDoc::HoldCurrentFolder() {
    // Taken before the project is made or opened: the container moves into its work folder on its own,
    // and the folder to return to is the one the user was in, whoever else still holds the project.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    // If the current folder cannot be read, for instance because it was deleted, the result is
    // null. The project still opens, but there is then no folder to go back to.
    return ec ? nullptr : std::make_shared<change_directory>(here);
}

// Relative names resolve against the process's current folder, so this has to succeed before the
// project is used. Both callers release the project when it throws.
void CVADRO_ProjectDoc::EnterWorkFolder() {
    std::error_code ec;
    fs::current_path(ProjectPtr().WorkDir(), ec);
    if (ec)
        throw CError(-1600, "Could not enter the project's work folder: " + ec.message(), 5,
                     "VADRO_ProjectDoc");
}

CChildFrame* CVADRO_ProjectDoc::ShowMapView() {
    // An existing frame is reused before the project is even looked at, which keeps the map
    // windows to one.
    if (CChildFrame* frame = CChildFrame::Current()) {
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
        frame->raise();
        return frame;
    }
    CMainFrame* main = app_.MainFrame();
    if (!project_ || !main || !main->MdiArea()) return nullptr;
    auto* frame = new CChildFrame(*this);
    // The MDI area becomes the window's parent and so its owner; CloseMapView may still delete it
    // directly, since a Qt child removes itself from its parent.
    main->MdiArea()->addSubWindow(frame);
    frame->ActivateFrame();
    return frame;
}

void CVADRO_ProjectDoc::CloseMapView() {
    CChildFrame* frame = CChildFrame::Current();
    // Taken down at once, not at the next turn of the event loop: it shows this document, which may go
    // before then.
    if (frame && &frame->GetDocument() == this) delete frame;
}

// Lets go of the selection, then the panes, then the project. With no project it only clears, so
// the life cycle methods call it without checking first.
void CVADRO_ProjectDoc::DeleteContents() {
    // What the selection holds belongs to this project: kept, it would keep the project (and its work
    // folder) alive after the buffer let it go.
    currentCollection_.reset();
    currentLine_.reset();
    currentIsGrid_ = false;
    shownProject_.reset();
    shownCollection_.reset();
    shownLine_.reset();
    // The vector is emptied, not replaced, so whoever shares the pointer also sees the lines gone
    // and no longer holds their records through it.
    if (SelectedLines) SelectedLines->clear();
    // The panes show what they read of the project: emptied while it is still there.
    if (app_.MainFrame()) app_.MainFrame()->ClearPanes();
    if (project_) {
        // Moving the pointer out sets project_ to null before the buffer is called, so code
        // reached during the deletion already finds no project, and an exception cannot leave a
        // released one behind.
        std::shared_ptr<Project> project = std::move(project_);
        app_.Buffer().DeleteProject(app_, project);
    }
}

// ------------------------------------------------------------------------------ what the others use

Project& CVADRO_ProjectDoc::ProjectPtr() const {
    if (!project_) throw CError(-1600, "No project set in this document", 5, "VADRO_ProjectDoc");
    return *project_;
}

// Sends a signal through the message hub instead of calling the tree. The argument is a
// collection's id; 0 is passed when there is none, as after a close.
void CVADRO_ProjectDoc::RefreshTree(int collection) {
    emit CMessageHub::Instance().refreshTree(collection);
}

void CVADRO_ProjectDoc::RefreshAllCollections() {
    if (!project_) return;
    for (auto it = project_->collection_begin(); it != project_->collection_end(); ++it)
        RefreshTree(it->first);
}

// Reads the collections and the global data again. It goes through ProjectPtr and so throws
// without a project; OnCommand checks for one before it calls OnRefresh.
void CVADRO_ProjectDoc::RefreshCaches() {
    Project& project = ProjectPtr();
    project.FillCollectionCache();
    if (project.DB()) project.DB()->LoadGlobalData();
}

void CVADRO_ProjectDoc::RefreshPanes(bool flag) {
    if (app_.MainFrame()) app_.MainFrame()->RefreshPanes(flag);
}

void CVADRO_ProjectDoc::NotifyAppLaunched() {
    emit CMessageHub::Instance().appLaunched();
}

ILaunchManager& CVADRO_ProjectDoc::LaunchManager() const {
    return *launchManager_;
}

// ----------------------------------------------------------------------------------------- commands

bool CVADRO_ProjectDoc::OnCommand(int id) {
    // The result says whether the id was recognised, not whether the work succeeded: a save
    // without a project or one that was cancelled still answers true.
    try {
        switch (id) {
            case kFileSave:
                if (project_) DoFileSave();
                return true;
            case kFileSaveAs:
                if (project_) DoSaveAs();
                return true;
            case kRefresh:
                if (project_) OnRefresh();
                return true;
            case kShowCompass:
                // Only the document's flag changes here; no layer is written, unlike the switches
                // below that go through ToggleLayers.
                showCompass_ = !showCompass_;
                UpdateAllViews(kHintRedraw);
                return true;
            case kShowLines:
                ToggleLayers(showLines_, {DB::LAYER_CONTENT_MAP, DB::LAYER_CONTENT_LINES});
                return true;
            case kShowFlags:
                ToggleLayers(showFlags_, {DB::LAYER_CONTENT_FLAGS_FIDUCIALS});
                return true;
            case kShowInterpretations:
                ToggleLayers(showInterpretations_, {DB::LAYER_CONTENT_INTERPRETATIONS});
                return true;
            case kShowRawGps:
                ToggleLayers(showRawGps_, {DB::LAYER_CONTENT_GPS});
                return true;
            case kUnitsMetres:
                if (project_) SetDisplayUnits(UNIT_TYPE::METER);
                return true;
            case kUnitsFeet:
                if (project_) SetDisplayUnits(UNIT_TYPE::FOOT);
                return true;
            case kOpenMapView:
                if (project_) OnOpenMapView();
                return true;
            case kZoomIn:
            case kZoomOut:
            case kZoomFit:
            case kZoomWindow:
            case kMeasure:
            case kPan:
            case kScaleLines:
                OnViewCommand(id);
                return true;
            default:
                // The handlers are tried in order and the first to answer true ends the search;
                // false from all of them means the command is not the document's.
                return OnViewerCommand(id) || OnProcessingCommand(id) || OnAddCommand(id) ||
                       OnItemCommand(id) || OnAttachCommand(id) || OnFiducialCommand(id) ||
                       OnPositionCommand(id) || OnExportCommand(id) || OnDxfCommand(id) ||
                       OnImportCommand(id) || OnKmzCommand(id) || OnMergeCommand(id) || OnReportCommand(id) ||
                       OnPlotCommand(id) || OnViewImageCommand(id) || OnProjectReportCommand(id);
        }
    } catch (const CError& e) {
        // A command's failure is the user's to see; it must not unwind through the event loop.
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(e.what());
        return true;
    }
}

// Fills in the state for one command. View commands are asked first because they depend on the
// active view, then the document's own cases, then the other handlers in turn, with item commands
// last.
bool CVADRO_ProjectDoc::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const bool open = project_ != nullptr;
    if (UpdateViewCommand(id, state)) return true;
    switch (id) {
        case kFileSave:
        case kFileSaveAs:
        case kRefresh:
        case kOpenMapView:
            state.enabled = open;
            return true;
        case kShowCompass:
            // The test for an open project must stand first, since the rotation is read through
            // project_. A project without a north rotation leaves the command disabled, while the
            // check mark still follows the switch.
            state.enabled = open && project_->GetNorthRotation_rad() != nullptr;
            state.checked = showCompass_;
            return true;
        case kShowLines:
            state.enabled = open;
            state.checked = showLines_;
            return true;
        case kShowFlags:
            state.enabled = open;
            state.checked = showFlags_;
            return true;
        case kShowInterpretations:
            state.enabled = open;
            state.checked = showInterpretations_;
            return true;
        case kShowRawGps:
            state.enabled = open;
            state.checked = showRawGps_;
            return true;
        case kUnitsMetres:
        case kUnitsFeet: {
            const int unit = id == kUnitsMetres ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
            state.enabled = open;
            state.checked = open && static_cast<int32_t>(project_->DisplayUnits()) == unit;
            return true;
        }
        default:
            if (UpdateViewerCommand(id, state) || UpdateProcessingCommand(id, state) ||
                UpdateFiducialCommand(id, state) || UpdatePositionCommand(id, state) ||
                UpdateExportCommand(id, state) || UpdateDxfCommand(id, state) ||
                UpdateImportCommand(id, state) || UpdateKmzCommand(id, state) ||
                UpdateMergeCommand(id, state) || UpdateReportCommand(id, state) ||
                UpdatePlotCommand(id, state) || UpdateViewImageCommand(id, state) ||
                UpdateProjectReportCommand(id, state))
                return true;
            if (!UpdateItemCommand(id, state)) return false;
            // The selection may allow an item command that has no handler to run it; both must
            // hold for it to be enabled.
            state.enabled = state.enabled && RunsCommand(id);
            return true;
    }
}

bool CVADRO_ProjectDoc::RunsCommand(int id) {
    // These cases mirror the ones OnCommand handles itself. A command added there needs an entry
    // here too, or this method would answer false for it.
    switch (id) {
        case kFileSave:
        case kFileSaveAs:
        case kRefresh:
        case kShowCompass:
        case kShowLines:
        case kShowFlags:
        case kShowInterpretations:
        case kShowRawGps:
        case kUnitsMetres:
        case kUnitsFeet:
        case kOpenMapView:
        case kZoomIn:
        case kZoomOut:
        case kZoomFit:
        case kZoomWindow:
        case kMeasure:
        case kPan:
        case kScaleLines:
            return true;
        default:
            return RunsViewerCommand(id) || RunsProcessingCommand(id) || RunsAddCommand(id) ||
                   RunsItemCommand(id) || RunsAttachCommand(id) || RunsFiducialCommand(id) ||
                   RunsPositionCommand(id) || RunsExportCommand(id) || RunsDxfCommand(id) ||
                   RunsImportCommand(id) || RunsKmzCommand(id) || RunsMergeCommand(id) ||
                   RunsReportCommand(id) || RunsPlotCommand(id) || RunsViewImageCommand(id) ||
                   RunsProjectReportCommand(id);
    }
}

void CVADRO_ProjectDoc::OnViewCommand(int id) {
    // The zoom and tool commands act on whichever project view is active; with none they do nothing.
    if (ForwardZoomToLinePreview(id)) return;
    CVADRO_ProjectView* view = CVADRO_ProjectView::ActiveProjectView();
    if (!view) return;
    switch (id) {
        case kZoomIn:
            view->ZoomIn();
            break;
        case kZoomOut:
            view->ZoomOut();
            break;
        case kZoomFit:
            view->ZoomToFit();
            break;
        case kZoomWindow:
            view->StartZoomWindow();
            break;
        case kMeasure:
            view->OnMeasure();
            break;
        case kPan:
            view->OnPan();
            break;
        case kScaleLines:
            // Scale lines exist only on the map view. For another kind of view the cast gives null
            // and the command does nothing.
            if (auto* map = qobject_cast<CMapView*>(view)) map->ToggleScaleLines();
            break;
        default:
            break;
    }
}

bool CVADRO_ProjectDoc::UpdateViewCommand(int id, Ui::SCommandState& state) const {
    // Each command's enable rule on the active view, and the tool mode that checks it (-1: none).
    struct SRule {
        int id;
        bool (CVADRO_ProjectView::*enabled)() const;
        int toolMode;
    };
    // One row per command, so a new tool needs a row here and a case in OnViewCommand. Scale lines
    // are kept out because their rule uses methods of the map view.
    static constexpr SRule kRules[] = {
        {kZoomIn, &CVADRO_ProjectView::CanZoomIn, -1},
        {kZoomOut, &CVADRO_ProjectView::CanZoomOut, -1},
        {kZoomFit, &CVADRO_ProjectView::CanZoomToFit, -1},
        {kZoomWindow, &CVADRO_ProjectView::CanZoomWindow, CVADRO_ProjectView::kZoomWindowTool},
        {kMeasure, &CVADRO_ProjectView::CanMeasure, CVADRO_ProjectView::kMeasureTool},
        {kPan, &CVADRO_ProjectView::CanPan, CVADRO_ProjectView::kPanTool},
    };
    CVADRO_ProjectView* view = CVADRO_ProjectView::ActiveProjectView();
    if (id == kScaleLines) {
        // A null view casts to null, so having no active view and having one that is not a map
        // both give disabled and unchecked.
        auto* map = qobject_cast<CMapView*>(view);
        state.enabled = map && !map->NothingToShow();
        state.checked = map && map->ScaleLinesShown();
        return true;
    }
    for (const SRule& rule : kRules) {
        if (rule.id != id) continue;
        // The rule is called through its member pointer only when there is a view; without one the
        // command is both disabled and unchecked.
        state.enabled = view && (view->*rule.enabled)();
        state.checked = view && view->ToolMode() == rule.toolMode;
        return true;
    }
    return false;
}

// Flips a display switch and stores the result in each layer of the given kinds. Starting from
// true, the first click makes the switch false and hidden true; the second restores both. Without
// a project only the switch changes.
void CVADRO_ProjectDoc::ToggleLayers(bool& which, std::initializer_list<int> kinds) {
    // Inverted first: the value written is the one the check mark then shows, so the first click hides.
    which = !which;
    if (project_ && project_->Layers()) {
        for (const DB::LayerPtr& layer : *project_->Layers()) {
            if (!layer || std::find(kinds.begin(), kinds.end(), layer->ContentType()) == kinds.end())
                continue;
            layer->LayerStyle().hidden = !which;
            // The hidden flag is written layer by layer, so the choice is kept with the project's
            // data and not just in this document.
            layer->Write();
        }
    }
    UpdateAllViews(kHintRedraw);
}

void CVADRO_ProjectDoc::OnRefresh() {
    RefreshCaches();
    // The selection is carried over as ids, with 0 for none, so it is made again from the
    // refreshed data instead of relying on the records held before.
    const int collectionId = currentCollection_ ? currentCollection_->Id() : 0;
    const int lineId = currentLine_ ? currentLine_->Id() : 0;
    RefreshTree(collectionId);
    SelectCollectionOrLine(collectionId, lineId);
    UpdateAllViews(kHintRedraw);
}

}  // namespace Orlo::ProjectManager
