// The project's coordinate systems: the collections' local systems, the global systems kept in the
// database (the "GPS" system, record 1, among them), their lookup by name (collections first) and the
// project's coordinate-system text.

#include <climits>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/project_settings.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/ll2utm.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

/// The type a global system was stored with. A system read by id keeps it in its stored view only.
DB::ETransformType StoredType(const DB::CDBGlobalCoordinateSystem& system) {
    const auto& relationship = system.Relationship();
    if (relationship && relationship->CoordinateSystem()) return relationship->CoordinateSystem()->Type();
    return system.Type();
}

/// The global system of that record id with both its views filled; empty, with the reason, when the
/// project has no database, the row is missing or it cannot be read.
std::shared_ptr<DB::CDBGlobalCoordinateSystem> LoadGlobalSystem(DB::CInterpDatabase* db, int id,
                                                                std::string& problem) {
    const std::string which = "Global coordinate system " + std::to_string(id);
    if (!db) {
        problem = which + ": the project has no database";
        return {};
    }
    try {
        auto system = std::make_shared<DB::CDBGlobalCoordinateSystem>(*db, id);
        // A missing row reads as an empty record of id 0: handing that out would let a caller write a
        // new system in place of the one it asked for.
        // Rows below type 4 are the collections' and images' own relationships, never a global system.
        if (system->Id() != id || !system->Relationship() || !system->Relationship()->CoordinateSystem() ||
            system->Relationship()->CoordinateSystem()->Type() < DB::TRANSFORM_GPS) {
            problem = which + " not found";
            return {};
        }
        // Read by id, the record keeps its name and type in its stored view only; both views agree here,
        // as they do for a record read by iteration.
        static_cast<DB::ICoordinateSystem&>(*system) = *system->Relationship()->CoordinateSystem();
        return system;
    } catch (const CError& e) {
        problem = which + ": " + e.what();
        return {};
    }
}

}  // namespace

// --- local coordinate systems ---

std::shared_ptr<DB::ICoordinateSystem> Project::GetLocalCoordinateSystem(int collectionId) {
    if (!db_) return {};
    DB::CDBCollection collection(*db_, collectionId);
    return collection.CoordinateSystem();
}

std::shared_ptr<const DB::ICoordinateSystem> Project::GetLocalCoordinateSystem(int collectionId) const {
    if (!db_) return {};
    const DB::CDBCollection collection(*db_, collectionId);
    return collection.CoordinateSystem();
}

std::shared_ptr<std::list<std::pair<std::string, int>>> Project::LocalCoordinateSystems() {
    auto systems = std::make_shared<std::list<std::pair<std::string, int>>>();
    if (!db_) return systems;
    for (DB::record_iter<DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it) {
        const auto system = it->CoordinateSystem();
        systems->emplace_back(system ? system->Name() : std::string(), it->Id());
    }
    return systems;
}

// --- global coordinate systems ---

std::shared_ptr<DB::CDBGlobalCoordinateSystem> Project::GetGlobalCoordinateSystem(int id) {
    std::string problem;
    auto system = LoadGlobalSystem(db_.get(), id, problem);
    if (!system) LogLine(problem);
    return system;
}

std::shared_ptr<const DB::CDBGlobalCoordinateSystem> Project::GetGlobalCoordinateSystem(int id) const {
    std::string problem;
    auto system = LoadGlobalSystem(db_.get(), id, problem);
    if (!system) LogLine(problem);
    return system;
}

DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase> Project::GCSBegin() {
    if (!db_) throw CError(-1600, "The project has no database", 3, "project");
    return DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase>(*db_, 1);
}

DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase> Project::GCSEnd() {
    if (!db_) throw CError(-1600, "The project has no database", 3, "project");
    return DB::record_iter<DB::CDBGlobalCoordinateSystem, DB::CDatabase>(*db_, 0);
}

int Project::AllCoordinateSystems(std::list<std::string>& names, std::string selected) {
    if (collections_.empty()) FillCollectionCache();
    int found = INT_MAX;
    int index = 0;
    const fs::path selectedPath(selected);
    for (const auto& [id, collection] : collections_) {
        if (found == INT_MAX && collection->Name() == selectedPath) found = index;
        names.push_back(collection->Name().string());
        ++index;
    }
    if (!db_) return found;
    for (auto it = GCSBegin(), end = GCSEnd(); it != end; ++it) {
        const std::string name = it->Name();
        if (found == INT_MAX && name == selected) found = index;
        names.push_back(name);
        ++index;
    }
    return found;
}

bool Project::GetCoordinateSystemByName(const std::string& name,
                                        std::shared_ptr<DB::CDBGlobalCoordinateSystem>& global,
                                        std::shared_ptr<DB::CDBCollection>& collection) {
    if (collections_.empty()) FillCollectionCache();
    const fs::path wanted(name);
    for (const auto& [id, cached] : collections_)
        if (cached->Name() == wanted) {
            collection = cached;
            return true;
        }
    if (!db_) return false;
    for (auto it = GCSBegin(), end = GCSEnd(); it != end; ++it)
        if (it->Name() == name) {
            global = std::make_shared<DB::CDBGlobalCoordinateSystem>(*it);
            return true;
        }
    return false;
}

std::shared_ptr<DB::ICoordinateSystem> Project::GetCoordinateSystem(std::string name) {
    std::shared_ptr<DB::CDBGlobalCoordinateSystem> global;
    std::shared_ptr<DB::CDBCollection> collection;
    if (!GetCoordinateSystemByName(name, global, collection)) return {};
    if (collection) return collection->CoordinateSystem();
    return global;
}

int Project::AddGlobalCoordinateSystem(const std::string& name, const DB::SCoordinateSystem& system,
                                       DB::ETransformType type, const SUTM* utm) {
    if (!db_) throw CError(-1600, "The project has no database", 3, "project");
    // Always a new row: a lookup by name would hand back (and keep) a system that is already there.
    DB::CDBGlobalCoordinateSystem added(*db_, 0);
    added.Relationship()->SetOwner(type, 1);
    added.Type(type);
    DB::SCoordinateSystem stored = system;
    stored.name = name;
    if (stored.storage_units.Value() == 0) stored.storage_units = kMetres;
    if (type == DB::TRANSFORM_GPS && !stored.x_axis_name && !stored.y_axis_name) {
        stored.x_axis_name = "Easting";
        stored.y_axis_name = "Northing";
    }
    added.SetTransformation(stored);
    added.Write();
    if (type == DB::TRANSFORM_GPS && utm) {
        const DB::SCoordinateSystem transformation = added.GetTransformation(kMetres);
        SetNorth(&transformation, utm->ellipsoid);
    }
    return added.Id();
}

void Project::DeleteGlobalCoordinateSystem(int id) {
    if (!db_) throw CError(-1600, "The project has no database", 3, "project");
    const DB::CDBGlobalCoordinateSystem system(*db_, id);
    if (StoredType(system) == DB::TRANSFORM_GPS) SetNorth(nullptr, ELLIPSOID_WGS84);
    // The relationship record goes with its four point rows, which nothing else refers to.
    if (system.Relationship() && system.Relationship()->Id() == id) system.Relationship()->Delete();
}

void Project::SetGlobalCoordinateSystem(Transform::SCoordinateRelationship relationship,
                                        const std::pair<int, char>* zone) {
    const auto gps = GetGlobalCoordinateSystem(1);
    if (!gps) {
        LogLine("SetGlobalCoordinateSystem: the project has no GPS coordinate system; nothing set");
        return;
    }
    gps->SetTransformation(relationship, kMetres);
    gps->Write();
    if (zone) UTMZone(zone->first, zone->second);
    const DB::SCoordinateSystem transformation = gps->GetTransformation(kMetres);
    SetNorth(&transformation, ELLIPSOID_WGS84);
}

// --- the project's coordinate-system text ---

std::string Project::CoordinateSystem() const {
    if (!project_) return {};
    const auto text = project_->CoordinateSystem();
    return text ? *text : std::string();
}

void Project::CoordinateSystem(const std::string& name) {
    if (project_) project_->CoordinateSystem(name.c_str());
}

}  // namespace Orlo
