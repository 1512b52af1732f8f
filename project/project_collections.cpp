// The collection cache, the collections read from the folders of a project without a database, and the
// map layers of the project and its collections.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lookup_seams.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/work_folder.h"

namespace fs = std::filesystem;

namespace Orlo {

// --- default layers ---

std::vector<SDefaultLayer> DefaultLayers(int32_t contentId, bool grid) {
    using namespace DB;
    // Content id 0 stands for the project itself; other ids are those of collections.
    const bool project = contentId == 0;
    std::vector<SDefaultLayer> layers;
    layers.push_back({LAYER_CONTENT_SLICES, "Slices", false});
    // The project and grids get six layers, other collections five, without this one. It starts
    // hidden for the project and visible for a grid.
    if (project || grid) layers.push_back({LAYER_CONTENT_PCD_SLICE, "PCD Slice", project});
    layers.push_back({LAYER_CONTENT_LINES, "Lines", false});
    layers.push_back({LAYER_CONTENT_GPS, "GPS", false});
    layers.push_back({LAYER_CONTENT_FLAGS_FIDUCIALS, "Flags/Fiducials", false});
    layers.push_back({LAYER_CONTENT_INTERPRETATIONS, "Interpretations", false});
    return layers;
}

namespace {

/// Inserts the layer unless the list has one of that content id and type: a layer the user restyled
/// keeps its style.
bool InsertIfMissing(DB::CLayerList& layers, int32_t contentId, DB::ELayerContentType type, const char* name,
                     bool hidden) {
    if (layers.GetLayer(contentId, type)) return false;
    // The style is built only once the layer is known to be absent, so an existing layer's
    // opacity, visibility and name are not touched.
    DB::SLayer style;
    style.opacity = 100;
    style.hidden = hidden;
    style.Name(name);
    layers.DefaultInsert(type, contentId, style);
    return true;
}

}  // namespace

// Returns how many layers were really inserted. A second call with the same arguments finds them
// in place and returns 0.
int AddMissingLayers(DB::CLayerList& layers, int32_t contentId, bool grid) {
    int added = 0;
    for (const SDefaultLayer& layer : DefaultLayers(contentId, grid))
        if (InsertIfMissing(layers, contentId, layer.type, layer.name, layer.hidden)) ++added;
    return added;
}

// --- collection cache ---

std::shared_ptr<DB::CDBCollection> Project::AddToCache(const DB::CDBCollection& collection) const {
    // The cache holds its own copy with its line cache filled, so the caller's object is left
    // without that change.
    auto copy = std::make_shared<DB::CDBCollection>(collection);
    copy->fill_line_cache();
    // emplace does not replace: an id already in the cache keeps its old entry, and the copy
    // returned is then not the cached object. Clear the cache first when a collection must be read
    // afresh.
    collections_.emplace(copy->Id(), copy);
    return copy;
}

void Project::FillCollectionCache() const {
    // Clearing comes before the database test, so without a database the cache ends up empty.
    // Shared pointers handed out earlier stay valid but are no longer the cached objects.
    collections_.clear();
    if (!db_) return;
    for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it) AddToCache(*it);
}

void Project::FlushCollectionCache() const {
    collections_.clear();
}

std::shared_ptr<DB::CDBCollection> Project::Collection(int id) const {
    if (const auto found = collections_.find(id); found != collections_.end()) return found->second;
    if (!db_) return {};
    DB::StmtPtr stmt = DB::CDBCollection::FindById(*db_, id);
    // The row is looked for before a record is built, so that an unknown id gives an empty pointer
    // and never an empty record in the cache.
    if (db_->Status() != DB::DB_ROW) return {};
    stmt.reset();
    auto collection = std::make_shared<DB::CDBCollection>(*db_, id);
    AddToCache(*collection);
    return collection;
}

// Searches only what is cached: it neither fills the cache nor asks the database, so an empty
// cache finds nothing. If names repeat, the first in cache order wins.
std::shared_ptr<DB::CDBCollection> Project::Collection(const std::string& name) const {
    DB::NoteNameLookup();
    const fs::path wanted(name);
    for (const auto& [id, collection] : collections_)
        if (collection->Name() == wanted) return collection;
    return {};
}

Project::CollectionCache::const_iterator Project::collection_begin() const {
    // Only this call loads an empty cache; collection_end does not. Take the begin iterator first,
    // so that both refer to the filled cache.
    if (collections_.empty()) FillCollectionCache();
    return collections_.begin();
}

Project::CollectionCache::const_iterator Project::collection_end() const {
    return collections_.end();
}

// Counts rows in the database, so the result can differ from the size of the cache. It stays 0
// when the query yields no row.
size_t Project::CollectionsCount() const {
    if (!db_) return 0;
    DB::StmtPtr stmt =
        db_->Prepare("SELECT COUNT(collection_id) AS count FROM collection WHERE project_id = 1;");
    db_->Step(stmt);
    int32_t count = 0;
    if (db_->Status() == DB::DB_ROW) db_->GetColumn(stmt, &count, "count");
    return static_cast<size_t>(count);
}

std::shared_ptr<std::pair<int, char>> Project::ReadLines(const DB::CDBCollection& collection) {
    return collection.ReadLines();
}

// Sorts the top of the work folder into grids, linesets and loose files, moves the folders aside
// and imports from there. The result is never null, but it is empty when there is nothing to
// import.
std::shared_ptr<Project::CollectionList> Project::ReadCollections() {
    auto result = std::make_shared<CollectionList>();
    const fs::path work = WorkDir();
    change_directory inWork(work);

    // What the work folder holds: folders that become collections, and loose files among which loose
    // lines may be. Other folders stay where they are, untouched.
    struct SOriginal {
        fs::path name;
        fs::path gridFile;  // empty for a lineset
    };
    std::vector<SOriginal> originals;
    // The folders at the top that stay as they are; every other folder there after a failed import was
    // made by it.
    std::vector<fs::path> leftAlone;
    std::vector<fs::path> looseFiles;
    bool looseLines = false;
    try {
        // A directory is listed in no guaranteed order, so the entries are sorted to make the
        // imports run in the same order each time.
        std::vector<fs::directory_entry> entries(fs::directory_iterator(work), fs::directory_iterator{});
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& entry : entries) {
            // This test must come first, because is_directory and is_regular_file follow links and
            // would treat the target as part of the project.
            if (entry.is_symlink()) continue;
            const fs::path name = entry.path().filename();
            if (entry.is_directory()) {
                fs::path gridFile;
                if (IsLegacyGrid(entry.path(), &gridFile))
                    originals.push_back({name, gridFile.filename()});
                else if (is_lineset(entry.path()))
                    originals.push_back({name, {}});
                else
                    leftAlone.push_back(name);
            } else if (entry.is_regular_file() && name != CWorkFolder::kLockFile &&
                       name.string().rfind(_db_name, 0) != 0) {
                // The name test is on the prefix, so the database and files whose names begin with
                // its name are left out. Every other loose file is kept, line or not, since all
                // are copied together if at least one is a line.
                looseFiles.push_back(name);
                looseLines = looseLines || is_hd(name);
            }
        }
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, std::string("Cannot read the project's folders: ") + e.what(), 5, "project");
    }
    // Returns before a temporary folder is made. Loose files that include no line are left where
    // they are.
    if (originals.empty() && !looseLines) return result;

    // The folders are moved aside, not deleted: the imports make collection folders of the same names,
    // and should any import fail, the folders come back whole and the open fails, so that no save can
    // pack a container without them.
    CWorkFolder temp = CWorkFolder::Make(_qrb_base_dir);
    const fs::path aside = temp.Path() / "originals";
    std::vector<fs::path> moved;
    try {
        fs::create_directory(aside);
        // All folders are moved before the first import starts, so the names the imports may want
        // are already free. Renaming cannot carry a folder to another volume, so the temporary
        // base must share one with the work folder.
        for (const SOriginal& original : originals) {
            fs::rename(work / original.name, aside / original.name);
            // Recorded only after the rename succeeded, so the recovery below brings back just the
            // folders that really went aside.
            moved.push_back(original.name);
        }
        const auto append = [&](const std::shared_ptr<DB::CDBCollection>& collection) {
            if (collection) result->push_back(collection);
        };
        for (const SOriginal& original : originals) {
            if (!original.gridFile.empty()) {
                // A grid import may give several collections, or a null list, which adds nothing
                // and does not mark the project as upgraded.
                if (const auto grids =
                        ImportJQL(aside / original.name / original.gridFile, CB_DONT_OVERWRITE)) {
                    wasUpgraded_ = true;
                    for (const auto& grid : *grids) append(grid);
                }
            } else {
                // The original name is passed separately because the folder is now read from its
                // place aside.
                append(ImportFolder(aside / original.name, original.name, CB_RENAME_NEW, false, false, true));
            }
        }
        if (looseLines) {
            const fs::path loose = temp.Path() / "loose";
            fs::create_directory(loose);
            // Loose files are copied and not moved, so a failed import has none of them to put
            // back.
            for (const fs::path& file : looseFiles) fs::copy_file(work / file, loose / file);
            const fs::path name = cfile::next_item_name("New Lineset", this, cfile::NIS_AFTER_HIGHEST);
            append(ImportFolder(loose, name, CB_RENAME_NEW, true, true, true));
        }
    } catch (...) {
        // What the imports made at the top of the work folder goes; the originals come back.
        std::error_code ec;
        // Paths are gathered before anything is deleted, because changing a directory while
        // iterating over it gives unspecified results.
        std::vector<fs::path> made;
        for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path name = it->path().filename();
            std::error_code kind;
            if (it->is_directory(kind) && !it->is_symlink(kind) &&
                std::find(leftAlone.begin(), leftAlone.end(), name) == leftAlone.end())
                made.push_back(it->path());
        }
        for (const fs::path& folder : made) cfile::Delete(folder);
        bool restored = true;
        // This follows the deletion because a rename cannot replace a folder that has content. One
        // failure does not stop the others from being tried.
        for (const fs::path& name : moved) {
            fs::rename(aside / name, work / name, ec);
            restored = restored && !ec;
        }
        // A folder that could not come back stays in the private base, where recovery finds it.
        if (restored) temp.Remove();
        // Rethrows the error being handled in order to sort it by type: a filesystem error becomes
        // a CError, and any other leaves unchanged.
        try {
            throw;
        } catch (const fs::filesystem_error& e) {
            throw CError(-1600, std::string("Cannot read the project's collections: ") + e.what(), 5,
                         "project");
        }
    }
    temp.Remove();
    return result;
}

// --- layers ---

void Project::MakeLayerList() {
    // Creates the list once and reuses it. Without a database it stays null, and the Add methods
    // dereference it straight away, so they need an open database or a list made earlier.
    if (!layers_ && db_) layers_ = std::make_shared<DB::CLayerList>(*db_, 1);
}

void Project::AddLayer(const DB::CDBCollection& collection, DB::ELayerContentType type,
                       const std::string& name, bool hidden) {
    MakeLayerList();
    InsertIfMissing(*layers_, collection.Id(), type, name.c_str(), hidden);
}

void Project::AddProjectLayer(DB::ELayerContentType type, const std::string& name, bool hidden) {
    MakeLayerList();
    InsertIfMissing(*layers_, 0, type, name.c_str(), hidden);
}

void Project::AddProjectLayers() {
    MakeLayerList();
    // The grid argument makes no difference here, because content id 0 gets the PCD Slice layer
    // anyway.
    AddMissingLayers(*layers_, 0, false);
}

void Project::AddLayers(const DB::CDBCollection& collection) {
    MakeLayerList();
    AddMissingLayers(*layers_, collection.Id(), collection.IsGrid());
}

int Project::AddLayersForCollections(const std::shared_ptr<CollectionList>& collections) {
    // The cache is reloaded even when the list is null. Collections that the reload already found
    // keep their entries, and AddToCache below adds only those still absent.
    FillCollectionCache();
    if (!collections) return 0;
    for (const auto& collection : *collections) {
        if (!collection) continue;
        AddLayers(*collection);
        AddToCache(*collection);
    }
    // This is the length of the list given, not the number of layers inserted.
    return static_cast<int>(collections->size());
}

}  // namespace Orlo
