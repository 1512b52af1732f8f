/*
 * Each scope pushes itself onto a per-thread stack linked through outer_, with the innermost at
 * t_provider, and a look-up asks the project first, then that one alone.
 */
#include "project/project_db.h"

#include <utility>

#include "project/project.h"

namespace Orlo {
namespace {

thread_local CScopedProjectDatabaseProvider* t_provider = nullptr;

}  // namespace

CScopedProjectDatabaseProvider::CScopedProjectDatabaseProvider(ProjectDatabaseProvider provider)
    : provider_(std::move(provider)), outer_(t_provider) {
    t_provider = this;
}

CScopedProjectDatabaseProvider::~CScopedProjectDatabaseProvider() {
    // Scopes must end in the reverse order of their start, as locals do.
    t_provider = outer_;
}

DB::CInterpDatabase* ProjectDatabase(const Project* project) {
    if (project && project->DB()) return project->DB();
    return t_provider && t_provider->provider_ ? t_provider->provider_(project) : nullptr;
}

}  // namespace Orlo
