#include "apps/project_manager/panes/attachment_wnd.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>
#include <filesystem>
#include <system_error>
#include <vector>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "container/qrb.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenOption = "Open";
constexpr const char* kDeleteOption = "Delete";

/// Whose files the pane lists: the current line's, else the current collection's, else the project's.
struct SOwner {
    DB::EFileOwnerType type = DB::FILE_OWNER_PROJECT;
    int32_t id = 1;
};

SOwner CurrentOwner(const CVADRO_ProjectDoc& document) {
    if (const auto line = document.CurrentLine()) return {DB::FILE_OWNER_GPR_LINE, line->Id()};
    if (const auto collection = document.CurrentCollection())
        return {DB::FILE_OWNER_COLLECTION, collection->Id()};
    return {};
}

/// Every row of a file query, read before anything else runs a statement on the database.
std::vector<DB::CFile> ReadFiles(DB::CDatabase& db, const DB::StmtPtr& stmt) {
    std::vector<DB::CFile> files;
    for (; db.Status() == DB::DB_ROW; db.Step(stmt)) files.emplace_back(db, stmt);
    return files;
}

std::string StoredName(const DB::CFile& file) {
    return file.Get().pathname.value_or(std::string());
}

bool IsGridFile(const std::string& stored) {
    return QRB::is_jql(StoredToNative(stored));
}

}  // namespace

CAttachmentWnd::CAttachmentWnd(QWidget* parent) : CPropertiesWnd(parent) {
    setObjectName(QStringLiteral("attachmentWnd"));
}

CAttachmentWnd::~CAttachmentWnd() {
    // The grid outlives this part of the pane: what it reports while it goes is no longer ours.
    disconnect(&Grid(), nullptr, this, nullptr);
}

bool CAttachmentWnd::Create() {
    if (!CreatePane()) return false;
    MakeToolBar();
    QStyle* style = QApplication::style();
    const auto add = [this, style](QStyle::StandardPixmap icon, const char* text, const char* tip) {
        QAction* action = toolBar_->addAction(style->standardIcon(icon), QString::fromLatin1(text));
        action->setToolTip(QString::fromLatin1(tip));
        action->setStatusTip(QString::fromLatin1(tip));
        return action;
    };
    attach_ = add(QStyle::SP_FileIcon, "Attach File", "Attach a file to the selected item");
    delete_ = add(QStyle::SP_TrashIcon, "Delete File", "Delete file from this item");
    open_ = add(QStyle::SP_DialogOpenButton, "Open File", "Open file with its default program");
    // Attaching is the document's command: the button runs it as the menus do.
    connect(attach_, &QAction::triggered, this, [this] {
        if (CVADRO_ProjectDoc* document = Document()) AppOf(*document).Commands().Execute(kAttachFile);
    });
    connect(delete_, &QAction::triggered, this, [this] { OnDeleteFile(); });
    connect(open_, &QAction::triggered, this, [this] { OnOpenFile(); });
    connect(&Grid(), &Ui::PropertyGrid::propertyChanged, this,
            [this](Ui::PropertyGridProperty* property) { OnPropertyChanged(property); });
    connect(&Grid(), &Ui::PropertyGrid::currentPropertyChanged, this, [this] { UpdateToolBar(); });
    SetShowToolBar(true);
    UpdateToolBar();
    return true;
}

std::string CAttachmentWnd::WorkPath(const std::string& stored) const {
    const CVADRO_ProjectDoc* document = Document();
    const auto collection = document ? document->CurrentCollection() : nullptr;
    return collection ? StoredJoin(collection->Folder().string(), stored) : stored;
}

bool CAttachmentWnd::IsFolder(const std::string& stored) const {
    // A folder's row (a collection's own) names it from the work folder; an attachment's from its item.
    std::error_code ec;
    return fs::is_directory(StoredToNative(stored), ec) ||
           fs::is_directory(StoredToNative(WorkPath(stored)), ec);
}

std::unique_ptr<Ui::PropertyGridProperty> CAttachmentWnd::MakeRow(const DB::CFile& file,
                                                                  bool deletable) const {
    const std::string stored = StoredName(file);
    auto row =
        std::make_unique<Ui::PropertyGridProperty>(QString::fromStdString(StoredFileName(stored)), QString(),
                                                   QString(), static_cast<std::uintptr_t>(file.Id()));
    if (!IsGridFile(stored)) row->AddOption(QString::fromLatin1(kOpenOption));
    if (deletable) row->AddOption(QString::fromLatin1(kDeleteOption));
    row->AllowEdit(false);  // the value is only ever one of the actions
    return row;
}

void CAttachmentWnd::Populate(int flag) {
    CVADRO_ProjectDoc* document = Document();
    if (flag != 0 || document == nullptr) {
        HideHeader();
        Grid().update();
        UpdateToolBar();
        return;
    }
    const bool hadStates = BeginFill();
    const auto line = document->CurrentLine();
    const auto collection = document->CurrentCollection();
    HideHeader();

    std::vector<DB::CFile> listed;
    try {
        DB::CInterpDatabase* db = document->ProjectPtr().DB();
        if (db == nullptr) throw CError(-1600, "No project database is open", 3, "CAttachmentWnd");
        if (line) {
            GprParam param;
            if (document->LoadCurrentLineParams(param))
                ShowLineHeader(QString::fromStdString(fs::path(param.FilePathName()).filename().string()));
            listed = ReadFiles(*db, line->AttachmentQuery());
            auto positions =
                std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(kPositioningGroup));
            for (const DB::CFile& file : ReadFiles(*db, line->PositionFileQuery())) {
                // Listed also when missing on disk; a folder is no file to open.
                if (IsFolder(StoredName(file))) continue;
                positions->AddSubItem(MakeRow(file, false));
            }
            // Collapsed until the user opens it once.
            AddGroup(std::move(positions), true, false);
        } else if (collection) {
            listed = ReadFiles(*db, collection->AttachmentQuery());
        } else {
            listed = ReadFiles(*db, DB::CFile::FindByParentId(*db, 0));
        }
    } catch (const CError&) {
        // A database that cannot be read lists what was read so far.
    }

    auto attachments = std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(kAttachmentsGroup));
    for (const DB::CFile& file : listed) {
        const std::string stored = StoredName(file);
        // Fiducial files belong to the line's data; folders (a collection's own row) are no attachments.
        if (StoredExtension(stored) == ".fid" || IsFolder(stored)) continue;
        if (collection && !line && IsGridFile(stored)) {
            // A grid's file is its positions: a group of its own, without actions.
            auto grid = std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(kPositioningGroup));
            grid->AddSubItem(MakeRow(file, false));
            AddGroup(std::move(grid), true, false);
            continue;
        }
        attachments->AddSubItem(MakeRow(file, true));
    }
    auto add =
        std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(kAddFileRow), QString(), QString());
    add->SetFilePick(QString());
    attachments->AddSubItem(std::move(add));

    Ui::PropertyGridProperty* shown = attachments.get();
    AddGroup(std::move(attachments), hadStates, true);
    Grid().SetCurrentProperty(shown);
    Grid().update();
    UpdateToolBar();
}

Ui::PropertyGridProperty* CAttachmentWnd::SelectedRow() const {
    Ui::PropertyGridProperty* current = Grid().CurrentProperty();
    if (current == nullptr || current->Parent() == nullptr || current->IsFilePick()) return nullptr;
    return current;
}

bool CAttachmentWnd::CanDeleteFile() const {
    const Ui::PropertyGridProperty* row = Document() ? SelectedRow() : nullptr;
    return row != nullptr && row->Parent()->Name() != QLatin1String(kPositioningGroup);
}

bool CAttachmentWnd::CanOpenFile() const {
    const Ui::PropertyGridProperty* row = Document() ? SelectedRow() : nullptr;
    return row != nullptr && !IsGridFile(row->Name().toStdString());
}

void CAttachmentWnd::UpdateToolBar() {
    const bool document = Document() != nullptr;
    if (attach_) attach_->setEnabled(document);
    if (delete_) delete_->setEnabled(CanDeleteFile());
    if (open_) open_->setEnabled(CanOpenFile());
}

void CAttachmentWnd::OnDeleteFile() {
    if (CanDeleteFile()) DeleteRow(*SelectedRow());
}

void CAttachmentWnd::OnOpenFile() {
    if (CanOpenFile()) OpenRow(*SelectedRow());
}

int CAttachmentWnd::OnPropertyChanged(Ui::PropertyGridProperty* property) {
    if (property == nullptr) return 0;
    if (property->IsFilePick()) {
        // The picked file goes to the document's attach operation; the row keeps no value of its own.
        const QString picked = property->Value().toString();
        property->SetValue(QString());
        Grid().UpdateProperty(property);
        CVADRO_ProjectDoc* document = Document();
        // Attaching fills this pane again: the row is not touched after it.
        if (document && !picked.isEmpty()) CAttachCommands(*document).AttachFiles(picked.toStdString());
        return 0;
    }
    if (property->Parent() == nullptr || Document() == nullptr) return 0;
    const QString action = property->Value().toString();
    // The value is an action, not a state: it reads empty again whatever the action did.
    property->SetValue(QString());
    Grid().UpdateProperty(property);
    if (action == QLatin1String(kOpenOption))
        OpenRow(*property);
    else if (action == QLatin1String(kDeleteOption) &&
             property->Parent()->Name() != QLatin1String(kPositioningGroup))
        DeleteRow(*property);
    return 0;
}

std::optional<DB::CFile> CAttachmentWnd::RowRecord(const Ui::PropertyGridProperty& row) const {
    const CVADRO_ProjectDoc* document = Document();
    if (document == nullptr || row.Data() == 0) return std::nullopt;
    try {
        DB::CInterpDatabase* db = document->ProjectPtr().DB();
        if (db == nullptr) return std::nullopt;
        DB::CFile file(*db, static_cast<int32_t>(row.Data()));
        // Exactly the row's record, and only while it is a file of the item the pane shows.
        const SOwner owner = CurrentOwner(*document);
        DB::EFileOwnerType type = DB::FILE_OWNER_PROJECT;
        int32_t id = 0;
        file.GetOwner(type, id);
        if (type != owner.type || id != owner.id) return std::nullopt;
        return file;
    } catch (const CError&) {
        return std::nullopt;
    }
}

void CAttachmentWnd::OpenRow(const Ui::PropertyGridProperty& row) {
    CVADRO_ProjectDoc* document = Document();
    const auto file = RowRecord(row);
    // The document opens only documents inside the work folder, never a program or a script.
    if (document && file) document->OpenWorkFile(WorkPath(StoredName(*file)));
}

void CAttachmentWnd::DeleteRow(const Ui::PropertyGridProperty& row) {
    CVADRO_ProjectDoc* document = Document();
    const auto file = RowRecord(row);
    if (document == nullptr || !file) {
        Populate(0);  // the row is stale: show what the item has now
        return;
    }
    CVADRO_ProjectApp& app = AppOf(*document);
    const auto tell = [&app](const QString& text) {
        AppMessageBox(app, text, QMessageBox::Ok, QMessageBox::Warning);
    };
    const std::string stored = StoredName(*file);
    const QString name = QString::fromStdString(StoredFileName(stored));
    if (QRB::is_dt(StoredToNative(stored)) || QRB::is_hd(StoredToNative(stored))) {
        AppMessageBoxRes(app, 102, QMessageBox::Ok);
        return;
    }
    if (AppMessageBox(app, QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                      QMessageBox::No) != QMessageBox::Yes)
        return;

    // The file is the record's own, resolved below the work folder (the current folder): a name that
    // climbs out, or a link that leads out, is refused before anything is deleted; only a regular file
    // is ever removed (a missing one leaves just its record to go).
    std::error_code ec;
    const fs::path workFolder = fs::current_path(ec);
    const auto path = ec ? std::nullopt : CheckedJoin(workFolder, WorkPath(stored));
    if (!path) {
        tell(QStringLiteral("\"%1\" is not a file of the project's folder and is not deleted.")
                 .arg(QString::fromStdString(stored)));
        return;
    }
    const fs::file_status status = fs::symlink_status(*path, ec);
    const bool present = fs::exists(status);
    if (present && !fs::is_regular_file(status)) {
        tell(QStringLiteral("\"%1\" is not a plain file and is not deleted.").arg(name));
        return;
    }
    try {
        DB::CRecord::Delete(*document->ProjectPtr().DB(), "file", file->Id());
    } catch (const CError& error) {
        tell(QStringLiteral("\"%1\" could not be deleted:\n%2")
                 .arg(name, QString::fromStdString(error.what())));
        return;
    }
    document->SetModifiedFlag(true);
    if (present && !fs::remove(*path, ec) && ec)
        tell(QStringLiteral("The file \"%1\" could not be deleted:\n%2")
                 .arg(name, QString::fromStdString(ec.message())));
    Populate(0);
    const auto collection = document->CurrentCollection();
    document->RefreshTree(collection ? collection->Id() : 0);
}

}  // namespace Orlo::ProjectManager
