#pragma once
// The line viewer's application object: it starts the program from the command line the project manager
// builds, owns what the documents share (the open project and its records, the project database, the
// memory budget, the line list, the display units), builds the title, and gives the process its program
// folder back as current folder when it goes. One exists per process; nothing reaches it but through
// the references it hands down.

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/line_viewer/app/app_services.h"
#include "apps/line_viewer/core/interp_command_line_info.h"
#include "apps/line_viewer/core/project_line_model.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "database/interp/report.h"
#include "utils/core/orlo_enum.h"

namespace Orlo {
class change_directory;
class CWorkFolderShare;
namespace DB {
class CInterpDatabase;
}
}  // namespace Orlo

namespace Trevan {

struct CPrj;
struct CPrjList;
class CGprTrevan;
class CInterpDatabaseKeeper;

class CVadro_ViewApp : public QObject,
                       public ICommandLineHost,
                       public IDocumentHost,
                       public Orlo::DB::IPointReportable {
    Q_OBJECT
public:
    /// The answers of the quit step, numbered as the system's message boxes number them.
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;

    CVadro_ViewApp();
    ~CVadro_ViewApp() override;
    CVadro_ViewApp(const CVadro_ViewApp&) = delete;
    CVadro_ViewApp& operator=(const CVadro_ViewApp&) = delete;

    /// Start-up from the arguments (without the program name). False when the program is to end.
    bool InitInstance(const QStringList& arguments);

    /// Opens the project whose work folder is `path` (after writing and closing the open one) and makes
    /// that folder current. False, with the reason shown, when no project record could be had.
    bool OpenProject(const std::string& path) override;
    void UpdateMainWindowTitle();
    /// The main window's title: the project name, " - Trevan" and " (Read-Only)" when the project path
    /// is a read-only file; empty without a project.
    const QString& Title() const { return title_; }

    void SetViewMode(int mode) { viewShared_.viewMode = mode; }
    int ViewMode() const { return viewShared_.viewMode; }
    /// The mouse tool, link mode and linked range every line view shares.
    SViewShared& ViewShared() { return viewShared_; }

    std::filesystem::path GetIniPath() const { return iniPath_; }
    const std::string& GetAppName() const { return appName_; }
    const std::string& GetAppVersion() const { return appVersion_; }
    const std::string& GetPartNumber() const { return partNumber_; }
    /// The program folder, where the colour maps and the user's guide lie.
    const std::filesystem::path& GetDataFolder() const { return programFolder_; }
    std::shared_ptr<CPrj> GetProject() const { return project_; }
    void SetProject(std::shared_ptr<CPrj> project) { project_ = std::move(project); }
    CPrjList& ProjectList() { return *prjList_; }
    const std::string& ProjectFolder() const { return projectFolder_; }
    const std::string& WorkFolderText() const { return workFolder_; }
    Orlo::DB::CInterpDatabase* GetInterpDatabase() const;
    int GetActiveInterpIndex() const { return interpState_.activeIndex; }
    void SetActiveInterpIndex(int index) { Trevan::SetActiveInterpIndex(interpState_, index); }
    /// The edit mode and active interpretation every line view shares, and what the properties dialog
    /// keeps from one opening to the next.
    SInterpEditState& InterpState() { return interpState_; }
    SInterpDialogMemory& InterpDialogMemory() { return interpDialogMemory_; }
    Orlo::Enum<Orlo::UNIT_TYPE> DisplayUnits() const { return units_; }
    int LinkMode() const { return viewShared_.linkMode; }
    void LinkMode(int mode) { viewShared_.linkMode = mode; }
    bool MemoryLimit() const { return memoryLimit_; }
    SAppServices& Services() { return services_; }
    CProjectLineModel& LineModel() { return lineModel_; }
    Orlo::INIAccess& Ini() { return ini_; }
    Orlo::CPrgFont& ProgramFont() { return font_; }

    /// The open documents, in the order they opened.
    std::vector<CVadro_ViewDoc*> GetAllDocuments() const;
    /// Opens the line at `path` as a new document; null (the reason shown) when it cannot be opened.
    CVadro_ViewDoc* OpenDocumentFile(const std::string& path);
    /// Closes the document (its memory leaves the budget).
    void CloseDocument(CVadro_ViewDoc* document);

    // The project line list.
    void FillLineCombo(int selection);
    bool AddPlaceholderEntry();
    void OnLineSelChange();
    /// The path a document of the project's line entry `index` has: the root and the entry's name
    /// without its extension; empty without a project or such an entry.
    std::string LinePath(std::size_t index) const;
    /// The open document of the line at `path` (compared ignoring case), or none.
    CVadro_ViewDoc* FindDocument(const std::string& path) const;
    /// Opens the line at `path` unless it is open; the document opened, or none.
    CVadro_ViewDoc* OpenLineIfClosed(const std::string& path);
    void OnLineWindowClosed(const std::string& lineName);
    void OpenProjectLine(const std::string& linePath);
    /// `linePath` (when given) receives the line's path in the project.
    bool CreateProjectForLine(const std::string& lineFile, bool import, std::string* linePath = nullptr);
    std::string GetLineLabel(const std::string& linePath) const override;

    // The project database.
    Orlo::DB::CInterpDatabase& OpenInterpDatabaseFile(const std::filesystem::path& dbPath);
    /// Writes the open database; throws what the write throws.
    void WriteInterpDatabase();
    /// Leaves the work folder, writes and closes the database, updates the title: kIdYes, or kIdNo when
    /// the write failed (shown; the database and the project's changed marks stay).
    int PrepareToQuit();

    // ICommandLineHost
    bool MemoryLimitReached() const override { return memoryLimit_; }
    std::filesystem::path WorkFolder() const override;
    void OpenLineFile(const std::filesystem::path& path) override;
    void RefuseLine(const std::string& given) override;

    // IDocumentHost
    /// The services' box hook when there is one, else a box captioned "Trevan " and the title.
    Orlo::Ui::EBoxButton ShowBox(const Orlo::Ui::SBox& box) override;
    [[nodiscard]] Orlo::Ui::CBusy ShowBusy() override;
    /// The line viewer shows no progress window: its long steps show the busy sign.
    std::shared_ptr<Orlo::IMessenger> StartProgress(const std::string& title, bool busy) override;
    /// The services' save dialog when there is one, else the system's.
    std::string AskSavePath(const Orlo::Ui::SFileRequest& request) override;
    bool CheckMemoryBudget() override;
    std::optional<std::string> ProjectRoot() const override;
    void OpenInterpDatabase(const std::filesystem::path& dbPath) override;
    void EnableMainWindow(bool enable) override { emit mainWindowEnabled(enable); }
    std::string ProjectName() const override { return projectName_; }
    Orlo::DB::CInterpDatabase* OpenDatabase() const override { return GetInterpDatabase(); }
    /// Writes `params` into the settings files of the other lines of the lineset of `viewFile`.
    void SaveViewSettingsForLines(const std::string& viewFile, const CViewParam& params);

    // The interpretation reports of the open lines.
    /// How the window that shows a document's line is found (none: no line is open in a window).
    void SetLineViewFinder(std::function<CGprTrevan*(const CVadro_ViewDoc&)> finder) {
        lineViewFinder_ = std::move(finder);
    }
    /// The view of the first open line whose header is the file the project's folder, `collection` and
    /// `line` name; null when that line is not open.
    CGprTrevan* FindOpenLineWindow(const char* collection, const char* line) const;
    /// False, with `out` untouched, when the line is not open.
    bool ReportDataAtPoint(const char* collection, const char* line, Orlo::DB::SReportDataAtPoint& out,
                           double trace, double sample, bool grid) const override;
    /// Both records untouched when the line is not open.
    void ReportDataAtLine(const char* collection, const char* line, Orlo::DB::SReportLineData& lineData,
                          Orlo::DB::SReportViewData& viewData) const override;

signals:
    void titleChanged(const QString& title);
    /// A line opened: its window is made.
    void documentOpened(CVadro_ViewDoc* document);
    /// Start-up without a line to open: the main window looks for projects a run left behind.
    void recoveryWanted();
    /// The project database is about to close: whatever holds its records lets go of them now.
    void interpDatabaseClosing();
    /// The main window takes no input while a line loads (false) and again afterwards (true).
    void mainWindowEnabled(bool enable);

private:
    /// The missing-command-line message.
    void ShowNotStandAlone();
    /// False, with the reason shown, for a line of the project that could have no interpretations (it
    /// names no collection and line below the work folder): refused before its project database is
    /// opened or anything written. In a work folder a project manager made, gives the owner the right
    /// to write the line's files, as its unpacking may have left them read-only.
    bool PrepareLine(const std::string& path);
    /// True when lines of the command line may open in `folder`: one a program of the suite made (it
    /// holds the work-folder lock). Else the folder is named to the user, once, and nothing of the
    /// command line opens: the program changes nothing in a folder it was not given by the suite.
    bool AcceptWorkFolder(const std::filesystem::path& folder);

    SAppServices services_;
    std::filesystem::path iniPath_;
    int defaultViewerState_ = 0;
    bool memoryLimit_ = false;
    bool openedFromShell_ = false;
    /// The command line named a folder no program of the suite made: none of its lines opens.
    bool folderRefused_ = false;
    bool containerFile_ = false;
    std::string appName_;
    std::string partNumber_;
    std::string appVersion_;
    std::unique_ptr<CInterpDatabaseKeeper> keeper_;
    Orlo::INIAccess ini_;
    std::filesystem::path programFolder_;
    Orlo::CPrgFont font_;
    SViewShared viewShared_;
    std::unique_ptr<Orlo::change_directory> workFolderGuard_;
    /// The work folder's lock, shared with the project manager that made the folder, while the project is
    /// open: its recovery never offers the folder meanwhile. None in a folder that no program of the
    /// suite made.
    std::unique_ptr<Orlo::CWorkFolderShare> workFolderShare_;
    std::string projectName_;
    std::shared_ptr<CPrj> project_;
    std::unique_ptr<CPrjList> prjList_;
    std::string projectFolder_;
    std::string workFolder_;
    std::string workFolderCopy_;
    SInterpEditState interpState_;
    SInterpDialogMemory interpDialogMemory_;
    Orlo::Enum<Orlo::UNIT_TYPE> units_;
    std::vector<std::unique_ptr<CVadro_ViewDoc>> documents_;
    CProjectLineModel lineModel_;
    QString title_;
    std::function<CGprTrevan*(const CVadro_ViewDoc&)> lineViewFinder_;
};

}  // namespace Trevan
