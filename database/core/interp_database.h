#pragma once
// The project database: the connection on interp.sdb (or on an in-memory working copy of it) with the
// defaults database attached as global_defaults, the version checks and upgrades, the caches of
// interpretation data, the watchers and the dirty state.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/core/database.h"
#include "database/core/db_fwd.h"
#include "database/core/watcher.h"
#include "database/interp/shapes/colour.h"
#include "utils/core/interfaces/i_messenger.h"

namespace Orlo {
struct S3DPoint;
}

namespace Orlo::DB {

/// The answer of `CInterpDatabase::AppCompatible`.
enum EAppCompat : int32_t {
    APP_BLACKLISTED = -3,
    APP_TOO_OLD = -2,
    APP_NO_UPPER_BOUND = -1,
    APP_NOT_LISTED = 0,
    APP_COMPATIBLE = 1,
    APP_TOO_NEW = 2,
};

/// The status of a version row that `SetAppVersionInfo` records.
enum EAppSetCompat : int32_t {
    APP_SET_BLACKLISTED = -1,
    APP_SET_LOWEST = 0,
    APP_SET_HIGHEST = 1,
    APP_SET_KNOWN_GOOD = 2,
};

/// The project database. Not copyable: it owns its connection, its caches and its watch list.
class CInterpDatabase : public CDatabase {
public:
    /// Opens (or creates) the project database and the defaults database and, with both application
    /// texts given, checks that the application may use them (`CError` -101, -102 or -103 when not).
    CInterpDatabase(const std::filesystem::path& dbPath, const std::filesystem::path& defaultsPath,
                    DbOpenFlags flags, std::ostream& log, bool workingCopy = false,
                    const char* appName = nullptr, const char* appVersion = nullptr);
    CInterpDatabase(const CInterpDatabase&) = delete;
    CInterpDatabase& operator=(const CInterpDatabase&) = delete;
    /// Never saves a working copy; only `Close` does.
    ~CInterpDatabase() override;

    // --- opening, working copy and saving ---

    /// Fills every cache: interpretations, colour maps, project settings, shape types, templates,
    /// velocities, standard items.
    void LoadGlobalData();
    /// Writes the cached interpretations, the anchor item and the project's colour-map state.
    void Write();
    /// Saves a working copy to the database file (a new file renamed over the old one), then closes.
    void Close();
    /// Reopens the connection and attaches the defaults again; a working copy is rebuilt from the file.
    /// A working copy holds the whole file, tables and columns this program does not know included, and
    /// its save writes them back.
    void ReOpen();
    /// Replaces the content of every table of our schema that the other database file also has by
    /// that file's rows, in one transaction. Tables and columns are matched against our schema; what the
    /// other file holds beyond it is not copied in.
    void CopyTables(const std::filesystem::path& otherDb);

    bool IsWorkingCopy() const { return workingCopy_; }
    const std::filesystem::path& DatabasePath() const { return dbPath_; }
    const std::filesystem::path& DefaultsPath() const { return defaultsPath_; }
    /// The folder of the running program, where the SQL scripts lie.
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    /// The application name given to the constructor; empty when no version check was made.
    const std::optional<std::string>& AppName() const { return appName_; }
    std::ostream& Log() const { return *log_; }

    /// The folder of the running executable.
    static std::filesystem::path RunningProgramFolder();

    // --- versions and upgrades ---

    /// Reads "version.release.maintenance.build"; false when the text has fewer than four parts.
    static bool GetVersionFromString(const char* text, SVersion& version);
    EAppCompat AppCompatible(const char* schema, const char* app, SVersion version, SVersion* dbVersion);
    void SetAppVersionInfo(const char* schema, const char* app, EAppSetCompat status, SVersion version);
    /// The version rows read at construction: 0 the project database's, else the defaults database's.
    const SVersion* Version(EFromTable table) const {
        return table == FROM_PROJECT ? &versions_[0] : &versions_[1];
    }
    /// Whether an upgrade script leads from the database's recorded version to the application's;
    /// `script` receives its path.
    static bool UpgradePossible(std::string& script, const std::filesystem::path& dbPath, const char* app,
                                const char* appVersion, SVersion& dbVersion);
    /// Runs the script on a copy of the database file and puts the copy in place only when the whole
    /// script succeeded; on failure the file is left as it was.
    static void PerformUpgrade(const std::filesystem::path& dbPath, const std::filesystem::path& script);
    /// Adds the column to the table unless the table already has a column of that name.
    void SafeAddColumn(const char* table, const char* column, const char* type);
    static bool FileExists(const std::filesystem::path& path);

    // --- watchers and dirty state ---

    /// Registers the watcher under the name unless that pair (name without regard to case) exists.
    bool AddWatcher(const char* name, IWatcher* watcher);
    /// Removes every registration of the watcher.
    void DropWatcher(IWatcher* watcher);
    void NotifyAll(int32_t bits, int index, CObservation* observation = nullptr, int obsIndex = -1,
                   const char* text = nullptr);
    void SetDirty(const char* name);
    void SetClean(const char* name);
    void CleanAll() { changed_ = false; }
    bool Changed() const { return changed_; }

    // --- caches and lookups ---

    std::vector<std::shared_ptr<CInterpretation>>& Interpretations() { return interps_; }
    std::shared_ptr<CInterpretation> GetFID() const { return fidItem_; }
    std::shared_ptr<CInterpretation> GetAnchor() const { return anchorItem_; }
    std::shared_ptr<CInterpretation> GetLineItem() const { return lineItem_; }
    /// The selection level shared by every interpretation list on this database.
    int SelectLevel() const { return selectLevel_; }
    void SelectLevel(int level) { selectLevel_ = level; }

    void MakeFids();
    int GetFIDId() const;
    int GetAnchorId() const;
    int TemplateIdx(const char* name) const;
    int TemplateIdx(const STemplate* record) const;
    const STemplate* GetTemplateByName(const char* name) const;
    bool IsAuto(int index) const;
    bool SetAuto(int index, bool value);
    void ReloadTemplates();
    void RestoreFactoryTemplates();
    std::vector<const SVelocity*> Velocities() const;
    double GetVelocity(unsigned index) const;
    uint32_t NextColour(const char* mapName);
    uint32_t NextColourPreview(const char* mapName) const;
    bool ColourIncrement(uint32_t& colour, const char* mapName);
    int GetLucIdx(const char* mapName) const;
    int GetInterpsInLine(std::vector<std::shared_ptr<CInterpretation>>& out,
                         std::shared_ptr<CInterpretation>& anchors, const char* linePath, IWatcher* watcher);
    /// Gives each observation to the project's interpretation of its interpretation's name, which then
    /// owns it (its entry becomes empty); one whose interpretation the project lacks is logged and stays
    /// in the list, the caller's.
    void AddObservations(std::vector<std::unique_ptr<CObservation>>& observations);
    int ObservationsCount() const;
    bool HasObservation();
    bool LineHasInterps(int32_t lineId);
    bool LineHasFIDs(int32_t lineId);
    std::vector<std::string> GprLinesWithInterps() const;
    bool HasAttachment(int32_t ownerType, int32_t ownerId);
    StmtPtr AttachmentQuery(int32_t ownerType, int32_t ownerId);
    StmtPtr AllAttachmentQuery(int32_t ownerType, int32_t ownerId);
    StmtPtr PositionFileQuery(int32_t ownerType, int32_t ownerId);
    /// What the files of every owner of `ownerType` say in one pass: the user's attachments (the rows
    /// AttachmentQuery lists) and whether a ".gps" file is among all its rows. Owners without files
    /// are absent.
    struct SOwnerFiles {
        int attachments = 0;
        bool gpsFile = false;
    };
    std::unordered_map<int32_t, SOwnerFiles> OwnerFiles(int32_t ownerType);

    static const char* const _user_attachment_query;
    static const char* const _all_attachment_query;
    static const char* const _position_file_query;

    // --- interpretation report ---

    /// Writes the report files of the interpretations whose report flag is set into `folder`, with the
    /// extension "csv" or "tab" by `format`: "all_by_interps" and "all_by_lines" (legend, header row and
    /// every observation row, by interpretation or by line), one file per interpretation named after it
    /// (the fiducials' "Flags_Fiducials") and one per line, named after the line's location without its
    /// extension followed by "_interps", in sub-folders of `folder` as the location has them. Every file
    /// lies inside `folder`: a name that cannot be used there, or that another file of the report took
    /// already, gets a unique one. Each file replaces the old one in one step, keeping its permission
    /// bits. False, writing nothing, for a null or empty folder; otherwise the answer of the by-line
    /// walk. CError -1 (severity 2) when a file cannot be written; the files written before stay.
    bool Report(const char* folder, const SReportData& data, const IPointReportable& points,
                MessengerPtr messenger, ERptFormat format);

protected:
    std::vector<std::shared_ptr<CInterpretation>> GetEmptyInterps(const char* name, IWatcher* watcher);
    std::vector<std::shared_ptr<CInterpretation>> GetInterpsInCube(const S3DPoint& low, const S3DPoint& high);
    StmtPtr RelatedFileQuery(const char* sql, int32_t ownerType, int32_t ownerId);
    void WriteTemplates();
    static int CompareVersions(const SVersion& a, SVersion b);
    void GetColours();
    void GetProjectSettings();
    /// Stores the project's colour map and its last-used colour in the settings row.
    void WriteProjectSettings();

    /// One colour map: its colours in table order and the index of the colour last used.
    struct SColourMap {
        int luc = 0;
        std::vector<SColour> colours;
    };
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

private:
    /// A line's interpretation list adds, orders and deletes templates in the shared list.
    friend class CInterpList;
    void OpenDefaults(DbOpenFlags flags);
    void AttachDefaults();
    void BuildWorkingCopy();
    /// Adds to the working copy the tables (with their default rows) and the columns of our schema that
    /// the file lacks.
    void AddMissingSchema();
    void SaveTables();
    void GetVersionInfo(const char* app, SVersion& out, const char* schema);
    void GetInterps();
    void GetTemplates();
    void GetShapeList();
    void GetVelocities();
    std::vector<std::shared_ptr<CInterpretation>> GetInterpsByStmt(const StmtPtr& stmt);

    // Interpretation report (private steps).
    /// Report-wide state: the target folder, the names taken so far and the observations read.
    struct SReportRun;
    using ReportList = std::list<std::shared_ptr<CObservation>>;
    /// The rows by interpretation, of the list in that order.
    bool ReportByInterp(std::ostringstream& all, SReportRun& run, const ReportList& list,
                        const SReportData& data, const IPointReportable& points, ERptFormat format);
    /// The rows by line: the legend of the list by interpretation, then the rows of the list by line, as
    /// the run's pieces of `all` and of the rows by interpretation.
    bool ReportByLine(std::ostringstream& all, SReportRun& run, const ReportList& byInterp,
                      const ReportList& list, const SReportData& data, const IPointReportable& points,
                      ERptFormat format);
    /// Every observation of every interpretation (in row order), each with its interpretation read anew.
    void PopulateObservationVector(ReportList& out);
    void PrintLegendByInterps(std::ostream& out, ReportList::const_iterator first,
                              ReportList::const_iterator end, ERptFormat format);
    /// Stops at the first reported observation of another line location than `line` (case ignored);
    /// null walks to the end.
    void PrintLegendByLine(std::ostream& out, SReportRun& run, const char* line,
                           ReportList::const_iterator first, ReportList::const_iterator end,
                           ERptFormat format);
    /// The stable by-interpretation (or by-line) order of the observations' comparisons.
    void SortReportList(ReportList& list, SReportRun& run, bool byInterp);
    std::shared_ptr<CInterpretation> ReadStandardItem(const char* name, int32_t templateId);
    /// Keeps an interpretation a cache let go of, with its observations, until the database goes.
    void Retire(std::shared_ptr<CInterpretation> interp);

    std::ostream* log_;
    std::list<std::shared_ptr<CWatchItem>> watchers_;
    std::vector<std::shared_ptr<CInterpretation>> interps_;
    std::vector<std::shared_ptr<CShapeType>> shapeTypes_;
    std::vector<std::shared_ptr<CTemplate>> templates_;
    std::vector<std::shared_ptr<CVelocity>> velocities_;
    std::map<std::string, SColourMap, NoCaseLess> colourMaps_;
    /// The colour map named by the project's settings row; the only one a save writes back.
    std::string projectColourMap_;
    SVersion versions_[2];
    bool changed_ = false;
    std::optional<std::string> appName_;
    bool workingCopy_ = false;
    std::filesystem::path dbPath_;
    std::filesystem::path defaultsPath_;
    DbOpenFlags flags_;
    std::filesystem::path programFolder_;
    std::shared_ptr<CInterpretation> fidItem_;
    std::shared_ptr<CInterpretation> anchorItem_;
    std::shared_ptr<CInterpretation> lineItem_;
    /// Interpretations replaced by a reload of their cache. Copies handed out earlier (a line's
    /// interpretations) still point at their observations, so these live as long as the database.
    std::vector<std::shared_ptr<CInterpretation>> retired_;
    int selectLevel_ = 2;
};

}  // namespace Orlo::DB
