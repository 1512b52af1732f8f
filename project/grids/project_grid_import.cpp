// Grids into the project: a grid project file becomes one grid collection per grid, whose files the
// container copies from a working copy of the grid's folder and whose lines the project registers one by
// one as the container hands them over; a grid file already in the work folder is registered in place.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "container/qrb_line.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "gridfile/qrb_jql120.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

/// Removes the grid's working copy however the import ends.
class GridCopyGuard {
public:
    explicit GridCopyGuard(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~GridCopyGuard() { remove_(); }
    GridCopyGuard(const GridCopyGuard&) = delete;
    GridCopyGuard& operator=(const GridCopyGuard&) = delete;

private:
    std::function<void()> remove_;
};

}  // namespace

std::shared_ptr<Project::CollectionList> Project::ImportJQL(fs::path jql, CopyBehaviour behaviour) {
    if (!db_)
        throw CError(-1600, "No project database to import the grid into: " + jql.string(), 3, "project");
    QrbJql120 document;
    const fs::path copy = GridFixNames(jql, document);
    // The working copy is the import's own: it goes whether the import ends well or not.
    GridCopyGuard removeCopy([this] { RemoveGridCopy(); });
    if (messenger_) messenger_->SetLine(1, "Loading legacy file: " + copy.string());
    const std::string stem = copy.stem().string();
    change_directory inWork(WorkDir());

    std::size_t lines = 0;
    for (auto grid = document.Begin(); grid != document.End(); ++grid) lines += grid->second.size();
    if (messenger_) {
        messenger_->SetProgress(0, lines);
        messenger_->ResetTimer();
    }

    auto result = std::make_shared<CollectionList>();
    int progress = 0;
    for (auto grid = document.Begin(); grid != document.End(); ++grid) {
        if (messenger_) messenger_->SetLine(1, "Processing grid: " + grid->first);
        std::shared_ptr<DB::CDBCollection> collection =
            ImportGrid(copy, document, grid, stem, progress, behaviour);
        if (!collection) break;
        result->push_back(std::move(collection));
    }
    return result;
}

std::shared_ptr<DB::CDBCollection> Project::ImportGrid(const fs::path& jql, QrbJql120& document,
                                                       QrbJql::LinesetMap::const_iterator grid,
                                                       const std::string& stem, int& progress,
                                                       CopyBehaviour behaviour) {
    // The grid's folder, made free of any taken name by the container.
    fs::path output;
    GridName(document, grid, stem, output);
    auto record = std::make_shared<DB::CDBCollection>(*db_, 1, output, COLLECTION_GRID);
    if (const auto system = record->CoordinateSystem()) system->StorageUnits(document.Units());
    record->Write();

    std::size_t count = 0;
    std::shared_ptr<ICollection> imported;
    try {
        imported = QRB::ImportGrid(jql.parent_path(), document, grid, output, record, count, behaviour);
    } catch (...) {
        // A grid half copied is no grid: its record and folder go, and the error goes on.
        record->Delete(messenger_);
        throw;
    }
    progress += static_cast<int>(count);
    if (!imported) {
        record->Delete(messenger_);
        return {};
    }
    // A grid none of whose lines could be read is no grid: it is not added, and the user is told why.
    if (count > 0 && record->LineCount() == 0 && !(messenger_ && messenger_->UserCancelled())) {
        std::string first;
        for (auto line = document.Begin(grid); line != document.End(grid) && first.empty(); ++line)
            for (auto file = document.Begin(line); file != document.End(line); ++file)
                if (QRB::is_hd(file->first)) {
                    first = file->first.filename().string();
                    break;
                }
        const std::string name = record->Name().string();
        record->Delete(messenger_);
        throw CError(-1600,
                     "The grid \"" + name + "\" was not added: none of its " + std::to_string(count) +
                         " line(s) could be read; their files are missing or damaged" +
                         (first.empty() ? std::string(".") : " (the first: " + first + ")."),
                     5, "project");
    }

    // The grid file, and its companion when the grid had one, belong to the collection. The grid file is
    // left writable: the project saves the lines' positions and the GPS tie back into it.
    const fs::path gridFile = record->Filename().filename();
    DB::CFile(*db_, gridFile, DB::FILE_OWNER_COLLECTION, record->Id()).Write();
    if (ExistsIgnoringCase(fs::path(jql).replace_extension(".CV2")))
        DB::CFile(*db_, fs::path(gridFile).replace_extension(".CV2"), DB::FILE_OWNER_COLLECTION, record->Id())
            .Write();

    AddToCache(*record);
    std::shared_ptr<DB::CDBCollection> collection = Collection(record->Id());
    const std::shared_ptr<DB::CDBGlobalCoordinateSystem> gps = GetGlobalCoordinateSystem(1);
    if (!LoadGridSettings(collection)) return collection;

    std::pair<int, char> zone(0, 0);
    if (!collection->Zone(&zone)) zone = {0, 0};
    CheckUTMZone(zone, CollectionsCount() == 1, gps);

    std::shared_ptr<UTMZonePair> projectZone = UTMZone();
    const bool zoneValid = UTMZoneValid();
    if (!zoneValid) projectZone.reset();
    Transform::SCoordinateRelationship fromFile;
    DB::CDBCollection::ESetRelationShip placed = DB::CDBCollection::RELATIONSHIP_NOT_SET;
    if (document.GetGpsToDataRelationship(fromFile)) {
        const Position<double> first =
            LatLongToUtm(Position<double>(fromFile.primary_source.x, fromFile.primary_source.y, 0.0, kMetres),
                         projectZone);
        const Position<double> second = LatLongToUtm(
            Position<double>(fromFile.secondary_source.x, fromFile.secondary_source.y, 0.0, kMetres),
            projectZone);
        if (!zoneValid && projectZone) UTMZone(projectZone->first, projectZone->second);
        fromFile.primary_source = S2DPoint(first.X(kMetres), first.Y(kMetres));
        fromFile.secondary_source = S2DPoint(second.X(kMetres), second.Y(kMetres));
        Transform::CCoordinateRelationship relationship(fromFile);
        relationship.SwitchSrcDst();
        if (gps) placed = collection->SetRelationshipUsingGps(gps, relationship.Get(), kMetres);
    } else if (gps) {
        placed = collection->SetRelationshipUsingGpsAutoFit(gps, messenger_);
    }
    collection->Write();
    if (placed == DB::CDBCollection::RELATIONSHIP_SET_GLOBAL && gps)
        SetGlobalCoordinateSystem(gps->GetTransformation(kMetres));
    return collection;
}

fs::path Project::ImportGridLine(QrbJql120& jql, std::shared_ptr<ICollection> collection,
                                 QrbJql::LineMap::const_iterator line, JqlLinePos& first, JqlLinePos& last,
                                 const fs::path& source, const fs::path& destination,
                                 std::list<fs::path>& files, Enum<UNIT_TYPE> unit, std::pair<int, char>* zone,
                                 const std::string* lineset) {
    if (messenger_ && messenger_->UserCancelled()) return {};
    const fs::path header = QRB::ImportGridLine(jql, collection, line, first, last, source, destination,
                                                files, unit, zone, lineset);
    const auto record = std::dynamic_pointer_cast<DB::CDBCollection>(collection);
    if (header.empty() || !record || !db_) return header;
    const std::optional<fs::path> folder = CheckedJoin(WorkDir(), destination.string());
    const std::optional<fs::path> copied = folder ? CheckedJoin(*folder, header.string()) : std::nullopt;
    if (!copied) return header;

    GprParam param;
    try {
        if (param.Load(copied->string()) != 0) return header;
    } catch (const CError&) {
        // Copied but not registered, as a line whose header cannot be read.
        return header;
    }
    change_directory inWork(WorkDir());
    const int id = record->AddLine(NativeToStored(header), line->first.second, files, messenger_, zone,
                                   &first, &last, false, true, unit);
    if (ExistsIgnoringCase(fs::path(*copied).replace_extension(".int"))) SyncFlags(id, false);
    if (messenger_) {
        messenger_->IncrementProgress();
        messenger_->SetLine(2, line->first.first);
    }
    if (!unitsSet_) {
        DisplayUnits(param.HDUnits());
        unitsSet_ = true;
    }
    if (zone && zone->first > 0 && !UTMZoneValid()) UTMZone(zone->first, zone->second);
    UpdateSurveyDate(Collection(record->Id()), id);
    return header;
}

int Project::ReadGrid(const char* jql) {
    if (!jql || !*jql || !db_) return 0;
    const fs::path given = StoredToNative(jql);
    const fs::path file = given.is_absolute() ? given : WorkDir() / given;
    const fs::path resolved = ResolveExistingPath(file);
    QrbJql120 document;
    document.Load(resolved);
    const fs::path gridFolder = document.JqlFilePathName().parent_path();

    int result = 0;
    for (auto grid = document.Begin(); grid != document.End(); ++grid) {
        const std::string name = grid->first.empty() ? gridFolder.filename().string() : grid->first;
        DB::CDBCollection record(*db_, 1, name.c_str(), COLLECTION_GRID);
        record.Write();
        result = record.Id();
        DB::CFile(*db_, fs::path(jql), DB::FILE_OWNER_COLLECTION, record.Id()).Write();

        for (auto line = document.Begin(grid); line != document.End(grid); ++line) {
            std::list<fs::path> files;
            std::list<fs::path> extra;
            fs::path header;
            for (auto entry = document.Begin(line); entry != document.End(line); ++entry) {
                // Only files of the grid's own folder are the grid's.
                const fs::path relative = entry->first.lexically_relative(gridFolder);
                if (relative.empty() || !IsStoredNameContained(relative.string())) continue;
                // The line's companions are named from the grid's folder, as its header is.
                const fs::path lineFolder = relative.parent_path();
                if (is_hd(relative)) {
                    header = relative;
                    QRBLine::GetLineFiles(entry->first, extra, &lineFolder);
                }
                files.push_back(relative);
            }
            if (header.empty()) continue;
            files.splice(files.end(), extra);
            files.sort();
            files.unique();
            change_directory inWork(WorkDir());
            record.AddLine(NativeToStored(header), line->first.first, files, nullptr, nullptr, nullptr,
                           nullptr, true, false, UNIT_TYPE::NONE);
        }
        AddLayers(record);
        // The grid's lines are shown with the slice viewer's settings of the file just read.
        KeepGridSettings(record.Id(), resolved);
    }
    return result;
}

}  // namespace Orlo
