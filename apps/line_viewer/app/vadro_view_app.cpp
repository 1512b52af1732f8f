#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/app/app_commands.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <system_error>

#include "apps/line_viewer/core/interp_database_keeper.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/core/interp_database.h"
#include "database/interp/lists/interp_list.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/files/work_folder.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

constexpr const char* kIniName = "VQ_Trevan.ini";
constexpr const char* kTitleSuffix = " - Trevan";
constexpr const char* kReadOnlySuffix = " (Read-Only)";

/// The project as its title names it: the project manager hands over its project file's whole path
/// (of a file it may not have written yet), of which the name alone tells the user which project it is.
QString ProjectTitle(const std::string& project) {
    QString name = QString::fromStdString(fs::path(project).filename().string());
    if (name.endsWith(QStringLiteral(".qrb"), Qt::CaseInsensitive)) name.chop(4);
    return name.isEmpty() ? QString::fromStdString(project) : name;
}

QMessageBox::Icon BoxIcon(Orlo::Ui::EBoxIcon icon) {
    switch (icon) {
        case Orlo::Ui::EBoxIcon::kInformation:
            return QMessageBox::Information;
        case Orlo::Ui::EBoxIcon::kWarning:
            return QMessageBox::Warning;
        case Orlo::Ui::EBoxIcon::kCritical:
            return QMessageBox::Critical;
        case Orlo::Ui::EBoxIcon::kQuestion:
            return QMessageBox::Question;
        case Orlo::Ui::EBoxIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

fs::path RunningProgramFolder() {
    if (QCoreApplication::instance()) return fs::path(QCoreApplication::applicationDirPath().toStdString());
    return Orlo::DB::CInterpDatabase::RunningProgramFolder();
}

}  // namespace

// The program's settings file lies in the user's configuration folder, known from the start: every line
// reads its defaults from it as it opens.
CVadro_ViewApp::CVadro_ViewApp()
    : iniPath_(Orlo::INIAccess::ConfigFolder() / kIniName),
      programFolder_(RunningProgramFolder()),
      prjList_(std::make_unique<CPrjList>()) {}

CVadro_ViewApp::~CVadro_ViewApp() {
    // The database goes without a write: writing belongs to the quit and save steps.
    keeper_.reset();
    documents_.clear();
    workFolderShare_.reset();
    workFolderGuard_.reset();
    prjList_.reset();
    std::error_code ec;
    if (!programFolder_.empty()) fs::current_path(programFolder_, ec);
    project_.reset();
}

bool CVadro_ViewApp::InitInstance(const QStringList& arguments) {
    // The program's own version block names it to the project database.
    Orlo::CFileVersionInfo version;
    if (version.Open() < 0 || !version.GetString("InternalName", appName_) ||
        !version.GetString("PartNumber", partNumber_) || !version.GetString("ProductVersion", appVersion_)) {
        ShowBox({"Unable to retrieve File Properties", "", EBoxIcon::kInformation});
        return false;
    }
    keeper_ = std::make_unique<CInterpDatabaseKeeper>(appName_, appVersion_,
                                                      [this](const SBox& box) { return ShowBox(box); });

    // The settings file's failures show in the program's box, as they always have.
    Orlo::ShowIniFailures(ini_);
    ini_.Initialize(iniPath_.string(), true);
    font_.CreateFromLogFont(ini_.GetFontDescription());

    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    texts.emplace_back("VQ_Trevan");
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    std::vector<const char*> argv;
    for (const std::string& text : texts) argv.push_back(text.c_str());
    // The whole command line is checked before any of it is acted on: a program not started by the
    // project manager (no project, or a plain argument before it) opens no folder and no line.
    {
        CInterpCommandLineInfo check(this);
        check.ActOnOptions(false);
        try {
            check.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        } catch (const Orlo::CError&) {
            ShowNotStandAlone();
            return false;
        }
        if (check.Project().empty()) {
            ShowNotStandAlone();
            return false;
        }
    }
    CInterpCommandLineInfo info(this);
    try {
        info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const Orlo::CError&) {
        ShowNotStandAlone();  // checked above: not reached
        return false;
    }
    // A folder the suite never made was named and refused: the program ends without a change there.
    if (folderRefused_) return false;
    memoryLimit_ = false;
    projectName_ = info.Project();
    units_ = info.Units();

    const std::string file = info.FileName();
    if (!file.empty()) {
        openedFromShell_ = true;
        containerFile_ =
            file.size() >= 4 && Orlo::EqualsIgnoringAsciiCase(file.substr(file.size() - 4), ".QRB");
        if (containerFile_) openedFromShell_ = false;
        // The project manager's name of a line below the work folder: a name leading out of it is
        // refused, as on the channel.
        if (!AcceptWorkFolder(WorkFolder())) return false;
        const std::optional<fs::path> path = Orlo::CheckedJoin(WorkFolder(), file);
        if (!path) RefuseLine(file);
        if (!(path && OpenDocumentFile(path->string())) && !containerFile_) {
            openedFromShell_ = false;
            return false;
        }
        FillLineCombo(0);
        UpdateMainWindowTitle();
    }
    openedFromShell_ = false;
    if (file.empty()) {
        emit recoveryWanted();
        FillLineCombo(0);
    }
    UpdateMainWindowTitle();
    return true;
}

void CVadro_ViewApp::ShowNotStandAlone() {
    ShowBox(
        {"Invalid or missing command line.\nVQ_Trevan.exe is not a stand-alone application.\nPlease use "
         "VADRO_Project application.",
         "", EBoxIcon::kNone});
}

bool CVadro_ViewApp::AcceptWorkFolder(const fs::path& folder) {
    if (folderRefused_) return false;
    if (workFolderShare_) {
        std::error_code ec;
        if (fs::equivalent(workFolderShare_->Path(), folder, ec)) return true;
    }
    if (Orlo::CWorkFolderShare::Take(folder)) return true;
    folderRefused_ = true;
    ShowBox({"The folder\n" + folder.string() +
                 "\nis not a work folder of VADRO_Project (it holds no work-folder lock).\nVQ_Trevan opens "
                 "nothing there and changes nothing in it.\nPlease open the lines from VADRO_Project.",
             "", EBoxIcon::kWarning});
    return false;
}

bool CVadro_ViewApp::OpenProject(const std::string& path) {
    // Only a folder a program of the suite made: no database, log or settings file is made, and none
    // upgraded, anywhere else.
    if (!AcceptWorkFolder(path)) return false;
    // The open project's edits are in its own database before another project's folder becomes current;
    // when they cannot be written the open project stays.
    if (prjList_->open && PrepareToQuit() != kIdYes) return false;
    // The list's first record is the current project: the one left goes, so the new one takes its place.
    if (project_) PrjCloseRecord(*prjList_, project_->key, project_->path);
    workFolder_ = Orlo::GetExistingFolder(path);
    workFolderCopy_ = workFolder_;
    LinkMode(0);
    project_ = PrjOpen(path, *prjList_);
    workFolderShare_.reset();
    workFolderGuard_.reset();
    const std::string root = PrjGetRootFolder(*prjList_);
    if (!root.empty()) {
        try {
            workFolderGuard_ = std::make_unique<Orlo::change_directory>(root);
        } catch (const Orlo::CError&) {
            // A work folder that does not exist: the record has no lines, and nothing resolves there.
        }
        if (Orlo::CWorkFolderShare share = Orlo::CWorkFolderShare::Take(root))
            workFolderShare_ = std::make_unique<Orlo::CWorkFolderShare>(std::move(share));
    }
    if (project_) {
        FillLineCombo(-1);
        SetViewMode(0);
        UpdateMainWindowTitle();
        projectFolder_ = PrjGetFolder(*project_);
        return true;
    }
    ShowBox({"Unable to load project " + path + ".\n" + CPrjList::ErrorText(prjList_->error), "",
             EBoxIcon::kInformation});
    return false;
}

void CVadro_ViewApp::UpdateMainWindowTitle() {
    QString title;
    if (project_) {
        title = ProjectTitle(projectName_) + kTitleSuffix;
        if (project_->attributes == kAttrReadOnly) title += kReadOnlySuffix;
    }
    if (title == title_) return;
    title_ = title;
    emit titleChanged(title_);
}

Orlo::DB::CInterpDatabase* CVadro_ViewApp::GetInterpDatabase() const {
    return keeper_ ? keeper_->GetInterpDatabase() : nullptr;
}

std::vector<CVadro_ViewDoc*> CVadro_ViewApp::GetAllDocuments() const {
    std::vector<CVadro_ViewDoc*> documents;
    for (const auto& document : documents_) documents.push_back(document.get());
    return documents;
}

bool CVadro_ViewApp::PrepareLine(const std::string& path) {
    if (!project_) return true;
    // The line is named by its path without the header's or the trace file's extension.
    const std::string extension = Orlo::StoredExtension(path);
    const bool named =
        Orlo::EqualsIgnoringAsciiCase(extension, ".hd") || Orlo::EqualsIgnoringAsciiCase(extension, ".dt1");
    const std::string line = named ? path.substr(0, path.size() - extension.size()) : path;
    try {
        Orlo::DB::CInterpList::CheckLinePath(InterpLineName(WorkFolder().string(), line));
    } catch (const Orlo::CError& e) {
        ShowBox({e.what(), "Error", EBoxIcon::kWarning});
        return false;
    }
    // Only the line's own files, and only in a folder of the project manager's, never through a link
    // out of it: the program changes nothing else it was not given.
    if (workFolderShare_ && Orlo::IsInsideFolder(workFolderShare_->Path(), line))
        PrjResetLineAttributes(line);
    return true;
}

CVadro_ViewDoc* CVadro_ViewApp::OpenDocumentFile(const std::string& path) {
    if (!PrepareLine(path)) return nullptr;
    // The document counts in the budget while it opens; it leaves the list when it does not open.
    documents_.push_back(std::make_unique<CVadro_ViewDoc>(*this));
    CVadro_ViewDoc* document = documents_.back().get();
    if (document->OnOpenDocument(path)) {
        emit documentOpened(document);
        return document;
    }
    documents_.pop_back();
    if (project_) {
        // The failed line keeps its entry, and its files in the work folder stay where they are.
        if (PrjFindLine(path, *prjList_, project_->lines) < 0) {
            FillLineCombo(-1);
        } else {
            FillLineCombo(0);
            if (documents_.empty()) lineModel_.Select(-1);
        }
    }
    return nullptr;
}

void CVadro_ViewApp::CloseDocument(CVadro_ViewDoc* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [document](const auto& open) { return open.get() == document; });
    if (it == documents_.end()) return;
    const std::string line = (*it)->GetPathName();
    documents_.erase(it);
    OnLineWindowClosed(line);
}

void CVadro_ViewApp::FillLineCombo(int selection) {
    UpdateMainWindowTitle();
    if (selection < 0) selection = lineModel_.Selection();
    std::vector<std::string> labels;
    if (project_)
        for (const auto& line : project_->lines)
            labels.push_back(GetLineLabel(project_->root + "/" + line->Name()));
    lineModel_.SetLabels(labels);
    if (!project_) return;
    if (!AddPlaceholderEntry()) lineModel_.Select(selection);
}

bool CVadro_ViewApp::AddPlaceholderEntry() {
    // No line view is active while the program has no windows: the placeholder always stands last.
    lineModel_.AddPlaceholder();
    return true;
}

void CVadro_ViewApp::OnLineSelChange() {
    const int index = lineModel_.Selection();
    if (index < 0 || !project_ || index >= lineModel_.LineRows()) return;
    const std::string path = LinePath(static_cast<std::size_t>(index));
    if (FindDocument(path)) return;
    OpenDocumentFile(path);
    FillLineCombo(index);
}

std::string CVadro_ViewApp::LinePath(std::size_t index) const {
    if (!project_ || index >= project_->lines.size()) return {};
    std::string name = project_->lines[index]->Name();
    name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    return (fs::path(project_->root) / Orlo::StoredToNative(name)).lexically_normal().string();
}

CVadro_ViewDoc* CVadro_ViewApp::FindDocument(const std::string& path) const {
    const std::string wanted = fs::path(path).lexically_normal().string();
    for (const auto& document : documents_)
        if (Orlo::EqualsIgnoringAsciiCase(fs::path(document->GetPathName()).lexically_normal().string(),
                                          wanted))
            return document.get();
    return nullptr;
}

CVadro_ViewDoc* CVadro_ViewApp::OpenLineIfClosed(const std::string& path) {
    if (path.empty() || FindDocument(path)) return nullptr;
    return OpenDocumentFile(path);
}

void CVadro_ViewApp::OnLineWindowClosed(const std::string& lineName) {
    if (!project_) {
        lineModel_.Select(-1);
    } else {
        const int index = PrjFindLine(lineName, *prjList_, project_->lines);
        if (index >= 0 && index == lineModel_.Selection()) lineModel_.Select(-1);
    }
    AddPlaceholderEntry();
}

void CVadro_ViewApp::OpenProjectLine(const std::string& linePath) {
    if (!project_) return;
    std::string rest = linePath;
    if (rest.size() > project_->root.size()) rest = rest.substr(project_->root.size() + 1);
    const std::string wanted = GetLineLabel(project_->root + "/./" + rest);
    for (std::size_t i = 0; i < project_->lines.size(); ++i) {
        const std::string name = project_->lines[i]->Name();
        const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
        if (Orlo::EqualsIgnoringAsciiCase(GetLineLabel(project_->root + "/" + stem), wanted)) {
            lineModel_.Select(static_cast<int>(i));
            return;
        }
    }
}

bool CVadro_ViewApp::CreateProjectForLine(const std::string& lineFile, bool import, std::string* linePath) {
    if (linePath) *linePath = lineFile;
    if (!prjList_->open) {
        const std::string folder = PathFolderPart(lineFile);
        const std::string name = PrjMakeNewName(folder, Orlo::CountProcessesNamed(appName_));
        LinkMode(0);
        project_ = PrjOpen(folder + "/" + name + ".qrb", *prjList_);
        if (!project_) {
            ShowBox({std::string(CPrjList::ErrorText(prjList_->error)) + "\nUnable to create project.",
                     "Error", EBoxIcon::kInformation});
            return false;
        }
    }
    if ((openedFromShell_ || import) && project_) {
        std::string out;
        if (PrjImportLine(out, lineFile, *prjList_, *project_,
                          [this](const SBox& box) { return ShowBox(box); }))
            return false;
        if (linePath && !out.empty()) *linePath = out;
    }
    return true;
}

std::string CVadro_ViewApp::GetLineLabel(const std::string& linePath) const {
    return LineLabel(linePath, project_ ? project_->root : std::string());
}

Orlo::DB::CInterpDatabase& CVadro_ViewApp::OpenInterpDatabaseFile(const fs::path& dbPath) {
    if (!keeper_)
        throw Orlo::CError(-1600, "The program's version is not known: no project database opens.", 5,
                           "trevan");
    return keeper_->OpenInterpDatabase(dbPath);
}

void CVadro_ViewApp::OpenInterpDatabase(const fs::path& dbPath) {
    OpenInterpDatabaseFile(dbPath);
}

void CVadro_ViewApp::WriteInterpDatabase() {
    if (keeper_) keeper_->WriteInterpDatabase();
}

int CVadro_ViewApp::PrepareToQuit() {
    // The database is written before the folder changes, and closed, so that a project opened next gets
    // its own; a failed write keeps it open, with its changes, and says so.
    // The views let go of their line lists before the database goes; a failed write keeps both.
    bool written = true;
    try {
        WriteInterpDatabase();
    } catch (const Orlo::CError&) {
        written = false;  // shown by the attempt below, which fails the same way
    }
    if (written && GetInterpDatabase()) emit interpDatabaseClosing();
    if (keeper_ && !keeper_->WriteAndClose()) return kIdNo;
    workFolderShare_.reset();
    workFolderGuard_.reset();
    UpdateMainWindowTitle();
    return kIdYes;
}

fs::path CVadro_ViewApp::WorkFolder() const {
    const std::string root = PrjGetRootFolder(*prjList_);
    if (!root.empty()) return root;
    std::error_code ec;
    return fs::current_path(ec);
}

void CVadro_ViewApp::OpenLineFile(const fs::path& path) {
    if (!AcceptWorkFolder(WorkFolder())) return;
    OpenDocumentFile(path.string());
}

void CVadro_ViewApp::RefuseLine(const std::string& given) {
    ShowBox({CVadro_ViewDoc::LoadFailureText(-1, given), "", EBoxIcon::kWarning});
}

Orlo::Ui::EBoxButton CVadro_ViewApp::ShowBox(const Orlo::Ui::SBox& box) {
    if (services_.boxes) return services_.boxes(box);
    QMessageBox::StandardButtons buttons;
    if ((box.buttons & Orlo::Ui::kBoxOk) != 0) buttons |= QMessageBox::Ok;
    if ((box.buttons & Orlo::Ui::kBoxCancel) != 0) buttons |= QMessageBox::Cancel;
    if ((box.buttons & Orlo::Ui::kBoxYes) != 0) buttons |= QMessageBox::Yes;
    if ((box.buttons & Orlo::Ui::kBoxNo) != 0) buttons |= QMessageBox::No;
    if ((box.buttons & Orlo::Ui::kBoxRetry) != 0) buttons |= QMessageBox::Retry;
    // A question whose safe answer is No (replace files?) keeps No under the Enter key.
    const QMessageBox::StandardButton pressed =
        AppMessageBox(box.title, nullptr, QString::fromStdString(box.text), BoxIcon(box.icon), buttons,
                      box.defaultButton == Orlo::Ui::kBoxNo ? QMessageBox::No : QMessageBox::NoButton);
    switch (pressed) {
        case QMessageBox::Yes:
            return Orlo::Ui::kBoxYes;
        case QMessageBox::No:
            return Orlo::Ui::kBoxNo;
        case QMessageBox::Cancel:
            return Orlo::Ui::kBoxCancel;
        case QMessageBox::Retry:
            return Orlo::Ui::kBoxRetry;
        default:
            return Orlo::Ui::kBoxOk;
    }
}

Orlo::Ui::CBusy CVadro_ViewApp::ShowBusy() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Orlo::Ui::CBusy();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return Orlo::Ui::CBusy([] { QApplication::restoreOverrideCursor(); });
}

std::shared_ptr<Orlo::IMessenger> CVadro_ViewApp::StartProgress(const std::string& /*title*/, bool /*busy*/) {
    return nullptr;
}

std::string CVadro_ViewApp::AskSavePath(const Orlo::Ui::SFileRequest& request) {
    if (services_.saveFileName) return services_.saveFileName(request);
    std::string path = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(request.title),
                                                    QString::fromStdString(request.proposed),
                                                    QString::fromStdString(request.filter))
                           .toStdString();
    if (!path.empty() && !request.extension.empty() && !fs::path(path).has_extension())
        path += "." + request.extension;
    return path;
}

bool CVadro_ViewApp::CheckMemoryBudget() {
    double reserved = 0;
    for (const auto& document : documents_) reserved += document->MemoryReserve();
    memoryLimit_ = !(reserved < services_.memoryBudget);
    return !memoryLimit_;
}

std::optional<std::string> CVadro_ViewApp::ProjectRoot() const {
    if (!project_) return std::nullopt;
    return project_->root;
}

void CVadro_ViewApp::SaveViewSettingsForLines(const std::string& viewFile, const CViewParam& params) {
    if (!project_) return;
    std::vector<std::string> labels;
    for (const auto& line : project_->lines) {
        const std::string name = line->Name();
        const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
        labels.push_back(GetLineLabel(project_->root + "/" + stem));
    }
    SViewFileContext context;
    context.ini = &Ini();
    context.programIni = GetIniPath();
    context.dataFolder = GetDataFolder();
    context.boxes = services_.boxes;
    Trevan::SaveViewSettingsForLines(viewFile, params, labels, context);
}

}  // namespace Trevan
