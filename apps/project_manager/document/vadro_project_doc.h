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
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/core/bridge_deck_report_data.h"
#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/command_router.h"
#include "platform/ui/document.h"

class QWidget;
class QMimeData;

namespace Orlo {
class CadResource;
class Project;
class IGprLineData;
template <class Item, class Key>
class ICrudManager;
class GprParam;
class change_directory;
class CWinLaunchManager;
class ILaunchManager;
class CMouseEventNotifier;
class IMessenger;
namespace DB {
class CDBCollection;
class CDBGprLine;
class CInterpretation;
struct SReportDataAtPoint;
}  // namespace DB
namespace Transform {
class CCoordinateRelationship;
class CTransformMatrix2D;
struct SCoordinateRelationship;
}  // namespace Transform
namespace Processing {
class IRecipe;
}  // namespace Processing
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;
class CChildFrame;
class IDocumentHost;
struct SAppServices;
class IPavementStructureSource;
struct SPavementLine;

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

class CVADRO_ProjectDoc : public Ui::CDocument, public Ui::ICommandTarget {
    Q_OBJECT
public:
    /// A document of `app` that puts its questions to `host` and reaches beyond itself through `services`
    /// (both outlive it).
    CVADRO_ProjectDoc(CVADRO_ProjectApp& app, IDocumentHost& host, SAppServices& services);
    /// A document of `app` with the application's host and services.
    explicit CVADRO_ProjectDoc(CVADRO_ProjectApp& app);
    ~CVADRO_ProjectDoc() override;
    /// The application the document belongs to.
    CVADRO_ProjectApp& App() const { return app_; }
    /// What the document asks of the program's windows.
    IDocumentHost& Host() const { return host_; }
    /// What the document, its command targets and its windows reach beyond themselves for.
    SAppServices& Services() const { return services_; }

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
    /// Command 3415 "Open MapView".
    void OnOpenMapView() { ShowMapView(); }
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

    /// The views announce their plain mouse events here: left button down, left button up, move.
    CMouseEventNotifier& MouseDownNotifier() const { return *mouseDown_; }
    CMouseEventNotifier& MouseUpNotifier() const { return *mouseUp_; }
    CMouseEventNotifier& MouseMoveNotifier() const { return *mouseMove_; }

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
    std::shared_ptr<std::vector<std::shared_ptr<DB::CDBGprLine>>> SelectedLines;
    int clipboardItemCount = 0;

    // Ui::ICommandTarget: the document's commands and enable rules, asked of its domains' targets in
    // turn (commands/document_commands.h registers them).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// Whether the program has the work of a document command yet. A command whose work arrives with a
    /// later part of the program (the explorer's item commands, the reports) stays disabled, whatever its
    /// enable rule says, so that nothing enabled does nothing.
    static bool RunsCommand(int id);

    // ---------------------------------------------------------------- viewers and previews (doc_viewers.cpp)
    /// What every viewer is started with, one argument per option: "-units=m" (or "-units=ft"),
    /// "-project=<container>", "-workdir=<work folder>".
    std::vector<std::string> ViewerCommonArguments() const;
    /// The line viewer's arguments: for the current line (`currentLine`), else the common ones and
    /// `lines` (the explorer's selection as a viewer's argument list).
    std::vector<std::string> TrevanArguments(bool currentLine,
                                             const std::vector<std::string>& lines = {}) const;
    /// The slice viewer's arguments for the current collection: the common ones, then the grid file's path.
    std::vector<std::string> KordelArguments() const;
    /// Starts `program` (a file name in the program folder) with `arguments` and waits for its end; true
    /// when it was started and waited for, else false with the reason in `failure`.
    bool RunViewer(const std::vector<std::string>& arguments, const std::string& program,
                   std::string& failure);
    /// Readies the current grid for the slice viewer (its grid file written, its slices cleared) and
    /// gives the viewer's arguments; false when the grid could not be prepared.
    bool PrepareSliceViewer(std::vector<std::string>& arguments);
    /// The current grid's slices and settings read again from beside its grid file.
    void ReloadGridSettings();
    void OnOpenLinePreview() { OpenLinePreview(); }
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
    /// Dropped files sorted: the headers of the line files (a header or a trace file stands for its
    /// line), each once, and the grid files and lineset folders.
    struct SDroppedFiles {
        QStringList headers;
        std::vector<std::string> collections;
    };
    static SDroppedFiles SortDroppedFiles(const QStringList& paths);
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
    void CopySelectionToClipboard(bool cut);
    bool PutItemOnClipboard(int collectionId, int lineId, bool cut);
    /// Pastes what this project put on the clipboard into the current collection (`data`: a dropped
    /// object, read like the clipboard's).
    void PasteItems(const QMimeData* data);
    bool PasteClipboardItem(int collectionId, int lineId, bool cut);
    /// Copies (or moves, `cut`) a line into `target`; true when the copy got a new id.
    bool CopyLineToCollection(int lineId, std::shared_ptr<DB::CDBCollection> target, bool cut);
    void ClearOwnClipboard();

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

    // ------------------------- position relationships and GPS corrections (doc_positions.cpp)
    /// Stores the relationship a grid-to-project wizard of the current collection finished with.
    void SetGridRelationship(const Transform::SCoordinateRelationship& relationship);
    /// Stores the relationship the project-to-global wizard finished with, and `zone` when it is valid.
    void SetProjectRelationship(const Transform::SCoordinateRelationship& relationship,
                                const std::pair<int, char>& zone);
    /// Fits the project to global from the GPS positions of `lines` and stores the fit (keeping a zone
    /// the project has, else taking the lines'); false, nothing stored, when they give too few positions.
    bool FitProjectToGps(const SLineSelection& lines);
    /// Fits the current grid through the global system, or (nothing current) the project from its grids
    /// and places its GPS linesets.
    void OnItemPositionAuto();
    /// The identity relationship, not defined, and no zone.
    void UndefineProjectRelationship();
    void OnResetToNorth();
    /// The fit of the named lines' GPS positions to their local ones; `zone` gets the zone of the first
    /// line with GPS positions (untouched when none has). False when the walk found nothing or there are
    /// fewer than two pairs.
    bool AutoFitProjectToGps(Transform::CCoordinateRelationship& relationship, std::pair<int, char>& zone,
                             const SLineSelection& lines);
    /// The relationship of the pairs collected by `CDBGprLine::LocalToGPSRelationship` (global to
    /// project, as the global system holds it); false with fewer than two pairs.
    static bool FitRelationship(Transform::CTransformMatrix2D& pairs,
                                Transform::CCoordinateRelationship& relationship);
    /// What a GPS correction changes of a line's four values; the others are read from the line.
    struct SGpsCorrection {
        std::optional<double> latency;
        std::optional<std::array<double, 3>> offset;  ///< X, Y, Z in metres
    };
    /// Corrects the GPS of `lines`; when any entry went through, the document is refreshed and marked
    /// modified.
    void ApplyGpsCorrection(const SLineSelection& lines, const SGpsCorrection& correction);
    // --------------------------------------------------------------- line and slice exports
    // (doc_exports.cpp)
    /// The export kinds: line data copies the files, the others run their export process.
    enum EExportKind : unsigned { kLineData = 0, kCsv = 1, kText = 3, kSegy = 4, kTraceHeaders = 5 };
    /// The lines an export takes: the checked lines (else the selection), or with `currentLineOnly` the
    /// current line alone (none without one).
    SLineSelection LinesToExport(bool currentLineOnly) const;
    /// What an export run came to.
    struct SExportOutcome {
        /// Some line or collection was not exported.
        bool failed = false;
        /// Why the exported grid files could not be completed; empty when they were.
        std::string error;
    };
    /// Exports `lines` (see LinesToExport) into `folder`, the project file too unless `currentLineOnly`;
    /// each collection's files go to one folder below it. `askOverwrite` is asked once in a run, when an
    /// earlier export's files are in the way: its answer stands for the rest of the run.
    SExportOutcome ExportLines(unsigned kind, const SLineSelection& lines,
                               const std::filesystem::path& folder, bool currentLineOnly,
                               const std::function<bool()>& askOverwrite);
    /// Adds the checked lines (else the current selection) to `lines` under the keys 1, 2, 3...; a line
    /// whose record is not valid is left out.
    void AddSelectedLines(ICrudManager<std::shared_ptr<IGprLineData>, int>& lines);
    // ---------------------------------- interpretation report points (doc_report_points.cpp)
    using ReportPointList = std::list<std::shared_ptr<DB::SReportDataAtPoint>>;
    /// The user interpretation named exactly `name` (letter case counts); none for a null name.
    std::shared_ptr<DB::CInterpretation> FindInterpretation(const char* name) const;
    /// Runs the report recipe over every selected line that carries the interpretation and appends one
    /// point per observation; the statistics are in metres. Amplitude type 1 turns the amplitudes into
    /// relative attenuation in dB. False when no point was gathered, the user cancelled or an error
    /// stopped the run (after its message; the processed copy of that line is removed).
    bool CollectBridgeDeckPoints(double* minDepth, double* maxDepth, ReportPointList& points,
                                 double* avgDepth, double* minSpacing, double* maxSpacing, double* avgSpacing,
                                 int amplitudeType,
                                 const std::shared_ptr<DB::CInterpretation>& interpretation, double velocity);
    /// Sorts the points by amplitude, largest first, and replaces each amplitude by its attenuation in dB
    /// against the reference amplitude of the largest tenth.
    static void ConvertToRelativeAttenuation(ReportPointList& points);
    /// The file name of the interpretation's report: "<name>.csv", the name made a plain file name
    /// ("Interpretation" when nothing is left of it).
    static std::string InterpretationReportFileName(const char* name);
    /// What writing the report file came to.
    struct SInterpretationReport {
        /// The file meant; empty when no point was gathered (the run told why, or was cancelled).
        std::filesystem::path file;
        /// The file was written whole.
        bool written = false;
    };
    /// The "Export CSV" of the bridge-deck report: the points of the interpretation into
    /// InterpretationReportFileName in `folder`, replacing a file of that name.
    SInterpretationReport WriteInterpretationReport(const char* name, int amplitudeType, double velocity,
                                                    const std::filesystem::path& folder);
    /// The header row of that file.
    void WriteInterpretationCsv(std::ostream& out, int amplitudeType) const;
    /// The rows of that file, one per point.
    void WriteInterpretationRows(std::ostream& out, const ReportPointList& points) const;
    /// "Local (min - max unit)" of the selected lines' velocities into `text`; their average velocity in
    /// the display length unit per nanosecond (0, the text unchanged, without selected lines).
    double SelectedLinesVelocityText(QString& text) const;
    // ------------------------------------------------------ bridge-deck data (doc_bridge_deck.cpp)
    /// Fills the report record for the named interpretation: points, variogram fit, kriged grid,
    /// statistics and geographic frame. `length` and `scale` start the variogram's range and sill
    /// (used as they are when the variogram has no lag). False when the data do not make a report.
    bool GenerateBridgeDeckData(double* scale, const char* name, BridgeDeckReportData* data, double* length,
                                int* lags, int amplitudeType, double velocity);
    /// The record from points already gathered (statistics in metres): data points, variogram, grid and
    /// statistics in `unit` (an Enum<UNIT_TYPE> value); no geographic frame.
    static bool BridgeDeckFromPoints(const ReportPointList& points, BridgeDeckReportData& data, double length,
                                     double scale, int lags, int unit, const ProgressCallback& progress);
    /// The experimental variogram of the points (lags up to a third of the box diagonal) and its
    /// exponential fit: `scale` the sill, `length` the range, `nugget`. False below two points or on cancel.
    static bool ProduceVariogram(std::map<double, double>& variogram, int* lags,
                                 const ReportPointList& points, double* scale, double* length, double* nugget,
                                 const ProgressCallback& progress);
    /// Ordinary kriging of the points onto the nodes `step` apart inside their convex hull and within
    /// `limit` of a point (metres); nodes go to `grid` with x and y times `toDisplay`. False for a zero
    /// step or limit, on cancel, on a failed solve or with no node.
    static bool KrigeGrid(const ReportPointList& points, int* rows, std::vector<SReportPoint>& grid,
                          double* step, double* limit, int* columns, double length, double scale,
                          double nugget, double toDisplay, const ProgressCallback& progress);
    /// The zone, centre and corner latitudes and longitudes of the points' box, when the zone is valid.
    void AddGeographicFrame(const ReportPointList& points, BridgeDeckReportData& data) const;

    // ------------------------------------------------------------------ the CAD (DXF) export (doc_dxf.cpp)
    /// The coordinates of a DXF drawing.
    enum class EDxfCoordinates { kProject = 0, kUtm = 1, kLatLong = 2 };
    /// What a DXF export came to.
    struct SDxfOutcome {
        /// Why the drawing or its projection file was not written; empty when both were.
        std::string failure;
        /// The points written in UTM metres because they could not be converted to latitude and longitude.
        int unconverted = 0;
    };
    /// The project's drawing as the DXF file `path`, in `system`; in UTM or latitude and longitude with a
    /// projection file beside it. The file appears only when the back end completed it.
    SDxfOutcome ExportDxf(const std::filesystem::path& path, EDxfCoordinates system);
    /// The enable rule of the DXF and line-data exports: the project tree names lines to export.
    bool HasLinesForExport() const;
    /// A layer per interpretation name of the project database, with the first such interpretation's
    /// line settings.
    void AddInterpretationLayers(CadResource& cad) const;
    /// The WKT line of the coordinate-system table for the project's UTM zone, or for WGS 84 latitude and
    /// longitude; false when the zone is not valid or the table is missing or has no such line.
    bool BuildPrjText(std::string& text, bool latLong) const;
    /// The coordinate-system table "EPSG2WKT-2.txt" of the program folder.
    std::filesystem::path EpsgWktTableName() const;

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

    // ------------------------------------------------------------------- the KMZ export (doc_kmz.cpp)
    /// What writing a KMZ file came to.
    struct SKmzOutcome {
        /// Why the archive was not written; empty when it was.
        std::string failure;
        /// The project exported something (a project that exported nothing still gets its empty file).
        bool exported = false;
    };
    /// Writes the project as the KMZ file `archive`, replaced only when the packing succeeded.
    SKmzOutcome WriteKmz(const std::filesystem::path& archive);

    // ----------------------------------------------------------------------- merging lines (doc_merge.cpp)
    /// Refills SelectedLines from the checked lines (with `fallBackToSelection`, from the selection when
    /// none is checked), in the tree's order.
    void CollectSelectedLines(bool fallBackToSelection);
    /// Refills SelectedLines from `lines`, in their order.
    void CollectSelectedLines(const SLineSelection& lines);
    /// Why SelectedLines cannot be merged (fewer than two, or differing acquisition settings); empty
    /// when they can. CError when a line's header cannot be read.
    QString MergeRefusal() const;
    /// Appends "<collection>/<line>" for each line of SelectedLines, in order.
    void SelectedLineNames(QStringList& names) const;
    /// Joins the lines of SelectedLines, in order, end to end into the new line `name` (a plain file name;
    /// anything else is refused: the refusal is returned, else nothing) and imports it. Nothing is written
    /// when the user cancels or memory runs out; the partly written pair is removed.
    QString MergeLines(const QString& name);
    /// A test seam: while it lives, the merges on this thread ask it with -1 before their record buffer
    /// is allocated (true fails that allocation as the system would; false lets it be made, so a test
    /// counts the buffers: one a merge, whatever the number and size of the lines) and with each line's
    /// index once its traces are written (true stops there as a cancel would). Gone with the block that
    /// made it; scopes nest.
    using MergeHook = std::function<bool(int line)>;
    class CScopedMergeHook {
    public:
        explicit CScopedMergeHook(MergeHook hook);
        ~CScopedMergeHook();
        CScopedMergeHook(const CScopedMergeHook&) = delete;
        CScopedMergeHook& operator=(const CScopedMergeHook&) = delete;

        /// What the innermost hook of this thread answers for `line`; false without one.
        static bool Ask(int line);

    private:
        MergeHook hook_;
        CScopedMergeHook* outer_;
    };

    // ------------------------------------- observation names of the report dialogs (doc_pavement.cpp)
    /// Appends to `names` the user-editable, reportable interpretations whose shape is the point shape
    /// (`wantPoints`) or the line shape (`wantLines`), each once, in database order; the number appended.
    int CollectObservationNames(std::vector<std::string>& names, bool wantPoints, bool wantLines) const;
    /// What the pavement-structure dialog asks of this project: boundaries, velocities, the largest step
    /// and the structure of the selected lines.
    std::unique_ptr<IPavementStructureSource> MakePavementSource();
    /// A boundary of one line at the line's latest start: its depth (metres) and its index in the names.
    struct BoundaryOrderEntry {
        double depth = 0;
        int boundary = 0;
    };
    using BoundaryOrder = std::vector<BoundaryOrderEntry>;
    /// One line's layers: "<line> - <collection>" and, per layer from the top, its boundary's name and the
    /// (position, thickness) points, both in the display unit.
    using LineLayerProfile = SPavementLine;
    /// One line's report points, one list per chosen boundary in the order of the names.
    using LineLists = std::shared_ptr<std::vector<ReportPointList>>;
    /// The average velocity (display unit per nanosecond) of the selected lines carrying the named
    /// interpretation; 0 when none does.
    double AverageBoundaryVelocity(const char* name) const;
    /// Raises `value` (display unit) to the largest trace step of the selected lines.
    void MaxSelectedLineMeasure(double& value) const;
    /// The depth of the point at `position` (to a millimetre), moving `cursor` past it; -1, the cursor
    /// left before the first point beyond, when there is none.
    static double ValueAtPosition(double position, ReportPointList::const_iterator& cursor,
                                  ReportPointList::const_iterator end);
    /// Fills `lists` (one per name) with the line's points of each boundary every `step` metres and puts
    /// the boundaries with points in depth order at the latest start of any of them. User `velocities`
    /// (metres per nanosecond, one per name; may be null) must not change that order against the line's
    /// own velocity. False with the message in `error`.
    bool DetermineLineBoundaryOrder(DB::CDBGprLine& line, std::vector<ReportPointList>& lists,
                                    const std::vector<double>* velocities,
                                    const std::vector<std::string>& names, double step, BoundaryOrder& order,
                                    std::string& error) const;
    /// The layers of the selected lines between the named boundaries every `step` metres. On success (1)
    /// `names` (and `velocities`) are in depth order, `colours` (0xRRGGBB) follow them, one profile per line
    /// with points is in `lineProfiles`, and `lineLists` (when given) holds every line's lists in the names'
    /// first order, their GPS records also put into the profiles. On failure (0) `names` holds the message.
    int DeterminePavementStructure(std::vector<double>* velocities, std::vector<std::uint32_t>* colours,
                                   std::vector<LineLayerProfile>& lineProfiles,
                                   std::vector<std::string>& names, bool reportMode,
                                   std::vector<LineLists>* lineLists, double step);

    // ------------------------------------------------ the report commands (doc_reports.cpp)
    /// "Bridge Deck Condition Report"'s check: the selected lines (else the selection) must share one
    /// nominal frequency, each have GPS or lie in a grid, and one of them carry a reportable point
    /// observation. Empty when they do, else the message saying which check failed.
    std::string BridgeDeckReportProblem();
    /// "Pavement Structure Report"'s check: empty once a selected line (else the selection) carries a
    /// reportable line observation, else the message that there is no boundary.
    std::string PavementReportProblem();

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

    // ------------------------------------------------- the project CSV report (doc_project_report.cpp)
    /// Whether the project CSV report wrote anything, and the error that stopped it (empty when none).
    struct SProjectReportResult {
        bool written = false;
        std::string error;
    };
    /// The project's CSV report files written into `folder`, with points every `interval_m` metres along
    /// polylines. What a failed report wrote before it failed stays in the folder.
    SProjectReportResult WriteProjectReport(const std::string& folder, double interval_m);
    /// The UTM zone of the first line, in collection order, whose GPS gives one; none without.
    std::shared_ptr<std::pair<int, char>> FindUtmZoneFromGps() const;

private:
    // The domains' targets act on the document's own state.
    friend class CDocumentCommands;
    friend class CFileCommands;

    bool CreateNewProject();
    bool OpenProject(const QString& path);
    bool SaveProjectAs(const QString& path);
    /// The work-folder guard's return point: the current folder before a project is made or opened.
    static std::shared_ptr<change_directory> HoldCurrentFolder();
    /// Makes the project's work folder current; CError when it cannot be entered.
    void EnterWorkFolder();
    /// Display switch `which` for the layers of `kinds`, then the switch inverted (hint 0).
    void ToggleLayers(bool& which, std::initializer_list<int> kinds);
    void OnRefresh();
    /// The map window goes with the project it shows.
    void CloseMapView();

    CVADRO_ProjectApp& app_;
    IDocumentHost& host_;
    SAppServices& services_;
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

    std::unique_ptr<CMouseEventNotifier> mouseDown_;
    std::unique_ptr<CMouseEventNotifier> mouseUp_;
    std::unique_ptr<CMouseEventNotifier> mouseMove_;

    /// One command target per domain, asked in order.
    std::vector<std::unique_ptr<Ui::ICommandTarget>> commandTargets_;
};

}  // namespace Orlo::ProjectManager
