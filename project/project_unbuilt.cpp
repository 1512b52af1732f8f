// Members of the project whose bodies come later: each says in the project's log that it is not built
// yet, then answers as it would when it finds nothing (an empty pointer, false, no grid) where that is a
// real answer of the member, or throws where a quiet answer would pass for work done (imports, copies,
// deletions, writes of records).

#include <string>

#include "database/core/database.h"
#include "database/core/record.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/position.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

CError NotBuilt(const char* step) {
    return CError(-1600, std::string(step) + " is not built yet", 5, "project");
}

}  // namespace

void Project::NotBuiltYetThrow(const char* step) const {
    NotBuiltYet(step);
    throw NotBuilt(step);
}

}  // namespace Orlo
