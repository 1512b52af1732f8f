#include "apps/slice_viewer/app/drn_app.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "apps/slice_viewer/app/app_commands.h"
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"
#include "apps/slice_viewer/dialogs/grid_selection_dlg.h"
#include "apps/slice_viewer/dialogs/long_message_dlg.h"
#include "apps/slice_viewer/document/commands/document_commands.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/frame_helpers.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/frame/menus.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "apps/viewer_common/widgets/registry_profile.h"
#include "dialogs/modal_run.h"
#include "dialogs/run/win_launch_manager.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::Kordel {

namespace {

constexpr const char* kPrjSuffix = " Prj";

fs::path RunningProgramFolder() {
    if (QCoreApplication::instance()) return fs::path(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

/// Why a program that did not start could not be: the system's error number for it.
int StartFailure(const std::string& program) {
    if (program.find('/') == std::string::npos) return ENOENT;
    if (::access(program.c_str(), X_OK) != 0) return errno;
    return ENOEXEC;
}

// The document's boxes as the program's message boxes draw them.
QMessageBox::Icon BoxIcon(Ui::EBoxIcon icon) {
    switch (icon) {
        case Ui::EBoxIcon::kInformation:
            return QMessageBox::Information;
        case Ui::EBoxIcon::kWarning:
            return QMessageBox::Warning;
        case Ui::EBoxIcon::kQuestion:
            return QMessageBox::Question;
        case Ui::EBoxIcon::kCritical:
            return QMessageBox::Critical;
        case Ui::EBoxIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(int buttons) {
    QMessageBox::StandardButtons out;
    if (buttons & Ui::kBoxOk) out |= QMessageBox::Ok;
    if (buttons & Ui::kBoxYes) out |= QMessageBox::Yes;
    if (buttons & Ui::kBoxNo) out |= QMessageBox::No;
    if (buttons & Ui::kBoxRetry) out |= QMessageBox::Retry;
    if (buttons & Ui::kBoxCancel) out |= QMessageBox::Cancel;
    return out;
}

// A box closed without a button of its own (Escape, the window's close) counts as Cancel.
Ui::EBoxButton BoxAnswer(QMessageBox::StandardButton answer) {
    switch (answer) {
        case QMessageBox::Ok:
            return Ui::kBoxOk;
        case QMessageBox::Yes:
            return Ui::kBoxYes;
        case QMessageBox::No:
            return Ui::kBoxNo;
        case QMessageBox::Retry:
            return Ui::kBoxRetry;
        default:
            return Ui::kBoxCancel;
    }
}

}  // namespace

CDRNApp::CDRNApp(SServices services) : services_(std::move(services)) {
    // The program's own dialogs answer where the caller put none.
    if (!services_.chooseGrid)
        services_.chooseGrid = [this](const std::vector<std::string>& names,
                                      const std::vector<uint32_t>& flags,
                                      int& chosen) { return ChooseGrid(frame_.get(), names, flags, chosen); };
    if (!services_.dataProcessing)
        services_.dataProcessing = [this](CDRNDoc& document, int startMode) {
            RunDataProcessing(document, startMode, frame_.get(), &ini_, programFolder_,
                              [this](CDRNDoc& shown, const SMeasure& velocity) {
                                  shown.StartCalibrationFromDialog(velocity);
                                  StartCalibration(shown, velocity);
                              });
        };
}

void CDRNApp::StartCalibration(CDRNDoc& document, const SMeasure& velocity) {
    // The document's cross-section view draws and fits the hyperbola; a window is opened for it when
    // there is none. The document keeps the calibration's state and decides, when the view's calibration
    // ends, whether the velocity changes and whether the Data Processing dialog comes back.
    CDRNCrossSectionView* view = frame_ ? frame_->LinkedCrossSectionView(&document) : nullptr;
    if (!view && frame_)
        if (CChildFrame* window = frame_->OpenWindow(document, EViewKind::CrossSection))
            view = window->CrossSectionView();
    if (!view || view->Calibrating()) return;
    view->StartCalibration(velocity, [this, shown = QPointer<CDRNDoc>(&document)](double found) {
        if (!shown) return;
        shown->SetCalibratedVelocity(found);
        // After the command that ended the view's calibration, and only while the grid is open.
        QMetaObject::invokeMethod(
            frame_.get(),
            [shown] {
                if (shown && shown->CalibrationState() != 0) shown->OnToolHyperbolavelocitycalibration();
            },
            Qt::QueuedConnection);
    });
}

CDRNApp::~CDRNApp() {
    CloseAllDocuments();
    if (frame_) frame_->SetTargetsAfterView({frame_.get()});
    appCommands_.reset();
    docCommands_.reset();
    ExitInstance();
    // The windows go first: the documents they show close with them.
    frame_.reset();
    documents_.clear();
}

bool CDRNApp::InitInstance(const QStringList& arguments) {
    // The buffer of shared projects is probed once; the viewer opens no project through it.
    try {
        projectBuffer_.Get();
    } catch (const CError& e) {
        ShowBox("Failed to setup ProjectBuffer: " + std::to_string(e.Code()), Ui::EBoxIcon::kNone);
        return false;
    }
    programFolder_ = services_.programFolder.empty() ? RunningProgramFolder() : services_.programFolder;

    iniPath_ = INIAccess::ConfigFolder() / kIniName;
    // The settings file's failures show in the program's box, as they always have.
    ShowIniFailures(ini_);
    ini_.Initialize(iniPath_.string(), true);
    font_.CreateFromLogFont(ini_.GetFontDescription());
    {
        // Every read writes its value back, so the keys exist after the first run; one save for all.
        INIAccess::CWriteBatch batch(ini_);
        tempFiles_ = ini_.ReadIni("General", "TempFiles", 3);
        fidsVisible_ = ini_.ReadLogical("View", "FidsVisible", 1);
        fidTextVisible_ = ini_.ReadLogical("View", "FidTextVisible", 1);
        skipTracesVisible_ = ini_.ReadLogical("View", "SkipTracesVisible", 1);
        gridHasFids_ = false;
        frame_ = std::make_unique<CMainFrame>(*this);
    }
    // After the active view, the document's commands are asked, then the frame's own.
    MakeDocumentCommandActions(frame_->Commands());
    docCommands_ = std::make_unique<CDocumentCommands>(*frame_);
    // The application's commands come last: they work whether or not a grid is open.
    appCommands_ = std::make_unique<CAppCommands>(*this, *frame_);
    // Every owner of commands has made its actions by now: the menus are built from the one table.
    BuildMenuBar(*frame_);
    frame_->SetTargetsAfterView({docCommands_.get(), frame_.get(), appCommands_.get()});

    const std::string grid = GridArgument(arguments);
    // What the viewer saves goes beside the project by default, never into its private work folder.
    for (const QString& argument : arguments)
        if (argument.startsWith(QStringLiteral("-project=")))
            projectFolder_ = fs::path(argument.mid(9).toStdString()).parent_path();

    clock_ = std::make_unique<CAppClock>(&ini_, CAppClock::ProgramVersion());
    while (clock_->SetRunState(1) != 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    logger_ = std::make_unique<CCodeLogger>(&ini_, fs::path(), clock_.get());
    busy_.SetLogger(logger_.get());
    // The grid opens while the main window waits for its activation: the busy window hands it there.
    busy_.SetHomeWindow(frame_.get());

    CFileVersionInfo version;
    if (version.Open() < 0 || !version.GetString("InternalName", internalName_) ||
        !version.GetString("PartNumber", partNumber_) ||
        !version.GetString("ProductVersion", productVersion_)) {
        ShowBox(kNoVersionText, Ui::EBoxIcon::kNone);
        return false;
    }
    if (!CheckColourMapFiles()) return false;

    frame_->show();
    if (!grid.empty() && !OpenDocumentFile(grid)) return false;
    return true;
}

int CDRNApp::ExitInstance() {
    // The log is written as the logger goes; the clock saves its figures once stopped.
    busy_.SetLogger(nullptr);
    logger_.reset();
    if (clock_) {
        while (clock_->SetRunState(2) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

std::string CDRNApp::GridArgument(const QStringList& arguments) {
    // Only "-" marks an option: an absolute path begins with "/".
    for (const QString& argument : arguments)
        if (!argument.startsWith('-')) return argument.toStdString();
    return {};
}

CDRNDoc* CDRNApp::OpenDocumentFile(std::string path) {
    KORDEL_LOG_CALL(logger_.get());
    const std::size_t cut = std::char_traits<char>::length(kPrjSuffix);
    if (path.size() >= cut && EqualsIgnoringAsciiCase(path.substr(path.size() - cut), kPrjSuffix))
        path.resize(path.size() - cut);
    documents_.push_back(
        std::make_unique<CDRNDoc>(FreeDocNumber(), &host_, &settingsFile_,
                                  SCreatedBy{internalName_, productVersion_, partNumber_, {}, {}}));
    CDRNDoc* document = documents_.back().get();
    CChildFrame* window = nullptr;
    if (frame_) {
        // The frame handles the document's commands after the one that opened it, as posted messages;
        // those of a document that has closed meanwhile are dropped with it.
        connect(
            document, &CDRNDoc::commandPosted, document,
            [frame = QPointer<CMainFrame>(frame_.get())](int command) {
                if (frame) frame->Commands().Execute(command);
            },
            Qt::QueuedConnection);
        // The grid opens in a cross-section window that is there before the grid is read; the document
        // then asks the frame for its plan window.
        window = frame_->OpenWindow(*document, EViewKind::CrossSection);
        // Calibration started from the toolbar: the cross-section view shows the hyperbola to fit.
        connect(document, &CDRNDoc::updated, document, [this, document](int hint, const QVariant&) {
            if (hint == kHintCalibration && document->CalibrationState() == 1)
                StartCalibration(*document, document->GetSettings().process.gprVelocity);
        });
    }
    if (!document->OnOpenDocument(path)) {
        // The window goes at once: it shows the document, which goes with it.
        delete window;
        CloseDocument(document);
        return nullptr;
    }
    gridHasFids_ = document->GridHasFiducials();
    return document;
}

void CDRNApp::SizeMainWindow(const QSize& size) {
    if (!frame_) return;
    frame_->resize(size);
    // The area's growth asks for the grid's windows to be tiled again: that is done now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int CDRNApp::FreeDocNumber() const {
    // The smallest number no open document carries; past 29 open documents they share 30.
    for (int number = 1; number < 30; ++number)
        if (std::none_of(documents_.begin(), documents_.end(),
                         [number](const auto& d) { return d->GetDocNumber() == number; }))
            return number;
    return 30;
}

void CDRNApp::CloseDocument(CDRNDoc* document) {
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
        if (it->get() == document) {
            document->SaveModified();
            document->OnCloseDocument();
            documents_.erase(it);
            return;
        }
}

std::vector<CDRNDoc*> CDRNApp::GetAllDocuments() const {
    std::vector<CDRNDoc*> documents;
    for (const auto& document : documents_) documents.push_back(document.get());
    return documents;
}

bool CDRNApp::RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    KORDEL_LOG_CALL(logger_.get());
    const std::string joined = ILaunchManager::JoinArguments(arguments);
    if (frame_) frame_->hide();
    bool started = false;
    try {
        CWinLaunchManager launcher;
        started = launcher.SwitchToApp(program, joined, false);
    } catch (const CError&) {
        started = false;
    }
    const int failure = started ? 0 : StartFailure(program);
    if (frame_) frame_->showNormal();
    if (started) return true;
    char number[16];
    std::snprintf(number, sizeof number, "%d", failure);
    ShowBox("CreateProcess failed (" + std::string(number) + ").\n" + program + (joined.empty() ? "" : " ") +
                joined,
            Ui::EBoxIcon::kNone);
    return false;
}

bool CDRNApp::CheckColourMapFiles() {
    if (HasColourMapFiles(programFolder_)) return true;
    ShowBox(kNoColourMapsText, Ui::EBoxIcon::kCritical);
    return false;
}

Ui::EBoxButton CDRNApp::ShowBox(const std::string& text, Ui::EBoxIcon icon) {
    if (services_.box) return services_.box({text, {}, icon, Ui::kBoxOk, Ui::kBoxOk});
    // A long notice (hundreds of bad GPS sentences) scrolls in a window that fits the screen.
    return BoxAnswer(ShowMessageOrList(frame_.get(), BoxIcon(icon), QStringLiteral("Kordel"),
                                       QString::fromStdString(text), QMessageBox::Ok));
}

void CDRNApp::SetMouseMode(int mode) {
    mouseMode_ = mode;
    if (mode == 0 && frame_) frame_->SetStatusBarText(0, kMouseModeText);
}

Ui::EBoxButton CDRNApp::AskBox(const std::string& text, Ui::EBoxIcon icon, int buttons) {
    const Ui::EBoxButton enter = (buttons & Ui::kBoxYes) ? Ui::kBoxYes : Ui::kBoxOk;
    if (services_.box) return services_.box({text, {}, icon, buttons, enter});
    return BoxAnswer(ShowMessageBox(frame_.get(), BoxIcon(icon), QStringLiteral("Kordel"),
                                    QString::fromStdString(text), BoxButtons(buttons)));
}

void CDRNApp::CloseAllDocuments() {
    for (const auto& document : documents_) {
        document->SaveModified();
        document->OnCloseDocument();
    }
}

void CDRNApp::EditJqlFile(CDRNDoc* document) {
    KORDEL_LOG_CALL(logger_.get());
    static constexpr const char* kCompany = "Halvex Inc.";
    const std::string editor = ReadRegistryString(kCompany, "JQLVIEW_PATH", 260);
    std::string path = document->GetPathName();
    // The grid closes first (hand-over files, settings): the editor works on the file as it is then.
    const std::vector<CChildFrame*> windows =
        frame_ ? frame_->ChildFrames(document) : std::vector<CChildFrame*>();
    if (windows.empty())
        CloseDocument(document);
    else
        for (CChildFrame* window : windows) delete window;
    DeleteRegistryValue(kCompany, "Last Save");

    bool ran = !editor.empty() && RunAndWait(editor, {path});
    while (!ran) {
        if (AskBox("Unable to start JQL_Edit application.\nPlease install JQL_Edit if it is not on your "
                   "system.\n\n"
                   "If JQL_Edit is installed on you system,\nplease select the 'JQL_Edit.exe' application "
                   "file.\n\n"
                   "Is JQL_Edit installed?",
                   Ui::EBoxIcon::kQuestion, Ui::kBoxYes | Ui::kBoxNo) != Ui::kBoxYes)
            break;
        const char* title = "Please locate and select the 'JQL_Edit.exe' application file";
        std::string chosen;
        if (services_.openFileName) {
            chosen = services_.openFileName({title, "Executable file (*)", {}, {}});
        } else {
            QFileDialog dialog(frame_.get(), QString::fromUtf8(title), QString(),
                               QStringLiteral("Executable file (*)"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().front().toStdString();
        }
        if (chosen.empty()) break;
        ran = RunAndWait(chosen, {path});
        if (ran) WriteRegistryString(kCompany, "JQLVIEW_PATH", chosen, chosen.size());
    }
    if (ran) {
        // Another program wrote it: only an existing grid file is taken.
        const std::string saved = ReadRegistryString(kCompany, "Last Save", 260);
        std::error_code ec;
        if (!saved.empty() && EqualsIgnoringAsciiCase(fs::path(saved).extension().string(), ".jql") &&
            fs::is_regular_file(saved, ec))
            path = saved;
    }
    OpenDocumentFile(path);
}

}  // namespace Orlo::Kordel
