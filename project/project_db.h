#pragma once
// How a line reaches the database of the project it belongs to: an open project answers with its own
// database; for a line without one (a test without a project) a scoped provider may hand one out. This
// is the one place line objects ask. Nothing here owns the database.

#include <functional>

namespace Orlo {

class Project;
namespace DB {
class CInterpDatabase;
}  // namespace DB

/// Answers the open database of a project (the line's project, which may be null), or null for none.
using ProjectDatabaseProvider = std::function<DB::CInterpDatabase*(const Project* project)>;

/// While it lives, lines on this thread whose project has no open database are handed what `provider`
/// answers (an empty provider: none). Scopes nest: an inner one stands in for the outer one while it
/// lives, and the outer one is back when it ends, whether by its last line, a failed assertion or an
/// exception. Lines on other threads never see it. The provider must stay valid while the scope lives.
class CScopedProjectDatabaseProvider {
public:
    explicit CScopedProjectDatabaseProvider(ProjectDatabaseProvider provider);
    ~CScopedProjectDatabaseProvider();
    CScopedProjectDatabaseProvider(const CScopedProjectDatabaseProvider&) = delete;
    CScopedProjectDatabaseProvider& operator=(const CScopedProjectDatabaseProvider&) = delete;

private:
    friend DB::CInterpDatabase* ProjectDatabase(const Project* project);

    ProjectDatabaseProvider provider_;
    CScopedProjectDatabaseProvider* outer_;
};

/// The project's own open database; else what the innermost scoped provider answers; null without
/// either.
DB::CInterpDatabase* ProjectDatabase(const Project* project);

}  // namespace Orlo
