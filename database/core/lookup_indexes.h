#pragma once
// The indexes that find a line by its header's path, for project databases made before they existed.

#include <iosfwd>

namespace Orlo::DB {

class CDatabase;

/// Adds to a project database the indexes that find a line by its header's path, where the file lacks
/// them and its tables have their columns. An index changes no row, so the file stays readable by every
/// version alike. A file that cannot take them (read only, say) is used without them; `log` says why.
void AddLineLookupIndexes(CDatabase& db, std::ostream& log);

}  // namespace Orlo::DB
