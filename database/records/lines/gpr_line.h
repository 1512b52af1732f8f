#pragma once
// A GPR line of a collection: its row of `gpr_line`, its files, status, fiducials, GPS corrections and
// position sets, and the two-point positions that follow its header.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/records/position_set.h"
#include "utils/core/data_kinds.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/jql_line_fid.h"

class CDT1File;

namespace Orlo {
class GprParam;
struct SFiducialData;
class IMessenger;
class Project;
struct SGprParam;
}  // namespace Orlo
namespace Orlo::Transform {
class CTransformMatrix2D;
}  // namespace Orlo::Transform

namespace Orlo::DB {

/// What a load result belongs to: the header (`.HD`) or the trace data (`.DT1`).
enum EWhat : int32_t { WHAT_HEADER = 0, WHAT_DATA = 1 };

/// What an interpretation-file import did. `imported` is false when the file could not be read or was
/// malformed (then nothing of it was kept); the counts say what a completed import stored and passed over.
struct SInterpFileImport {
    bool imported = true;
    int32_t observations = 0;   ///< observations and fiducials stored
    int32_t notFinite = 0;      ///< observations with a trace or sample beyond the range of numbers
    int32_t negative = 0;       ///< observations with a negative trace or sample
    int32_t traceOutside = 0;   ///< observations past the line's last trace
    int32_t sampleOutside = 0;  ///< observations past the trace's last sample
    int32_t unknownType = 0;    ///< items whose "interp_type" is none of 1, 2 and 6
};

/// One row of `gpr_line` joined with its header's `file` row, and the line's entry point to its header,
/// position sets and positions.
class CDBGprLine : public IteratableRecord,
                   public IRFactory<CDBGprLine, CDatabase>,
                   public std::enable_shared_from_this<CDBGprLine> {
public:
    /// Status bits of the `status` column.
    enum EStatus : int32_t {
        STATUS_HD_UNREADABLE = 0x01,  ///< the header load returned -2
        STATUS_HD_MISSING = 0x02,     ///< the header load returned -1
        STATUS_DT1_UNREADABLE = 0x04,
        STATUS_DT1_MISSING = 0x08,
        STATUS_TOPO = 0x10,
        STATUS_INTERPS = 0x20,
        STATUS_GPS = 0x40,
        STATUS_PROCESSED = 0x80,
    };
    /// The recorded name field; the constructors fill at most kNameBuffer - 1 characters of it.
    static constexpr std::size_t kNameChars = 264;
    static constexpr std::size_t kNameBuffer = 260;

    CDBGprLine(CDatabase& db, StmtPtr stmt);
    /// Reads row `id`; id 0 or a missing row leaves an empty line with id 0.
    CDBGprLine(CDatabase& db, int32_t id);
    /// The collection's line of that header path (stored form, relative to the collection folder), or a
    /// new line written with its "Straight" positions. The name, when given, becomes the recorded name
    /// of a new line; the positions (metres) and unit set up its two-point positions.
    CDBGprLine(CDatabase& db, int32_t collectionId, const std::filesystem::path& header,
               const char* name = nullptr, const IPosition* first = nullptr,
               const IPosition* second = nullptr, Enum<UNIT_TYPE> unit = UNIT_TYPE::NONE);
    /// The same for a line derived from `source`, whose recorded name a new line takes unless `name` is
    /// given.
    CDBGprLine(CDatabase& db, int32_t collectionId, const std::filesystem::path& header,
               const CDBGprLine* source, const char* name = nullptr, const IPosition* first = nullptr,
               const IPosition* second = nullptr, Enum<UNIT_TYPE> unit = UNIT_TYPE::NONE);
    /// Shares the header file row; the caches are not copied.
    CDBGprLine(const CDBGprLine& other);
    CDBGprLine& operator=(const CDBGprLine& other);
    ~CDBGprLine() override;

    /// Writes the header file row, then the line row (an insert re-owns the header file to the line).
    /// A line without a header file raises CError.
    int Write() const override;
    /// Same collection and the same header file row (owner and path, case ignored); another class of
    /// record is unequal.
    bool operator==(const IteratableRecord& other) const override;
    /// The line's name sorts before the path in dictionary order.
    bool operator<(const std::filesystem::path& path) const;

    /// "SELECT * FROM gpr_line, file WHERE gpr_line.gpr_file_id = file.file_id AND collection_id = ?1 AND
    /// file.pathname = ?2;", stepped once.
    static StmtPtr FindByName(CDatabase& db, int32_t collectionId, const std::filesystem::path& header);
    /// The lines of a collection in natural order of their file paths (`DBAlphaNumSort`).
    static StmtPtr FindByParentId(CDatabase& db, int32_t collectionId);

    // Names and files.
    /// The header file's title; raises CError for a line without a header file.
    std::filesystem::path Name() const;
    /// Sets the header file's title (stored by the next Write); raises CError without a header file.
    std::filesystem::path Name(const std::filesystem::path& name);
    int FIDCount() const { return fid_count_; }
    int32_t CollectionID() const { return collection_id_; }
    void CollectionId(int32_t id) { collection_id_ = id; }
    double GPSLatency() const { return gps_latency_; }
    double GPSOffsetX() const { return gps_offset_x_; }
    double GPSOffsetY() const { return gps_offset_y_; }
    double GPSOffsetZ() const { return gps_offset_z_; }
    double GPSFilterWidthM() const { return gps_filter_width_m_; }
    const char* OriginalName() const { return original_name_; }
    /// The header file's path; raises CError for a line without a header file.
    std::filesystem::path GprFilename() const;
    /// The header file's path, empty without a header file.
    std::filesystem::path FileName() const;
    /// The collection's folder joined with FileName; empty when the collection is not found or its stored
    /// folder is absolute or climbs out with "..".
    std::filesystem::path GprFileLocation(bool unused = false) const;
    static std::filesystem::path TrimGroupFolder(const std::filesystem::path& path) { return path; }
    /// "tigp" from the bits 0x10 to 0x80, "-" for each clear one.
    std::string twig_str() const;
    /// Some file of the line has a path ending in "." and the type (any case).
    bool HasAttachmentType(const char* type) const;
    bool HasTopo() const;
    bool HasGps() const;

    // Status.
    /// Loads the header first when it is not cached (setting its bits); the status bits.
    int32_t Status() const;
    bool ValidStatus() const;
    /// The header holds a comment line with "= Restore point".
    bool Processed() const;

    // Header.
    /// The cached header, loaded on first use; empty when it cannot be loaded.
    std::shared_ptr<GprParam> GetGprParam() const;
    /// Reads the header again into the cache (also when that fails) and records the result.
    std::shared_ptr<GprParam> ReloadGprParam() const;
    /// Makes `header` the cache and saves it to its own file; the save's result (0 saved).
    int SetGprParam(const std::shared_ptr<GprParam>& header);
    /// Takes the values of `values` into the cached header without saving; 1 when there is one, else 0.
    int SetGprParam(const std::shared_ptr<SGprParam>& values);
    /// The header's position unit. This and the metre accessors below raise CError when the header
    /// cannot be loaded.
    Enum<UNIT_TYPE> GprUnits() const;
    double GprStepSize_m() const;
    double GprStartingPos_m() const;
    /// Sets the step size (given in metres, stored in the header's unit) and the final position, and
    /// saves the header; true when it was saved.
    bool GprStepSize_m(double metres);
    /// Sets the starting position (metres) and the final position, and saves the header.
    bool GprStartingPos_m(double metres);
    /// The header's number of traces; 0 when the header cannot be had.
    double TraceCount() const;

    // Position sets and positions.
    record_iter<CPositionSet> PositionSetBegin() const;
    record_iter<CPositionSet> PositionSetEnd() const;
    /// The line's first set of that type (cached once found); empty when there is none.
    std::shared_ptr<CPositionSet> PositionSetByType(const std::string& type) const;
    /// The line's set of that name, or an empty set; not cached.
    std::shared_ptr<CPositionSet> PositionSetByName(const std::filesystem::path& name) const;
    /// The positions of the line's first set of that name; the end iterator when there is none.
    record_iter<CLinePosition<double>> PositionBegin(const char* name) const;
    record_iter<CLinePosition<double>> PositionEnd() const;
    /// Path length of a set's positions in trace order (metres); 0 for fewer than two.
    double Length(int32_t positionSetId) const;
    double StepSize(int32_t positionSetId, double divisor) const;

    // Two-point positions.
    /// Writes the positions (metres) into the set as rows at trace 0.
    void SetPositions(const CPositionSet& set, const std::list<std::shared_ptr<Position<float>>>& positions);
    void SetPositions(const CPositionSet& set, const Position<float>& first, const Position<float>& second);
    /// Writes the start position and the step size the two positions give into the `.HD`; false without
    /// a header or when it was not saved.
    bool HdPositionUpdate(const IPosition& start, const IPosition* end);

    // Status and attachments.
    /// Recomputes the status: the header's and the trace file's load results, then processed,
    /// interpretations, topography and GPS. The row is not written. Raises CError when the line's
    /// database is not a project database (as do the attachment look-ups below).
    void UpdateStatus() const;
    /// The line has a user attachment: a file row of its own that is neither header nor trace data.
    bool HasAttachment() const;
    /// The line's user attachments, stepped once.
    StmtPtr AttachmentQuery();
    /// The number of rows AttachmentQuery yields.
    int AttachmentCount() const;
    /// The line's position files (".gp2", ".top", ".jql"), stepped once.
    StmtPtr PositionFileQuery();

    // Adding files: GPS, topography, images and other attachments.
    /// Adds one file to the line with `folder` current for the call (empty: the current folder, which the
    /// collection has made its own). ".gp2" and ".top" files become the line's GPS or topography positions,
    /// a ".gps" file is converted to ".gp2" first (unless, without `copy`, a converted one lies beside
    /// it), any other file is recorded as an attachment. `copy` places the file in the line's folder;
    /// `stuff` writes imported positions into the trace headers; a messenger, when given, also makes GPS
    /// elevations the traces' topography. The corrections are latency, offset x, y, z and filter width.
    /// Returns the id of the file row recorded, or -1 for a refused import.
    int AddItem(const std::filesystem::path& item, const std::filesystem::path& folder, bool copy,
                const std::shared_ptr<IMessenger>& messenger, bool stuff, double latency, double offsetX,
                double offsetY, double offsetZ, double filterWidth);
    /// The line's set of that type and name, or a new one not yet written.
    std::shared_ptr<CPositionSet> AddPositionSet(const std::filesystem::path& name, const std::string& type,
                                                 const char* info);
    /// Records an image of the line placed by `placement`; nothing is copied.
    std::shared_ptr<CDBImageFile> AddImage(const std::filesystem::path& image,
                                           const SCoordinateSystem& placement);
    /// Stores new GPS corrections and imports the line's GPS file again with them (positions stuffed into
    /// the trace headers, elevations too when offset z is not 0); false without GPS or when the import
    /// fails.
    bool UpdateGPSOffsetLatency(double latency, double offsetX, double offsetY, double offsetZ,
                                double filterWidth);

    // Processing, renaming and deletion.
    /// Puts the processed pair in place of the line's header and trace file: `processed` is the processed
    /// header's path relative to the collection folder, its trace file the same path with ".dt1". An
    /// unprocessed line first keeps its pair as read-only raw backups (extension + "raw"). The pair is
    /// renamed over the line's files, never removed first: when a move fails, the line keeps its own
    /// pair and CError is raised. The cached header is left as it was.
    void ProcessLine(const std::filesystem::path& processed);
    /// Copies the raw backups back over a processed line's files (in `folder`, or the collection folder
    /// when empty), then rebuilds its two-point and GPS positions and its fiducials. An unprocessed line
    /// is left as it is.
    void UndoProcessing(const std::filesystem::path& folder = {});
    /// Points the line at the header `path` + ".hd" (relative to the collection folder; stored by the
    /// next Write) and returns the previous FileName. CError "File not found - " when it does not exist.
    std::filesystem::path ReplaceData(const std::filesystem::path& path);
    /// Renames the line folder inside `collectionFolder` to `name` (one plain component, sanitised) and
    /// its header, trace, GPS, topography, settings and fiducial files to `name` with their extensions;
    /// the file rows and the title follow. A failure puts the files and rows back and raises CError.
    void Rename(const std::filesystem::path& collectionFolder, const std::filesystem::path& name);

    // GPS positions and the local-to-GPS relationship.
    /// Adds the line's point pairs to the matrix: every UTM position of its "GPS" set to the first data
    /// set, and where its "Straight" path puts the same trace to the second (in project coordinates when
    /// `toProject`). False, the matrix untouched, without a GPS set, a two-point set or a header.
    bool LocalToGPSRelationship(Transform::CTransformMatrix2D& matrix, bool toProject);
    /// The cached GPS positions of the line's traces (UTM), filled on first use.
    PositionIterator gps_cbegin() const;
    PositionIterator gps_cend() const;

protected:
    /// Follows `shift` traces inserted (> 0, `adjust` clear) or removed (< 0, `adjust` set) at the
    /// 0-based trace `firstIndex` of a line that now has `traces` traces: the line's observations and its
    /// GPS rows are renumbered, rows of removed traces dropped, and a removal pins the positions on both
    /// sides of the cut and at the line's end. False, nothing changed, for a shift against the flag.
    bool ResetPositions(double firstIndex, double shift, double traces, bool adjust);
    /// Refills the GPS cache with the GPS set's UTM positions of traces 1 to TraceCount; their number.
    int fill_gps_cache() const;

public:
    // Fiducials and observations.
    /// Adds a fiducial observation (the project's fiducial interpretation, shape "Fiducial", one vertex
    /// at the trace) titled `name` at the 1-based trace; the new observation's id.
    int AddFID(double trace, const std::string& name);
    /// The same with the project's anchor interpretation.
    int AddAnchor(double trace, const std::string& name);
    /// Appends the line's fiducials as grid fiducials (kind 0, distance along the line in metres from the
    /// header's start and step, the fiducial's title); the number appended.
    uint64_t GetFids(std::list<JqlLineFid>& fids);
    /// Copies the source line's interpreted observations onto this line (new rows); fiducials are not
    /// copied, nor observations without interpretation, which set `orphans`. The number copied.
    /// `traces` and `samples` place the copies that many traces further along and samples further down
    /// this line, for a line whose time zero moved down with its samples: their times after time zero
    /// stay as they were.
    int CopyObservations(const CDBGprLine& source, bool& orphans, double traces = 0, double samples = 0);
    /// Deletes the line's observations (all, or all but the fiducials) with their shapes and tells the
    /// watchers; true when one was deleted.
    bool DeleteObservations(bool all);
    /// Every observation of the line, fiducials and anchors included.
    long ObservationCount() const;
    /// Some observation of the line belongs to that interpretation.
    bool HasInterp(int32_t interpId);
    /// The line's observations, grouped by interpretation id.
    record_iter<const CObservation, CInterpDatabase> ObservationsBegin() const;
    record_iter<const CObservation, CInterpDatabase> ObservationsEnd() const;

    // Interpretation file.
    /// Imports the interpretation file (".int") beside the line (found from the work folder or from the
    /// collection's folder when that is current) as interpretations, observations and fiducials. True
    /// when there is none or it was imported completely; false, with nothing of it kept and the reason
    /// in the project's log, when it cannot be read, is malformed or cannot be stored.
    bool LoadInterpFile();
    /// LoadInterpFile with what it did: observations and items it passed over, each kind told once in
    /// the project's log, are counted; nesting deeper than 64 levels is refused before the file is parsed.
    SInterpFileImport ImportInterpFile();

    // Report data.
    using ReportPointList = std::list<std::shared_ptr<SReportDataAtPoint>>;
    /// The bridge-deck picks of the interpretation on this line, read from the processed copy `processed`
    /// (a header path relative to the collection folder, its trace file beside it with ".dt1") where it
    /// lies: the line's own files are never touched. The copy is loaded once; while this runs, every
    /// record of this line on this connection reads its point data from it (`CDatabase::LineReportSource`).
    /// Picks closer than the line's step to the last kept one are dropped. The accumulators are only updated.
    /// When the picks were read, the processed pair is deleted. CError for a name leading out of the
    /// collection folder, a copy that is missing or has no readable header, and file-system failures. The
    /// number of points appended.
    int GetBridgeDeckData(ReportPointList& list, const std::shared_ptr<CInterpretation>& interp,
                          const std::filesystem::path& processed, const IPointReportable& points,
                          double& minDepth, double& maxDepth, double& sumDepth, double& minSpacing,
                          double& maxSpacing, double& sumSpacing, double& maxAmplitude,
                          const double& velocity) const;
    /// The pavement points of the interpretation's multi-vertex observations on this line, resampled
    /// every `step` metres (a `velocity` above 0 replaces the line's), sorted by position; points at the
    /// same position become one with their mean depth. False, with the points so far kept, when the
    /// messenger reports a cancel.
    bool GetPavementReportData(ReportPointList& list, const std::shared_ptr<CInterpretation>& interp,
                               const IPointReportable& points, double velocity,
                               const std::shared_ptr<IMessenger>& messenger, double step);

protected:
    int Read(StmtPtr stmt) override;
    /// Writes the line and its "Straight" set; with a header, the set's rows become the start and end
    /// positions (from the header when no start is given).
    void SetupPositions(const IPosition* start, const IPosition* end, double firstTrace, double lastTrace,
                        Enum<UNIT_TYPE> unit);
    /// Puts the "Straight" rows at traces 1 and N from `start` to `end` (metres) along the axis they run
    /// on; false without such a set.
    bool Reset2PointPositions(double start, double end);

private:
    static StmtPtr Find(CDatabase& db, int32_t id);
    void Init();
    void Create(int32_t collectionId, const std::filesystem::path& header, const std::string& recordedName,
                const IPosition* first, const IPosition* second, Enum<UNIT_TYPE> unit);
    void Copy(const CDBGprLine& other);
    void Free() {}
    void GetPositions(std::shared_ptr<const Position<float>>& start, Position<float>& end, double& firstTrace,
                      double& lastTrace, Enum<UNIT_TYPE> unit) const;
    /// Records a load result in the status; true for 0.
    bool SetStatus(int result, EWhat what) const;
    /// The header's file as it can be opened from the current folder (absolute); empty for a stored path
    /// that is absolute or climbs out of its folder.
    std::filesystem::path HeaderPath() const;
    /// Saves the cached header to its own file; 0 saved. A failed save empties the cache.
    int SaveHeader() const;
    std::shared_ptr<GprParam> RequireHeader(const char* source) const;
    /// Header setters without the save.
    void StoreStepSize(SGprParam& values, double metres) const;
    void StoreStartingPos(SGprParam& values, double metres) const;
    const CFile& RequireHeaderFile(const char* source) const;
    /// Imports the fiducials of the line's trace file (`file` with the extension ".dt1") and records a
    /// failed load in the status; the number imported. The load's result is kept for the status of a
    /// line just made (see UpdateStatusAfterSetUp). `header`, when given, was just read from the file's
    /// header (see ScanTraceFile).
    int ExtractFIDs(const std::filesystem::path& file, const GprParam* header = nullptr);
    /// The result a whole load of the trace file `traces` with its line pair would give: 0, or that of
    /// CRawGprLine::LoadData (empty path: -1). With `marks` the records are read and their fiducials go to
    /// `marks` (only on success); without, the counts are checked against the file's size, no record read.
    /// `header`, when given and read from the pair's header file, gives the counts instead of a second read;
    /// with it, `unopened` finds the pair's files without opening the pair: saves naming the trace file
    /// are settled, the folder is not listed for dead saves' temporaries.
    static int ScanTraceFile(const std::filesystem::path& traces, std::vector<Orlo::SFiducialData>* marks,
                             const GprParam* header, bool unopened = false);
    /// UpdateStatus for a line its collection has just made: the trace file read by the set-up's
    /// fiducial import gives the trace file's part, rather than a second read of the whole file. A line
    /// without such a read, or whose trace headers were written since, reads the file as UpdateStatus
    /// does.
    void UpdateStatusAfterSetUp() const;
    /// UpdateStatus with the trace file's load result already known (nothing: the file is read); a cached
    /// header is read again unless `headerRead` says it was read by the set-up just now.
    void UpdateStatusWith(std::optional<int> traceLoad, bool headerRead = false) const;

    // Adding files (private steps).
    friend class LineItemsTestPeer;
    /// Imports a ".gp2" file as the line's GPS positions; with `copy` the file is placed in the line's
    /// folder (a `move` source may be moved there), an existing one backed up first. The id of the file
    /// row recorded, or -1.
    int AddItemGP2(const std::filesystem::path& source, bool stuff, bool copy, bool move, bool elevations,
                   double latency, double offsetX, double offsetY, double offsetZ, double filterWidth);
    /// Converts an older ".gps" file with the line's trace headers and imports it as ".gp2".
    int AddItemGPS(const std::filesystem::path& source, bool stuff, bool copy, bool elevations);
    int AddItemTOPO(const std::filesystem::path& source, bool stuff, bool copy);
    /// Reads the positions of `source` and makes them the line's set of the kind, named `setName`,
    /// replacing the line's previous set of that kind in one step; with `stuff` they are also written
    /// into the trace headers. `takeCorrections` stores the given GPS corrections in the line, otherwise
    /// the stored ones are used. False, with the old set kept, when no position was read or a step failed.
    bool ImportPositionSet(const std::filesystem::path& source, const std::filesystem::path& setName,
                           EPosType kind, bool stuff, bool elevations, double latency, double offsetX,
                           double offsetY, double offsetZ, double filterWidth, bool takeCorrections);
    /// Moves the file to its backup name (".BAK" appended, or the next free one) and records the backup as
    /// a file of the line; `dropRow` first deletes the row that names the file.
    void CreateBackup(const std::filesystem::path& path, bool dropRow);
    /// Makes the "Trace topo" set from the topography of the trace headers, traces counted from 1.
    void TopoFromTraceHeaders(const SGprParam& header, CDT1File& traces);
    /// The folder that holds the line's files (its header's folder), relative to the current folder.
    std::string LineFolder() const;
    /// The line's own file with that extension in its folder, checked to stay below the current folder.
    std::filesystem::path LineItemPath(const char* extension) const;

    // Processing, renaming and deletion (private steps).
protected:
    /// Deletes the line: its raw data comes back first, then its observations, file rows, position sets,
    /// its folder inside `folder` (the collection folder) and its row go.
    void Delete(const std::filesystem::path& folder);

private:
    friend class CDBCollection;
    /// The collection's folder below the current folder; CError when its stored name leads elsewhere.
    std::filesystem::path CollectionFolder() const;
    /// The line's header inside `base` as it exists on disk (case ignored); CError when the stored path
    /// leads out of `base`.
    std::filesystem::path HeaderIn(const std::filesystem::path& base) const;

    // GPS positions (private steps).

    // Report data (private steps).
    friend class LineReportTestPeer;
    /// The project's point report reads a line's data at a point for the interpretation reports.
    friend class Orlo::Project;
    /// Fills amplitude (mV; NaN outside the data), elevation (metres, when the header has an elevation
    /// range) and, when the header records GPS, latitude, longitude, UTM easting and northing and GPS
    /// elevation of the trace and sample (both from 0, rounded). Reads the line's `.DT1`, or the
    /// processed copy a bridge-deck report has loaded for this line. False when the trace data cannot
    /// be loaded (recorded in the status) or the trace does not exist.
    bool DT1DataAtPoint(SReportDataAtPoint& out, double trace, double sample) const;
    /// The line's own header and traces read once, for a report that reads many points of the line: put
    /// in the line's place with `CDatabase::ExchangeLineReportSource`, DT1DataAtPoint reads them instead
    /// of the files. Null without a header; a trace file that cannot be read is kept as its result.
    std::shared_ptr<const SLineReportSource> LoadReportSource() const;
    /// One row per vertex of the line's observations of the interpretation, by trace: each valid pick
    /// that lies at least a step from the last kept one is appended and counted in the accumulators.
    /// The step and the frequency are those of the processed copy `source`.
    void GetDepthAndSpacings(int32_t interpId, ReportPointList& list, const IPointReportable& points,
                             double& sumSpacing, double& minSpacing, double& maxSpacing, double& sumDepth,
                             double& minDepth, double& maxDepth, double& maxAmplitude, int& count,
                             const double& velocity, const SLineReportSource& source) const;

    // Fiducials and observations (private steps).
    friend class LineFidsTestPeer;
    /// Replaces the line's fiducials by those of its `.DT1`, found from the current folder through the
    /// collection's name. The trace file is loaded first: when it cannot be, the fiducials stay as they
    /// were and their number is returned; otherwise the number imported.
    int ReloadFIDs();
    /// Adds one observation of that interpretation at the trace.
    int AddMark(CInterpDatabase& project, int32_t interpId, double trace, const std::string& name);
    /// The `.DT1` of the line file `file` as the current folder reaches it, or through the collection's
    /// folder; empty for a stored path that is absolute or climbs out of its folder.
    std::filesystem::path TraceFileOf(const std::filesystem::path& file) const;
    /// Adds the fiducials of a loaded trace file, in file order, under one savepoint; their number.
    int AddFiducialsOf(const CDT1File& traces);
    /// Adds fiducials read from a trace file, in file order, under one savepoint; their number.
    int AddFiducials(const std::vector<Orlo::SFiducialData>& marks);

    int32_t gps_file_id_ = 0;
    int32_t collection_id_ = 0;
    mutable std::map<std::string, std::shared_ptr<CPositionSet>> position_sets_;
    mutable std::list<std::shared_ptr<IPosition>> gps_cache_;
    std::shared_ptr<CFile> header_file_;
    mutable std::shared_ptr<GprParam> header_;
    int32_t topo_file_id_ = 0;
    int fid_count_ = 0;
    /// The result of the set-up's trace-file read, while nothing has written the trace file since.
    std::optional<int> setupTraceLoad_;
    mutable int32_t status_ = 0;
    int32_t org_gpr_file_id_ = 0;
    CCondition condition_;
    char original_name_[kNameChars] = {};
    double gps_latency_ = 0;
    double gps_offset_x_ = 0;
    double gps_offset_y_ = 0;
    double gps_offset_z_ = 0;
    double gps_filter_width_m_ = 0;
};

}  // namespace Orlo::DB
