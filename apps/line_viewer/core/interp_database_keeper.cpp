/*
 * Opens, upgrades, writes and closes the single project database the viewer works on, together
 * with a shared defaults database. Opening settles both file paths, starts the log that the
 * database writes to, then tries to open; when the error code says an upgrade may help, it
 * upgrades what it can and tries once more. Copies of the files taken before the upgrade are put
 * back if that second try fails. Boxes go through the supplied function, and go unshown when there
 * is none. Nothing is written on destruction, so callers must write or close first.
 */
#include "apps/line_viewer/core/interp_database_keeper.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/orlo_log.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

constexpr const char* kDefaultsFolder = "Halvex";
constexpr const char* kDefaultsName = "project_defaults_v3.sqlite";
constexpr const char* kNewDatabaseName = "interp.sdb";
constexpr const char* kLogName = "exceptions.log";

/// The files an upgrade changes, as they were before it, put back when the upgraded files still
/// cannot be opened: the notice then tells the truth.
class CUpgradeOriginals {
public:
    void Keep(const fs::path& file) {
        // A file already held keeps its first copy, since a later one could hold upgraded bytes.
        for (const auto& kept : kept_)
            if (kept.first == file) return;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw Orlo::CError(-1600, "Cannot read " + file.string() + " before its upgrade.", 5, "trevan");
        // The whole file is held in memory until Forget or Restore drops it.
        kept_.emplace_back(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    /// True when every kept file is back as it was.
    bool Restore() {
        bool all = true;
        for (const auto& [file, bytes] : kept_) {
            Orlo::CAtomicFile out(file);
            // The running result stands last in the chain, so a failure on one file doesn't stop
            // the next from being put back; it only makes the final answer false.
            all = out.Open() && out.Write(bytes.data(), bytes.size()) && out.Commit() && all;
        }
        kept_.clear();
        return all;
    }
    void Forget() { kept_.clear(); }

private:
    std::vector<std::pair<fs::path, std::string>> kept_;
};

}  // namespace

CInterpDatabaseKeeper::CInterpDatabaseKeeper(std::string appName, std::string appVersion, BoxShower boxes)
    : appName_(std::move(appName)), appVersion_(std::move(appVersion)), boxes_(std::move(boxes)) {}

// The order matters: the database was given the log stream, and the stream writes through the log
// buffer, so each goes before what it uses.
CInterpDatabaseKeeper::~CInterpDatabaseKeeper() {
    // Not written here: writing belongs to the quit and save steps.
    db_.reset();
    logStream_.reset();
    log_.reset();
}

fs::path CInterpDatabaseKeeper::GetProjectDefaultsDbPath() {
    const fs::path folder = Orlo::cfile::app_shared_data_dir() / kDefaultsFolder;
    std::error_code ec;
    // With the error code passed, a folder that can't be made doesn't throw here; the path is
    // returned all the same.
    fs::create_directories(folder, ec);
    return folder / kDefaultsName;
}

fs::path CInterpDatabaseKeeper::ProjectDatabaseFile(const fs::path& dbPath) {
    // A project made on a system that ignores case may spell the name either way; creating a second,
    // empty database beside the real one would split the project's interpretations.
    if (const std::optional<fs::path> found = Orlo::FindExistingPath(dbPath)) return *found;
    // Only the folder of the asked path survives: with no match for "work/Other.sdb", the result
    // is "work/interp.sdb".
    return dbPath.parent_path() / kNewDatabaseName;
}

// Must run while no database is open, because it destroys the stream an open one would hold. The
// log gets two paths, one beside the project database and one beside the defaults.
void CInterpDatabaseKeeper::StartLog(const fs::path& dbFile, const fs::path& defaults) {
    logStream_.reset();
    log_.reset();
    const std::string first = (dbFile.parent_path() / kLogName).string();
    const std::string second = (defaults.parent_path() / kLogName).string();
    log_ = std::make_unique<Orlo::CLog>(first.c_str(), second.c_str());
    logStream_ = std::make_unique<std::ostream>(log_.get());
}

Orlo::DB::CInterpDatabase& CInterpDatabaseKeeper::OpenInterpDatabase(const fs::path& dbPath) {
    // An open database is returned whatever path is asked for, so moving to another project needs
    // WriteAndClose to succeed first.
    if (db_) return *db_;
    const fs::path defaults = GetProjectDefaultsDbPath();
    const fs::path dbFile = ProjectDatabaseFile(dbPath);
    StartLog(dbFile, defaults);
    auto show = [this](std::string text, std::string title, EBoxIcon icon) {
        if (boxes_) boxes_(SBox{std::move(text), std::move(title), icon});
    };

    CUpgradeOriginals originals;
    bool upgraded = false;
    // At most two rounds: the first may upgrade and fall through to a retry, and a failure after
    // an upgrade always leaves by a throw.
    for (;;) {
        try {
            db_ = std::make_unique<Orlo::DB::CInterpDatabase>(
                dbFile, defaults,
                static_cast<Orlo::DB::DbOpenFlags>(Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE),
                *logStream_, false, appName_.c_str(), appVersion_.c_str());
            originals.Forget();
            if (upgraded) {
                db_->SetDirty(nullptr);
                show("Project/settings upgrade succeeded.", "", EBoxIcon::kInformation);
            }
            break;
        } catch (const Orlo::CError& e) {
            db_.reset();
            if (upgraded) {
                const bool restored = originals.Restore();
                show(restored ? "Unable to upgrade project/settings.\nYour data has been restored."
                              : "Unable to upgrade project/settings.\nYour data could not be restored.",
                     "Error", EBoxIcon::kWarning);
                throw;
            }
            if (e.Code() == -101 || e.Code() == -103) {
                show("Sorry, this project is not supported by the application.", "Error",
                     EBoxIcon::kInformation);
                throw;
            }
            // Of the remaining codes only -102 leads to an upgrade; others reach the caller with
            // no box shown here.
            if (e.Code() != -102) throw;
            std::string script;
            Orlo::DB::SVersion version;
            if (Orlo::ExistsIgnoringCase(dbFile) &&
                Orlo::DB::CInterpDatabase::UpgradePossible(script, dbFile, appName_.c_str(),
                                                           appVersion_.c_str(), version)) {
                show(std::string(e.what()) + "Database file upgrade required, attempting to upgrade.", "",
                     EBoxIcon::kInformation);
                // The copy comes before the change, and Keep throws if the file can't be read, so
                // this file is never upgraded without one.
                originals.Keep(dbFile);
                Orlo::DB::CInterpDatabase::PerformUpgrade(dbFile, script);
                upgraded = true;
            }
            // Checked even when the project file was just upgraded, as both files are needed by
            // the same open and either may be the outdated one.
            if (Orlo::ExistsIgnoringCase(defaults) &&
                Orlo::DB::CInterpDatabase::UpgradePossible(script, defaults, appName_.c_str(),
                                                           appVersion_.c_str(), version)) {
                show("Global settings upgrade required, attempting to upgrade settings.", "",
                     EBoxIcon::kInformation);
                originals.Keep(defaults);
                Orlo::DB::CInterpDatabase::PerformUpgrade(defaults, script);
                upgraded = true;
            }
            // Without this exit the loop would repeat the same failing open forever, since neither
            // file has changed.
            if (!upgraded) {
                show(
                    "Sorry, this project is not supported by the application.\nNo upgrade is currently "
                    "availble.",
                    "Error", EBoxIcon::kInformation);
                throw;
            }
        }
    }
    db_->LoadGlobalData();
    return *db_;
}

// Does nothing when no database is open; a failed write throws to the caller, unlike in
// WriteAndClose.
void CInterpDatabaseKeeper::WriteInterpDatabase() {
    if (db_) db_->Write();
}

// True also when nothing was open. On a CError the reason is shown and the database object stays,
// so its unsaved changes remain in memory and the caller can try again.
bool CInterpDatabaseKeeper::WriteAndClose() {
    if (!db_) return true;
    try {
        db_->Write();
        db_->Close();
    } catch (const Orlo::CError& e) {
        if (boxes_) boxes_(SBox{e.what(), "Error", EBoxIcon::kWarning});
        return false;
    }
    db_.reset();
    return true;
}

}  // namespace Trevan
