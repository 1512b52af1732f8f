#pragma once
// The project manager's document: one open project, from its creation or opening to its closing. The
// map view, the line preview and the 3D preview are views of it; they follow its update hints:
//   0 a display switch, refresh, a selection change or an edit;  1 a project opened, lines or collections
//   added, processed or unprocessed;  3 the display unit changed (hint object: 1 metres, 5 feet);
//   9 lines swapped or north reset;  10 slices changed;  11 zoom to the selection;  12 the drill size.
// It also keeps the current selection of the project explorer and the enable rules that follow from it.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/model/command_target.h"
#include "platform/ui/model/document.h"

namespace Orlo {
class Project;
class IGprLineData;
class GprParam;
class change_directory;
class CWinLaunchManager;
class ILaunchManager;
class IMessenger;
class IProjectObserver;
class ProjectBuffer;
namespace DB {
class CDBCollection;
class CDBGprLine;
}  // namespace DB
namespace Processing {
class IRecipe;
}  // namespace Processing
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CChildFrame;
class IDocumentHost;
struct SDocumentServices;
class CDocClipboard;
class CDocumentCommandTable;
class CDocExports;
class CDocPositions;
class CDocReports;
class CDocViewers;

/// The update hints (see the top of this file).
enum EUpdateHint : int {
    kHintRedraw = 0,
    kHintContents = 1,
    kHintUnits = 3,
    kHintGeometry = 9,
    kHintSlices = 10,
    kHintZoomTo = 11,
    kHintDrill = 12,
};

/// The item operations the selection allows (AllowedItemOperations).
enum EItemOperation : unsigned {
    kOpCopy = 0x01,
    kOpCut = 0x02,
    kOpPaste = 0x04,
    kOpDelete = 0x08,
    kOpRename = 0x10,
    kOpAdd = 0x20,
    kOpExport = 0x40,  ///< always set; read by the DXF and line-data exports' enable rule
};

/// Dropped files sorted: the headers of the line files (a header or a trace file stands for its line), each
/// once, and the grid files and lineset folders.
struct SDroppedFiles {
    QStringList headers;
    std::vector<std::string> collections;
};
SDroppedFiles SortDroppedFiles(const QStringList& paths);

class CVADRO_ProjectDoc : public Ui::CDocument, public Ui::ICommandTarget {
    Q_OBJECT
public:
    /// A document that puts its questions to `host` and reaches beyond itself through `services` (both
    /// outlive it).
    CVADRO_ProjectDoc(IDocumentHost& host, SDocumentServices& services);
    ~CVADRO_ProjectDoc() override;
    /// What the document asks of the program's windows.
    IDocumentHost& Host() const { return host_; }
    /// What the document, its command targets and its windows reach beyond themselves for.
    SDocumentServices& Services() const { return services_; }
    /// The report work: the report commands' checks, the bridge-deck and pavement reports, the project's
    /// CSV report.
    CDocReports& Reports() const { return *reports_; }
    /// The position work: the relationships, the fits to GPS, north, the GPS corrections.
    CDocPositions& Positions() const { return *positions_; }
    /// The exports: the lines' data, DXF, KMZ, and the lines handed to the plots and the slicer.
    CDocExports& Exports() const { return *exports_; }
    /// The line and slice viewers' arguments and start.
    CDocViewers& Viewers() const { return *viewers_; }
    /// The lines and collections this document cut or copied, and their paste.
    CDocClipboard& Clipboard() const { return *clipboard_; }

    // Life cycle.
    /// A new project under a new name in the work area; false when it could not be made (the program
    /// then closes, after message 113).
    bool OnNewDocument();
    /// Opens the project container at `path`; false (after the messenger's error box) when it failed.
    bool OnOpenDocument(const QString& path);
    /// Saves to `path` (renaming the container when the path is new); false after the "not saved" box.
    bool OnSaveDocument(const QString& path);
    /// Closes the project (asking registered viewers first); false when a viewer refused.
    bool OnCloseDocument();
    /// Releases the project and clears the panes.
    void DeleteContents();
    /// The save question for a modified document: Yes saves (false when that failed), No discards,
    /// Cancel answers false.
    bool SaveModified();
    /// Save: to the document's file when it exists and may be written, else as Save As.
    bool DoFileSave();
    /// Save As: asks for a file; false when cancelled or failed.
    bool DoSaveAs();
    /// Saves to `path` and takes it as the document's path on success.
    bool DoSave(const QString& path);

    // What the other parts of the program use.
    std::shared_ptr<Project> GetProject() const { return project_; }
    /// The project; CError -1600 "No project set in this document" (source "VADRO_ProjectDoc") when none.
    Project& ProjectPtr() const;
    void RefreshTree(int collection);
    void RefreshAllCollections();
    void RefreshCaches();
    void RefreshPanes(bool flag);
    /// The project's map window in the main window's MDI area: the open one brought to the top, else a
    /// new one (one at most). None without a project or a main window.
    CChildFrame* ShowMapView();
    void NotifyAppLaunched();
    /// What opens files in their programs: the services' launcher, else the document's own.
    ILaunchManager& LaunchManager() const;
    const std::filesystem::path& DefaultFolder() const { return defaultFolder_; }
    bool SavedToFile() const { return savedToFile_; }

    // Display switches (the views read them).
    bool ShowCompass() const { return showCompass_; }
    bool ShowLines() const { return showLines_; }
    bool ShowFlags() const { return showFlags_; }
    bool ShowInterpretations() const { return showInterpretations_; }
    bool ShowRawGps() const { return showRawGps_; }

    // Selection and allowed item operations.
    void SelectItem(int itemId, bool refreshPanes);
    void SelectCollectionOrLine(int collectionId, int lineId);
    std::shared_ptr<DB::CDBCollection> CurrentCollection() const { return currentCollection_; }
    std::shared_ptr<DB::CDBGprLine> CurrentLine() const { return currentLine_; }
    bool CurrentIsGrid() const { return currentIsGrid_; }
    unsigned AllowedItemOperations() const;
    void RememberSelection();
    bool SelectionChanged() const;
    /// The lines a multi-line command acts on: the project tree's checks, with `options` (empty without a
    /// main window). Asked of the host; the command targets read the explorer themselves
    /// (CDocumentCommands::Selection) and hand the lines to the document's work.
    SLineSelection Selection(const SSelectionOptions& options) const;
    /// The project explorer's context menu for the selection (see tree_context_menu.h), shown by the host.
    void ShowTreeContextMenu(const QPoint& screenPoint);
    bool LoadCurrentLineParams(GprParam& param) const;
    void SetDrawPositionSet(const std::string& name);
    /// Opens a file of the work folder in its associated program: only a file inside the work folder,
    /// never a program or script. False (after a message) when refused or nothing could open it.
    bool OpenWorkFile(const std::string& relativePath);
    void SetDisplayUnits(int unit);
    bool LabelEditActive() const { return labelEditActive_; }
    void LabelEditActive(bool active) { labelEditActive_ = active; }

    // Ui::ICommandTarget: the document's commands and enable rules, asked of its command table
    // (commands/document_commands.h registers the domains).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    // ---------------------------------------------------------------- the line preview (doc_viewers.cpp)
    /// The line preview of the current line (the first line of the project when none is current).
    void OpenLinePreview();

    // --------------------------------------------------------- processing and its undo (doc_processing.cpp)
    /// The current line alone; empty without a current line.
    SLineSelection CurrentLineSelection() const;
    /// Lists "<collection>/<line>" of every selected line whose record is not valid into `text` (cleared
    /// first); true when there is none.
    bool FindCorruptedLines(std::string& text, const SLineSelection& lines);
    /// Called once per collection (with an empty line) and once per line of a selection.
    using LineCallback = std::function<bool(std::shared_ptr<DB::CDBCollection>,
                                            std::shared_ptr<DB::CDBGprLine>, std::shared_ptr<void>)>;
    /// Walks the selection, each record as the project holds it now (one gone since is passed over);
    /// `title` non-empty shows a cancellable progress. True when a call returned true.
    bool ForEachLine(const SLineSelection& lines, const std::string& title, const LineCallback& callback,
                     std::shared_ptr<void> extra);
    /// The records of the selection's lines as the project holds them now, in the selection's order; a
    /// line gone since is left out.
    LineRecords LinesOf(const SLineSelection& lines);
    /// Runs the recipe over every selected line (after the host's questions: a process that may delete
    /// observations, lines processed already); true when every line went through without an error text.
    bool RunProcessing(const SLineSelection& lines, std::shared_ptr<Processing::IRecipe> recipe);
    /// Puts every selected processed line back to its raw files.
    void UndoProcessing(const SLineSelection& lines);

    // ------------------------------------------------- adding lines, linesets and grids (doc_add_lines.cpp)
    /// What an import of lines did: the number of lines handled and whether the project had none before
    /// (the line preview then opens). What the user is to be told goes to the host's boxes.
    struct SAddLinesResult {
        int count = 0;
        bool firstLines = false;
    };
    /// "Add Line(s) to Lineset..."'s work: the headers go into the current lineset, or into a lineset made
    /// for them when none (or a grid) is current; that lineset goes again when no line went in.
    SAddLinesResult AddLines(const QStringList& headers);
    void OnNewLineset();
    /// The import of the line headers into `collection`.
    SAddLinesResult AddLinesToCollection(std::shared_ptr<DB::CDBCollection> collection,
                                         const QStringList& headers);
    /// What an import of a grid or a folder of lines did: the collections made (none on failure or
    /// cancel) and whether the project had no lines before. What the user is to be told goes to the
    /// host's boxes.
    struct SCollectionImport {
        std::shared_ptr<std::list<std::shared_ptr<DB::CDBCollection>>> collections;
        bool firstLines = false;
    };
    /// Imports a grid project file or a folder of lines.
    SCollectionImport ImportCollectionFromPath(const std::string& path);

    // --------------------------------------------- delete, rename, clipboard, drag and drop (doc_items.cpp)
    enum class ItemOperation { Cut = 0, Copy = 1, Delete = 2, RemoveObservations = 3 };
    /// The operation on the explorer's checked lines (asked of the host).
    void ProcessCheckedItems(ItemOperation operation);
    /// The operation on `lines`: a delete or a removal after the question, a cut or copy onto the
    /// clipboard; with no line, on the current item.
    void ProcessCheckedItems(ItemOperation operation, const SLineSelection& lines);
    /// Deletes the selected line or collection after a question; true when deleted.
    bool DeleteSelection();
    void DeleteItemRecords(std::shared_ptr<DB::CDBCollection> collection,
                           std::shared_ptr<DB::CDBGprLine> line);
    /// The tree's label edit ended with `newName`; true when a rename was done.
    bool RenameItem(const std::string& newName);

    // --------------------------------------------------------------- attaching files (doc_attach.cpp)
    /// A question of the attach, answered true for Yes.
    using AttachQuestion = std::function<bool(const QString& question)>;
    /// Whether the file was attached (what the user is to be told goes to the host's boxes).
    struct SAttachResult {
        bool attached = false;
    };
    /// Attaches the file to the selected item. `ask` is asked before a position file of the line is
    /// replaced (no one to ask: No); `messenger` is handed to the line's import of positions.
    SAttachResult AttachFiles(const std::string& path, const AttachQuestion& ask,
                              std::shared_ptr<IMessenger> messenger);

    // ------------------------------------------------------------- flags and fiducials (doc_fiducials.cpp)
    /// Whether the current line carries the project's fiducial interpretation.
    bool CurrentLineHasFiducials() const;

    // ------------- importing projects, removing observations, grid item commands (doc_import.cpp)
    /// The number of files handled (imported or failed).
    struct SImportProjectsResult {
        int handled = 0;
    };
    /// Merges the project containers into this project, one by one until the progress is cancelled. A
    /// file that cannot be imported is named in one message of the host at the end and the others still
    /// go in.
    SImportProjectsResult ImportProjects(const std::vector<std::filesystem::path>& containers);
    void OnRemoveObservations();
    /// Whether the selection is a grid whose X and Y lines can be swapped.
    bool CanSwapGridLines() const;
    /// The current grid's slices deleted and its X and Y lines swapped; the grid, none when no grid is
    /// current.
    std::shared_ptr<DB::CDBCollection> SwapGridLines();
    /// The drill marker's diameter in millimetres, or inches with feet as display unit.
    double DrillDiameter() const;
    /// Sets the drill marker's diameter given as DrillDiameter reads it.
    void SetDrillDiameter(double diameter);
    void OnZoomTo();

    // ------------------------------------------------------------- the lines' data (doc_plots.cpp)
    /// The line's data, read from its header file inside the work folder; none for a line whose record
    /// is not valid or whose file would lie outside the work folder. CError when the file cannot be read.
    std::shared_ptr<IGprLineData> LoadLineData(const DB::CDBGprLine& line) const;
    /// The line's header file below the work folder; none when the record names no file or its collection
    /// folder or file name would lead out of the work folder.
    std::optional<std::filesystem::path> LineHeaderPath(const DB::CDBGprLine& line) const;

    // --------------------------------------- images of the active view (doc_view_images.cpp)
    /// Attaches the image file to the project, which is then modified; the attachment's file name (changed
    /// when the name was taken already), none when it could not be attached.
    std::optional<std::filesystem::path> AttachViewImage(const std::filesystem::path& image);
    /// The enable rule of the view commands and the summary report: the main frame's active child window
    /// exists and is not minimized.
    bool ActiveChildShown() const;

private:
    // The domains' targets act on the document's own state.
    friend class CDocumentCommands;
    friend class CFileCommands;
    // The viewers are started by the document's own launcher, which asks them to quit as it closes.
    friend class CDocViewers;

    bool CreateNewProject();
    bool OpenProject(const QString& path);
    bool SaveProjectAs(const QString& path);
    /// Makes the project's work folder current; CError when it cannot be entered.
    void EnterWorkFolder();
    /// Display switch `which` for the layers of `kinds`, then the switch inverted (hint 0).
    void ToggleLayers(bool& which, std::initializer_list<int> kinds);
    void OnRefresh();
    /// The map window goes with the project it shows.
    void CloseMapView();

    /// The program's project buffer; CError when the services have none.
    ProjectBuffer& Buffer() const;
    IProjectObserver& BufferObserver() const;

    IDocumentHost& host_;
    SDocumentServices& services_;
    std::shared_ptr<change_directory> workFolderGuard_;
    std::shared_ptr<Project> project_;
    std::unique_ptr<CWinLaunchManager> launchManager_;
    bool showCompass_ = true;
    bool showLines_ = true;
    bool showFlags_ = true;
    bool showRawGps_ = true;
    bool showInterpretations_ = true;
    bool savedToFile_ = false;
    std::filesystem::path defaultFolder_;

    // The selection.
    std::shared_ptr<DB::CDBCollection> currentCollection_;
    std::shared_ptr<DB::CDBGprLine> currentLine_;
    bool currentIsGrid_ = false;
    bool labelEditActive_ = false;
    std::shared_ptr<Project> shownProject_;
    std::shared_ptr<DB::CDBCollection> shownCollection_;
    std::shared_ptr<DB::CDBGprLine> shownLine_;

    /// The folder last chosen for "Add Lineset...".
    std::filesystem::path lastImportFolder_;

    /// The domains' command targets, asked in order.
    std::unique_ptr<CDocumentCommandTable> commands_;

    // The document's work by domain.
    std::unique_ptr<CDocReports> reports_;
    std::unique_ptr<CDocPositions> positions_;
    std::unique_ptr<CDocExports> exports_;
    std::unique_ptr<CDocViewers> viewers_;
    std::unique_ptr<CDocClipboard> clipboard_;
};

}  // namespace Orlo::ProjectManager
