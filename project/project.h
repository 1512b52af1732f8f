#pragma once
// The open project: the container's work folder with the project database "interp.sdb" in it, the
// collection cache, the map layers, "settings.json", the message log the project and its database write
// to while the project is open, and the naming and lookup of the project's items. Programs get projects
// from the project buffer and share them; the last holder's release deletes the work folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "container/qrb.h"
#include "database/core/db_fwd.h"
#include "database/interp/report.h"
#include "gridfile/qrb_jql120.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/tree_node.h"
#include "utils/core/units/measure.h"

struct SLatLong;
struct SUTM;

namespace Orlo {

class CKmlDom;
class CKmlLatLong;
class CLog;
class IProjectObserver;
class ProjectLogBuf;
class ResolvedFolder;
struct SReportCache;
struct SDrawCache;
template <typename T>
class Position;

namespace DB {
enum ELayerContentType : int32_t;
enum ETransformType : int32_t;
}  // namespace DB
namespace Gdc {
class IGdc;
}  // namespace Gdc
namespace Transform {
struct SCoordinateRelationship;
class CCoordinateRelationship;
}  // namespace Transform

/// The layers a new project (content id 0) or a collection receives, in the order they are added: the
/// one table of default layers. `grid` adds the grid's slice layer to a collection's.
struct SDefaultLayer {
    DB::ELayerContentType type;
    const char* name;
    bool hidden;
};
/// The project's own layers (content id 0) when `contentId` is 0, else a collection's; the slice layer of
/// a grid only when `grid`.
std::vector<SDefaultLayer> DefaultLayers(int32_t contentId, bool grid);
/// Adds to the list those default layers of the content id that it does not hold yet (by content type),
/// so a layer the user restyled keeps its style. The number of layers added.
int AddMissingLayers(DB::CLayerList& layers, int32_t contentId, bool grid);

/// Writes the manifest of a project's work folder: every file and folder below it, listed in the form
/// other copies of the suite read. CError -1600 "Error writing manifest: " when it cannot be written.
void WriteProjectManifest(const std::filesystem::path& folder);

/// One open project. Made and shared through the project buffer; never copied.
class Project : public QRB, public DB::IPointReportable, public std::enable_shared_from_this<Project> {
public:
    /// What connecting to the database found.
    enum ProjectVersion : int32_t {
        PROJECT_NOT_CONNECTED = 0,
        PROJECT_FIRST_VERSION = 1,
        PROJECT_NEW_DATABASE = 2,
        PROJECT_CURRENT = 3,
    };
    using CollectionCache = std::map<int, std::shared_ptr<DB::CDBCollection>>;
    using CollectionList = std::list<std::shared_ptr<DB::CDBCollection>>;
    using UTMZonePair = std::pair<int32_t, char>;
    /// What a grid has to show in the slice viewer.
    enum EGridState : int32_t {
        GRID_HAS_SLICES = 0,        ///< slices are built
        GRID_SLICES_NOT_BUILT = 1,  ///< recorded by a slice-capable system, no slices yet
        GRID_WITHOUT_SLICES = 2,    ///< any other grid
    };
    /// A grid's slice stack as the slice viewer hands it back.
    struct _SLICE_INFO {
        int index = 0;  ///< the slice of this grid now shown
        /// The slices' rectangle in the grid's coordinates, metres.
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        int count = 0;      ///< slices; 0 while none are known
        double step = 0.0;  ///< metres between successive slices
    };
    /// The slice-viewer settings of a grid, read from its grid file.
    using SGridSettings = JqlSliceSettings;

    static const char* const _db_name;
    static const char* const JSON_SETTINGS_FILE;
    static const char* const JSON_KEY_SURVEYDATE;
    static const char* const SLICE_FOLDER_NAME;
    static const int _GPR_LINE_SETTINGS_ID;
    static const int _GPS_DRAW_SETTINGS_ID;
    static const int _KML_GPS_DRAW_SETTINGS_ID;
    static const double _default_drill_size;
    static const char* const _new_project;
    /// The log file in the work folder and beside the global defaults.
    static const char* const LOG_FILE;

    Project(const IProjectObserver& observer, bool inMemory, MessengerPtr messenger);
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    /// Closes the database and the log, then the container deletes the work folder.
    ~Project() override;

    // Life cycle.

    /// A new project in a new work folder: database, "GPS" system, layers, manifest. False when the
    /// container or the database could not be made.
    bool Create(const std::filesystem::path& path, const std::string& appName, const std::string& version,
                const char* globalDefaults, const char* password);
    /// Unpacks the container and connects its database, upgrading and converting as needed; false when
    /// the container file is missing or the database could not be connected.
    bool Open(const std::filesystem::path& path, const std::string& appName, const std::string& version,
              const char* globalDefaults, const char* password);
    /// Writes manifest, project record and database, then the container. The database and the log are
    /// open again afterwards whatever happened; a failure of the container is reported after that, and
    /// the old container file keeps its bytes.
    bool Save();
    /// Takes an existing folder as the work folder and connects its database. Always false.
    bool Use(const std::filesystem::path& folder, const std::string& appName, const std::string& version,
             const char* globalDefaults);

    DB::CInterpDatabase* DB() const { return db_.get(); }
    bool WasUpgraded() const { return wasUpgraded_; }
    static std::string DBName() { return _db_name; }
    std::string Name() const;
    void Name(const std::string& name);
    const std::shared_ptr<DB::CLayerList>& Layers() const { return layers_; }
    const MessengerPtr& Messenger() const { return messenger_; }
    /// Whether the project's display units have been set.
    bool UnitsSet() const { return unitsSet_; }

    // Manifest and settings.

    /// The survey date ("yyyy-mm-dd"), empty when none is known.
    std::string GetSurveyDate() const;
    /// Removes the restore-point comment from the header when it has one.
    void ClearRestorePoint(const std::string& header);

    // Collections.

    void FillCollectionCache() const;
    void FlushCollectionCache() const;
    std::shared_ptr<DB::CDBCollection> Collection(int id) const;
    /// The first cached collection of that name (the cache is not filled here).
    std::shared_ptr<DB::CDBCollection> Collection(const std::string& name) const;
    CollectionCache::const_iterator collection_begin() const;
    CollectionCache::const_iterator collection_end() const;
    /// Collections in the database, cached or not.
    size_t CollectionsCount() const;

    // Naming and lookup.

    /// The project file to create: a free "New Project" name (in the folder, when the path is one) or
    /// the path itself when it names a file or nothing.
    static std::filesystem::path DetermineFilename(const char* path, const IExists& taken);
    using QRB::Exists;
    /// Whether the collection (and its line, compared ignoring case) is in the database.
    virtual bool Exists(const char* collection, const char* line) const;
    /// Whether the collection (and its line, 0 for none) is in the database.
    virtual bool Exists(int collectionId, int lineId) const;
    bool _exists(const std::filesystem::path& path) const override;
    std::string CollectionLocation(const char* collection) const;
    static CollectionType LineAndCollectionNames(const std::string& path, std::string& collection,
                                                 std::string& line);
    /// An item id (a line's id, or a collection's negated id) resolved through the database.
    bool FindItem(int& collectionId, int& lineId, int itemId) const;
    /// An item id resolved through the collection cache.
    bool FindItem(std::shared_ptr<DB::CDBCollection>& collection, std::shared_ptr<DB::CDBGprLine>& line,
                  int itemId);
    std::shared_ptr<const DB::CDBCollection> FindCollection(const std::filesystem::path& name) const;
    void List(std::ostream& out) const;
    size_t LineCount() const;
    size_t LineCount(const char* collection) const;
    /// Every position set's name of every line; the index of the first equal to `name`, or INT32_MAX.
    int GetLinePaths(std::list<std::string>& names, std::string name);

    // Point reports (filled in with the read-outs).

    bool ReportDataAtPoint(const char* collection, const char* line, DB::SReportDataAtPoint& out,
                           double trace, double sample, bool grid) const override;
    void ReportDataAtLine(const char* collection, const char* line, DB::SReportLineData& lineData,
                          DB::SReportViewData& viewData) const override;
    /// Writes the interpretation report into the folder; false for an empty folder.
    bool Report(const std::string& folder, const DB::SReportData& options, DB::ERptFormat format);

    // Importing lines, folders and containers.

    /// The new line's id; -1 when the user cancelled before anything was copied. `names`, when given, are
    /// the names in the header's folder, listed once by a caller importing many of its lines.
    int ImportLine(int collectionId, const std::filesystem::path& header, std::pair<int, char>& zone,
                   CopyBehaviour behaviour, bool allLikeFiles, bool move, bool clearRestorePoint,
                   const std::vector<std::string>* names = nullptr);
    /// False only when the user cancelled.
    bool ImportLine(int collectionId, const std::filesystem::path& header, CopyBehaviour behaviour,
                    bool allLikeFiles, bool move, bool clearRestorePoint);
    std::size_t ImportLines(const std::filesystem::path& collection, const std::filesystem::path& folder,
                            CopyBehaviour behaviour, bool move, bool clearRestorePoint) override;
    /// The new lineset of the folder's lines; empty when the folder holds no line.
    std::shared_ptr<DB::CDBCollection> ImportFolder(const std::filesystem::path& folder,
                                                    const std::filesystem::path& name,
                                                    CopyBehaviour behaviour, bool unused, bool move,
                                                    bool clearRestorePoint);
    /// The collections made from a folder, grid file or project container; empty for an unknown kind.
    std::shared_ptr<CollectionList> ImportCollection(const std::filesystem::path& source,
                                                     CopyBehaviour behaviour, bool clearRestorePoint);
    /// Attaches a file to the project; the new attachment row.
    std::shared_ptr<DB::CFile> AddItem(const std::string& source);

    // Copying, deleting, renaming and exporting.

    /// The new collection's id; 0 when the container refused the folder.
    int NewCollection(CollectionType kind, const std::string& name, CopyBehaviour behaviour);
    /// The new line's id.
    int CopyLine(int lineId, int collectionId, bool& observations, CopyBehaviour behaviour,
                 bool keepRestorePoint);
    /// The new collection's id.
    int CopyCollection(int collectionId, const std::string& name, bool& observations, CopyBehaviour behaviour,
                       bool keepRestorePoints);
    void DeleteItem(const char* collection, const char* line);
    void DeleteLine(const std::string& collection, const std::string& line);
    void DeleteCollection(const char* collection);
    bool RenameCollection(const char* oldName, const char* newName);
    void ExportProject(const std::string& folder, bool withCollections, CopyBehaviour behaviour);
    bool ExportCollection(const std::filesystem::path& collection, const std::filesystem::path& folder,
                          bool lines, CopyBehaviour behaviour) override;

    // Cache coherency and flags.

    /// Whether the collection cache and the database agree; findings go to the messenger.
    bool CheckCacheCoherency(IMessenger* messenger, bool checkFiles);
    void SyncFlags(int lineId, bool clearFirst);

    // Coordinate systems.

    std::shared_ptr<DB::ICoordinateSystem> GetLocalCoordinateSystem(int collectionId);
    std::shared_ptr<const DB::ICoordinateSystem> GetLocalCoordinateSystem(int collectionId) const;
    /// (coordinate-system name, collection id) of every collection.
    std::shared_ptr<std::list<std::pair<std::string, int>>> LocalCoordinateSystems();
    /// Empty when the record cannot be read.
    std::shared_ptr<DB::CDBGlobalCoordinateSystem> GetGlobalCoordinateSystem(int id);
    std::shared_ptr<const DB::CDBGlobalCoordinateSystem> GetGlobalCoordinateSystem(int id) const;
    DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase> GCSBegin();
    DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase> GCSEnd();
    /// Appends the collections' and global systems' names; the index of `selected`, or INT32_MAX.
    int AllCoordinateSystems(std::list<std::string>& names, std::string selected);
    bool GetCoordinateSystemByName(const std::string& name,
                                   std::shared_ptr<DB::CDBGlobalCoordinateSystem>& global,
                                   std::shared_ptr<DB::CDBCollection>& collection);
    /// Empty when no collection or global system has that name.
    std::shared_ptr<DB::ICoordinateSystem> GetCoordinateSystem(std::string name);
    /// The new record's id.
    int AddGlobalCoordinateSystem(const std::string& name, const DB::SCoordinateSystem& system,
                                  DB::ETransformType type, const SUTM* utm = nullptr);
    void DeleteGlobalCoordinateSystem(int id);
    void SetGlobalCoordinateSystem(Transform::SCoordinateRelationship relationship,
                                   const std::pair<int, char>* zone = nullptr);
    /// Empty when the project record holds none.
    std::string CoordinateSystem() const;
    void CoordinateSystem(const std::string& name);

    // GPS relationship and UTM zone.

    /// The project record's zone; empty without a project record.
    std::shared_ptr<UTMZonePair> UTMZone() const;
    bool UTMZoneValid() const;
    void UTMZone(int number, char letter);
    void ResetUTMZone();
    void CheckUTMZone(const std::pair<int, char>& zone, bool onlyCollection,
                      std::shared_ptr<DB::CDBGlobalCoordinateSystem> gps);
    /// False, with `out` unchanged, while the project's zone is not valid.
    bool UTMToLatLong(const SUTM& utm, SLatLong& out) const;
    /// In: easting and northing; out: longitude and latitude. False, unchanged, without a valid zone.
    bool UTMToLatLong(Position<double>& point);
    bool HasGps();
    bool SetCoordRelationshipUsingGps(std::shared_ptr<DB::CDBCollection>& collection);

    // North, display units, drill positions and velocity.

    /// Empty without a project record or a north.
    std::shared_ptr<double> GetNorthRotation_rad();
    void SetNorth(const Transform::SCoordinateRelationship* relationship, int ellipsoid);
    void Reset2North();
    Enum<UNIT_TYPE> DisplayUnits();
    void DisplayUnits(Enum<UNIT_TYPE> units);
    /// (-1, -1, -1) for a key never set.
    void GetDrillPos(int key, Position<double>& out);
    void SetDrillPos(int key, Position<double>& position);
    double GetDrillSize();
    void SetDrillSize(double metres);
    /// Metres per nanosecond; 0.1 when the line's settings do not say.
    double GetVelocity(const std::string& line) const;

    // Grids.

    /// The new grid collections of the grid project file.
    std::shared_ptr<CollectionList> ImportJQL(std::filesystem::path jql, CopyBehaviour behaviour);
    /// The id of the last grid registered from a grid file in the work folder, whose slice-viewer
    /// settings are kept for each grid it registers; 0 when it holds none.
    int ReadGrid(const char* jql);
    /// False, leaving the file as it was, when the grid file could not be updated and saved; then `why`
    /// (when given) says what stood in the way.
    bool UpdateCollectionJQL(std::shared_ptr<DB::CDBCollection> grid, std::string* why = nullptr);
    EGridState GetGridState(std::shared_ptr<DB::CDBCollection> grid);

    // Attachments.

    bool HasAttachment() const;
    /// Appends the project's attachment file names.
    void AttachmentQuery(std::vector<std::string>& names) const;

    // Rendering.

    /// Whether anything was drawn.
    bool Draw(std::shared_ptr<Gdc::IGdc> gdc, int collection, int line, bool polylines,
              bool projectCoordinates, bool allInterpretations);
    /// Whether anything was written.
    bool KmzExport(CKmlDom& dom, std::shared_ptr<Gdc::IGdc> gdc);
    void GetKmlGpsSetting(DB::SLineSettings& settings);
    void SetKmlGpsSetting(const DB::SLineSettings& settings);
    void RenderInterps(std::shared_ptr<Gdc::IGdc> gdc, std::shared_ptr<DB::CDBGprLine> line, double y);

    // Slices.

    /// Whether the grid has a slice record (its image need not exist).
    bool GetSliceInfo(std::shared_ptr<DB::CDBCollection> grid, _SLICE_INFO& info,
                      std::filesystem::path& image, bool pcd);
    /// False when no slice record exists.
    bool SetSliceIdx(int index, bool recompute);
    /// The slice index, or -1 with `count` 0 when no slices are known.
    int GetSliceIdx(int& count);
    /// The current depth with its unit, or empty; for slices cut in time (SlicesByTime), the current
    /// two-way time in nanoseconds.
    std::string GetSliceDepthStr();
    /// Whether every grid with slices has them cut in time, not depth.
    bool SlicesByTime() const;
    void ClearSliceInfo(int gridId);
    void DeleteSlices(std::shared_ptr<DB::CDBCollection> grid);
    /// Whether the settings were read.
    bool LoadGridSettings(std::shared_ptr<DB::CDBCollection> grid);
    /// The slice-viewer settings read for the grid, or none.
    const SGridSettings* GetGridSettings(int gridId) const;

private:
    friend class ProjectBuffer;
    friend class ProjectTestAccess;

    // Life cycle and log.
    /// Opens the message log (in the work folder and beside the global defaults) that the project's
    /// messages go to; the process's standard error is never taken over.
    void RedirectToLog(const char* name);
    /// Notes the closing in the log and closes it.
    void UndoRedirect() noexcept;
    /// Writes a line to the project's log (dropped while no log is open).
    void LogLine(const std::string& text) const;
    void Line(const std::string& text) const;
    void Progress(uint64_t done, uint64_t total) const;
    void WriteGpsSystem();

    // Database connection.
    ProjectVersion ConnectDB(const std::string& appName, const std::string& version, const char* defaults);
    bool CreateDB(std::ostream& log, const char* dbName, const std::string& appName,
                  const std::string& version, const char* defaults);
    bool OpenDB(std::ostream& log, const std::string& appName, const std::string& version,
                const char* defaults);
    bool OpenDatabaseWithUpgrade(int mode, const std::string& appName, const std::string& version,
                                 std::ostream& log, const char* defaults);
    static std::filesystem::path GlobalLocation(const char* name);

    // Manifest and settings.
    void WriteManifest() const;
    void UpdateSetting(const std::string& key, const std::string& value);
    void UpdateSurveyDate(const std::shared_ptr<DB::CDBCollection>& collection, int lineId);

    // Collections.
    std::shared_ptr<DB::CDBCollection> AddToCache(const DB::CDBCollection& collection) const;
    static std::shared_ptr<std::pair<int, char>> ReadLines(const DB::CDBCollection& collection);
    std::shared_ptr<CollectionList> ReadCollections();

    // Layers.
    void AddProjectLayers();
    void AddLayers(const DB::CDBCollection& collection);
    void AddLayer(const DB::CDBCollection& collection, DB::ELayerContentType type, const std::string& name,
                  bool hidden);
    void AddProjectLayer(DB::ELayerContentType type, const std::string& name, bool hidden);
    int AddLayersForCollections(const std::shared_ptr<CollectionList>& collections);
    void MakeLayerList();

    // First-version conversions.
    void UpgradeV1DB(const std::string& appName, const std::string& version, const char* defaults);
    std::shared_ptr<CollectionList> UpgradeV1();
    bool UpgradeV1R2_V1R3();
    /// Rewrites the grid file of the second release's grid `name` in `grids` (data files in line folders,
    /// named after their lines; the lines of collection `id` follow); nothing when it has none.
    void RewriteOldGridFile(const std::filesystem::path& grids, int id, const std::string& name);
    /// Deletes a second-release collection record with its rows and its own old folder, never a folder
    /// that another collection uses.
    void DeleteOldCollection(int id);

    // Copies.
    /// One line's copy: what the database says to copy where, then what the copy made.
    struct LineCopy;
    /// Reads the line's rows and makes its new line folder in the collection (named in the order of the
    /// calls); the files are copied by `LineCopy`'s own copy, which touches files only. `sibling`, a plan
    /// of a line between the same collections, lends its resolved collection folders.
    std::shared_ptr<LineCopy> PlanLineCopy(int lineId, int collectionId, bool keepRestorePoint,
                                           const LineCopy* sibling = nullptr);
    /// Records a copied line in its collection; the new line's id.
    int AddCopiedLine(LineCopy& copy, bool& observations);

    // Imports.
    /// Records a line whose files the container copied into the collection (`line` and `files` relative
    /// to its folder): rows, flags, zone, units and survey date.
    int AddImportedLine(const std::shared_ptr<DB::CDBCollection>& collection, const ResolvedFolder& folder,
                        const std::filesystem::path& line, std::list<std::filesystem::path>& files,
                        std::pair<int, char>& zone, bool clearRestorePoint);
    /// Imports the lines of those headers into the collection, in their order; how many came in.
    std::size_t ImportHeaders(int collectionId, const std::vector<std::filesystem::path>& headers,
                              const std::map<std::filesystem::path, std::vector<std::string>>& names,
                              bool move, bool clearRestorePoint);
    std::shared_ptr<CollectionList> ImportQRB(const std::filesystem::path& qrb, const std::string& password,
                                              CopyBehaviour behaviour, bool fillCaches);
    std::shared_ptr<DB::CDBCollection> ImportGrid(const std::filesystem::path& jql, QrbJql120& document,
                                                  QrbJql::LinesetMap::const_iterator grid,
                                                  const std::string& stem, int& progress,
                                                  CopyBehaviour behaviour);
    std::filesystem::path ImportGridLine(QrbJql120& jql, std::shared_ptr<ICollection> collection,
                                         QrbJql::LineMap::const_iterator line, JqlLinePos& first,
                                         JqlLinePos& last, const std::filesystem::path& source,
                                         const std::filesystem::path& destination,
                                         std::list<std::filesystem::path>& files, Enum<UNIT_TYPE> unit,
                                         std::pair<int, char>* zone, const std::string* lineset) override;

    // GPS relationship, units.
    static Position<double> LatLongToUtm(const Position<double>& latLong, std::shared_ptr<UTMZonePair>& zone);
    bool GetDataToGPSRelationship(std::shared_ptr<DB::CDBCollection> collection,
                                  Transform::CCoordinateRelationship& relationship);
    bool GPSRelationshipIntegrityCheck();
    void SetUnits(const std::string& header);

    // Attachments and grids at open.
    void ImportAttachments();
    std::shared_ptr<DB::SQL_Stmt> AttachmentQuery();
    void AutoOffsetOnGrids(std::shared_ptr<CollectionList> grids);

    // Rendering.
    bool Render(std::shared_ptr<Gdc::IGdc> gdc, int collection, int line, bool screen, CKmlDom* dom,
                bool polylines, bool projectCoordinates, bool allInterpretations);
    bool RenderInterps(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                       CKmlDom* dom, bool screen, bool flags, bool polylines, bool projectCoordinates,
                       bool allInterpretations);
    void KmlRenderPoints(CKmlDom& dom, std::shared_ptr<Gdc::IGdc> gdc, const std::string& style,
                         std::list<Position<double>>::const_iterator begin,
                         std::list<Position<double>>::const_iterator end, const std::string& folder,
                         const std::string& name, const std::string& description);
    /// The same through the conversion its caller set up once for the collection.
    void KmlRenderPoints(CKmlDom& dom, const CKmlLatLong& latLong, const std::string& style,
                         std::list<Position<double>>::const_iterator begin,
                         std::list<Position<double>>::const_iterator end, const std::string& folder,
                         const std::string& name, const std::string& description);
    bool RenderSlice(std::shared_ptr<Gdc::IGdc> gdc, int gridId, bool pcd);
    /// Keeps the slice-viewer settings of the grid file `file` as the grid's; false when unreadable.
    bool KeepGridSettings(int gridId, const std::filesystem::path& file);
    bool RenderLineset(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                       int currentCollection, int currentLine, bool screen, CKmlDom* dom,
                       bool projectCoordinates);
    bool RenderPositions(std::shared_ptr<Gdc::IGdc> gdc, int collectionId, const DB::SLayer& layer,
                         int currentCollection, int currentLine, bool screen, CKmlDom* dom,
                         bool projectCoordinates);
    /// The per-line values of the report read from the line's header and view settings.
    void ReadLineData(const char* collection, const char* line, DB::SReportLineData& lineData,
                      DB::SReportViewData& viewData) const;

    std::shared_ptr<DB::CLayerList> layers_;
    std::map<int, SGridSettings> gridSettings_;
    std::unique_ptr<DB::CInterpDatabase> db_;
    MessengerPtr messenger_;
    const IProjectObserver* observer_;
    std::shared_ptr<DB::CDBProject> project_;
    std::unique_ptr<CLog> log_;
    bool inMemory_;
    bool wasUpgraded_ = false;
    bool unitsSet_ = false;
    mutable CollectionCache collections_;
    std::map<int, _SLICE_INFO> sliceInfo_;
    /// A grid's slice folder as last resolved, for the work folder and the grid's stored folder it was
    /// resolved from: a step of the slider asks for it again and again.
    struct SSliceFolder {
        std::filesystem::path work;
        std::filesystem::path stored;
        std::filesystem::path folder;
    };
    std::map<int, SSliceFolder> sliceFolders_;
    std::optional<std::filesystem::path> KnownSliceFolder(const DB::CDBCollection& grid);
    int sliceIndex_ = 0;
    double sliceStep_ = 0.0;
    double sliceDepthRange_ = 0.0;
    TreeNode settings_;
    TreeNodeRef settingsRef_;
    std::vector<std::pair<int, std::shared_ptr<Position<double>>>> drillPositions_;
    /// The stream the database writes to: the log while there is one, nothing otherwise.
    std::unique_ptr<ProjectLogBuf> logBuf_;
    std::unique_ptr<std::ostream> dbLog_;
    /// What a running report has looked up of its lines; empty outside a report.
    mutable std::shared_ptr<SReportCache> reportCache_;
    /// What the last drawing read of the database, while the database is unchanged.
    std::shared_ptr<SDrawCache> drawCache_;
    /// The drawing cache for the database as it is now: the one kept since the last change, or a new
    /// one. Each drawing holds the one it got until it ends.
    std::shared_ptr<SDrawCache> DrawCache();
};

}  // namespace Orlo
