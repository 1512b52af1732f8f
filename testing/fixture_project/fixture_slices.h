#pragma once
// Depth slices for a grid of an open project, as the slice viewer leaves them: the grid's "bounds.txt"
// record in its hand-over folder, read into the project so that the project has a current slice.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>

#include "database/records/collections/collection.h"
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

/// Makes the grid named `grid` one recorded by a system whose grids the slice viewer slices, and has the
/// project read its settings again. False when the grid or its grid file is not there.
inline bool MakeGridSliceCapable(Project& project, const std::string& grid) {
    project.FillCollectionCache();
    const std::shared_ptr<DB::CDBCollection> collection = project.Collection(grid);
    if (!collection) return false;
    const std::filesystem::path jql = project.WorkDir() / collection->Filename();
    std::string text;
    {
        std::ifstream in(jql, std::ios::binary);
        if (!in) return false;
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string from = "name=\"grid_file\"", to = "name=\"Zendor200\"";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    std::ofstream(jql, std::ios::binary | std::ios::trunc) << text;
    return project.LoadGridSettings(collection);
}

}  // namespace Orlo::Testing
