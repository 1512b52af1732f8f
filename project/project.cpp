#include "project/project.h"

#include <exception>
#include <ostream>
#include <system_error>

#include "database/core/interp_database.h"
#include "database/core/interp_database_log.h"
#include "database/core/lookup_indexes.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/project_settings.h"
#include "project/project_buffer.h"
#include "project/project_p.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_log.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Orlo {

const char* const Project::_db_name = "interp.sdb";
const char* const Project::JSON_SETTINGS_FILE = "settings.json";
const char* const Project::JSON_KEY_SURVEYDATE = "surveyDate";
const char* const Project::SLICE_FOLDER_NAME = "temp";
const int Project::_GPR_LINE_SETTINGS_ID = 16;
const int Project::_GPS_DRAW_SETTINGS_ID = 17;
const int Project::_KML_GPS_DRAW_SETTINGS_ID = Project::_GPS_DRAW_SETTINGS_ID + 2;
const double Project::_default_drill_size = 0.075;
const char* const Project::_new_project = "New Project";
const char* const Project::LOG_FILE = "exceptions.log";

namespace {

/// The default coordinate record every new database's "GPS" system is made from: two points (0, 0) and
/// (10, 10) mapped onto themselves, no rotation.
DB::SCoordinateSystem DefaultCoordinateSystem() {
    DB::SCoordinateSystem system;
    static_cast<Transform::SCoordinateRelationship&>(system) = Transform::SCoordinateRelationship(
        S2DPoint{0.0, 0.0}, S2DPoint{0.0, 0.0}, S2DPoint{10.0, 10.0}, S2DPoint{10.0, 10.0}, 0.0,
        ICoordinateRelationship::eSecondaryDestination);
    return system;
}

}  // namespace

int ProjectLogBuf::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (std::streambuf* log = target_()) log->sputc(static_cast<char>(c));
    return c;
}

std::streamsize ProjectLogBuf::xsputn(const char* text, std::streamsize count) {
    if (std::streambuf* log = target_()) log->sputn(text, count);
    return count;
}

int ProjectLogBuf::sync() {
    if (std::streambuf* log = target_()) log->pubsync();
    return 0;
}

Project::Project(const IProjectObserver& observer, bool inMemory, MessengerPtr messenger)
    : messenger_(std::move(messenger)),
      observer_(&observer),
      inMemory_(inMemory),
      settingsRef_(&settings_),
      logBuf_(std::make_unique<ProjectLogBuf>([this]() -> std::streambuf* { return log_.get(); })),
      dbLog_(std::make_unique<std::ostream>(logBuf_.get())) {}

Project::~Project() {
    try {
        // The records refer to the database, so they go before it.
        collections_.clear();
        layers_.reset();
        project_.reset();
        db_.reset();
    } catch (...) {
        // Closing never reports: the work folder goes with the project anyway.
    }
    UndoRedirect();
}

// --- messages and log ---

void Project::Line(const std::string& text) const {
    if (messenger_) messenger_->SetLine(1, text);
}

void Project::Progress(uint64_t done, uint64_t total) const {
    if (messenger_) messenger_->SetProgress(done, total);
}

void Project::LogLine(const std::string& text) const {
    *dbLog_ << text << std::endl;
}

void Project::RedirectToLog(const char* name) {
    change_directory here(WorkDir());
    UndoRedirect();
    const fs::path second = GlobalLocation(nullptr).parent_path() / name;
    const std::string first = (WorkDir() / name).string();
    log_ = std::make_unique<CLog>(first.c_str(), second.string().c_str());
    // The library's messages go to the project's own log stream; the process's standard error is left
    // to the program.
    LogLine("VADRO_Project message log opened ");
}

void Project::UndoRedirect() noexcept {
    try {
        if (log_) {
            LogLine("VADRO_Project message log closed ");
            dbLog_->flush();
        }
    } catch (...) {
        // A log that cannot be written to at closing is still let go of.
    }
    log_.reset();
}

// --- life cycle ---

void Project::WriteGpsSystem() {
    DB::CDBGlobalCoordinateSystem gps(*db_, 1, "GPS", DefaultCoordinateSystem(), DB::TRANSFORM_GPS);
    gps.Write();
}

bool Project::Create(const fs::path& path, const std::string& appName, const std::string& version,
                     const char* globalDefaults, const char* password) {
    Line("Preparing work area.");
    Progress(0, 4);
    bool result = false;
    if (QRB::Create(path, password ? password : "")) {
        Line("Creating database.");
        Progress(1, 4);
        RedirectToLog(LOG_FILE);
        if (CreateDB(*dbLog_, _db_name, appName, version, globalDefaults)) {
            Line("Preparing initial settings.");
            Progress(2, 4);
            WriteGpsSystem();
            AddProjectLayers();
            layers_ = std::make_shared<DB::CLayerList>(*db_, 1);
            project_ = std::make_shared<DB::CDBProject>(*db_, 1);
            db_->LoadGlobalData();
            change_directory here(WorkDir());
            WriteManifest();
            result = true;
        }
    }
    Progress(3, 4);
    return result;
}

bool Project::Open(const fs::path& path, const std::string& appName, const std::string& version,
                   const char* globalDefaults, const char* password) {
    Line("Unpacking project file.");
    if (!QRB::Open(path, password ? password : "", messenger_)) return false;
    Line("Connecting to database");
    Progress(1, 3);
    const ProjectVersion kind = ConnectDB(appName, version, globalDefaults);
    // Nothing more can be read without a database.
    if (kind == PROJECT_NOT_CONNECTED || !db_) return false;
    db_->LoadGlobalData();
    // The layer rows stay: a layer the user restyled keeps its style, and only missing ones are added.
    MakeLayerList();
    project_ = std::make_shared<DB::CDBProject>(*db_, 1);

    switch (kind) {
        case PROJECT_FIRST_VERSION:
            Line("Moving files into new collection");
            Progress(2, 3);
            UpgradeV1();
            break;
        case PROJECT_NEW_DATABASE: {
            Line("Reading collections.");
            Progress(2, 3);
            const std::shared_ptr<CollectionList> collections = ReadCollections();
            AddLayersForCollections(collections);
            ImportAttachments();
            AutoOffsetOnGrids(collections);
            break;
        }
        default:
            if (collections_.empty()) FillCollectionCache();
            for (const auto& [id, collection] : collections_) AddLayers(*collection);
            break;
    }
    if (!unitsSet_ && project_->DisplayUnits().Value() != 0) unitsSet_ = true;
    AddProjectLayers();
    GPSRelationshipIntegrityCheck();

    if (const auto settings = FindExistingPath(WorkDir() / JSON_SETTINGS_FILE)) {
        settings_.JSONRead(*settings);
    } else {
        if (collections_.empty()) FillCollectionCache();
        // A copy of the cache: reading a line's header must not change what is being walked.
        const CollectionCache collections = collections_;
        for (const auto& [id, collection] : collections) {
            collection->fill_line_cache();
            std::vector<int> lines;
            for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
                lines.push_back(it->first);
            for (const int line : lines) UpdateSurveyDate(collection, line);
        }
    }
    if (kind != PROJECT_NEW_DATABASE) {
        for (const auto& [id, collection] : collections_)
            if (collection->IsGrid()) LoadGridSettings(collection);
    }
    return true;
}

bool Project::Save() {
    Progress(0, 10);
    {
        change_directory here(WorkDir());
        WriteManifest();
        Progress(1, 10);
        if (project_) project_->Write();
        Progress(2, 10);
        if (db_) db_->Write();
        Progress(3, 10);
        Progress(4, 10);
    }
    UndoRedirect();
    Line("Compressing data...");
    // However the archive goes, the database and the log are open again before anything is reported, so
    // the project stays usable and a later save can succeed.
    bool result = false;
    std::exception_ptr failure;
    try {
        if (db_) {
            db_->Close();
            // What this program and the viewers committed may still sit in the database's log: folded
            // into the file, so that the container gets the database whole in its one file. A log that
            // another program's read keeps from folding goes into the container along with the file.
            try {
                DB::CheckpointDatabaseFile(db_->DatabasePath());
            } catch (const CError&) {
                // Nothing is lost: the container holds the log beside the file, and its reader gets both.
            }
        }
        result = QRB::Save(messenger_);
    } catch (...) {
        failure = std::current_exception();
    }
    std::exception_ptr reopenFailure;
    try {
        if (db_) db_->ReOpen();
    } catch (...) {
        reopenFailure = std::current_exception();
    }
    try {
        RedirectToLog(LOG_FILE);
    } catch (...) {
        if (!reopenFailure) reopenFailure = std::current_exception();
    }
    Progress(9, 10);
    if (failure) std::rethrow_exception(failure);
    if (reopenFailure) std::rethrow_exception(reopenFailure);
    return result;
}

bool Project::Use(const fs::path& folder, const std::string& appName, const std::string& version,
                  const char* globalDefaults) {
    WorkDir(folder);
    SetPath(folder.string());
    if (ConnectDB(appName, version, globalDefaults) != PROJECT_NOT_CONNECTED && db_) db_->LoadGlobalData();
    return false;
}

std::string Project::Name() const {
    return project_ ? project_->Name() : std::string();
}

void Project::Name(const std::string& name) {
    if (project_) project_->Name(name.c_str());
    ProjectName(fs::path(name));
}

// Like the name, the units live on the project record and reach the database when the project is saved.
Enum<UNIT_TYPE> Project::DisplayUnits() {
    return project_ ? project_->DisplayUnits() : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
}

void Project::DisplayUnits(Enum<UNIT_TYPE> units) {
    if (project_) project_->DisplayUnits(units);
}

// --- database connection ---

fs::path Project::GlobalLocation(const char* name) {
    const fs::path folder = cfile::app_shared_data_dir() / "Halvex";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ec.clear();
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            throw CError(-1, "Cannot create global database directory " + folder.string(), 5, "project");
    }
    return folder / (name && *name ? name : "GlobalDefaults.sqlite");
}

Project::ProjectVersion Project::ConnectDB(const std::string& appName, const std::string& version,
                                           const char* defaults) {
    RedirectToLog(LOG_FILE);
    if (!ExistsIgnoringCase(WorkDir() / _db_name)) {
        Line("No database found - creating.");
        if (!CreateDB(*dbLog_, _db_name, appName, version, defaults)) return PROJECT_NOT_CONNECTED;
        WriteGpsSystem();
        return PROJECT_NEW_DATABASE;
    }
    if (!OpenDB(*dbLog_, appName, version, defaults)) return PROJECT_NOT_CONNECTED;
    if (!ExistsIgnoringCase(WorkDir() / "manifest")) {
        Line("Upgrading database to current version.");
        UpgradeV1DB(appName, version, defaults);
        return PROJECT_FIRST_VERSION;
    }
    if (ExistsIgnoringCase(WorkDir() / "linesets") || ExistsIgnoringCase(WorkDir() / "grids")) {
        db_->MakeFids();
        if (!UpgradeV1R2_V1R3())
            throw CError(-1600, "Failed to upgrade VADRO_Project V1 R2 file to current version", 5,
                         "project");
    }
    // Only a current project's file: one of the first version is rebuilt, or put back as it came.
    DB::AddLineLookupIndexes(*db_, *dbLog_);
    return PROJECT_CURRENT;
}

bool Project::CreateDB(std::ostream& log, const char* dbName, const std::string& appName,
                       const std::string& version, const char* defaults) {
    change_directory here(WorkDir());
    const fs::path name = dbName ? dbName : _db_name;
    if (ExistsIgnoringCase(WorkDir() / name)) return false;
    return OpenDatabaseWithUpgrade(DB::DB_OPEN_WRITE | DB::DB_OPEN_CREATE, appName, version, log, defaults);
}

bool Project::OpenDB(std::ostream& log, const std::string& appName, const std::string& version,
                     const char* defaults) {
    change_directory here(WorkDir());
    if (!ExistsIgnoringCase(WorkDir() / _db_name)) return false;
    return OpenDatabaseWithUpgrade(DB::DB_OPEN_READ | DB::DB_OPEN_WRITE, appName, version, log, defaults);
}

}  // namespace Orlo
