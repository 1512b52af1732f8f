#include "apps/project_manager/document/vadro_project_doc.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <system_error>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/items/doc_clipboard.h"
#include "apps/project_manager/document/items/doc_positions.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/program_names.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/run/win_launch_manager.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

/// The global defaults new and opened projects take their templates from.
constexpr const char* kGlobalDefaults = "project_defaults_v3.sqlite";
constexpr const char* kNotSaved =
    "The project was not saved.\nThe operation was cancelled by the user or an attachment is currently open.";

/// A file the user may write in place: a regular file with its owner's write bit (root ignores the
/// access check, so the bit is read too) in a folder that lets its entries be replaced.
bool IsWritableFile(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::path file = path.toStdString();
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
    return ::access(file.c_str(), W_OK) == 0;
}

/// The project files the user saves to.
constexpr const char* kProjectFilter = "Project files (*.qrb)";

/// Whether `path` lies inside `folder` (both resolved as far as they exist).
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || f.empty()) return false;
    const auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end();
}

/// The work-folder guard's return point: the current folder before a project is made or opened.
std::shared_ptr<change_directory> HoldCurrentFolder() {
    // Taken before the project is made or opened: the container moves into its work folder on its own,
    // and the folder to return to is the one the user was in, whoever else still holds the project.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? nullptr : std::make_shared<change_directory>(here);
}

}  // namespace

CVADRO_ProjectDoc::CVADRO_ProjectDoc(IDocumentHost& host, SDocumentServices& services)
    : host_(host),
      services_(services),
      launchManager_(std::make_unique<CWinLaunchManager>()),
      defaultFolder_(cfile::document_save_dir()),
      lastImportFolder_(cfile::document_save_dir()),
      commands_(std::make_unique<CDocumentCommandTable>(*this)),
      reports_(std::make_unique<CDocReports>(*this)),
      positions_(std::make_unique<CDocPositions>(*this)),
      exports_(std::make_unique<CDocExports>(*this)),
      viewers_(std::make_unique<CDocViewers>(*this)),
      clipboard_(std::make_unique<CDocClipboard>(*this)) {}

CVADRO_ProjectDoc::~CVADRO_ProjectDoc() {
    CloseMapView();
    host_.ClosePreviewsOf(*this);
    // Viewers are asked to quit first; the current folder goes back before the project (and with its
    // last owner the work folder) goes.
    launchManager_.reset();
    workFolderGuard_.reset();
    host_.ReleaseDocument(*this);
}

// ------------------------------------------------------------------------------------------ life cycle

bool CVADRO_ProjectDoc::OnNewDocument() {
    CProgress progress(host_, "Creating new document.");
    DeleteContents();
    SetPathName({});
    SetModifiedFlag(false);
    workFolderGuard_.reset();
    std::shared_ptr<change_directory> guard = HoldCurrentFolder();
    bool made = CreateNewProject();
    if (made) {
        try {
            EnterWorkFolder();
            workFolderGuard_ = std::move(guard);
        } catch (const CError& e) {
            // Relative names of the project would resolve elsewhere: no project without its work folder.
            if (auto messenger = MessengerOf(host_))
                messenger->ErrorMessage(std::string(e.what()) + ", press Ok to exit");
            DeleteContents();
            made = false;
        }
    }
    if (!made) {
        guard.reset();
        progress.Stop();
        host_.ShowMessage(AppString(113), Ui::EBoxIcon::kCritical);
        host_.CloseMainWindow();
        return false;
    }
    progress.SetLine(2, "Cleaning up...");
    host_.ActivateDocument(this);
    ShowMapView();
    return true;
}

bool CVADRO_ProjectDoc::CreateNewProject() {
    try {
        ProjectBuffer& buffer = Buffer();
        const fs::path name = Project::DetermineFilename("", buffer);
        project_ = buffer.CreateProject(BufferObserver(), name.string(), MessengerOf(host_), kProgramVersion,
                                        false, kGlobalDefaults, nullptr);
        SetPathName(QString::fromStdString(name.string()));
        project_->Name(name.string());
        savedToFile_ = false;
        return true;
    } catch (const CError& e) {
        if (auto messenger = MessengerOf(host_))
            messenger->ErrorMessage(std::string(e.what()) + ", press Ok to exit");
        DeleteContents();
        return false;
    }
}

bool CVADRO_ProjectDoc::OnOpenDocument(const QString& path) {
    DeleteContents();
    try {
        OpenProject(path);
    } catch (const CError& e) {
        if (auto messenger = MessengerOf(host_)) messenger->ErrorMessage(e.what());
        return false;
    }
    if (!project_) return false;
    SetModifiedFlag(false);
    host_.ActivateDocument(this);
    ShowMapView();
    OpenLinePreview();
    return true;
}

bool CVADRO_ProjectDoc::OpenProject(const QString& path) {
    const Ui::CBusy busy = host_.ShowBusy();
    CProgress progress(host_, "Opening project");
    // The old guard gives the folder back first, so the new one returns to where the user was.
    workFolderGuard_.reset();
    std::shared_ptr<change_directory> guard = HoldCurrentFolder();
    try {
        // The buffer watches the project under this name and the save renames that watch, so it is
        // given absolute, as the container reports its own path.
        std::error_code ec;
        fs::path file = fs::absolute(fs::path(path.toStdString()), ec);
        if (ec) file = path.toStdString();
        auto project = Buffer().OpenProject(BufferObserver(), file.string(), MessengerOf(host_),
                                            kProgramVersion, false, kGlobalDefaults, nullptr);
        if (project) {
            try {
                project_ = std::move(project);
                EnterWorkFolder();
            } catch (...) {
                DeleteContents();
                throw;
            }
            workFolderGuard_ = std::move(guard);
            savedToFile_ = true;
            SetPathName(QString::fromStdString(file.string()));
            RefreshAllCollections();
            UpdateAllViews(kHintContents);
        }
    } catch (const CError& e) {
        if (auto messenger = MessengerOf(host_))
            messenger->ErrorMessage(std::string(e.what()) + ", press Ok to continue.");
    }
    return project_ != nullptr;
}

bool CVADRO_ProjectDoc::OnSaveDocument(const QString& path) {
    if (!launchManager_->SaveAll()) return false;
    CProgress progress(host_, "Saving project...");
    bool saved = false;
    try {
        RefreshCaches();
        saved = SaveProjectAs(path);
    } catch (const CError& e) {
        if (auto messenger = MessengerOf(host_)) messenger->ErrorMessage(e.what());
        saved = false;
    }
    if (saved) {
        RefreshAllCollections();
        SetModifiedFlag(false);
        progress.Stop();
    } else {
        progress.Stop();
        host_.ShowMessage(kNotSaved, Ui::EBoxIcon::kNone);
    }
    return saved;
}

bool CVADRO_ProjectDoc::SaveProjectAs(const QString& path) {
    Project& project = ProjectPtr();
    ProjectBuffer& buffer = Buffer();
    const std::string current = project.ProjectPath().string();
    const std::string target = path.toStdString();
    const bool renamed = target != current;
    bool result = false;
    auto save = [&project] {
        try {
            return project.Save();
        } catch (const CError&) {
            return false;
        }
    };
    if (renamed) {
        // The watch moves with the file, so the project stays known under its new name.
        if (buffer.RenameObject(BufferObserver(), target, current.c_str(), nullptr, nullptr) &&
            project.ProjectName(target)) {
            savedToFile_ = true;
            result = save();
        }
    } else {
        result = save();
    }
    if (!result) {
        if (renamed) {
            buffer.RenameObject(BufferObserver(), current, target.c_str(), nullptr, nullptr);
            project.ProjectName(current);
        }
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

bool CVADRO_ProjectDoc::DoSaveAs() {
    if (!project_) return false;
    const std::string name = project_->Name();
    Ui::SFileRequest request{"Save As", kProjectFilter, "qrb", name.empty() ? std::string() : name + ".qrb"};
    for (;;) {
        const std::string path = host_.AskSavePath(request);
        if (path.empty()) return false;
        if (!IsInside(path, project_->WorkDir())) return DoSave(QString::fromStdString(path));
        // The work folder goes when the project closes, and the container with it.
        host_.ShowBox(
            {path + "\nis inside the project's work folder, which is deleted when the project closes.\n"
                    "Please choose another folder.",
             "Save As", Ui::EBoxIcon::kWarning, Ui::kBoxOk, Ui::kBoxOk});
        request.proposed = path;
    }
}

bool CVADRO_ProjectDoc::DoSave(const QString& path) {
    if (path.isEmpty()) return DoSaveAs();
    if (!OnSaveDocument(path)) return false;
    SetPathName(path);
    // A project saved under a name is one the user will want to find again, as one opened is.
    host_.AddRecentFile(QFileInfo(path).absoluteFilePath().toStdString());
    return true;
}

bool CVADRO_ProjectDoc::SaveModified() {
    if (!IsModified()) return true;
    const QString name = Title().isEmpty() ? QStringLiteral("Untitled") : Title();
    const Ui::EBoxButton answer = host_.ShowBox({"Save changes to " + name.toStdString() + "?",
                                                 {},
                                                 Ui::EBoxIcon::kWarning,
                                                 Ui::kBoxYes | Ui::kBoxNo | Ui::kBoxCancel,
                                                 Ui::kBoxYes});
    if (answer == Ui::kBoxYes) return DoFileSave();
    return answer == Ui::kBoxNo;
}

bool CVADRO_ProjectDoc::OnCloseDocument() {
    if (!launchManager_->CloseAll()) return false;
    // Every window of the project goes before its database: the previews hold its records.
    CloseMapView();
    host_.ClosePreviewsOf(*this);
    workFolderGuard_.reset();
    host_.ReleaseDocument(*this);
    try {
        DeleteContents();
    } catch (const CError& e) {
        if (auto messenger = MessengerOf(host_)) messenger->ErrorMessage(e.what());
    }
    RefreshTree(0);
    RefreshPanes(true);
    return true;
}

void CVADRO_ProjectDoc::EnterWorkFolder() {
    std::error_code ec;
    fs::current_path(ProjectPtr().WorkDir(), ec);
    if (ec)
        throw CError(-1600, "Could not enter the project's work folder: " + ec.message(), 5,
                     "VADRO_ProjectDoc");
}

CChildFrame* CVADRO_ProjectDoc::ShowMapView() {
    return host_.ShowMapView(*this);
}

void CVADRO_ProjectDoc::CloseMapView() {
    host_.CloseMapView(*this);
}

void CVADRO_ProjectDoc::DeleteContents() {
    // What the selection holds belongs to this project: kept, it would keep the project (and its work
    // folder) alive after the buffer let it go.
    currentCollection_.reset();
    currentLine_.reset();
    currentIsGrid_ = false;
    shownProject_.reset();
    shownCollection_.reset();
    shownLine_.reset();
    // The panes show what they read of the project: emptied while it is still there.
    host_.ClearPanes();
    if (project_) {
        std::shared_ptr<Project> project = std::move(project_);
        Buffer().DeleteProject(BufferObserver(), project);
    }
}

// ------------------------------------------------------------------------------ what the others use

Project& CVADRO_ProjectDoc::ProjectPtr() const {
    if (!project_) throw CError(-1600, "No project set in this document", 5, "VADRO_ProjectDoc");
    return *project_;
}

void CVADRO_ProjectDoc::RefreshTree(int collection) {
    host_.RefreshTree(collection);
}

void CVADRO_ProjectDoc::RefreshAllCollections() {
    if (!project_) return;
    for (auto it = project_->collection_begin(); it != project_->collection_end(); ++it)
        RefreshTree(it->first);
}

void CVADRO_ProjectDoc::RefreshCaches() {
    Project& project = ProjectPtr();
    project.FillCollectionCache();
    if (project.DB()) project.DB()->LoadGlobalData();
}

void CVADRO_ProjectDoc::RefreshPanes(bool flag) {
    host_.RefreshPanes(flag);
}

void CVADRO_ProjectDoc::NotifyAppLaunched() {
    host_.ViewerRunEnded();
}

ProjectBuffer& CVADRO_ProjectDoc::Buffer() const {
    if (!services_.buffer || !services_.observer)
        throw CError(-1600, "No project buffer set for this document", 5, "VADRO_ProjectDoc");
    return *services_.buffer;
}

IProjectObserver& CVADRO_ProjectDoc::BufferObserver() const {
    Buffer();
    return *services_.observer;
}

ILaunchManager& CVADRO_ProjectDoc::LaunchManager() const {
    // The viewers the document starts stay its own: it asks them to quit as the project closes.
    return services_.launcher ? *services_.launcher : *launchManager_;
}

// ----------------------------------------------------------------------------------------- commands

bool CVADRO_ProjectDoc::OnCommand(int id) {
    try {
        return commands_->OnCommand(id);
    } catch (const CError& e) {
        // A command's failure is the user's to see; it must not unwind through the event loop.
        if (auto messenger = MessengerOf(host_)) messenger->ErrorMessage(e.what());
        return true;
    }
}

bool CVADRO_ProjectDoc::OnUpdateCommand(int id, Ui::SCommandState& state) {
    return commands_->OnUpdateCommand(id, state);
}

void CVADRO_ProjectDoc::ToggleLayers(bool& which, std::initializer_list<int> kinds) {
    // Inverted first: the value written is the one the check mark then shows, so the first click hides.
    which = !which;
    if (project_ && project_->Layers()) {
        for (const DB::LayerPtr& layer : *project_->Layers()) {
            if (!layer || std::find(kinds.begin(), kinds.end(), layer->ContentType()) == kinds.end())
                continue;
            layer->LayerStyle().hidden = !which;
            layer->Write();
        }
    }
    UpdateAllViews(kHintRedraw);
}

void CVADRO_ProjectDoc::OnRefresh() {
    RefreshCaches();
    const int collectionId = currentCollection_ ? currentCollection_->Id() : 0;
    const int lineId = currentLine_ ? currentLine_->Id() : 0;
    RefreshTree(collectionId);
    SelectCollectionOrLine(collectionId, lineId);
    UpdateAllViews(kHintRedraw);
}

}  // namespace Orlo::ProjectManager
