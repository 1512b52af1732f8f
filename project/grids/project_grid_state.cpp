// Grids at the open of a project without a positioning reference (spread apart so they do not plot on
// top of each other) and what a grid has to show in the slice viewer.

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "project/project_p.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/measure.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

/// The acquisition systems whose grids the slice viewer can slice, as their grid files name them.
constexpr std::array<const char*, 4> kSliceCapableSystems = {"Zendor200", "Sunmoth1500", "Quorvak 100",
                                                             "Quorvak_Acquisition"};

/// The gap between grids placed side by side, as a share of the grid's width.
constexpr double kGridSpacing = 1.05;

}  // namespace

void Project::AutoOffsetOnGrids(std::shared_ptr<CollectionList> grids) {
    if (!grids || !db_) return;
    // Only grids are spread: a line set that came with the list keeps its place.
    CollectionList spread;
    for (const auto& grid : *grids)
        if (grid && grid->IsGrid()) spread.push_back(grid);
    if (spread.size() < 2) return;
    for (const auto& grid : spread)
        if (grid->HasGps()) return;
    // The user is asked when someone can ask; without, the grids are spread all the same, so that they do
    // not hide one another.
    if (messenger_ &&
        !messenger_->YesNoDialog("Multiple grids were detected without a project positioning reference. "
                                 "Would you like VADRO_Project to automatically offset the grids so they "
                                 "do not plot on top of each other?"))
        return;

    using EType = ICoordinateRelationship::EType;
    Transform::CCoordinateRelationship relationship({0, 0}, {0, 0}, {10, 10}, {10, 10}, 0.0,
                                                    EType::eSecondaryDestination);
    const Enum<UNIT_TYPE> units = ShownUnits(DisplayUnits());
    double offset = 0.0;
    for (const auto& grid : spread) {
        // Only the primary destination moves: each grid keeps its orientation and scale.
        relationship.Point(EType::ePrimaryDestination, {offset, 0.0});
        grid->SetRelationshipToProject(relationship.Get(), units);
        grid->Write();

        _SLICE_INFO info;
        fs::path image;
        GetSliceInfo(grid, info, image, false);
        if (info.count > 0) {
            offset +=
                Convert(info.right - info.left, Enum<UNIT_TYPE>(UNIT_TYPE::METER), units) * kGridSpacing;
        } else {
            SRectMeasure rect;
            if (grid->BoundRect(rect, units, "Straight")) offset += (rect.right - rect.left) * kGridSpacing;
        }
    }
    FlushCollectionCache();
    FillCollectionCache();
    db_->LoadGlobalData();
}

Project::EGridState Project::GetGridState(std::shared_ptr<DB::CDBCollection> grid) {
    if (!grid) return GRID_WITHOUT_SLICES;
    _SLICE_INFO info;
    fs::path image;
    GetSliceInfo(grid, info, image, false);
    const auto settings = gridSettings_.find(grid->Id());
    const std::string creator = settings == gridSettings_.end() ? std::string() : settings->second.created_by;
    if (std::find(kSliceCapableSystems.begin(), kSliceCapableSystems.end(), creator) ==
        kSliceCapableSystems.end())
        return GRID_WITHOUT_SLICES;
    return info.count > 0 && !image.empty() ? GRID_HAS_SLICES : GRID_SLICES_NOT_BUILT;
}

}  // namespace Orlo
