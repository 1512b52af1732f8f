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
        /// The file the move replaced, set aside under a unique hidden name in the target's folder until
        /// the log is accepted or restored; empty when the move replaced nothing.
        std::filesystem::path kept;
    };

    RenameFiles() = default;
    RenameFiles(const RenameFiles&) = default;
    RenameFiles& operator=(const RenameFiles&) = default;
    RenameFiles(RenameFiles&&) = default;
    RenameFiles& operator=(RenameFiles&&) = default;
    /// A log destroyed (or emptied with Clear) without Accept or Restore leaves the files it set aside
    /// where they are, under their hidden names: a replaced file is never deleted unless the caller
    /// accepted the moves.
    virtual ~RenameFiles();

    /// Appends a move. A source that no longer exists is looked up among the earlier entries by its file
    /// name (case-blind) and then copied from where that entry's file is now.
    void Add(std::filesystem::path source, std::filesystem::path target);

    /// Carries out the pending moves in order. `log_text` (may be null) names the pair at hand, so after a
    /// failure it names the move that failed. Mode 0 keeps an existing target: an entry whose target is
    /// already taken by another file stops the walk with false (nothing of that entry is touched), so the
    /// caller can restore and report the collision. Mode 1 replaces an existing target file: the file
    /// is first renamed aside in its folder and kept until Accept, so that Restore can put it back (a
    /// copy entry never replaces, and a folder standing at the target is not set aside). Any other mode
    /// gives false. File-system failures throw CError (-1600 minus the system's error number, source
    /// "rename_log"), with the moves made so far marked done.
    bool Rename(std::string* log_text, int mode);

    /// Undoes the moves made, last first, and puts every file set aside back under its name; a move back
    /// that fails throws CError as Rename does.
    void Restore();

    /// The moves stand: the files they replaced are deleted. True when every one is gone; one that cannot
    /// be deleted stays under its hidden name and is forgotten.
    bool Accept();

    /// Rebuilds the log so that every file beside an entry's source with the same stem (case-blind) goes
    /// along to the entry's target stem, keeping its own extension; then `Rename`.
    bool RenameWithCompanions(std::string* log_text, int mode);

    /// A file that never travels as a companion (the grid file itself, whatever its stem).
    void KeepInPlace(std::filesystem::path file) { keep_ = std::move(file); }

    const std::list<SRename>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    /// Forgets the entries; files set aside and neither accepted nor restored stay on disk (see the
    /// destructor).
    void Clear() { entries_.clear(); }

private:
    std::list<SRename> entries_;
    std::filesystem::path keep_;
};

}  // namespace Orlo
