#pragma once
// The open project: the container's work folder with the project database "interp.sdb" in it, the
// collection cache, the map layers, "settings.json", the message log that standard error is sent to
// while the project is open, and the naming and lookup of the project's items. Programs get projects
// from the project buffer and share them; the last holder's release deletes the work folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "container/qrb.h"
#include "database/core/db_fwd.h"
#include "database/interp/report.h"
#include "utils/core/i_messenger.h"
#include "utils/core/tree_node.h"

namespace Orlo {

class CLog;
class IProjectObserver;
class ProjectLogBuf;
template <typename T>
class Position;

namespace DB {
enum ELayerContentType : int32_t;
}  // namespace DB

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
    /// A grid's slice stack as the slice viewer hands it back.
    struct _SLICE_INFO {
        double step = 0.0;
        double first = 0.0;
        double last = 0.0;
        int count = 0;
    };
    /// The slice-viewer settings of a grid, read from its grid file.
    struct SGridSettings {
        std::string colourMap;
        double depth = 0.0;
    };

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

private:
    friend class ProjectBuffer;
    friend class ProjectTestAccess;

    // Life cycle and log.
    void RedirectToLog(const char* name);
    void UndoRedirect() noexcept;
    /// Writes a line to the project's log (standard error while it is redirected there).
    void LogLine(const std::string& text) const;
    /// Logs that a step of the open is not built yet.
    void NotBuiltYet(const char* step) const;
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

    std::shared_ptr<DB::CLayerList> layers_;
    std::map<int, SGridSettings> gridSettings_;
    std::unique_ptr<DB::CInterpDatabase> db_;
    MessengerPtr messenger_;
    const IProjectObserver* observer_;
    std::shared_ptr<DB::CDBProject> project_;
    std::streambuf* savedErrorBuffer_ = nullptr;
    std::unique_ptr<CLog> log_;
    bool inMemory_;
    bool wasUpgraded_ = false;
    bool unitsSet_ = false;
    mutable CollectionCache collections_;
    std::map<int, _SLICE_INFO> sliceInfo_;
    int sliceIndex_ = 0;
    double sliceStep_ = 0.0;
    double sliceDepthRange_ = 0.0;
    TreeNode settings_;
    TreeNodeRef settingsRef_;
    std::vector<std::pair<int, std::shared_ptr<Position<double>>>> drillPositions_;
    /// The stream the database writes to: the log while there is one, nothing otherwise.
    std::unique_ptr<ProjectLogBuf> logBuf_;
    std::unique_ptr<std::ostream> dbLog_;
};

}  // namespace Orlo
