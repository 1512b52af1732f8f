// The collection cache, the collections read from the folders of a project without a database, and the
// map layers of the project and its collections.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collection.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo {

// --- default layers ---

std::vector<SDefaultLayer> DefaultLayers(int32_t contentId, bool grid) {
    using namespace DB;
    const bool project = contentId == 0;
    std::vector<SDefaultLayer> layers;
    layers.push_back({LAYER_CONTENT_SLICES, "Slices", false});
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
    DB::SLayer style;
    style.opacity = 100;
    style.hidden = hidden;
    style.Name(name);
    layers.DefaultInsert(type, contentId, style);
    return true;
}

}  // namespace

int AddMissingLayers(DB::CLayerList& layers, int32_t contentId, bool grid) {
    int added = 0;
    for (const SDefaultLayer& layer : DefaultLayers(contentId, grid))
        if (InsertIfMissing(layers, contentId, layer.type, layer.name, layer.hidden)) ++added;
    return added;
}

// --- collection cache ---

std::shared_ptr<DB::CDBCollection> Project::AddToCache(const DB::CDBCollection& collection) const {
    auto copy = std::make_shared<DB::CDBCollection>(collection);
    copy->fill_line_cache();
    collections_.emplace(copy->Id(), copy);
    return copy;
}

void Project::FillCollectionCache() const {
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
    if (db_->Status() != DB::DB_ROW) return {};
    stmt.reset();
    auto collection = std::make_shared<DB::CDBCollection>(*db_, id);
    AddToCache(*collection);
    return collection;
}

std::shared_ptr<DB::CDBCollection> Project::Collection(const std::string& name) const {
    const fs::path wanted(name);
    for (const auto& [id, collection] : collections_)
        if (collection->Name() == wanted) return collection;
    return {};
}

Project::CollectionCache::const_iterator Project::collection_begin() const {
    if (collections_.empty()) FillCollectionCache();
    return collections_.begin();
}

Project::CollectionCache::const_iterator Project::collection_end() const {
    return collections_.end();
}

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

std::shared_ptr<Project::CollectionList> Project::ReadCollections() {
    auto result = std::make_shared<CollectionList>();
    const fs::path work = WorkDir();
    std::vector<fs::path> folders;
    bool looseLines = false;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(work))
            if (entry.is_directory() && !entry.is_symlink()) folders.push_back(entry.path());
        looseLines = is_lineset(work);
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, std::string("Cannot read the project's folders: ") + e.what(), 5, "project");
    }
    if (folders.empty() && !looseLines) return result;

    // Importing the folders' lines and grids into collections comes with the imports; until then a
    // project that arrives with folders and no database is refused, and nothing in it is touched.
    NotBuiltYet("ReadCollections: ImportFolder and ImportZUR");
    throw CError(-1600, "Reading the collections of a project without a database is not built yet", 5,
                 "project");
}

// --- layers ---

void Project::MakeLayerList() {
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
    AddMissingLayers(*layers_, 0, false);
}

void Project::AddLayers(const DB::CDBCollection& collection) {
    MakeLayerList();
    AddMissingLayers(*layers_, collection.Id(), collection.IsGrid());
}

int Project::AddLayersForCollections(const std::shared_ptr<CollectionList>& collections) {
    FillCollectionCache();
    if (!collections) return 0;
    for (const auto& collection : *collections) {
        if (!collection) continue;
        AddLayers(*collection);
        AddToCache(*collection);
    }
    return static_cast<int>(collections->size());
}

}  // namespace Orlo
