#pragma once
// The project manager's application object: it owns what lives as long as the process (the project
// buffer, the messenger, the drawing resources, the settings), runs start-up and exit, carries the
// application's commands. One exists per process. Its message boxes are in app_message_box.h.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "apps/project_manager/app/app_settings.h"
#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/document/program_names.h"
#include "platform/ui/command_router.h"
#include "project/project_buffer.h"

class QMdiSubWindow;

namespace Orlo {
class WinMessenger;
class CadResource;
class ILaunchManager;
namespace Gdc::WinDirect2D {
class D2DResource;
}
namespace DB {
class CDBCollection;
class CDBGprLine;
}  // namespace DB
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CMainFrame;
class CVADRO_ProjectDoc;
class IDocumentHost;
struct SAppServices;
struct SCommandWindows;

class CVADRO_ProjectApp : public QObject, public IProjectObserver, public Ui::ICommandTarget {
    Q_OBJECT
public:
    /// The clipboard formats, the program's name and version (document/program_names.h).
    static constexpr const char* kClipboardCopyFormat = ProjectManager::kClipboardCopyFormat;
    static constexpr const char* kClipboardCutFormat = ProjectManager::kClipboardCutFormat;
    static constexpr const char* kAppName = ProjectManager::kAppName;
    static constexpr const char* kProgramVersion = ProjectManager::kProgramVersion;
    /// The start record of the GPS read-out format.
    static constexpr const char* kDefaultGpsConfig =
        R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";

    /// The settings file is `settingsPath` (empty: CAppSettings::DefaultPath). Needs a QApplication.
    explicit CVADRO_ProjectApp(std::filesystem::path settingsPath = {});
    ~CVADRO_ProjectApp() override;
    CVADRO_ProjectApp(const CVADRO_ProjectApp&) = delete;
    CVADRO_ProjectApp& operator=(const CVADRO_ProjectApp&) = delete;

    /// Start-up: settings, main frame, recovery of left-behind work folders, then the command line
    /// (`arguments` without the program name: a project file to open, or none for a new project).
    /// False when start-up failed and the program is to exit.
    bool InitInstance(const QStringList& arguments);
    /// Exit: writes the settings that live in members. The process's exit code.
    int ExitInstance();

    /// Opens a project container file (closing the open one after the save question). The document, or
    /// none when nothing was opened; the open document when the user cancelled the save question.
    CVADRO_ProjectDoc* OpenDocumentFile(const QString& path);
    /// The open document, or none.
    CVADRO_ProjectDoc* ActiveDocument() const;
    /// Closes the open document after the save question; the document when the user cancelled, else none.
    CVADRO_ProjectDoc* CloseActiveDocument();
    /// Closes the main window (the program ends); without one, ends the process with code 0.
    void CloseMainWindow();

    /// The program folder (where the viewers, the manuals and the colour maps are found).
    std::string AppDir() const { return appDir_; }
    /// Another program folder (tests start stand-ins for the viewers from a folder of their own).
    void AppDir(std::string folder) { appDir_ = std::move(folder); }
    /// Reads the program's version texts; false (with message 104) when they cannot be had.
    bool ReadVersionInfo();
    const std::string& InternalName() const { return internalName_; }
    const std::string& ProductVersion() const { return productVersion_; }

    /// Work-folder recovery: offers each work folder left behind by a program that ended abnormally, to
    /// save as a project, delete or keep. True when a recovered project was opened.
    bool RecoverWorkFolders();
    /// A work folder nobody works in any more: its lock is free (see CWorkFolder).
    static bool IsAbandonedWorkFolder(const std::filesystem::path& folder);

    // What the rest of the program reads.
    ProjectBuffer& Buffer() { return buffer_; }
    std::shared_ptr<WinMessenger> Messenger() const { return messenger_; }
    CAppSettings& Settings() { return *settings_; }
    /// The File menu's text of the recent project at `index` (0 the newest): its number, then its path,
    /// shortened in the middle when long; empty when the list has no such entry.
    QString RecentFileText(int index) const;
    /// The pass phrase of enciphered project containers (a setting; empty when none is set).
    std::string ContainerPassPhrase();
    CMainFrame* MainFrame() const { return mainFrame_.get(); }
    /// The windows the document and the dialogs reach beyond themselves for (app_services.h): made with
    /// the program's own previews and processing dialog; the report pages add theirs as the program
    /// starts, and a test puts its own in the application it made.
    SAppServices& Services() { return *services_; }
    /// What the documents ask of the program's windows: made once, handed to every document.
    IDocumentHost& DocumentHost() { return *documentHost_; }
    /// A document with the application's host and services (not yet the open one).
    std::unique_ptr<CVADRO_ProjectDoc> MakeDocument();
    /// The dialogs, pickers, panes and views the command targets ask for (commands/command_windows.h):
    /// made once with the main frame's controllers; a test may put its own controller in.
    SCommandWindows& CommandWindows() { return *commandWindows_; }
    /// The hub the document, the panes and the views tell each other of changes through.
    CMessageHub& Hub() { return hub_; }
    Ui::CCommandRouter& Commands() { return *commands_; }
    const std::string& GpsFormat() const { return gpsFormat_; }
    const std::string& GpsTokens() const { return gpsTokens_; }
    double ReportInterval_m() const;
    void ReportInterval_m(double metres);
    int ChartLegendStatus() const { return chartLegendStatus_; }
    void ChartLegendStatus(int status) { chartLegendStatus_ = status; }
    bool DoNotShowGettingStarted() const { return doNotShowGettingStarted_; }
    std::shared_ptr<Gdc::WinDirect2D::D2DResource> Direct2D() const { return d2d_; }
    std::shared_ptr<CadResource> Cad() const { return cad_; }

    // The preview frames (none while not shown).
    QPointer<QMdiSubWindow> linePreviewFrame;
    QPointer<QMdiSubWindow> previewFrame3D;
    /// The line preview of `line` for `document` (app_previews.cpp): the open one re-targeted and brought
    /// to the top, else a new one (returned). Without a document, the 3D preview marks the line.
    QMdiSubWindow* ShowLinePreview(CVADRO_ProjectDoc* document, std::shared_ptr<DB::CDBGprLine> line);
    void CloseLinePreview();
    /// The 3D preview of `grid`: a new one (returned), or the open one re-targeted when `replace` or
    /// when it shows another grid.
    QMdiSubWindow* ShowSlicePreview(CVADRO_ProjectDoc* document, bool replace,
                                    std::shared_ptr<DB::CDBCollection> grid);
    void CloseSlicePreview();
    /// Closes the preview frames made for `document`: they hold its records, which must not outlive its
    /// project's database.
    void ClosePreviewsOf(const CVADRO_ProjectDoc& document);
    /// Whether a line preview can be made.
    bool HasLinePreviewFactory() const;
    /// The open line preview shows `line` from now on (not brought to the top); nothing without one.
    void RetargetLinePreview(const std::shared_ptr<DB::CDBGprLine>& line);
    /// Asked by a preview frame before it closes: whether closing it may close the project.
    bool ConfirmCloseProject();

    // IProjectObserver
    std::string AppName() const override { return kAppName; }
    bool OnBufferMessageA(const char* object) override { return object != nullptr; }
    bool OnBufferMessageB(const char* object) override { return object != nullptr; }
    const SAppInfo* ObserverId() const override { return &processId_; }
    void Wake() override;

    // Ui::ICommandTarget: the application's commands.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    // The application's command handlers.
    void OnFileNew();
    void OnFileOpen();
    /// Opens the recent project at `index` (0 the newest); one that cannot be opened leaves the list.
    void OpenRecentFile(int index);
    void OnAppAbout();
    void OnContactUs();
    void OnRestoreFactoryDefaults();
    /// Opens a user's guide: 0 the project manager's, 1 the line viewer's, 2 the processing guide.
    void OpenUserGuide(int kind);
    /// What opens the user's guides (by default the file's associated program); for tests.
    void SetGuideLauncher(std::unique_ptr<ILaunchManager> launcher);
    void OnUseGettingStarted();
    void OnGpsFormat();

private:
    void ReadSettings();
    void WriteSettings();
    /// Makes the open document (none when `document` is empty) the one the commands and panes use.
    void SetDocument(std::unique_ptr<CVADRO_ProjectDoc> document);

    ProjectBuffer buffer_;
    std::unique_ptr<SAppServices> services_;
    std::unique_ptr<IDocumentHost> documentHost_;
    std::unique_ptr<SCommandWindows> commandWindows_;
    CMessageHub hub_;
    std::unique_ptr<CAppSettings> settings_;
    std::string appDir_;
    std::shared_ptr<Gdc::WinDirect2D::D2DResource> d2d_;
    std::shared_ptr<CadResource> cad_;
    SAppInfo processId_;
    std::string internalName_;
    std::string productVersion_;
    std::string versionThird_;
    std::unique_ptr<Ui::CCommandRouter> commands_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::shared_ptr<WinMessenger> messenger_;
    std::unique_ptr<CVADRO_ProjectDoc> document_;
    bool doNotShowGettingStarted_ = false;
    int chartLegendStatus_ = 3;
    std::string gpsFormat_;
    std::string gpsTokens_;
    std::unique_ptr<ILaunchManager> guideLauncher_;
    bool settingsRead_ = false;
    /// The documents the open preview frames were made for (compared, never used).
    const CVADRO_ProjectDoc* linePreviewOwner_ = nullptr;
    const CVADRO_ProjectDoc* slicePreviewOwner_ = nullptr;
};

/// The application whose host `document` asks (the program's windows reach the application through
/// it); CError when the document was given another host.
CVADRO_ProjectApp& AppOf(const CVADRO_ProjectDoc& document);

}  // namespace Orlo::ProjectManager
