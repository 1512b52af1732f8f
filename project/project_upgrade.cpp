// Bringing projects of the format's first version to the current layout while they are opened: the
// database rebuilt from a first-version one, the lines of that database and the headers lying loose in
// the work folder moved into linesets, and the "grids" and "linesets" folders of the second release
// copied into current collections.
//
// Line file names in an old database come from outside: a name that leads out of the work folder is
// never read from, and nothing is ever removed outside it. Old folders are emptied line by line (each
// line is moved, never copied and then deleted as a whole), so a file that belongs to no line stays.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/project_settings.h"
#include "gridfile/qrb_jql120.h"
#include "gridfile/rename_log.h"
#include "project/project.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const char* const kSource = "project";
/// The lineset of the first version's lines that had no folder of their own.
const char* const kLooseLineset = "VADRO_Interp";
const char* const kOldDatabase = "interp.old";

[[noreturn]] void Fail(const std::string& message) {
    throw CError(-1600, message, 5, kSource);
}

/// Regular files directly in the folder whose names say they are line headers, in name order.
std::vector<fs::path> LooseHeaders(const fs::path& folder) {
    std::vector<fs::path> headers;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code status;
        if (fs::is_regular_file(it->symlink_status(status)) &&
            DB::CFile::IsType(it->path().filename(), "hd?"))
            headers.push_back(it->path());
    }
    if (ec) Fail("Cannot read the project folder " + folder.string() + ": " + ec.message());
    std::sort(headers.begin(), headers.end());
    return headers;
}

/// The lines that belong to no collection, in the database's order. A first-version table without the
/// collection column gets the column's default, 0, when its rows are copied in: such lines count too.
std::vector<int32_t> LinesWithoutCollection(DB::CInterpDatabase& db) {
    std::vector<int32_t> ids;
    DB::StmtPtr stmt =
        db.Prepare("SELECT gpr_line_id FROM gpr_line WHERE collection_id IS NULL OR collection_id = 0;");
    for (db.Step(stmt); db.Status() == DB::DB_ROW; db.Step(stmt)) {
        int32_t id = 0;
        db.GetColumn(stmt, &id, "gpr_line_id");
        if (id > 0) ids.push_back(id);
    }
    return ids;
}

/// The folder part of a stored line file name, its parts joined by "/", "." parts left out; empty for a
/// name without one.
std::string FolderPart(const std::string& stored) {
    std::string folder;
    for (const std::string& part : StoredPathParts(StoredParent(stored))) {
        if (part == ".") continue;
        if (!folder.empty()) folder += '/';
        folder += part;
    }
    return folder;
}

/// The line's own file rows besides its header whose files lie inside the work folder: (row id, file).
std::vector<std::pair<int32_t, fs::path>> OtherFilesOf(DB::CInterpDatabase& db, const DB::CDBGprLine& line,
                                                       const fs::path& work) {
    std::vector<std::pair<int32_t, fs::path>> files;
    DB::StmtPtr stmt = db.Prepare(
        "SELECT file_id, pathname FROM file WHERE owner_type = 1 AND owner_id = ?1 AND file_id != (SELECT "
        "gpr_file_id FROM gpr_line WHERE gpr_line_id = ?1);");
    db.Bind(stmt, 1, line.Id());
    for (db.Step(stmt); db.Status() == DB::DB_ROW; db.Step(stmt)) {
        int32_t id = 0;
        const char* pathname = nullptr;
        db.GetColumn(stmt, &id, "file_id");
        db.GetColumn(stmt, &pathname, "pathname");
        if (!pathname) continue;
        if (const auto file = CheckedJoin(work, pathname)) files.emplace_back(id, *file);
    }
    return files;
}

/// Removes the folder, and then each parent on the way up to (not including) the work folder, while it
/// is empty. A folder that holds or is a collection's folder, or still holds anything, stays; so does
/// everything outside the work folder. The folder where the climb stopped when it was not emptied.
std::optional<fs::path> RemoveEmptied(const fs::path& work, fs::path folder,
                                      const std::vector<fs::path>& collectionFolders) {
    std::error_code ec;
    while (IsInsideFolder(work, folder)) {
        for (const fs::path& collection : collectionFolders)
            if (fs::equivalent(collection, folder, ec) || IsInsideFolder(folder, collection)) return folder;
        const fs::file_status status = fs::symlink_status(folder, ec);
        if (!fs::exists(status)) {
            folder = folder.parent_path();
            continue;
        }
        if (!fs::is_directory(status) || !fs::is_empty(folder, ec) || ec) return folder;
        if (!fs::remove(folder, ec) || ec) return folder;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

/// Removes the folder when below it there are only empty folders. A file, a link or anything unreadable
/// keeps it, with the folders on the way to it. True when the folder is gone.
bool RemoveEmptyTree(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)) || ec) return false;
    bool empty = true;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!RemoveEmptyTree(it->path())) empty = false;
    return !ec && empty && fs::remove(folder, ec) && !ec;
}

/// Case-blind equality of two paths as text.
bool SamePathText(const fs::path& a, const fs::path& b) {
    return CompareIgnoringAsciiCase(a.string(), b.string()) == 0;
}

/// After a grid file's rewrite moved its data files, the file rows of the collection's lines follow: a
/// row naming a moved header, or a file beside it of the same stem (the companions travel with it), is
/// given the new place and stem.
void FollowMovedFiles(DB::CInterpDatabase& db, int collectionId, const fs::path& collectionFolder,
                      const RenameFiles& moves) {
    struct SMove {
        fs::path folder;
        std::string stem;
        fs::path newFolder;
        std::string newStem;
    };
    std::vector<SMove> headers;
    std::error_code ec;
    for (const RenameFiles::SRename& move : moves.Entries()) {
        if (!DB::CFile::IsType(move.source, "hd")) continue;
        const fs::path from = fs::weakly_canonical(move.source, ec),
                       to = fs::weakly_canonical(move.target, ec);
        headers.push_back({from.parent_path(), from.stem().string(), to.parent_path(), to.stem().string()});
    }
    if (headers.empty()) return;
    const fs::path base = fs::weakly_canonical(collectionFolder, ec);

    std::vector<std::pair<int32_t, std::string>> rows;
    {
        DB::StmtPtr stmt = db.Prepare(
            "SELECT file.file_id AS id, file.pathname AS pathname FROM file, gpr_line WHERE file.owner_type "
            "= "
            "1 AND file.owner_id = gpr_line.gpr_line_id AND gpr_line.collection_id = ?1;");
        db.Bind(stmt, 1, collectionId);
        for (db.Step(stmt); db.Status() == DB::DB_ROW; db.Step(stmt)) {
            int32_t id = 0;
            const char* pathname = nullptr;
            db.GetColumn(stmt, &id, "id");
            db.GetColumn(stmt, &pathname, "pathname");
            if (pathname && IsStoredNameContained(pathname)) rows.emplace_back(id, pathname);
        }
    }
    for (const auto& [id, stored] : rows) {
        const fs::path file = fs::weakly_canonical(base / StoredToNative(stored), ec);
        for (const SMove& move : headers) {
            if (!SamePathText(file.parent_path(), move.folder) || !SamePathText(file.stem(), move.stem))
                continue;
            const fs::path moved = move.newFolder / (move.newStem + file.extension().string());
            DB::CFile row(db, id);
            row.SetPathname(fs::path(NativeToStored(moved.lexically_relative(base))));
            row.Write();
            break;
        }
    }
}

}  // namespace

void Project::UpgradeV1DB(const std::string& appName, const std::string& version, const char* defaults) {
    const fs::path work = WorkDir();
    // Records refer to the database they were read from.
    collections_.clear();
    layers_.reset();
    project_.reset();
    if (db_) {
        db_->Close();
        db_.reset();
    }
    const fs::path current = ResolveExistingPath(work / _db_name);
    fs::path old = work / kOldDatabase;
    // A file of that name that the old program left is kept as it is.
    if (ExistsIgnoringCase(old)) old = cfile::next_item_name(old, nullptr, cfile::NIS_FIRST_FREE);
    std::error_code ec;
    fs::rename(current, old, ec);
    if (ec) Fail("Cannot keep the old project database as " + old.string() + ": " + ec.message());
    try {
        RedirectToLog(LOG_FILE);
        if (!CreateDB(*dbLog_, _db_name, appName, version, defaults))
            Fail("Cannot create the converted project database");
        db_->CopyTables(old);
        db_->MakeFids();
        WriteGpsSystem();
    } catch (...) {
        // The work folder may be the user's own (Use): its database goes back to where it was, so a
        // later attempt finds the first-version project again.
        db_.reset();
        std::error_code ignored;
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            fs::remove(work / (_db_name + std::string(side)), ignored);
        fs::rename(old, current, ignored);
        throw;
    }
    wasUpgraded_ = true;
}

std::shared_ptr<Project::CollectionList> Project::UpgradeV1() {
    auto result = std::make_shared<CollectionList>();
    const fs::path work = WorkDir();
    change_directory inWork(work);

    const uint64_t loose = LooseHeaders(work).size();
    const uint64_t total = 3 * loose;
    uint64_t done = 2 * loose;
    Progress(done, total);
    if (project_) project_->DisplayUnits(Enum<UNIT_TYPE>(UNIT_TYPE::METER));

    // Each target folder name leads to one lineset made here; a name that some file or folder had taken
    // before gets a numbered lineset of its own, so lines of one old folder always stay together.
    std::map<std::string, int> made;
    int first = 0;
    auto linesetFor = [&](const std::string& target) {
        const std::string key = CStr::ToLower(target);
        if (const auto found = made.find(key); found != made.end()) return found->second;
        const bool taken = ExistsIgnoringCase(work / target);
        const int id = NewCollection(COLLECTION_LINESET, target, taken ? CB_RENAME_NEW : CB_OVERWRITE);
        if (id <= 0) Fail("Cannot make the lineset " + target + " for the project's lines");
        made.emplace(key, id);
        if (first == 0) first = id;
        result->push_back(Collection(id));
        return id;
    };

    std::set<std::string> oldFolders;
    for (const int32_t id : LinesWithoutCollection(*db_)) {
        DB::CDBGprLine line(*db_, id);
        const std::string stored = line.FileName().string();
        const std::optional<fs::path> header =
            line.Id() != 0 && !stored.empty() ? CheckedJoin(work, stored) : std::nullopt;
        if (!header) {
            const std::string text = "The line file \"" + stored +
                                     "\" does not lie inside the project folder; the line was not converted.";
            LogLine("UpgradeV1: " + text);
            if (messenger_) messenger_->InfoMessage(text);
            continue;
        }
        const std::string folder = FolderPart(stored);
        const int collectionId =
            linesetFor(folder.empty() ? kLooseLineset : cfile::SingleFolderFromPath(folder));
        const std::shared_ptr<DB::CDBCollection> collection = Collection(collectionId);
        if (!collection) Fail("The converted lineset is missing from the project");
        const std::optional<fs::path> destination = CheckedJoin(work, collection->Folder().string());
        if (!destination) Fail("The converted lineset's folder is not in the project folder");

        // Moved, not copied: the old folder is left with what belongs to no line, and a failure half way
        // leaves each file in one of the two places. The rows of the line's other files that the move
        // takes away go; the moved files are recorded anew below.
        std::vector<std::pair<int32_t, fs::path>> others = OtherFilesOf(*db_, line, work);
        std::erase_if(others, [](const auto& row) {
            std::error_code ec;
            return !fs::exists(fs::symlink_status(row.second, ec));
        });
        std::list<fs::path> files;
        const fs::path copied =
            QRB::CopyLine(ResolveExistingPath(*header), *destination, &files, CB_RENAME_NEW, true, true);
        if (copied.empty()) Fail("The line " + stored + " could not be moved into its lineset");
        for (const auto& [row, file] : others) {
            std::error_code ec;
            if (fs::exists(fs::symlink_status(file, ec))) continue;
            DB::StmtPtr drop = db_->Prepare("DELETE FROM file WHERE file_id = ?1;");
            db_->Bind(drop, 1, row);
            db_->Step(drop);
        }
        {
            change_directory inCollection(*destination);
            line.CollectionId(collectionId);
            line.header_file_->SetPathname(NativeToStored(copied));
            line.header_file_->SetOwner(DB::FILE_OWNER_GPR_LINE, line.Id());
            line.SetupPositions(nullptr, nullptr, 1.0, line.TraceCount(), Enum<UNIT_TYPE>(UNIT_TYPE::NONE));
            line.Write();
            collection->AddStuff(line, files, false, messenger_, false, line.GPSLatency(), line.GPSOffsetX(),
                                 line.GPSOffsetY(), line.GPSOffsetZ(), line.GPSFilterWidthM());
        }
        if (!folder.empty()) oldFolders.insert(folder);
        Progress(++done, total);
    }

    // Headers lying loose without a record join the first lineset (or the one for loose lines).
    for (const fs::path& header : LooseHeaders(work)) {
        if (first == 0) linesetFor(kLooseLineset);
        if (!ImportLine(first, header, CB_RENAME_NEW, true, true, true)) break;  // the user cancelled
        Progress(++done, total);
    }

    // The old folders go once every line of them has moved; the deepest first, so a parent emptied by
    // its children goes too.
    std::vector<fs::path> collectionFolders;
    for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it)
        if (auto folder = CheckedJoin(work, it->Folder().string())) collectionFolders.push_back(*folder);
    std::vector<std::string> byDepth(oldFolders.begin(), oldFolders.end());
    std::sort(byDepth.begin(), byDepth.end(), [](const std::string& a, const std::string& b) {
        return StoredPathParts(a).size() > StoredPathParts(b).size();
    });
    for (const std::string& folder : byDepth) {
        const std::optional<fs::path> path = CheckedJoin(work, folder);
        if (!path) continue;
        if (const auto kept = RemoveEmptied(work, *path, collectionFolders))
            LogLine("UpgradeV1: the folder " + kept->string() + " still holds files and was kept");
    }

    for (std::shared_ptr<DB::CDBCollection>& collection : *result) {
        collection->fill_line_cache();
        if (collection->HasGps()) SetCoordRelationshipUsingGps(collection);
    }
    return result;
}

bool Project::UpgradeV1R2_V1R3() {
    const fs::path work = WorkDir();
    change_directory inWork(work);

    std::map<int, std::string> old;
    for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it)
        old.emplace(it->Id(), it->Name().string());
    // The old collections' layers go with them; the project's own layers keep the user's styles.
    MakeLayerList();
    for (const auto& [id, name] : old) layers_->DeleteContent(id);

    const std::optional<fs::path> grids = FindExistingPath(work / "grids");
    bool leftBehind = false;
    for (const auto& [id, name] : old) {
        if (grids) RewriteOldGridFile(*grids, id, name);
        bool observations = false;
        CopyCollection(id, name, observations, CB_DONT_OVERWRITE, true);
        leftBehind = leftBehind || observations;
        DeleteOldCollection(id);
        collections_.erase(id);
    }
    // What the copies took is gone with the old records; anything else in the old folders belongs to no
    // line and is the user's, so a folder that still holds a file stays.
    std::string kept;
    for (const char* folder : {"linesets", "grids"}) {
        const auto path = FindExistingPath(work / folder);
        if (path && !RemoveEmptyTree(*path))
            kept += (kept.empty() ? "\"" : " and \"") + path->filename().string() + "\"";
    }
    if (!kept.empty()) {
        LogLine("UpgradeV1R2_V1R3: files of no line were kept in " + kept);
        if (messenger_)
            messenger_->InfoMessage(
                "Some files of the old project layout belong to no line. They were kept in " + kept + ".");
    }

    if (leftBehind && messenger_)
        messenger_->InfoMessage(
            "Some observations could not be moved into the upgraded project.\nPlease check for missing "
            "observations in Trevan.");
    return true;
}

void Project::RewriteOldGridFile(const fs::path& grids, int id, const std::string& name) {
    const std::optional<fs::path> folder = CheckedJoin(grids, name);
    if (!folder) return;
    const fs::path jql = cfile::FindFile(*folder / R"(.*\.jql$)");
    if (jql.empty()) return;
    const DB::CDBCollection collection(*db_, id);
    const std::optional<fs::path> collectionFolder = CheckedJoin(WorkDir(), collection.Folder().string());
    cfile::chmod(jql, 128);
    QrbJql120 document;
    document.Load(jql);
    // The data files move into folders named after their lines, then take the lines' names; the lines'
    // file rows follow each step, so the copy below finds them.
    document.Modify(false, true, true, false);
    if (collectionFolder) FollowMovedFiles(*db_, id, *collectionFolder, document.RenameLog());
    document.Modify(true, false, false, false);
    if (collectionFolder) FollowMovedFiles(*db_, id, *collectionFolder, document.RenameLog());
    if (!document.Save(nullptr)) Fail("Cannot rewrite the grid file " + jql.string());
}

void Project::DeleteOldCollection(int id) {
    const fs::path work = WorkDir();
    DB::CDBCollection collection(*db_, id);
    // The old layout keeps a collection one level down ("grids\G1"), while a collection deletes only a
    // folder directly in the current folder: the record is deleted from the folder that holds its own.
    const std::string stored = collection.Folder().string();
    const std::vector<std::string> parts = StoredPathParts(stored);
    const std::optional<fs::path> own = CheckedJoin(work, stored);
    // A folder that is now another collection's (the copy took the name of an old folder that was not
    // there) is never deleted with the old record: its rows go from an empty stand-in instead.
    bool shared = !own;
    for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); own && it != end; ++it) {
        if (it->Id() == id) continue;
        const std::optional<fs::path> other = CheckedJoin(work, it->Folder().string());
        if (other && CompareIgnoringAsciiCase(other->lexically_normal().string(),
                                              own->lexically_normal().string()) == 0)
            shared = true;
    }
    std::optional<fs::path> standIn;
    fs::path holder = work;
    std::error_code ec;
    if (shared || parts.empty()) {
        standIn = cfile::next_item_name(work / "old collection", nullptr, cfile::NIS_FIRST_FREE);
        holder = *standIn;
        fs::create_directories(holder / (parts.empty() ? std::string("old") : parts.back()), ec);
    } else if (parts.size() > 1) {
        holder = own->parent_path();
        // A holder that has gone is made again, empty.
        if (!fs::is_directory(holder, ec)) fs::create_directories(holder, ec);
    }
    if (ec) Fail("Cannot reach the old collection folder " + stored + ": " + ec.message());
    if (holder != work && collection.FolderRow())
        collection.FolderRow()->SetPathname(fs::path(parts.empty() ? std::string("old") : parts.back()));
    {
        change_directory inHolder(holder);
        collection.Delete(messenger_);
    }
    if (standIn) cfile::Delete(*standIn);
}

}  // namespace Orlo
