#pragma once
// The rename log of the grid document: the moves of files and folders that a change of names inside a grid
// file needs on disk, carried out in the order recorded and undone, last first, when one of them fails.

#include <filesystem>
#include <list>
#include <string>

namespace Orlo {

/// An ordered log of file moves (or copies) that can be carried out and undone.
class RenameFiles {
public:
    /// One recorded move.
    struct SRename {
        std::filesystem::path source;
        std::filesystem::path target;
        bool done = false;  ///< the move has been made
        bool copy = false;  ///< copy the source instead of moving it
    };

    RenameFiles() = default;
    RenameFiles(const RenameFiles&) = default;
    RenameFiles& operator=(const RenameFiles&) = default;
    virtual ~RenameFiles();

    /// Appends a move. A source that no longer exists is looked up among the earlier entries by its file
    /// name (case-blind) and then copied from where that entry's file is now.
    void Add(std::filesystem::path source, std::filesystem::path target);

    /// Carries out the pending moves in order. `log_text` (may be null) names the pair at hand, so after a
    /// failure it names the move that failed. Mode 0 keeps an existing target: an entry whose target is
    /// already taken by another file stops the walk with false (nothing of that entry is touched), so the
    /// caller can restore and report the collision. Mode 1 replaces an existing target. Any other mode
    /// gives false. File-system failures throw CError (-1600 minus the system's error number, source
    /// "rename_log"), with the moves made so far marked done.
    bool Rename(std::string* log_text, int mode);

    /// Undoes the moves made, last first; a move back that fails throws CError as Rename does.
    void Restore();

    /// Rebuilds the log so that every file beside an entry's source with the same stem (case-blind) goes
    /// along to the entry's target stem, keeping its own extension; then `Rename`.
    bool RenameWithCompanions(std::string* log_text, int mode);

    /// A file that never travels as a companion (the grid file itself, whatever its stem).
    void KeepInPlace(std::filesystem::path file) { keep_ = std::move(file); }

    const std::list<SRename>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

private:
    std::list<SRename> entries_;
    std::filesystem::path keep_;
};

}  // namespace Orlo
