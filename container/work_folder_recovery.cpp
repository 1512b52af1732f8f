/*
 * Recognises work folders that hold a project by two files inside them, narrows the stale folders
 * to those, and packs a held folder into a container, reporting refusals and archive errors as
 * values.
 */
#include "container/work_folder_recovery.h"

#include <system_error>

#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

/// The names every project's work folder holds: the database and the manifest beside it.
constexpr const char* kDatabase = "interp.sdb";
constexpr const char* kManifest = "manifest";

/// A file of its own at `path` (found ignoring case), not a link.
bool OwnFile(const fs::path& path) {
    // symlink_status does not follow a link, so a link to a regular file fails the test; with the
    // error code, an unreadable entry counts as no file instead of throwing.
    std::error_code ec;
    const auto found = FindExistingPath(path);
    return found && fs::is_regular_file(fs::symlink_status(*found, ec));
}

}  // namespace

bool HoldsProject(const fs::path& folder) {
    return OwnFile(folder / kDatabase) && OwnFile(folder / kManifest);
}

std::vector<SStaleWorkFolder> ListStaleProjectFolders(const fs::path& base) {
    std::vector<SStaleWorkFolder> folders;
    for (SStaleWorkFolder& stale : ListStaleWorkFolders(base))
        if (HoldsProject(stale.folder)) folders.push_back(std::move(stale));
    return folders;
}

std::vector<std::string> FoldedLogFiles(const fs::path& workFolder) {
    const std::string log = std::string(kDatabase) + "-wal";
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(workFolder / log, ec);
    // An absent or empty log is passed over; a log with bytes in it, or one that is no regular
    // file, returns an empty list, so that nothing is left out by name.
    if (fs::exists(status) &&
        !(fs::is_regular_file(status) && fs::file_size(workFolder / log, ec) == 0 && !ec))
        return {};
    return {log, std::string(kDatabase) + "-shm"};
}

SPackResult PackWorkFolder(const CWorkFolder& folder, const fs::path& base, const fs::path& target) {
    // Tested before the archive is touched, so a refused target is never created or replaced.
    if (IsInsideFolder(base, target)) return {EPackOutcome::kAmongWorkFolders, {}};
    if (!folder) return {EPackOutcome::kFailed, "The work folder is not held."};
    try {
        Zip zip;
        if (zip.ZipAll(target.c_str(), ".", {}, folder.Path().c_str(), FoldedLogFiles(folder.Path())) ==
            ZR_OK)
            return {EPackOutcome::kPacked, {}};
        return {EPackOutcome::kFailed, zip.ErrorMessage()};
    } catch (const CError& error) {
        return {EPackOutcome::kFailed, error.what()};
    }
}

}  // namespace Orlo
