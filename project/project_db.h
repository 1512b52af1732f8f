#pragma once
// How a line reaches the database of the project it belongs to: an open project answers with its own
// database; for a line without one (or a test without a project) an installed provider may hand one
// out. This is the one place line objects ask. Nothing here owns the database.

#include <functional>

namespace Orlo {

class Project;
namespace DB {
class CInterpDatabase;
}  // namespace DB

/// Answers the open database of a project (the line's project, which may be null), or null for none.
using ProjectDatabaseProvider = std::function<DB::CInterpDatabase*(const Project* project)>;

/// Installs the provider and returns the one it replaces. An empty provider (the start-up state) gives
/// every project no database. The provider must stay valid while lines may ask it.
ProjectDatabaseProvider SetProjectDatabaseProvider(ProjectDatabaseProvider provider);

/// The project's own open database; else what the installed provider answers; null without either.
DB::CInterpDatabase* ProjectDatabase(const Project* project);

}  // namespace Orlo
