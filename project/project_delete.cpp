// Deleting lines and collections and renaming collections. The records do the work on disk and in the
// database, each refusing a stored folder that is not its own below the work folder before anything
// changes; the project keeps its cache, its layers and its slice records in step.

#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Orlo {

namespace {

constexpr const char* kSource = "project";

bool Given(const char* text) {
    return text && *text;
}

}  // namespace

void Project::DeleteItem(const char* collection, const char* line) {
    // A line is named within its collection: without one there is nothing to delete.
    if (Given(line)) {
        if (Given(collection)) DeleteLine(collection, line);
    } else if (Given(collection)) {
        DeleteCollection(collection);
    }
}

void Project::DeleteLine(const std::string& collectionName, const std::string& line) {
    collection_begin();  // fills an empty cache
    const std::shared_ptr<DB::CDBCollection> collection = Collection(collectionName);
    if (!collection) throw CError(-1600, "Collection not found: " + collectionName, 3, kSource);
    change_directory here(WorkDir());
    collection->DeleteLine(line);
    MarkChanged();
}

void Project::DeleteCollection(const char* name) {
    if (!name) return;
    change_directory here(WorkDir());
    collection_begin();  // fills an empty cache
    const std::shared_ptr<DB::CDBCollection> collection = Collection(std::string(name));
    if (!collection) return;
    const int id = collection->Id();
    const bool grid = collection->IsGrid();
    try {
        collection->Delete(messenger_);
    } catch (...) {
        // Whatever the record managed before it stopped, the cache is read from the database again.
        FillCollectionCache();
        throw;
    }
    collections_.erase(id);
    // The slice viewer's records of the collection go with it, whatever its kind, so that a later
    // collection given the same id starts without them.
    if (grid)
        ClearSliceInfo(id);
    else
        sliceInfo_.erase(id);
    gridSettings_.erase(id);
    MakeLayerList();
    if (layers_) layers_->DeleteContent(id);
    MarkChanged();
}

bool Project::RenameCollection(const char* oldName, const char* newName) {
    const std::string from = oldName ? oldName : "";
    const std::string to = newName ? newName : "";
    change_directory here(WorkDir());
    collection_begin();  // fills an empty cache
    const std::shared_ptr<DB::CDBCollection> collection = Collection(from);
    if (!collection)
        throw CError(-1600, "Collection not found in list - internal consistency error: " + from, 3, kSource);
    if (Collection(to)) throw CError(-1600, "Collection " + from + " already exists.", 3, kSource);
    collection->Rename(WorkDir(), to);
    MarkChanged();
    return true;
}

}  // namespace Orlo
