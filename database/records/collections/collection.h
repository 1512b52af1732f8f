#pragma once
// A collection of the project: a line set or a grid, its folder row, its local coordinate system and the
// caches of its lines and observations.

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "utils/core/data_kinds.h"
#include "utils/core/geometry/position.h"
#include "utils/core/interfaces/i_collection.h"

namespace Orlo {
class Project;
}  // namespace Orlo

namespace Orlo::Transform {
struct SCoordinateRelationship;
class CCoordinateRelationship;
}  // namespace Orlo::Transform

namespace Orlo::DB {

/// One row of `collection`: a line set or a grid kept in one folder of the work folder. Paths are
/// relative to the current directory, which the project keeps on its work folder.
class CDBCollection : public IteratableRecord,
                      public IRFactory<CDBCollection, CDatabase>,
                      public ICollection {
public:
    /// The statement's current row.
    CDBCollection(CDatabase& db, StmtPtr stmt);
    /// Row `id`; an id without a row leaves an empty record (no folder row, no coordinate system).
    CDBCollection(CDatabase& db, int32_t id);
    /// The project's collection kept in `folder`, or a new one named after the folder (nothing written).
    CDBCollection(CDatabase& db, int32_t projectId, const std::filesystem::path& folder, CollectionType type);
    /// The project's collection of that name, or a new one of that name (nothing written).
    CDBCollection(CDatabase& db, int32_t projectId, const char* name, CollectionType type);
    /// Shares the other's folder row and coordinate system; the caches start empty.
    CDBCollection(const CDBCollection& other);
    /// Takes the project, name, kind, folder row, GPS flag, transformation and draw set of the other;
    /// keeps its own row id, caches and coordinate-system object.
    CDBCollection& operator=(const CDBCollection& other);
    ~CDBCollection() override;

    /// Writes the folder row, the relationship row and the collection row.
    int Write() const override;
    /// Same project, kind and name (a collection without a name equals none).
    bool operator==(const IteratableRecord& other) const override;
    /// Natural order of the name before `name`.
    bool operator<(const char* name) const;
    /// No name, kind lineset.
    void Clear();

    // The collection as the importers see it.
    std::filesystem::path Name() const override;
    std::filesystem::path Folder() const override;
    /// The folder for a lineset; for a grid the grid file inside it (Grid1 gives Grid1/Grid1.jql).
    std::filesystem::path Filename() const override;
    int AddLine(const std::filesystem::path& line, const std::string& name,
                std::list<std::filesystem::path>& files, MessengerPtr messenger, std::pair<int, char>* status,
                const IPosition* start, const IPosition* end, bool flag1, bool flag2,
                Enum<UNIT_TYPE> unit) const override;

    /// Renames the record and its coordinate system (not the folder).
    virtual void Name(const std::filesystem::path& name);
    std::filesystem::path ExportFolder() const;
    std::string DrawPositionSet() const;
    void DrawPositionSet(const char* name);
    int32_t LineCount() const;
    /// Some line of the collection has a "GPS" position set.
    bool HasGps() const;
    bool HasInterps() const { return hasInterps_; }
    bool HasFIDs() const { return hasFids_; }
    bool HasTopo() const { return hasTopo_; }
    int32_t ProjectId() const { return projectId_; }
    CollectionType Type() const { return type_; }
    int32_t LocalToProjectTransformationId() const { return transformationId_; }
    const std::shared_ptr<CFile>& FolderRow() const { return folderRow_; }

    // Coordinates.
    /// The collection's coordinate system; empty when there is none (nothing is created).
    std::shared_ptr<ICoordinateSystem> CoordinateSystem() { return system_; }
    std::shared_ptr<const ICoordinateSystem> CoordinateSystem() const { return system_; }
    /// "X" (or "Y"), with a blank and the unit suffix when the system has display units.
    virtual std::string XAxisName() const;
    virtual std::string YAxisName() const;
    /// A recorded kind decides; otherwise a first folder element "grids", or a grid file
    /// root/folder/folder.jql on disk.
    bool IsGrid(const std::filesystem::path* root = nullptr) const;

    /// What a GPS placement set.
    enum ESetRelationShip : int32_t {
        /// No global system, no GPS data or no fit.
        RELATIONSHIP_NOT_SET = 0,
        /// Placed through the global system's transformation.
        RELATIONSHIP_FROM_GLOBAL = 1,
        /// The collection became the project frame; the global system took its transformation from it.
        RELATIONSHIP_SET_GLOBAL = 2,
    };
    /// The side `FindNeighborLine` steps to.
    enum ELineDirection : int32_t {
        LINE_LEFT = 0,   ///< smaller X, among lines that run along Y
        LINE_RIGHT = 1,  ///< greater X, among lines that run along Y
        LINE_UP = 2,     ///< greater Y, among lines that run along X
        LINE_DOWN = 3,   ///< smaller Y, among lines that run along X
    };

    /// The bounding rectangle, in `units`, of the positions of every line's sets named `setName` (read in
    /// single precision). False, the rectangle untouched, when no such position exists.
    bool BoundRect(SRectMeasure& rect, Enum<UNIT_TYPE> units, const char* setName) const;
    /// Ties the local coordinates to the project's (memory only; the caller writes the collection).
    void SetRelationshipToProject(const Transform::SCoordinateRelationship& relationship,
                                  Enum<UNIT_TYPE> units);
    /// Places the collection by `relationship`, local to global coordinates, taken in metres whatever
    /// `units` says. With a defined global system the collection is placed through it (1); otherwise the
    /// collection becomes the project frame and the global system takes the inverse relationship (2). A
    /// relationship whose points coincide sets nothing (0). The caller writes both afterwards.
    ESetRelationShip SetRelationshipUsingGps(const std::shared_ptr<CDBGlobalCoordinateSystem>& global,
                                             const Transform::SCoordinateRelationship& relationship,
                                             Enum<UNIT_TYPE> units);
    /// As SetRelationshipUsingGps with the best fit of the lines' GPS positions; 0 without GPS, without a
    /// global system or without a fit. The messenger only gets the opening progress lines.
    ESetRelationShip SetRelationshipUsingGpsAutoFit(const std::shared_ptr<CDBGlobalCoordinateSystem>& global,
                                                    const std::shared_ptr<IMessenger>& messenger);
    /// Zone number and letter (WGS-84) of the first GPS position of the first line that has one; false,
    /// the pair untouched, when no line has.
    bool Zone(std::pair<int, char>* zone) const;
    /// A defined relationship to the project and GPS data to go with it.
    bool HasSetRelationship() const;
    /// Exchanges X and Y of every line's "Straight" positions and writes the rows and lines back, all or
    /// nothing.
    void SwapXY();
    /// For a grid: lines[0] the line running along X nearest to y, lines[1] the line running along Y
    /// nearest to x (empty when there is none); x and y become the found lines' coordinates. Ties keep the
    /// lower id. Not a grid: two empty entries, x and y untouched.
    void FindNearestXY(double& x, double& y, std::vector<std::shared_ptr<CDBGprLine>>& lines) const;
    /// For a grid: the next line of the reference's orientation in that direction, wrapping round to the
    /// farthest one the other way; `coordinate` gets its cross coordinate (0 without any). Empty, the
    /// coordinate untouched, for a direction that does not fit the reference or a reference without two
    /// "Straight" positions.
    std::shared_ptr<CDBGprLine> FindNeighborLine(const std::shared_ptr<CDBGprLine>& reference,
                                                 ELineDirection direction, double& coordinate) const;

    /// The collections of a project: "SELECT * FROM collection WHERE project_id = ?1;".
    static StmtPtr FindByParentId(CDatabase& db, int32_t projectId);
    static StmtPtr FindById(CDatabase& db, int32_t id);
    static StmtPtr FindByName(CDatabase& db, const char* name);
    static StmtPtr FindByFolder(CDatabase& db, const std::filesystem::path& folder);

    // Attachments.
    /// The collection has a file row besides its own folder row. Raises CError when the database is not
    /// a project database (as does AttachmentQuery).
    bool HasAttachment() const;
    /// Every file row of the collection that is not line header or trace data (its folder row among
    /// them), stepped once.
    StmtPtr AttachmentQuery();

    // Lines and files.
    /// The line cache: lines by row id.
    using LineCache = std::map<int32_t, std::shared_ptr<CDBGprLine>>;
    /// The observation cache: observations by row id.
    using ObservationCache = std::map<int32_t, std::shared_ptr<CObservation>>;

    /// Imports every line header (".hd", any case) of the folder with the files that share its base
    /// name. The pair holds the zone the last import left: zone -1 and letter 255 when that line has no
    /// GPS positions, 0 and 0 when nothing was imported.
    std::shared_ptr<std::pair<int, char>> ReadLines() const;
    /// Creates the line of header `line` (relative to the folder) and imports its files: the line takes
    /// the GPS corrections of `model` when one is given. The new line's id.
    int AddLineFrom(const std::filesystem::path& line, const std::string& name,
                    std::list<std::filesystem::path>& files, MessengerPtr messenger,
                    std::pair<int, char>* zone, const IPosition* start, const IPosition* end, bool copy,
                    bool secondImport, Enum<UNIT_TYPE> unit, const CDBGprLine* model) const;
    /// Copies the file into the folder under the next free name (a grid file takes the collection's
    /// name) and records it as the collection's file.
    std::shared_ptr<CFile> AddItem(const std::filesystem::path& source, const char* title,
                                   const char* description);
    /// Records an image placed by `system`; nothing is copied.
    std::shared_ptr<CFile> AddImage(const char* image, const SCoordinateSystem& system);
    /// Deletes the line of that id with its rows and files (see CDBGprLine's Delete); nothing for an id
    /// without a row. CError for a line of another collection.
    void DeleteLine(int32_t id);
    /// Deletes the cached line of that name; nothing when there is none.
    void DeleteLine(const std::string& name);
    /// The collection's lines in natural order of their header paths (record iteration).
    record_iter<CDBGprLine> begin() const;
    record_iter<CDBGprLine> end() const;

    // Caches of lines and observations.
    /// Iteration over the line cache in id order; the begin fills an empty cache.
    LineCache::const_iterator line_cbegin() const;
    LineCache::const_iterator line_cend() const;
    void FlushLineCache();
    /// The cached line; an id the cache does not hold refills it first. Empty when there is none.
    std::shared_ptr<CDBGprLine> Line(int32_t id) const;
    /// The first cached line, in id order, of that name (case counts); empty when there is none.
    std::shared_ptr<CDBGprLine> Line(const std::string& name) const;
    /// The number of observations on the cached lines, counted in the database.
    int32_t ObservationCount() const;
    /// Iteration over the observation cache, refilled first when its size differs from the database's
    /// count. With `points`, the refill also computes the observations' positions.
    ObservationCache::iterator observation_begin(const IPointReportable* points);
    ObservationCache::iterator observation_end();
    void FlushObservationCache();
    /// The observation's positions in the collection's local coordinates as last computed; empty (and
    /// stored so) for an observation without an entry.
    std::list<Position<double>> CachedObsPositionList(int32_t id) const;
    /// Computes the observation's positions again and stores them; CError without a point source.
    void UpdateObsPosCache(const IPointReportable* points, const std::shared_ptr<CObservation>& observation);
    /// Fills the line cache from the rows, each line's status recomputed; the number of lines. The
    /// project refills it after it changed the collection's lines.
    int fill_line_cache() const;

protected:
    /// Fills the observation cache (and with `points` the position cache) from the cached lines; the
    /// number of observations.
    int fill_observation_cache(const IPointReportable* points) const;

private:
    /// Imports the line's files other than its header and interpretation file; the result of the last
    /// import, 0 when none ran.
    int AddStuff(CDBGprLine& line, std::list<std::filesystem::path>& files, bool copy, MessengerPtr messenger,
                 bool secondImport, double latency, double offsetX, double offsetY, double offsetZ,
                 double filterWidth) const;
    /// Computes the observation's positions in local coordinates.
    std::list<Position<double>> ObservationPositions(const IPointReportable& points,
                                                     const std::shared_ptr<CObservation>& observation) const;

public:
    // Renaming and deletion.
    /// Renames the folder `parent`/name to `parent`/`name` (one plain component, sanitised), a grid's
    /// files, the grid file rows, the folder row, the record and its coordinate system. A failure after
    /// the folder moved puts the folder, the files and the rows back and reports the error.
    void Rename(const std::filesystem::path& parent, const std::filesystem::path& name);
    /// Deletes the lines with their files and rows, the attachments, the folder with all it holds, the
    /// relationship and the rows; progress goes to the messenger. Only a folder that is a direct child of
    /// the current folder is ever deleted: any other stored folder is refused before anything changes.
    void Delete(MessengerPtr messenger = nullptr);

protected:
    int Read(StmtPtr stmt) override;

private:
    // The project ties a collection to GPS through the same best fit when its grid file gives none.
    friend class Orlo::Project;

    static StmtPtr Find(CDatabase& db, int32_t id);
    void copy(const CDBCollection& other);
    std::shared_ptr<ICoordinateSystem> NewCoordinateSystem();
    /// A collection without a row: its name, kind, a project-owned folder row and a new system.
    void MakeNew(const std::string& name, const std::filesystem::path& folder, CollectionType type);
    void SetName(const std::string& name);

    // Coordinates (private steps).
    /// The best-fit relationship from global (UTM) to local coordinates of the lines' GPS point pairs.
    bool CalculateBestFitGpsToDataRelationship(Transform::CCoordinateRelationship& relationship) const;

    mutable std::map<int32_t, std::shared_ptr<CDBGprLine>> lines_;
    mutable std::map<int32_t, std::shared_ptr<CObservation>> observations_;
    mutable std::map<int32_t, std::list<Position<double>>> observationPositions_;
    mutable int32_t transformationId_ = 0;
    std::optional<std::string> name_;
    CollectionType type_ = COLLECTION_LINESET;
    std::shared_ptr<CFile> folderRow_;
    int32_t projectId_ = 0;
    std::shared_ptr<ICoordinateSystem> system_;
    bool hasGps_ = false;
    bool hasTopo_ = false;
    mutable bool hasInterps_ = false;
    mutable bool hasFids_ = false;
    std::string drawPositionSet_ = "Straight";
};

}  // namespace Orlo::DB
