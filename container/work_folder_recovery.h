#pragma once
// What the programs share of recovering the work folders of projects whose program ended abnormally: which
// left-behind folders hold a project, and packing one into a container file before it may go.

#include <filesystem>
#include <string>
#include <vector>

#include "utils/files/work_folder.h"

namespace Orlo {

/// Whether `folder` holds a project: its database (its name in any case) and its manifest, each a file
/// of its own, not a link.
bool HoldsProject(const std::filesystem::path& folder);

/// The work folders directly under `base` whose owner is gone and that hold a project, in name order.
/// Only reads.
std::vector<SStaleWorkFolder> ListStaleProjectFolders(const std::filesystem::path& base);

/// How packing a recovered work folder ended.
enum class EPackOutcome {
    kPacked,            ///< the container was written whole: now the folder may go
    kAmongWorkFolders,  ///< refused: removing the work folders would take the container along
    kFailed,            ///< not written (the old file, if any, is as it was); `problem` says why
};
struct SPackResult {
    EPackOutcome outcome = EPackOutcome::kFailed;
    std::string problem;
};

/// The files of a work folder that a pack passes over: the project database's log ("interp.sdb-wal")
/// and its index ("-shm") once the log holds nothing (absent or empty: a checkpoint folded it into the
/// database, which alone is then the whole database). A log that still holds commits is packed beside
/// the database, so that a reader of the container gets them too.
std::vector<std::string> FoldedLogFiles(const std::filesystem::path& workFolder);

/// Packs the taken-over work folder `folder` (without its lock file, its folded log files, and without
/// links, which are never followed) into the container file `target`, replacing it only when the new one is
/// whole. `base` is the folder of all work folders.
SPackResult PackWorkFolder(const CWorkFolder& folder, const std::filesystem::path& base,
                           const std::filesystem::path& target);

}  // namespace Orlo
