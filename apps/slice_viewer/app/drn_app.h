#pragma once
// The slice viewer's application object: it starts the program on the grid file the project manager
// names, and owns what outlives a document: the program's settings file, the program font, the usage
// clock, the coverage log, the busy indicator, the version texts, the main window and the open
// documents. It also runs another program for the documents and waits for it. Nothing reaches it but
// through the references it hands down.

#include <QObject>
#include <QSize>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_clock.h"
#include "apps/slice_viewer/app/app_host.h"
#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/app/code_logger.h"
#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/document/commands/view_commands.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/frame/busy_indicator.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "project/project_buffer.h"

namespace Orlo::Kordel {

class CAppCommands;
class CDocumentCommands;
class CMainFrame;

class CDRNApp : public QObject, public IViewSwitches {
    Q_OBJECT
public:
    static constexpr const char* kIniName = "VQ_Mapper.ini";
    static constexpr const char* kNoVersionText = "Unable to retrieve File Properties";
    static constexpr const char* kMouseModeText = "Copy coordinates with F8/Shift-F8 ->";
    /// Temporary-file options: processed lines may be cached, intermediate files are kept on exit, every
    /// processing level is cached.
    enum ETempFiles : int { kCacheLines = 1, kKeepIntermediate = 2, kCacheAllLevels = 4 };

    explicit CDRNApp(SServices services = {});
    ~CDRNApp() override;
    CDRNApp(const CDRNApp&) = delete;
    CDRNApp& operator=(const CDRNApp&) = delete;

    /// Start-up from the arguments (without the program name); the main window is shown and the grid
    /// named opened. False, after the reason was shown, when the program is to end.
    bool InitInstance(const QStringList& arguments);
    /// Writes the coverage log and stops the usage clock; the destructor does it when nobody did.
    int ExitInstance();
    /// The grid file the arguments name: the first that is not an option ("-" in front).
    static std::string GridArgument(const QStringList& arguments);
    /// Opens the grid: a path ending in " Prj" (any case) loses those four characters. The document
    /// shows a cross-section and a plan window; none (the reason shown) when it does not open.
    CDRNDoc* OpenDocumentFile(std::string path);
    /// Closes the document, whose last window has gone.
    void CloseDocument(CDRNDoc* document);
    std::vector<CDRNDoc*> GetAllDocuments() const;
    /// The number a document opened now takes: the smallest from 1 to 29 no open document has, else 30.
    int FreeDocNumber() const;

    /// Hides the main window, runs the program with the arguments and waits for it to end, then shows
    /// the window again. False, after the reason was shown, when it could not be started.
    bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments);
    /// True when the program folder's colour-map folder holds a map; else says so.
    bool CheckColourMapFiles();
    /// A message box captioned "Kordel" over the main window.
    Ui::EBoxButton ShowBox(const std::string& text, Ui::EBoxIcon icon);

    const std::filesystem::path& GetAppPath() const { return programFolder_; }
    /// The folder of the project the project manager started the viewer for ("-project="); empty when
    /// started on a grid alone.
    const std::filesystem::path& ProjectFolder() const { return projectFolder_; }
    /// The folder the user last saved a file to in this run; empty before the first.
    const std::filesystem::path& LastSaveFolder() const { return lastSaveFolder_; }
    void SetLastSaveFolder(std::filesystem::path folder) { lastSaveFolder_ = std::move(folder); }
    INIAccess& Ini() { return ini_; }
    const std::filesystem::path& IniPath() const { return iniPath_; }
    const std::string& GetInternalName() const { return internalName_; }
    const std::string& GetSoftwarePartNumber() const { return partNumber_; }
    const std::string& GetProductVersion() const { return productVersion_; }
    /// Mode 0 also puts the copy hint into the status bar's first pane.
    void SetMouseMode(int mode);
    int GetMeasureMode() const { return mouseMode_; }
    bool FidsVisible() const override { return fidsVisible_; }
    void FidsVisible(bool visible) { fidsVisible_ = visible; }
    bool FidTextVisible() const override { return fidTextVisible_; }
    void FidTextVisible(bool visible) { fidTextVisible_ = visible; }
    bool SkipTracesVisible() const override { return skipTracesVisible_; }
    void SkipTracesVisible(bool visible) { skipTracesVisible_ = visible; }
    bool GridHasFids() const override { return gridHasFids_; }
    void GridHasFids(bool has) { gridHasFids_ = has; }
    int TempFiles() const { return tempFiles_; }
    void TempFiles(int options) { tempFiles_ = options; }
    CBusyIndicator& Busy() { return busy_; }
    const QFont& ProgramFont() const { return font_.Font(); }
    CPrgFont& Font() { return font_; }
    /// The usage clock and the coverage log, from start-up on; none before.
    CAppClock* Clock() const { return clock_.get(); }
    CCodeLogger* Logger() const { return logger_.get(); }
    CMainFrame* MainFrame() const { return frame_.get(); }
    SServices& Services() { return services_; }
    /// The host the documents ask.
    IDocumentHost& Host() { return host_; }
    /// A question captioned "Kordel" over the main window with the given buttons.
    Ui::EBoxButton AskBox(const std::string& text, Ui::EBoxIcon icon, int buttons);
    /// Gives the main window its size at start; the grid's windows are laid out over it at once, before
    /// anything of it is shown or saved.
    void SizeMainWindow(const QSize& size);
    /// Runs the close of every open document (hand-over files, settings into the grid files), as the
    /// program ends; the documents stay until their windows go.
    void CloseAllDocuments();
    /// Closes the document, runs the grid-file editor the user's settings name on its grid file
    /// (offering to locate it when it does not start), and opens the grid again: the file the editor
    /// says it saved last when that is an existing grid file, else the same one.
    void EditJqlFile(CDRNDoc* document);

    /// The velocity calibration the Data Processing dialog asked for, in the document's cross-section view;
    /// its end takes the velocity back into the dialog.
    void StartCalibration(CDRNDoc& document, const SMeasure& velocity);

private:
    SServices services_;
    CAppHost host_{*this};
    CPrgFont font_;
    ProjectBuffer projectBuffer_;
    std::string internalName_;
    std::string partNumber_;
    std::string productVersion_;
    INIAccess ini_{"Kordel"};
    /// The settings file as the documents read it.
    CIniSettingsFile settingsFile_{ini_};
    std::filesystem::path iniPath_;
    std::filesystem::path programFolder_;
    std::filesystem::path projectFolder_;
    std::filesystem::path lastSaveFolder_;
    CBusyIndicator busy_;
    int tempFiles_ = 3;
    bool fidsVisible_ = true;
    bool fidTextVisible_ = true;
    bool skipTracesVisible_ = true;
    bool gridHasFids_ = false;
    int mouseMode_ = 0;
    std::unique_ptr<CAppClock> clock_;
    std::unique_ptr<CCodeLogger> logger_;
    std::unique_ptr<CMainFrame> frame_;
    std::vector<std::unique_ptr<CDRNDoc>> documents_;
    std::unique_ptr<CDocumentCommands> docCommands_;
    std::unique_ptr<CAppCommands> appCommands_;
};

}  // namespace Orlo::Kordel
