#pragma once
// Test seam of the migration: makes its work-array allocation fail as a lack of memory would.

namespace Orlo::Legacy {

/// While set, every migration finds its work array refused.
void RefuseMigrationMemory(bool refuse);

}  // namespace Orlo::Legacy
