#include "project/project_db.h"

#include <utility>

#include "project/project.h"

namespace Orlo {
namespace {

ProjectDatabaseProvider& Provider() {
    static ProjectDatabaseProvider provider;
    return provider;
}

}  // namespace

ProjectDatabaseProvider SetProjectDatabaseProvider(ProjectDatabaseProvider provider) {
    return std::exchange(Provider(), std::move(provider));
}

DB::CInterpDatabase* ProjectDatabase(const Project* project) {
    if (project && project->DB()) return project->DB();
    const ProjectDatabaseProvider& provider = Provider();
    return provider ? provider(project) : nullptr;
}

}  // namespace Orlo
