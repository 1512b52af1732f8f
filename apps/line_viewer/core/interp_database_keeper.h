#pragma once
// The line viewer's one project database: opened when the first line of a project opens, upgraded with
// the user's consent-free notices when its version is behind, written on request, and written and
// closed when another project takes its place. The database library's log goes to "exceptions.log"
// beside the project database and beside the defaults database.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "apps/line_viewer/core/box_request.h"

namespace Orlo {
class CLog;
namespace DB {
class CInterpDatabase;
}
}  // namespace Orlo

namespace Trevan {

/// Keeps the open project database of the viewer.
class CInterpDatabaseKeeper {
public:
    /// `appName` and `appVersion` are the program's version-block texts; the database checks them
    /// against its version rows.
    CInterpDatabaseKeeper(std::string appName, std::string appVersion, BoxShower boxes);
    ~CInterpDatabaseKeeper();
    CInterpDatabaseKeeper(const CInterpDatabaseKeeper&) = delete;
    CInterpDatabaseKeeper& operator=(const CInterpDatabaseKeeper&) = delete;

    /// "<roaming application data>/Halvex/project_defaults_v3.sqlite" (its folder made when missing).
    static std::filesystem::path GetProjectDefaultsDbPath();
    /// The project database file that `dbPath` names: the existing file of any case, else the same
    /// folder's "interp.sdb" (the name a new project database gets).
    static std::filesystem::path ProjectDatabaseFile(const std::filesystem::path& dbPath);

    /// The open database; on the first call opens the database at `dbPath` (see ProjectDatabaseFile),
    /// upgrading it or the defaults database when their version is behind and an upgrade exists, with
    /// the notices of each step. Throws `CError` when it cannot be opened; the user has been told why.
    Orlo::DB::CInterpDatabase& OpenInterpDatabase(const std::filesystem::path& dbPath);
    /// The open database, or null.
    Orlo::DB::CInterpDatabase* GetInterpDatabase() const { return db_.get(); }
    /// Writes the open database (nothing when none is open). Throws what the write throws.
    void WriteInterpDatabase();
    /// Writes and closes the open database, so that the next opening reads another project's. False,
    /// with the failure shown, when the write failed: the database then stays open with its changes.
    bool WriteAndClose();

private:
    void StartLog(const std::filesystem::path& dbFile, const std::filesystem::path& defaults);

    std::string appName_;
    std::string appVersion_;
    BoxShower boxes_;
    std::unique_ptr<Orlo::CLog> log_;
    std::unique_ptr<std::ostream> logStream_;
    std::unique_ptr<Orlo::DB::CInterpDatabase> db_;
};

}  // namespace Trevan
