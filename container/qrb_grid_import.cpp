// Importing a grid project file into the project: a working copy of the grid's folder is made in a private
// folder, its data files are renamed and moved there by the grid document, and each lineset becomes a grid
// collection of the work folder with the lineset's files and a grid file of its own.
//
// The grid file and the folder it lies in come from outside. The copy holds real folders and regular files
// only (no links), so everything the import reads afterwards lies inside it; everything it writes lies below
// the work folder. The copy goes however the import ends.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "container/qrb.h"
#include "gridfile/qrb_jql120.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "qrb";

[[noreturn]] void Fail(const std::string& message, int level = 3) {
    throw CError(-1600, message, level, kSource);
}

/// Runs the body; failures of the libraries underneath leave as the container's own error.
template <class Body>
auto Guarded(Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const CError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600 - e.code().value(), e.what(), 6, kSource);
    } catch (const std::exception& e) {
        throw CError(-1600, e.what(), 6, kSource);
    }
}

/// Removes a working copy's work folder with everything in it when the scope ends, unless released, and
/// lets go of its lock; never throws.
class RemoveOnExit {
public:
    explicit RemoveOnExit(CWorkFolder& folder) : folder_(&folder) {}
    ~RemoveOnExit() {
        if (!folder_) return;
        // A folder that cannot go stays in the private base, with its owner recorded, where the start-up
        // recovery finds it once this process has let go of it.
        folder_->Remove();
        *folder_ = CWorkFolder();
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void Release() { folder_ = nullptr; }

private:
    CWorkFolder* folder_;
};

/// Copies the tree below `from` into the existing folder `to`: real folders and regular files only, each
/// copy writable by its owner. Links (which could lead anywhere), devices, pipes and sockets are left out,
/// and so are the folder `skip` (the private base, when the grid lies in the temporary folder), the copy
/// `root` itself and a work folder's lock file.
void CopyGridFolder(const fs::path& from, const fs::path& to, const fs::path& skip, const fs::path& root) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        // A grid inside another work folder: that folder's lock is its owner's, never data.
        if (entry.path().filename() == CWorkFolder::kLockFile) continue;
        const fs::file_status status = entry.symlink_status();
        const fs::path target = to / entry.path().filename();
        if (fs::is_directory(status)) {
            std::error_code ec;
            if (fs::equivalent(entry.path(), skip, ec) || fs::equivalent(entry.path(), root, ec)) continue;
            fs::create_directory(target);
            CopyGridFolder(entry.path(), target, skip, root);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), target);
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        }
    }
}

/// Gives the working copy's file a second name in `folder`, replacing a file of that name there; false
/// (nothing done) when the file already has another name, so that no two project files ever share one,
/// or when the folder lies on another file system. The working copy goes at the end of the import,
/// leaving the project's name the file's only one; until then nothing writes into either.
bool LinkFromWorkingCopy(const fs::path& file, const fs::path& folder) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    const fs::path target = folder / file.filename();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (fs::is_directory(fs::symlink_status(target, ec))) return false;
        cfile::chmod(target, 128);
        fs::remove(target);
    }
    if (::link(file.c_str(), target.c_str()) != 0) return false;
    cfile::chmod(target, 128);
    return true;
}

/// `relative` below `base`, refused (CError) when it is absolute, climbs, or leads out of `base` through a
/// link.
fs::path Below(const fs::path& base, const fs::path& relative) {
    bool climbs = false;
    for (const fs::path& part : relative) climbs = climbs || part == "..";
    fs::path joined = (base / relative).lexically_normal();
    if (!joined.has_filename()) joined = joined.parent_path();
    if (relative.empty() || relative.has_root_path() || climbs || !IsInsideFolder(base, joined))
        Fail("Path leads out of the project: " + relative.string());
    return joined;
}

/// The folder of `path` relative to `root`; CError when it does not lie in `root`.
fs::path RelativeFolder(const fs::path& root, const fs::path& path) {
    const fs::path folder = path.parent_path().lexically_normal();
    const fs::path rel = folder.lexically_relative(root.lexically_normal());
    if (rel.empty() || *rel.begin() == "..") Fail("Grid data file outside the grid folder: " + path.string());
    return rel == "." ? fs::path() : rel;
}

bool HasExtension(const fs::path& path, const char* lower_extension) {
    return CStr::ToLower(path.extension().string()) == lower_extension;
}

/// Puts the document's cursor on the named line of the lineset; lines that stand directly under Data
/// (the lineset without name) are looked for there.
bool GotoLine(QrbJql& jql, const std::string& lineset, const std::string& line) {
    if (!lineset.empty()) return jql.GotoLineNode(&lineset, line);
    return jql.GotoNode(fs::path("/ORLO_JQL") / "Data", false) && jql.FindSubnode("Line", "name", line);
}

/// A data directory that the document does not follow (absolute, or outside the grid's folder) must not
/// send the collection's readers anywhere else either: the files lie in the grid's folder, so the copy
/// names none.
void ClearUnfollowedDataDir(QrbJql120& jql) {
    if (!jql.GotoNode(fs::path("/ORLO_JQL") / "Data" / "DataDirPath", false)) return;
    std::string text;
    if (jql.GetNodeTxt(text, nullptr) && !text.empty() &&
        jql.DataDir() == jql.JqlFilePathName().parent_path())
        jql.SetNodeTxt("", nullptr);
}

}  // namespace

std::shared_ptr<std::list<std::shared_ptr<QRBCollection>>> QRB::ImportGrids(const fs::path& jql_file) {
    using Result = std::shared_ptr<std::list<std::shared_ptr<QRBCollection>>>;
    return Guarded([&]() -> Result {
        if (work_dir_.empty()) Fail("No project is open to import the grid into: " + jql_file.string());
        QrbJql120 jql;
        const fs::path copy = GridFixNames(jql_file, jql);
        RemoveOnExit remove_copy(grid_copy_);
        const fs::path copy_folder = copy.parent_path();
        const fs::path base = copy.stem();
        change_directory here(work_dir_);
        std::list<std::shared_ptr<QRBCollection>> grids;
        for (auto lineset = jql.Begin(); lineset != jql.End(); ++lineset) {
            fs::path output;
            const fs::path folder = GridName(jql, lineset, base, output);
            auto grid = std::make_shared<QRBGrid>(*this, folder, true);
            std::size_t count = 0;
            if (!ImportGrid(copy_folder, jql, lineset, output, grid, count, CB_OVERWRITE)) return nullptr;
            grids.push_back(std::move(grid));
        }
        return std::make_shared<std::list<std::shared_ptr<QRBCollection>>>(std::move(grids));
    });
}

void QRB::RemoveGridCopy() noexcept {
    RemoveOnExit remove(grid_copy_);
}

fs::path QRB::GridFixNames(const fs::path& jql_file, QrbJql120& jql) {
    return Guarded([&]() -> fs::path {
        fs::path source = jql_file.is_absolute() ? jql_file : start_dir_ / jql_file;
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) Fail("Grid file does not exist: " + jql_file.string());
        // The grid's folder is the folder of the file itself, even when the name given was a link to it.
        source = fs::canonical(source);
        CWorkFolder temp = CWorkFolder::Make(_qrb_base_dir);
        RemoveOnExit remove_temp(temp);
        CopyGridFolder(source.parent_path(), temp.Path(), BaseDir(), temp.Path());
        const fs::path copy = temp.Path() / source.filename();
        jql.Load(copy);
        jql.Modify(false, true, true, false);
        jql.Modify(true, false, false, false);
        ClearUnfollowedDataDir(jql);
        if (!jql.Save(copy.string().c_str()))
            Fail("Unable to save the working copy of the grid file: " + copy.string(), 6);
        remove_temp.Release();
        grid_copy_ = std::move(temp);
        return copy;
    });
}

fs::path QRB::GridName(const QrbJql120& /*jql*/, QrbJql::LinesetMap::const_iterator lineset,
                       const fs::path& base, fs::path& output) const {
    return Guarded([&]() -> fs::path {
        std::string candidate = base.string();
        // The lines that stand directly under Data form a lineset without name: the grid's own name serves.
        if (!lineset->first.empty() && lineset->first != candidate) candidate += "-" + lineset->first;
        // The name comes from the grid file: it becomes one legal folder name of the work folder.
        std::string name = cfile::SingleFolderFromPath(candidate);
        if (!cfile::SanitizeName(name, false) || name.empty() || name == "." || name == "..")
            Fail("A Grid cannot be named so in this project: " + candidate);
        output = name;
        if (!FixName(output, CB_RENAME_NEW) || output.has_parent_path())
            Fail("A Grid of that name already exists in this project: " + candidate);
        fs::create_directories(output);
        return output.filename();
    });
}

std::shared_ptr<ICollection> QRB::ImportGrid(const fs::path& source, QrbJql120& jql,
                                             QrbJql::LinesetMap::const_iterator lineset,
                                             const fs::path& destination,
                                             std::shared_ptr<ICollection> collection, std::size_t& count,
                                             CopyBehaviour /*behaviour*/) {
    return Guarded([&]() -> std::shared_ptr<ICollection> {
        count = 0;
        const Enum<UNIT_TYPE> unit = jql.Units();
        JqlLinePos first, last;
        changed_ = true;
        const fs::path target = Below(work_dir_, destination);
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(source / "temp", ec)))
            cfile::copy_dir(source / "temp", target / "temp", false, nullptr);

        std::list<fs::path> files;
        std::pair<int, char> zone(0, '\0');
        for (auto line = jql.Begin(lineset); line != jql.End(lineset); ++line) {
            const fs::path header = ImportGridLine(jql, collection, line, first, last, source, destination,
                                                   files, unit, &zone, &lineset->first);
            if (header.empty()) return nullptr;
            ++count;
        }

        // The collection's grid file is made from the working copy on disk: it must hold what the lines
        // recorded (their GPS files), or the import stops.
        if (!jql.Save(nullptr))
            Fail("Unable to save the working copy of the grid file: " + jql.JqlFilePathName().string(), 6);
        const fs::path new_file = target / collection->Filename().filename();
        if (!QrbJql120::CreateSingleLinesetJql(new_file, jql.JqlFilePathName(), lineset->first,
                                               collection->Name().string(), ""))
            Fail("Error creating Grid file: " + destination.string(), 6);
        if (!cfile::Backup(new_file, "raw", CB_OVERWRITE))
            Fail("Error creating Grid file backup: " + new_file.string() + "raw", 6);
        const fs::path cv2 = ResolveExistingPath(fs::path(jql.JqlFilePathName()).replace_extension(".CV2"));
        if (fs::is_regular_file(fs::symlink_status(cv2, ec)))
            cfile::copy_file(cv2, fs::path(new_file).replace_extension(".CV2"), nullptr, CB_RENAME_NEW, false,
                             false);
        return collection;
    });
}

fs::path QRB::ImportGridLine(QrbJql120& jql, std::shared_ptr<ICollection> /*collection*/,
                             QrbJql::LineMap::const_iterator line, JqlLinePos& first, JqlLinePos& last,
                             const fs::path& source, const fs::path& destination, std::list<fs::path>& files,
                             Enum<UNIT_TYPE> /*unit*/, std::pair<int, char>* /*zone*/,
                             const std::string* lineset) {
    return Guarded([&]() -> fs::path {
        files.clear();
        std::list<fs::path> like;
        fs::path result;
        for (auto file = jql.Begin(line); file != jql.End(line); ++file) {
            const fs::path rel = RelativeFolder(source, file->first);
            fs::create_directories(Below(work_dir_, destination / rel));
            const fs::path name = rel / file->first.filename();
            if (is_hd(file->first)) {
                result = name;
                // A header without positions leaves both positions not valid.
                first = file->second.empty() ? JqlLinePos() : *jql.BeginPos(file);
                last = jql.Last(file);
                cfile::GetLikeFiles(file->first, like, &rel);
            }
            files.push_back(name);
        }

        // A GPS file beside the header that the grid file does not list is recorded for the line.
        const auto is_gps_file = [](const fs::path& p) { return HasExtension(p, ".gps"); };
        const auto gps = std::find_if(like.begin(), like.end(), is_gps_file);
        const bool listed = std::any_of(files.begin(), files.end(), is_gps_file);
        if (gps != like.end() && !listed &&
            GotoLine(jql, lineset ? *lineset : std::string(), line->first.first)) {
            fs::path folder = (source / *gps).parent_path().lexically_relative(jql.DataDir());
            if (folder == ".") folder.clear();
            jql.SetGpsFile(gps->stem().string(), NativeToStored(folder));
        }

        files.splice(files.end(), like);
        files.sort();
        files.unique();
        // Each file keeps the folder it had in the grid, so the collection's grid file names it where it is.
        for (auto it = files.begin(); it != files.end();) {
            const fs::path from = source / *it;
            const bool copied =
                IsInsideFolder(source, from) && ImportJQLItem(destination, it->parent_path(), from);
            it = copied ? std::next(it) : files.erase(it);
        }
        return result;
    });
}

bool QRB::ImportJQLItem(const fs::path& destination, const fs::path& sub_folder, const fs::path& source) {
    return Guarded([&]() -> bool {
        const fs::path given = source.has_root_directory() ? source : start_dir_ / source;
        const fs::path s = ResolveExistingPath(given);
        std::error_code ec;
        // Only a plain file is copied: a link could bring in a file from anywhere.
        if (!fs::is_regular_file(fs::symlink_status(s, ec))) return false;
        if (work_dir_.empty()) Fail("No project is open to import into: " + source.string());
        const fs::path folder = Below(work_dir_, destination / sub_folder);
        fs::create_directories(folder);
        change_directory here(work_dir_);
        // Files of the working copy need no second copy: the working copy is the import's own.
        if (!grid_copy_ || !IsInsideFolder(grid_copy_.Path(), s) || !LinkFromWorkingCopy(s, folder))
            ORLOCopyFile(s, folder, CB_OVERWRITE, false);
        changed_ = true;
        return true;
    });
}

bool QRB::EnsureIni(const fs::path& file, fs::path* /*output*/) {
    return ExistsIgnoringCase(fs::path(file).replace_extension(".ini"));
}

}  // namespace Orlo
