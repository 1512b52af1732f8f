#pragma once
// The tests' way to the project's private steps (the open-time grid offsets, the slice drawing of the
// layer walk) without opening a project for each case.

#include <memory>

#include "project/project.h"

namespace Orlo {

class ProjectTestAccess {
public:
    static bool RenderSlice(Project& project, std::shared_ptr<Gdc::IGdc> gdc, int gridId, bool pcd) {
        return project.RenderSlice(std::move(gdc), gridId, pcd);
    }
    static void AutoOffsetOnGrids(Project& project, std::shared_ptr<Project::CollectionList> grids) {
        project.AutoOffsetOnGrids(std::move(grids));
    }
};

}  // namespace Orlo
