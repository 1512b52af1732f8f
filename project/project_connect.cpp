// Opening the project database with the upgrades it may need first. Every file an upgrade or a fresh
// start would change is kept aside beforehand, so a failed attempt puts it back before the user is told
// that the data has been restored.

#include <chrono>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

/// Files put aside during one opening: each original with the copy (or the renamed file) that holds its
/// bytes as they were.
class CUpgradeBackups {
public:
    CUpgradeBackups() = default;
    CUpgradeBackups(const CUpgradeBackups&) = delete;
    CUpgradeBackups& operator=(const CUpgradeBackups&) = delete;
    /// An opening that ends by an error not handled below (a failed script among them) puts every
    /// original back, and leaves no copy behind in the work folder.
    ~CUpgradeBackups() { Restore(); }

    /// Copies the file beside itself before an upgrade script changes it; once per file.
    void Copy(const fs::path& file) {
        if (Holds(file)) return;
        const fs::path backup = Name(file);
        std::error_code ec;
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw CError(-1600, "Cannot keep a copy of " + file.string() + ": " + ec.message(), 5, "project");
        kept_.push_back({file, backup, false});
    }
    /// Renames the file aside (kept after a success, as the user's only copy of the old settings).
    fs::path RenameAside(const fs::path& file) {
        const fs::path backup = Name(file);
        std::error_code ec;
        fs::rename(file, backup, ec);
        if (ec) throw CError(-1600, "Cannot put " + file.string() + " aside: " + ec.message(), 5, "project");
        kept_.push_back({file, backup, true});
        return backup;
    }
    /// Puts every original back; false when one could not be.
    bool Restore() noexcept {
        bool all = true;
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            std::error_code ec;
            if (it->renamed) {
                fs::rename(it->backup, it->original, ec);
            } else {
                fs::copy_file(it->backup, it->original, fs::copy_options::overwrite_existing, ec);
                if (!ec) fs::remove(it->backup, ec);
            }
            if (ec) all = false;
        }
        kept_.clear();
        return all;
    }
    /// After a success: the copies made for the scripts go, the renamed files stay as backups.
    void Done() noexcept {
        for (const Kept& kept : kept_) {
            std::error_code ec;
            if (!kept.renamed) fs::remove(kept.backup, ec);
        }
        kept_.clear();
    }

private:
    struct Kept {
        fs::path original;
        fs::path backup;
        bool renamed;
    };
    bool Holds(const fs::path& file) const {
        for (const Kept& kept : kept_)
            if (kept.original == file) return true;
        return false;
    }
    /// "<file>.bak", or "<file>.bak (n)" when that is taken: an earlier backup is never overwritten.
    static fs::path Name(const fs::path& file) {
        fs::path backup = file.string() + ".bak";
        std::error_code ec;
        for (int n = 2; fs::exists(fs::symlink_status(backup, ec)); ++n)
            backup = file.string() + ".bak (" + std::to_string(n) + ")";
        return backup;
    }

    std::vector<Kept> kept_;
};

/// Whether the global defaults database (and not the project's) refuses the application as too old or
/// unlisted: only then may a fresh one be made in its place.
bool GlobalDefaultsRefuse(const fs::path& dbPath, const fs::path& globalPath, const std::string& appName,
                          const std::string& version, std::ostream& log) {
    try {
        DB::CInterpDatabase check(dbPath, globalPath, DB::DB_OPEN_READ | DB::DB_OPEN_WRITE, log);
        DB::SVersion app;
        DB::CInterpDatabase::GetVersionFromString(version.c_str(), app);
        const auto own = check.AppCompatible("main", appName.c_str(), app, nullptr);
        const auto global = check.AppCompatible("global_defaults", appName.c_str(), app, nullptr);
        const bool ownFine =
            own != DB::APP_TOO_OLD && own != DB::APP_NOT_LISTED && own != DB::APP_BLACKLISTED;
        return ownFine && (global == DB::APP_TOO_OLD || global == DB::APP_NOT_LISTED);
    } catch (const CError&) {
        return false;
    }
}

}  // namespace

bool Project::OpenDatabaseWithUpgrade(int mode, const std::string& appName, const std::string& version,
                                      std::ostream& log, const char* defaults) {
    const fs::path dbPath = ResolveExistingPath(WorkDir() / _db_name);
    const fs::path globalPath = GlobalLocation(defaults);
    bool upgraded = false;
    int retries = 1;
    CUpgradeBackups backups;
    auto inform = [this](const std::string& text) {
        if (messenger_) messenger_->InfoMessage(text);
    };
    auto report = [this](const std::string& text) {
        if (messenger_) messenger_->ErrorMessage(text);
    };
    for (;;) {
        try {
            db_ =
                std::make_unique<DB::CInterpDatabase>(dbPath, globalPath, static_cast<DB::DbOpenFlags>(mode),
                                                      log, inMemory_, appName.c_str(), version.c_str());
            if (upgraded) inform("Project/settings upgrade succeeded.");
            backups.Done();
            return true;
        } catch (const CError& e) {
            db_.reset();
            if (upgraded) {
                const bool restored = backups.Restore();
                inform(restored ? "Project/settings upgrade failed. Your data has been restored."
                                : "Project/settings upgrade failed. Your data could not be restored.");
                throw;
            }
            if (e.Code() == -103) {
                report("Sorry, this project is not supported");
                throw;
            }
            if (e.Code() != -101 && e.Code() != -102) throw;

            std::string script;
            DB::SVersion dbVersion;
            bool projectUpgraded = false;
            if (ExistsIgnoringCase(dbPath) &&
                DB::CInterpDatabase::UpgradePossible(script, dbPath, appName.c_str(), version.c_str(),
                                                     dbVersion)) {
                inform(
                    "The QRB format must be upgraded to work with this version of VADRO_Project. It is "
                    "recommended that the new project be saved with a different name in case any problems "
                    "occur during the upgrade.");
                backups.Copy(dbPath);
                DB::CInterpDatabase::PerformUpgrade(dbPath, script);
                upgraded = true;
                projectUpgraded = true;
            }
            if (ExistsIgnoringCase(globalPath) &&
                DB::CInterpDatabase::UpgradePossible(script, globalPath, appName.c_str(), version.c_str(),
                                                     dbVersion)) {
                inform("Global settings upgrade required, attempting to upgrade settings.");
                backups.Copy(globalPath);
                try {
                    DB::CInterpDatabase::PerformUpgrade(globalPath, script);
                } catch (const CError& x) {
                    report(std::string("Error in upgrade script: ") + x.what());
                }
                upgraded = true;
                continue;
            }
            if (projectUpgraded) continue;
            // Only the global defaults' own refusal lets a fresh file replace them, and the old one is
            // kept aside, never deleted: it holds every project's shared settings.
            if (e.Code() == -101 && retries > 0 && ExistsIgnoringCase(globalPath) &&
                GlobalDefaultsRefuse(dbPath, globalPath, appName, version, log)) {
                const fs::path aside = backups.RenameAside(globalPath);
                inform("The global settings were made for another version and have been kept as " +
                       aside.string() + "; new global settings are being made.");
                upgraded = true;
                retries = 0;
                continue;
            }
            report(
                "Sorry, this project is not supported by the application.\nNo upgrade is currently "
                "available.");
            throw;
        }
    }
}

}  // namespace Orlo
