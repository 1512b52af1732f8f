#pragma once
// Why a line's files keep it from being read, in words for the user.

#include <string>

namespace Orlo::DB {
class CDBGprLine;
}

namespace Orlo::ProjectManager {

/// Why the line's files keep it from being read, as its status records it ("its trace file is missing");
/// empty for a line whose files are whole.
std::string LineDamage(const DB::CDBGprLine& line);

}  // namespace Orlo::ProjectManager
