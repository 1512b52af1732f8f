#pragma once
// How a line reaches the database of the project it belongs to. The project class will answer this
// itself; until it exists, the program (or a test) installs a provider that hands out the open project
// database, and this is the one place line objects ask. Nothing here owns the database.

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

/// The project's open database as the installed provider answers it; null without a provider.
DB::CInterpDatabase* ProjectDatabase(const Project* project);

}  // namespace Orlo
