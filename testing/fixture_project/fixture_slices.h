#pragma once
// Depth slices for a grid of an open project, as the slice viewer leaves them: the grid's "bounds.txt"
// record in its hand-over folder, read into the project so that the project has a current slice.

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

#include "database/records/collection.h"
#include "project/project.h"

namespace Orlo::Testing {

/// Writes `count` slices `step` metres apart for the grid named `grid` and has the project read them.
/// False when the grid is not in the project or the record was not taken.
inline bool GiveGridSlices(Project& project, const std::string& grid, int count, double step) {
    project.FillCollectionCache();
    const std::shared_ptr<DB::CDBCollection> collection = project.Collection(grid);
    if (!collection) return false;
    const std::filesystem::path folder =
        project.WorkDir() / collection->Folder() / Project::SLICE_FOLDER_NAME;
    std::filesystem::create_directories(folder);
    {
        std::ofstream bounds(folder / "bounds.txt");
        bounds.imbue(std::locale::classic());
        bounds << "0\n10\n12\n0\n" << count << "\n" << step;
    }
    Project::_SLICE_INFO info;
    std::filesystem::path image;
    return project.GetSliceInfo(collection, info, image, false) && info.count == count;
}

}  // namespace Orlo::Testing
