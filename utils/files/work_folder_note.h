#pragma once
// What a work folder is for, told to other processes: its owner writes a note (the file it opened, say)
// into the folder's lock file after its process id, and any process can list the folders that live
// processes hold, with their notes, to see that a file is open elsewhere.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Orlo {

class CWorkFolder;

/// Writes `note` (one line) after the owner's id in the lock file of the folder that `folder` holds.
/// False when it holds none, the note has a line break, or the write failed.
bool NoteWorkFolder(const CWorkFolder& folder, const std::string& note) noexcept;

/// A work folder that a live process holds.
struct SHeldWorkFolder {
    std::filesystem::path folder;
    /// The process that holds it (0 when its lock file names none).
    pid_t owner = 0;
    /// What its owner noted with `NoteWorkFolder`; empty when nothing.
    std::string note;
};

/// The work folders directly under `base` whose lock is held now, by any process (this one included),
/// in name order. Only reads: nothing is changed or removed.
std::vector<SHeldWorkFolder> ListHeldWorkFolders(const std::filesystem::path& base);

}  // namespace Orlo
