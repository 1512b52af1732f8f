#pragma once
// What the project's renderers share about the collections they draw.

#include "database/records/collection.h"
#include "database/records/gpr_line.h"

namespace Orlo {

/// Whether a line of the collection, as the collection holds it, has a GPS track: the lines and tracks a
/// map draws, without reading every line's row and sets again on each redraw.
inline bool AnyCachedLineHasGps(const DB::CDBCollection& collection) {
    for (auto it = collection.line_cbegin(); it != collection.line_cend(); ++it)
        if (it->second && it->second->HasGps()) return true;
    return false;
}

}  // namespace Orlo
