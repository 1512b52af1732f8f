// A new, empty collection of the project: its folder in the work folder, its record, its place in the
// collection cache and its map layers.

#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace Orlo {

int Project::NewCollection(CollectionType kind, const std::string& name, CopyBehaviour behaviour) {
    if (!db_) throw CError(-1600, "No project database is open", 3, "project");
    // A collection is one folder directly below the work folder: a name that would nest folders or lead
    // out of the work folder is refused like a taken one.
    if (StoredPathParts(name).size() != 1 || !IsStoredNameContained(name)) return 0;
    change_directory here(WorkDir());
    const std::shared_ptr<QRBCollection> folder = QRB::NewCollection(kind, name, behaviour);
    if (!folder) return 0;

    DB::CDBCollection collection(*db_, 1, folder->Folder(), kind);
    if (const auto system = collection.CoordinateSystem()) system->StorageUnits(UNIT_TYPE::METER);
    collection.Write();
    AddToCache(collection);
    AddLayers(collection);
    MarkChanged();
    return collection.Id();
}

}  // namespace Orlo
