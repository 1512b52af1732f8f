#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/app/app_message_box.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <utility>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/user_paths.h"
#include "apps/project_manager/app/version_info_p.h"
#include "apps/project_manager/core/container_envelope.h"
#include "apps/project_manager/dialogs/about_dlg.h"
#include "apps/project_manager/dialogs/recipes/processing_dlg.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/main_frame_host.h"
#include "apps/project_manager/frame/startup_windows.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "container/held_project.h"
#include "database/core/interp_database.h"
#include "dialogs/dialogs/contact_dlg.h"
#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "drawing/cad/cad_gdc.h"
#include "drawing/gdc/d2d_resource.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/i_launch_manager.h"
#include "utils/files/orlo_file.h"
#include "utils/files/zip/orlo_zip.h"
#include "utils/gps/gps_format.h"

namespace Orlo::ProjectManager {

namespace {

/// Whether the archive at `file` can be a project: it holds the project database, or lines or grids a
/// project is built from when the database is missing. Another archive (a map export, say) would open as
/// an empty project, and its next save would replace the user's file. A file that is no archive at all
/// passes: opening it says why it cannot be opened.
bool ArchiveHoldsProject(const QString& file) {
    try {
        Zip zip;
        zip.Open(QFile::encodeName(file).constData(), nullptr);
        ZIPENTRY entry;
        if (zip.Status() != ZR_OK || !zip.Handle()) return true;
        if (zip.GetItemInfo(-1, &entry) != ZR_OK) {
            zip.Close();
            return true;
        }
        const int count = entry.item_index;
        bool project = false;
        for (int i = 0; i < count && !project; ++i) {
            if (zip.GetItemInfo(i, &entry) != ZR_OK) break;
            const std::filesystem::path name(entry.item_name);
            const bool atTop = name.parent_path().empty() || name.parent_path() == ".";
            project = (atTop && QString::fromStdString(name.filename().string())
                                        .compare(QString::fromStdString(Project::DBName()),
                                                 Qt::CaseInsensitive) == 0) ||
                      QRB::is_hd(name) || QRB::is_jql(name);
        }
        zip.Close();
        return project;
    } catch (const CError&) {
        return true;  // the opening says what is wrong with it
    }
}

// Settings of the program (the registry names the program has always used).
constexpr const char* kFirstRun = "first_run";
constexpr const char* kDoNotShowGettingStarted = "do_not_show_gettingstarted_dlg";
constexpr const char* kGpsConfig = "gps_config";
constexpr const char* kReportInterval = "_report_interval_m";
constexpr const char* kChartLegendStatus = "_chart_legend_status";
constexpr const char* kApplyChangeTooltipSetting = "use_apply_change_tootip";
// The pass phrase of enciphered containers: the user's or the site's setting, never part of the program.
constexpr const char* kContainerPassPhrase = "container_pass_phrase";

constexpr const char* kGuideFiles[] = {"VADRO_Project Manual.pdf", "Trevan Manual.pdf",
                                       "Processing Manual.pdf"};
constexpr const char* kNoPdfReader =
    "Unable to open help file, please make sure you have a pdf reader installed.\n"
    "A free PDF reader (such as Evince or Okular) can be installed from your distribution's software "
    "centre, or downloaded from https://okular.kde.org.";

/// The program's messenger: its boxes name the project's files as the user knows them, never by the
/// private work folder (see AsUserPaths).
class CProjectMessenger : public WinMessenger {
public:
    explicit CProjectMessenger(const CVADRO_ProjectApp& app) : app_(app) {}
    using WinMessenger::Message;
    using WinMessenger::OkCancelDialog;
    using WinMessenger::YesNoDialog;
    void Message(const std::string& text, std::uint32_t kind) override {
        WinMessenger::Message(Shown(text), kind);
    }
    DLG_RESULT YesNoDialog(const std::string& text, DLG_RESULT answer, std::uint32_t kind) override {
        return WinMessenger::YesNoDialog(Shown(text), answer, kind);
    }
    DLG_RESULT OkCancelDialog(const std::string& text, DLG_RESULT answer, std::uint32_t kind) override {
        return WinMessenger::OkCancelDialog(Shown(text), answer, kind);
    }

private:
    std::string Shown(const std::string& text) const {
        return AsUserPaths(app_, QString::fromStdString(text)).toStdString();
    }

    const CVADRO_ProjectApp& app_;
};

}  // namespace

CVADRO_ProjectApp::CVADRO_ProjectApp(std::filesystem::path settingsPath)
    : services_(std::make_unique<SAppServices>()),
      settings_(std::make_unique<CAppSettings>(settingsPath.empty() ? CAppSettings::DefaultPath(kAppName)
                                                                    : std::move(settingsPath))),
      d2d_(std::make_shared<Gdc::WinDirect2D::D2DResource>()),
      cad_(std::make_shared<CadResource>()),
      commands_(std::make_unique<Ui::CCommandRouter>()) {
    documentHost_ = MakeDocumentHost(*this);
    commandWindows_ = MakeCommandWindows(*this);
    // The observer id the project buffer knows this program by: its process id.
    processId_.id = int(::getpid());
    services_->buffer = &buffer_;
    services_->observer = this;
    services_->direct2D = d2d_;
    services_->cad = cad_;
    services_->processingDialog = &MakeProcessingDialog;
    services_->linePreview = [](CVADRO_ProjectDoc& document) -> ILinePreviewFrame* {
        return new CTrevanFrame(document);
    };
    services_->slicePreview = [](CVADRO_ProjectDoc& document) -> ISlicePreviewFrame* {
        return new CKordelFrame(document);
    };
    services_->dialogFolders = CDialogFolders([this] {
        const CVADRO_ProjectDoc* document = ActiveDocument();
        if (!document || !document->SavedToFile()) return QString();
        return document->PathName();
    });
}

CVADRO_ProjectApp::~CVADRO_ProjectApp() {
    document_.reset();
    mainFrame_.reset();
    CSplashWnd::DestroySplashScreen();
}

bool CVADRO_ProjectApp::InitInstance(const QStringList& arguments) {
    CSplashWnd::ShowSplashScreen();
    appDir_ = QCoreApplication::applicationDirPath().toStdString();
    const bool firstRun = settings_->GetInt(kFirstRun, 1) == 1;
    ReadSettings();

    // The main frame makes the actions with their menu texts; the application answers for its own.
    commands_->SetTargets({document_.get(), this});
    // A first start (and the one after Restore Factory Defaults) begins with the program's own layout.
    if (firstRun) CMainFrame::CleanState(*settings_);
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (!mainFrame_->LoadFrame()) {
        mainFrame_.reset();
        return false;
    }
    if (!ReadVersionInfo()) return false;
    messenger_ = std::make_shared<CProjectMessenger>(*this);
    if (firstRun) settings_->WriteInt(kFirstRun, 0);

    mainFrame_->show();
    mainFrame_->SetReportButton(kGprSummaryReport, true);
    commands_->UpdateAll();

    if (!RecoverWorkFolders()) {
        // The command line: the first argument that is not an option names the project to open. Linux
        // paths begin with '/', so only '-' marks an option.
        QString file;
        for (const auto& argument : arguments) {
            if (!argument.startsWith('-')) {
                file = argument;
                break;
            }
        }
        if (!file.isEmpty()) {
            if (!OpenDocumentFile(file)) return false;
        } else {
            OnFileNew();
            if (!ActiveDocument()) return false;
        }
    }

    commands_->UpdateAll();
    return true;
}

int CVADRO_ProjectApp::ExitInstance() {
    WriteSettings();
    if (d2d_) d2d_->Release();
    if (cad_) cad_->Release();
    return 0;
}

std::unique_ptr<CVADRO_ProjectDoc> CVADRO_ProjectApp::MakeDocument() {
    return std::make_unique<CVADRO_ProjectDoc>(*documentHost_, *services_);
}

double CVADRO_ProjectApp::ReportInterval_m() const {
    return services_->reportInterval_m;
}

void CVADRO_ProjectApp::ReportInterval_m(double metres) {
    services_->reportInterval_m = metres;
}

std::string CVADRO_ProjectApp::ContainerPassPhrase() {
    return settings_->GetString(kContainerPassPhrase);
}

CVADRO_ProjectDoc* CVADRO_ProjectApp::OpenDocumentFile(const QString& path) {
    if (path.isEmpty()) return nullptr;
    const QString file = QFileInfo(path).absoluteFilePath();
    const auto unwrapped =
        UnwrapProjectContainer(std::filesystem::path(file.toStdString()), ContainerPassPhrase());
    if (unwrapped.Failed()) {
        // A container that could not be unwrapped is no archive either: say why here, and keep the open
        // project open rather than closing it for a file that cannot be opened.
        AppMessageBox(*this,
                      QString("Unable to open %1.\n%2").arg(file, ContainerUnwrapText(unwrapped.outcome)),
                      QMessageBox::Ok, QMessageBox::Warning);
        return nullptr;
    }
    if (!ArchiveHoldsProject(file)) {
        AppMessageBox(
            *this,
            QString("Unable to open %1.\nIt is not a project: it holds no project database.").arg(file),
            QMessageBox::Ok, QMessageBox::Warning);
        return nullptr;
    }
    // Two programs saving one project each replace the other's work: the user decides, knowing it.
    if (const pid_t holder = ProjectHeldElsewhere(std::filesystem::path(file.toStdString())); holder != 0) {
        const QString question =
            QString(
                "%1 is open in another program (process %2).\nWhen both save it, the last save replaces "
                "the other's changes.\n\nOpen it here as well?")
                .arg(file)
                .arg(holder);
        if (AppMessageBox(*this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                          QMessageBox::No) != QMessageBox::Yes)
            return nullptr;
    }
    if (auto* kept = CloseActiveDocument()) return kept;

    auto document = MakeDocument();
    if (!document->OnOpenDocument(file)) {
        if (mainFrame_ && mainFrame_->ActiveProjectDoc() == document.get())
            mainFrame_->SetActiveProjectDoc(nullptr);
        return nullptr;
    }
    SetDocument(std::move(document));
    auto* opened = document_.get();
    // A project the database layer upgraded has changed already: saving it is the user's decision.
    const auto project = opened->GetProject();
    opened->SetModifiedFlag(project && project->WasUpgraded());
    try {
        opened->RefreshCaches();
    } catch (const CError& error) {
        if (messenger_) messenger_->ErrorMessage(error.what());
    }
    settings_->AddRecentFile(opened->PathName().toStdString());
    commands_->UpdateAll();
    return opened;
}

QString CVADRO_ProjectApp::RecentFileText(int index) const {
    const std::vector<std::string> files = settings_->RecentFiles();
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return {};
    QString path = QString::fromStdString(files[static_cast<std::size_t>(index)]);
    // A long path keeps its start and its file name, as much of both as fits in the menu.
    constexpr int kShown = 50;
    if (path.size() > kShown) {
        const QString name = QFileInfo(path).fileName();
        const qsizetype head = std::max<qsizetype>(kShown - name.size() - 4, 3);
        path = path.left(head) + QStringLiteral("...") + QDir::separator() + name;
    }
    path.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void CVADRO_ProjectApp::OpenRecentFile(int index) {
    const std::vector<std::string> files = settings_->RecentFiles();
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return;
    const std::string path = files[static_cast<std::size_t>(index)];
    // A project that cannot be opened (moved, deleted, damaged) has been reported; it leaves the list. One
    // that another program holds is there, and stays.
    if (!OpenDocumentFile(QString::fromStdString(path)) && ProjectHeldElsewhere(path) == 0) {
        settings_->RemoveRecentFile(path);
        commands_->UpdateAll();
    }
}

CVADRO_ProjectDoc* CVADRO_ProjectApp::ActiveDocument() const {
    return document_.get();
}

QString AsUserPaths(const CVADRO_ProjectApp& app, const QString& text) {
    const CVADRO_ProjectDoc* document = app.ActiveDocument();
    const std::shared_ptr<Project> project = document ? document->GetProject() : nullptr;
    if (!project || document->PathName().isEmpty()) return text;
    // The work folder goes when the program ends; the user knows the project by its file.
    const QString work = QString::fromStdString(project->WorkDir().lexically_normal().string());
    if (work.size() < 2) return text;
    const QString folder = work.endsWith(QLatin1Char('/')) ? work.chopped(1) : work;
    QString shown = text;
    shown.replace(folder + QLatin1Char('/'), document->PathName() + QLatin1Char('/'));
    shown.replace(folder, document->PathName());
    return shown;
}

CVADRO_ProjectDoc* CVADRO_ProjectApp::CloseActiveDocument() {
    auto* document = ActiveDocument();
    if (!document) return nullptr;
    if (document->IsModified() && !document->SaveModified()) return document;
    // A viewer that refuses to close keeps the project open: the caller must not open another over it.
    if (!document->OnCloseDocument()) return document;
    SetDocument(nullptr);
    return nullptr;
}

void CVADRO_ProjectApp::CloseMainWindow() {
    if (mainFrame_) {
        mainFrame_->close();
        return;
    }
    // No window to close: end the event loop (once it runs, if it does not yet) with code 0.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QMessageBox::StandardButton AppMessageBox(const CVADRO_ProjectApp& app, const QString& text,
                                          QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                          const QString& caption, QMessageBox::StandardButton defaultButton) {
    const QString title = caption.isEmpty() ? QString(CVADRO_ProjectApp::kAppName) : caption;
    return ShowMessageBox(app.MainFrame(), icon, title, AsUserPaths(app, text), buttons, defaultButton);
}

QMessageBox::StandardButton AppMessageBoxRes(const CVADRO_ProjectApp& app, int textId,
                                             QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                             QMessageBox::StandardButton defaultButton) {
    return AppMessageBox(app, QString::fromUtf8(AppString(textId)), buttons, icon, {}, defaultButton);
}

bool CVADRO_ProjectApp::ReadVersionInfo() {
    // The texts are the program's own, compiled in: there is no version resource to load on this system.
    const auto& block = kVersionBlock;
    if (!block.internalName || !*block.internalName || !block.productVersion || !*block.productVersion) {
        AppMessageBoxRes(*this, 104, QMessageBox::Ok);
        return false;
    }
    internalName_ = block.internalName;
    productVersion_ = block.productVersion;
    versionThird_.clear();
    return true;
}

void CVADRO_ProjectApp::Wake() {
    // The main frame never acted on the wake message; nothing to do.
}

bool CVADRO_ProjectApp::OnCommand(int id) {
    switch (id) {
        case kFileNew:
            OnFileNew();
            return true;
        case kFileOpen:
            OnFileOpen();
            return true;
        case kAppAbout:
            OnAppAbout();
            return true;
        case kContactUs:
            OnContactUs();
            return true;
        case kRestoreFactoryDefaults:
            OnRestoreFactoryDefaults();
            return true;
        case kUserGuide:
            OpenUserGuide(0);
            return true;
        case kTrevanGuide:
            OpenUserGuide(1);
            return true;
        case kProcessingGuide:
            OpenUserGuide(2);
            return true;
        case kUseGettingStarted:
            OnUseGettingStarted();
            return true;
        case kGpsFormat:
            OnGpsFormat();
            return true;
        case kAppExit:
            CloseMainWindow();
            return true;
        default:
            if (id >= kFileMru1 && id < kFileMru1 + CAppSettings::kRecentFiles) {
                OpenRecentFile(id - kFileMru1);
                return true;
            }
            return false;
    }
}

bool CVADRO_ProjectApp::OnUpdateCommand(int id, Ui::SCommandState& state) {
    switch (id) {
        case kFileNew:
        case kFileOpen:
        case kAppAbout:
        case kContactUs:
        case kRestoreFactoryDefaults:
        case kUserGuide:
        case kTrevanGuide:
        case kProcessingGuide:
        case kGpsFormat:
        case kAppExit:
            return true;
        case kUseGettingStarted:
            state.checked = !doNotShowGettingStarted_;
            return true;
        // The report itself is the document's; the application enables it exactly while one is open.
        case kProjectReportCsv:
            state.enabled = ActiveDocument() != nullptr;
            return true;
        default:
            if (id >= kFileMru1 && id < kFileMru1 + CAppSettings::kRecentFiles) {
                state.text = RecentFileText(id - kFileMru1);
                state.enabled = !state.text.isEmpty();
                return true;
            }
            return false;
    }
}

void CVADRO_ProjectApp::OnFileNew() {
    if (CloseActiveDocument()) return;
    auto document = MakeDocument();
    if (!document->OnNewDocument()) {
        if (mainFrame_ && mainFrame_->ActiveProjectDoc() == document.get())
            mainFrame_->SetActiveProjectDoc(nullptr);
        return;
    }
    SetDocument(std::move(document));
    if (doNotShowGettingStarted_) return;
    CGettingStartedDlg dialog(*this, doNotShowGettingStarted_, mainFrame_.get());
    RunModal(dialog);
    doNotShowGettingStarted_ = dialog.DoNotShow();
    dialog.RunChoice();
    // A project chosen there closes the new one first; when it then fails to open (its message shown),
    // the user carries on in a new project rather than in none, and start-up does not end the program.
    if (!ActiveDocument()) {
        auto fresh = MakeDocument();
        if (fresh->OnNewDocument())
            SetDocument(std::move(fresh));
        else if (mainFrame_ && mainFrame_->ActiveProjectDoc() == fresh.get())
            mainFrame_->SetActiveProjectDoc(nullptr);
    }
}

void CVADRO_ProjectApp::OnFileOpen() {
    // Start where the user keeps projects rather than in the open project's work folder (the current one).
    QString folder;
    if (const auto recent = settings_->RecentFiles(); !recent.empty())
        folder = QFileInfo(QString::fromStdString(recent.front())).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QString::fromStdString(cfile::document_save_dir().string());
    QFileDialog dialog(mainFrame_.get(), QObject::tr("Open"), folder, QObject::tr("Project files (*.qrb)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != kDialogOk) return;
    const auto files = dialog.selectedFiles();
    if (!files.isEmpty()) OpenDocumentFile(files.front());
}

void CVADRO_ProjectApp::OnAppAbout() {
    CAboutDlg dialog(mainFrame_.get());
    RunModal(dialog);
}

void CVADRO_ProjectApp::OnContactUs() {
    ShowContactDlg(1);
}

void CVADRO_ProjectApp::OnRestoreFactoryDefaults() {
    auto* document = ActiveDocument();
    while (document && document->IsModified()) {
        if (AppMessageBoxRes(*this, 108, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Information) !=
            QMessageBox::Ok)
            return;
        if (!document->SaveModified()) return;
    }
    if (AppMessageBoxRes(*this, 110, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning,
                         QMessageBox::No) != QMessageBox::Yes)
        return;

    settings_->WriteInt(kFirstRun, 1);
    doNotShowGettingStarted_ = false;
    if (mainFrame_) mainFrame_->ShowToolbarText(true);
    settings_->WriteInt(kApplyChangeTooltipSetting, 1);
    if (document) {
        try {
            if (const auto project = document->GetProject(); project && project->DB())
                project->DB()->RestoreFactoryTemplates();
        } catch (const CError& error) {
            if (messenger_) messenger_->ErrorMessage(error.what());
        }
    }
    CloseMainWindow();
}

void CVADRO_ProjectApp::OpenUserGuide(int kind) {
    if (kind < 0 || kind >= int(std::size(kGuideFiles))) return;
    const std::string path = appDir_ + "/MANUAL/" + kGuideFiles[kind];
    if (!guideLauncher_) guideLauncher_ = std::make_unique<CAssociationLauncher>();
    bool opened = false;
    try {
        opened = guideLauncher_->LaunchAssociatedApp(path);
    } catch (const CError&) {
        opened = false;  // xdg-open missing or not startable: the same advice helps
    }
    if (!opened) AppMessageBox(*this, kNoPdfReader, QMessageBox::Ok, QMessageBox::Information);
}

void CVADRO_ProjectApp::SetGuideLauncher(std::unique_ptr<ILaunchManager> launcher) {
    guideLauncher_ = std::move(launcher);
}

void CVADRO_ProjectApp::OnUseGettingStarted() {
    doNotShowGettingStarted_ = !doNotShowGettingStarted_;
}

void CVADRO_ProjectApp::OnGpsFormat() {
    auto record = gpsFormat_;
    if (ChangeGPSFormat(record, mainFrame_.get()) != 1) return;
    gpsFormat_ = record;
    BuildGPSFormatString(gpsFormat_.c_str(), gpsTokens_);
}

// Every setting the exit writes back is read here, before anything of start-up can fail: an exit after
// a failed start-up must write back what it read, never the members' initial values over the user's.
void CVADRO_ProjectApp::ReadSettings() {
    doNotShowGettingStarted_ = settings_->GetInt(kDoNotShowGettingStarted, 0) == 1;
    gpsFormat_ = settings_->GetString(kGpsConfig);
    if (gpsFormat_.empty()) gpsFormat_ = kDefaultGpsConfig;
    BuildGPSFormatString(gpsFormat_.c_str(), gpsTokens_);
    services_->reportInterval_m = NumberText::ToDouble(settings_->GetString(kReportInterval, "0.0"));
    // An interval of infinity or NaN would make every report loop endless: such a text counts as none.
    if (!std::isfinite(services_->reportInterval_m)) services_->reportInterval_m = 0.0;
    chartLegendStatus_ = settings_->GetInt(kChartLegendStatus, chartLegendStatus_);
    settingsRead_ = true;
}

void CVADRO_ProjectApp::WriteSettings() {
    if (!settingsRead_) return;
    settings_->WriteInt(kDoNotShowGettingStarted, doNotShowGettingStarted_ ? 1 : 0);
    settings_->WriteString(kGpsConfig, gpsFormat_.empty() ? std::string(kDefaultGpsConfig) : gpsFormat_);
    // As a standard stream writes a double by default: six significant digits, no trailing zeros.
    settings_->WriteString(kReportInterval, NumberText::General6(services_->reportInterval_m));
    settings_->WriteInt(kChartLegendStatus, chartLegendStatus_);
}

void CVADRO_ProjectApp::SetDocument(std::unique_ptr<CVADRO_ProjectDoc> document) {
    // The frame and the router let go of the old document before it goes.
    auto old = std::exchange(document_, std::move(document));
    commands_->SetTargets({document_.get(), this});
    if (mainFrame_) mainFrame_->SetActiveProjectDoc(document_.get());
    old.reset();
    commands_->UpdateAll();
}

}  // namespace Orlo::ProjectManager
