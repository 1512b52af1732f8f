#pragma once
// The project container: a `.qrb` ZIP archive unpacked into a private work folder that is the process's
// current folder while the project is open, saved back into the archive, and removed when the object
// goes. The object holds the work folder's lock while it lives, so a folder left by a process that died
// is listed by `ListStaleWorkFolders(QRB::BaseDir())` and a live one never is. Also the static tests
// that tell what kind of project file a path names.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "container/qrb_collection.h"
#include "utils/core/data_kinds.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/files/orlo_file.h"
#include "utils/files/work_folder.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo {

class QRBCollection;
class Wpt;

/// One open project container. Not copyable: exactly one object restores the current folder, holds the
/// lock of the work folder it made (so that a later start can tell it from one left by a dead process)
/// and deletes that folder.
class QRB : public IExists, public IGridLineImporter {
public:
    /// Folder name, inside the temporary folder, of all work folders.
    static const char* const _qrb_base_dir;
    /// Folder-name prefixes of the three collection kinds.
    static const char* const _collection_prefix[3];

    /// No work folder yet; remembers the current folder.
    QRB();
    /// Opens the container (see Open); an error of the unpacking leaves the constructor.
    QRB(const std::filesystem::path& project, const std::string& password);
    QRB(const QRB&) = delete;
    QRB& operator=(const QRB&) = delete;
    /// Restores the folder that was current before the work folder and deletes the work folder it made.
    ~QRB() override;

    /// Starts an empty project in a new work folder, which becomes current. Always true.
    bool Create(const std::filesystem::path& project, const std::string& password);
    /// Unpacks the container into a new work folder (current in any case); false when the file is missing.
    /// Entries that would land outside the work folder, or links, make it throw.
    bool Open(const std::filesystem::path& project, const std::string& password,
              const MessengerPtr& messenger);
    /// Writes the work folder into the container file; true only when the archive was written completely,
    /// and only then is the changed flag cleared. A project opened with a password is saved (unprotected)
    /// only after the messenger's consent; without a messenger it is not saved.
    bool Save(const MessengerPtr& messenger);

    const std::filesystem::path& WorkDir() const { return work_dir_; }
    /// The temporary folder joined with the base folder name: the base of every work folder the container
    /// makes, where `ListStaleWorkFolders` finds those whose process is gone.
    static std::filesystem::path BaseDir();
    const std::filesystem::path& OriginalProjectPath() const { return project_path_; }
    /// The absolute container file name that Save writes.
    std::filesystem::path ProjectPath() const;
    /// A bare name goes into the folder (or the documents folder), made absolute, ".qrb" added when the
    /// name has no extension.
    static std::filesystem::path MakeProjectPath(const std::filesystem::path& name,
                                                 const std::filesystem::path& folder);
    /// The container's stem.
    std::filesystem::path ProjectName() const;
    /// Renames the project (takes effect at the next Save); false for a reserved device name.
    bool ProjectName(const std::filesystem::path& name);

    /// Whether the work folder joined with the path (and the second one) exists.
    virtual bool Exists(const std::filesystem::path& relative,
                        const std::filesystem::path* second = nullptr) const;
    /// Whether the path exists, a relative one taken against the current folder.
    bool _exists(const std::filesystem::path& path) const override;
    bool IsNew() const { return is_new_; }
    bool IsChanged() const { return changed_; }

    /// The path less the leading elements it shares with the prefix.
    static std::filesystem::path DeletePrefixDir(const std::filesystem::path& prefix,
                                                 const std::filesystem::path& path);

    // What a path names, by its extension (case ignored).
    static bool is_gps(const std::filesystem::path& path);
    static bool is_qrb(const std::filesystem::path& path);
    static bool is_dt(const std::filesystem::path& path);
    static bool is_hd(const std::filesystem::path& path);
    static bool is_jql(const std::filesystem::path& path);
    /// A file of a GPR line: header, trace file, GPS, topography, positions or view settings.
    static bool is_gpr(const std::filesystem::path& path);
    /// A folder that directly holds a line header.
    static bool is_lineset(const std::filesystem::path& path);
    /// A folder that directly holds a grid file; the first one found goes to `grid_file` when given.
    static bool IsLegacyGrid(std::filesystem::path folder, std::filesystem::path* grid_file = nullptr);
    /// None for a missing path, grid for a legacy grid folder, lineset otherwise.
    static CollectionType Type(const std::filesystem::path& path);

    // Collections.

    friend class QRBCollection;
    /// The collection object for a folder of the work folder: a grid when it holds a grid project file,
    /// otherwise a lineset; empty when the folder is missing or cannot be opened.
    std::shared_ptr<QRBCollection> Collection(const std::filesystem::path& folder);
    /// Creates a new, empty collection folder (handed out as a lineset; the kind follows from what it will
    /// hold). With CB_RENAME_NEW a taken name gets the next free one; otherwise a taken name gives an
    /// empty pointer.
    std::shared_ptr<QRBCollection> NewCollection(CollectionType kind, std::filesystem::path folder,
                                                 CopyBehaviour behaviour);
    /// Deletes a collection folder with everything in it. Only a direct child folder of the work folder is
    /// ever deleted; anything else gives false.
    bool DeleteCollection(const std::filesystem::path& folder);
    /// The line's own folder (collection / line without extension) as an absolute path when it exists;
    /// with `create` the collection and line folders are made first.
    std::filesystem::path LineDir(const std::filesystem::path& collection, const std::filesystem::path& line,
                                  bool create) const;
    /// The folder as given when it exists (made first with `create`), else an empty path.
    std::filesystem::path CollectionDir(const std::filesystem::path& folder, bool create) const;

    // Import and export.

    /// Copies one line of the project out to target / collection name / line folder, with every file of
    /// the line's folder. Throws when the target, the collection or the line is missing.
    bool ExportLine(const std::filesystem::path& collection, const std::filesystem::path& line,
                    const std::filesystem::path& target, const std::filesystem::path& line_folder,
                    CopyBehaviour behaviour, bool all_files, bool sub_folder);
    /// Copies a collection out to target / collection: its own files, and with `lines` every line flat
    /// (without the per-line folders). False when the target name is refused.
    virtual bool ExportCollection(const std::filesystem::path& collection,
                                  const std::filesystem::path& target, bool lines, CopyBehaviour behaviour);
    /// Imports every line found below the folder into a new lineset named `name` (the folder's name when
    /// empty); `move` moves the lines. Empty when no collection could be made.
    std::shared_ptr<QRBCollection> ImportFolder(const std::filesystem::path& folder,
                                                std::filesystem::path name, CopyBehaviour behaviour,
                                                bool move, bool flag_b);
    /// Imports every line found below the folder into the collection, each into a folder of its own under
    /// a free name; `move` moves them. The number of lines imported.
    virtual std::size_t ImportLines(const std::filesystem::path& collection,
                                    const std::filesystem::path& folder, CopyBehaviour behaviour, bool move,
                                    bool flag_b);
    /// Copies a file into the root of the work folder under a free name; the copy's path. A relative name
    /// is taken against the folder that was current when the container was made.
    std::filesystem::path ImportFile(const std::filesystem::path& file);
    /// Every file and folder of the work folder, one quoted path a line, after a title line.
    void RawFileList(std::ostream& out) const;

    // Grid import.

    /// Imports the grid project file into the project: one grid collection per lineset, each holding the
    /// lineset's line files and a grid file of its own with a read-only backup. The original grid folder
    /// is only read, and nothing outside it is; the working copy is removed however the import ends. A
    /// relative name is taken from the folder that was current when the container was made.
    /// An empty pointer when a line of a lineset has no header (the collections made so far stay);
    /// everything else that stops the import throws CError.
    std::shared_ptr<std::list<std::shared_ptr<QRBCollection>>> ImportGrids(const std::filesystem::path& jql);

protected:
    /// Makes the folder current until the next switch or PopPath, restoring the previous one first.
    void SetPath(std::string folder);
    /// Restores the folder current before the last switch and returns the folder that was current.
    std::string PopPath();

    void WorkDir(const std::filesystem::path& folder) { work_dir_ = folder; }
    /// Notes that the work folder changed, so the next save has something to write.
    void MarkChanged() { changed_ = true; }

    // Import and export (protected steps).

    /// Copies one line (a header and its companions of the same stem) into destination / sub_folder and
    /// returns the copied header (relative to the destination when `all_files`), or an empty path when it
    /// was not copied. With `move` the sources of copies that were made are deleted. `names`, when given,
    /// are the names in the line's folder as a caller importing many of its lines listed them once.
    static std::filesystem::path CopyLine(const std::filesystem::path& line,
                                          const std::filesystem::path& destination,
                                          const std::filesystem::path& sub_folder,
                                          std::list<std::filesystem::path>* files, CopyBehaviour behaviour,
                                          bool all_files, bool move, bool other_files,
                                          bool others_in_sub_folder,
                                          const std::vector<std::string>* names = nullptr);
    /// CopyLine into a folder of the line's own name (its stem without surrounding blanks).
    static std::filesystem::path CopyLine(const std::filesystem::path& line,
                                          const std::filesystem::path& destination,
                                          std::list<std::filesystem::path>* files, CopyBehaviour behaviour,
                                          bool all_files, bool move,
                                          const std::vector<std::string>* names = nullptr);
    /// Copies a file into destination (and second, when given) inside the work folder.
    std::filesystem::path ImportFile(const std::filesystem::path& destination,
                                     const std::filesystem::path& source, const std::filesystem::path* second,
                                     CopyBehaviour behaviour);
    /// Writes work folder / folder / name.wpt with the waypoints, replacing an earlier file.
    bool CreateWaypointFile(const std::string& folder, const std::string& name,
                            const std::list<Wpt>& waypoints);
    /// Converts a version 1 layout: the loose lines at the root move into folders of their own in
    /// `destination`; line files in other folders (but "Linesets") move into "Linesets/<old folder>".
    void UpgradeV1(const std::filesystem::path& destination);

    // Grid import (protected steps).

    /// A free folder in the current folder for the lineset's collection, named after the grid (and the
    /// lineset), created; its name. `output` receives it too. Throws CError when no name is free.
    std::filesystem::path GridName(const QrbJql120& jql, QrbJql::LinesetMap::const_iterator lineset,
                                   const std::filesystem::path& base, std::filesystem::path& output) const;
    /// Copies the line's data files and their companions from the grid folder `source` into the same
    /// sub-folders of `destination` (below the work folder); `files` receives them relative to both. A
    /// GPS file beside the header that the grid file does not list is recorded for the line. The header's
    /// path in `destination`, or an empty path when the line has no header.
    std::filesystem::path ImportGridLine(QrbJql120& jql, std::shared_ptr<ICollection> collection,
                                         QrbJql::LineMap::const_iterator line, JqlLinePos& first,
                                         JqlLinePos& last, const std::filesystem::path& source,
                                         const std::filesystem::path& destination,
                                         std::list<std::filesystem::path>& files, Enum<UNIT_TYPE> unit,
                                         std::pair<int, char>* zone, const std::string* lineset) override;
    /// Copies the regular file `source` (a relative one taken from the starting folder) into
    /// `destination` / `sub_folder` of the work folder, replacing a file of that name. False when the
    /// source is missing or not a plain file; a destination outside the work folder throws CError.
    bool ImportJQLItem(const std::filesystem::path& destination, const std::filesystem::path& sub_folder,
                       const std::filesystem::path& source);
    /// Whether the file's ".ini" companion exists; `output` is left alone.
    static bool EnsureIni(const std::filesystem::path& file, std::filesystem::path* output);

    // Grid import (steps the project runs itself, grid by grid).

    /// Copies the grid's folder into a new private folder of the base folder, loads the copy of the grid
    /// file into `jql`, moves every line's data files into a folder of the line's name and gives them the
    /// line's name, and saves it; the copy's grid file, whose folder `grid_copy_` then holds. Throws
    /// CError (the copy removed) on any failure.
    std::filesystem::path GridFixNames(const std::filesystem::path& jql_file, QrbJql120& jql);
    /// Imports every line of the lineset from the working copy's folder `source` into `destination` and
    /// writes the collection's grid file of that lineset alone with its read-only backup. `count`
    /// receives the lines imported. The collection, or an empty pointer when a line has no header.
    std::shared_ptr<ICollection> ImportGrid(const std::filesystem::path& source, QrbJql120& jql,
                                            QrbJql::LinesetMap::const_iterator lineset,
                                            const std::filesystem::path& destination,
                                            std::shared_ptr<ICollection> collection, std::size_t& count,
                                            CopyBehaviour behaviour);
    /// Removes the working copy that GridFixNames made, with everything in it; never throws.
    void RemoveGridCopy() noexcept;

private:
    bool FixName(std::filesystem::path& path, CopyBehaviour behaviour) const;
    /// Every file the container copies goes through here: the copy is made writable afterwards.
    static std::filesystem::path ORLOCopyFile(const std::filesystem::path& source,
                                              const std::filesystem::path& target, CopyBehaviour behaviour,
                                              bool move);
    void MakeWorkDir();
    /// Restores the current folder and removes the work folder; never throws.
    void Close() noexcept;
    void SetPassword(const std::string& pass);

    // Import and export (private steps).

    /// The working copy of the grid being imported (empty outside ImportGrids), a locked work folder of
    /// its own: its files are the import's own, and go when it ends.
    CWorkFolder grid_copy_;

    std::filesystem::path project_path_;
    std::string password_;
    std::filesystem::path work_dir_;
    /// The work folder this object made, locked while it lives; only this one is ever deleted.
    CWorkFolder work_folder_;
    std::filesystem::path start_dir_;
    Zip zip_;
    bool changed_ = false;
    bool is_new_ = false;
    std::unique_ptr<change_directory> dir_switch_;
};

}  // namespace Orlo
