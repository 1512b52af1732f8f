#include "project/project_db.h"

#include <utility>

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
    const ProjectDatabaseProvider& provider = Provider();
    return provider ? provider(project) : nullptr;
}

}  // namespace Orlo
